// libFuzzer entry for the state blob: every input goes through StateFuzzHarness, and any fault it
// reports aborts the run so that libFuzzer keeps the input. Built only with clang
// (QUORVANE_BUILD_FUZZERS); scripts/fuzz-state builds and runs it.
//
// With QUORVANE_STATE_SEEDS set to a folder, the start writes the harness's real saved states and its
// structured seeds there first, so that the folder can serve as the corpus. With QUORVANE_STATE_FUZZ_NO_PROPOSAL set, accepted
// inputs are restored and played but not proposed from (see StateFuzzHarness::proposeEachInput).

#include "StateFuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
    quorvane::testing::StateFuzzHarness* harness = nullptr;

    void writeSeeds (const char* folder)
    {
        const juce::File directory (juce::String::fromUTF8 (folder));
        directory.createDirectory();
        int n = 0;
        for (const auto& seed : quorvane::testing::StateFuzzHarness::seedStates())
            directory.getChildFile ("seed-" + juce::String (n++) + ".state").replaceWithData (seed.getData(), seed.getSize());
        n = 0;
        for (const auto& seed : quorvane::testing::StateFuzzHarness::structuredSeeds())
            directory.getChildFile ("shape-" + juce::String (n++) + ".state").replaceWithData (seed.getData(), seed.getSize());
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live until the process ends: libFuzzer exits without unwinding.
    new juce::ScopedJuceInitialiser_GUI();
    if (const char* folder = std::getenv ("QUORVANE_STATE_SEEDS"))
        writeSeeds (folder);
    harness = new quorvane::testing::StateFuzzHarness();
    harness->proposeEachInput = std::getenv ("QUORVANE_STATE_FUZZ_NO_PROPOSAL") == nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto outcome = harness->run (data, size);
    if (! outcome.fault.empty())
    {
        std::fprintf (stderr, "state fuzzer: %s\n", outcome.fault.c_str());
        std::abort();
    }
    return 0;
}
