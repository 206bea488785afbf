// libFuzzer entry for the settings file: every input goes through SettingsFuzzHarness, and any fault
// it reports aborts the run so that libFuzzer keeps the input. Built only with clang
// (QUORVANE_BUILD_FUZZERS); scripts/fuzz-settings builds and runs it.
//
// The settings files live in QUORVANE_SETTINGS_FUZZ_FOLDER (a folder of this process's own beneath
// it), or beneath the system's temporary folder. With QUORVANE_SETTINGS_SEEDS set to a folder, the
// start writes the harness's seeds there first, so that the folder can serve as the corpus.

#include "SettingsFuzzHarness.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace
{
    quorvane::testing::SettingsFuzzHarness* harness = nullptr;

    juce::File workFolder()
    {
        const char* base = std::getenv ("QUORVANE_SETTINGS_FUZZ_FOLDER");
        const auto parent = base != nullptr ? juce::File (juce::String::fromUTF8 (base))
                                            : juce::File::getSpecialLocation (juce::File::tempDirectory);
        return parent.getChildFile ("quorvane-settings-fuzz-" + juce::String (static_cast<int> (getpid())));
    }

    void writeSeeds (const char* folder)
    {
        const juce::File directory (juce::String::fromUTF8 (folder));
        directory.createDirectory();
        int n = 0;
        for (const auto& seed : quorvane::testing::SettingsFuzzHarness::seeds())
            directory.getChildFile ("seed-" + juce::String (n++) + ".settings").replaceWithData (seed.data(), seed.size());
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live until the process ends: libFuzzer exits without unwinding.
    new juce::ScopedJuceInitialiser_GUI();
    if (const char* folder = std::getenv ("QUORVANE_SETTINGS_SEEDS"))
        writeSeeds (folder);
    harness = new quorvane::testing::SettingsFuzzHarness (workFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto fault = harness->run (data, size);
    if (! fault.empty())
    {
        std::fprintf (stderr, "settings fuzzer: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
