// What a hostile or unlucky state blob costs to restore: time and the heap's peak above its level
// before, for inputs of 1, 2, 5 and 40 MB of each family that once took the reader seconds or
// gigabytes, and for the largest state the program itself saves. Then what a restore keeps: the size
// of the save after a restore of a state that JUCE's writer would spell six times longer, and the
// cost of the saved copy that a restore from a host thread makes of the largest search. The reader refuses a text over
// 2 MiB before reading it (plugin/StateBlob.h), so 2 MB is the largest that is read.
//
// Build without sanitizers (the heap is counted only there) and pin it: taskset -c 2 plugin_state_restore_bench

#include "HeapPeak.h"

#include "plugin/QuorvaneProcessor.h"
#include "plugin/files/StateBlob.h"
#include "tests/plugin/FullState.h"
#include "tests/plugin/StateTestSupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace
{
using namespace quorvane;

std::string textOf (const juce::MemoryBlock& blob)
{
    return { static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9 };
}

/** `opening`, then `piece` as often as makes about `bytes` in all, then `closing`. */
std::string filled (const std::string& opening, const std::string& piece, const std::string& closing, std::size_t bytes)
{
    std::string text = opening;
    text.reserve (bytes + closing.size());
    while (text.size() + piece.size() + closing.size() <= bytes)
        text += piece;
    return text + closing;
}

std::string freshState()
{
    QuorvaneProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return textOf (blob);
}

using Family = std::function<std::string (std::size_t bytes)>;

const Family references = [] (std::size_t bytes) {
    return filled ("<Quorvane><Interface macroName1=\"", "&#x1F600;", "\"/></Quorvane>", bytes);
};

const Family junkAttributes = [] (std::size_t bytes) {
    std::string text = "<Quorvane><Interface";
    for (int k = 0; text.size() + 20 < bytes; ++k)
        text += " a" + std::to_string (k) + "=\"" + std::to_string (k) + "\"";
    return text + "/></Quorvane>";
};

const Family emptyChildren = [] (std::size_t bytes) {
    return filled ("<Quorvane><QuorvaneState>", "<PARAM/>", "</QuorvaneState></Quorvane>", bytes);
};

const Family longLists = [] (std::size_t bytes) {
    auto text = freshState();
    const auto at = text.find ("lengthScales=\"") + 14;
    return text.substr (0, at) + filled ("", "0.300000,", "", bytes - text.size()) + text.substr (at);
};

const Family nestingAtTheLimit = [] (std::size_t bytes) {
    const auto depth = static_cast<std::size_t> (stateTextLimits.maxDepth - 1);
    std::string piece;
    for (std::size_t k = 0; k < depth; ++k)
        piece += "<a>";
    for (std::size_t k = 0; k < depth; ++k)
        piece += "</a>";
    return filled ("<Quorvane>", piece, "</Quorvane>", bytes);
};

void restore (benchmark::State& state, const juce::MemoryBlock& blob)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QuorvaneProcessor processor;
    const bool accepted = treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid();
    std::size_t peakBytes = 0;
    for (auto _ : state)
    {
        bench::HeapPeak::restart();
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        peakBytes = std::max (peakBytes, bench::HeapPeak::bytesAboveRestart());
    }
    const auto inputBytes = static_cast<double> (blob.getSize());
    state.counters["inputMB"] = inputBytes / 1.0e6;
    state.counters["accepted"] = accepted ? 1.0 : 0.0;
    if (bench::HeapPeak::available())
    {
        state.counters["peakMB"] = static_cast<double> (peakBytes) / 1.0e6;
        state.counters["peakPerInputByte"] = static_cast<double> (peakBytes) / inputBytes;
    }
}

void familyOfSize (benchmark::State& state, const Family& family)
{
    restore (state, testing::blobOfBytes (family (static_cast<std::size_t> (state.range (0)) * 1'000'000)));
}

/** The state of a processor whose search and settings are filled to the limits. */
juce::MemoryBlock fullStateOf (QuorvaneProcessor& saved)
{
    testing::fillToTheLimits (saved);
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    return blob;
}

void fullState (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QuorvaneProcessor saved;
    restore (state, fullStateOf (saved));
}
/** A real state whose keyboard setting is quotes (in single quotes), about `bytes` long: the
    character that JUCE's writer spells six times longer than it was read. */
std::string quotesInASetting (std::size_t bytes)
{
    auto text = freshState();
    const std::string keyboard = "<Interface";
    const auto at = text.find (keyboard) + keyboard.size();
    return text.substr (0, at) + " keyboard='" + std::string (bytes - std::min (bytes, text.size() + 13), '"') + "'" + text.substr (at);
}

/** A restore, then a save: the saved blob's size and whether the reader takes it back. */
void restoreAndSave (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto input = testing::blobOfBytes (quotesInASetting (static_cast<std::size_t> (state.range (0)) * 1000));
    QuorvaneProcessor processor;
    juce::MemoryBlock saved;
    for (auto _ : state)
    {
        processor.setStateInformation (input.getData(), static_cast<int> (input.getSize()));
        processor.getStateInformation (saved);
    }
    state.counters["inputMB"] = static_cast<double> (input.getSize()) / 1.0e6;
    state.counters["savedMB"] = static_cast<double> (saved.getSize()) / 1.0e6;
    state.counters["savedIsRead"] = treeFromStateBlob (saved.getData(), static_cast<int> (saved.getSize())).isValid() ? 1.0 : 0.0;
}

/** What a restore from a host thread adds: the largest saved search read and written again, as the
    saved copy that a save answers from until the message thread has taken the search over. */
void keptSessionOfAFullState (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QuorvaneProcessor saved;
    const auto blob = fullStateOf (saved);
    const auto session = treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).getChildWithName ("Session");
    for (auto _ : state)
        benchmark::DoNotOptimize (saved.controller->keptSession (session));
}
} // namespace

BENCHMARK (restoreAndSave)->Arg (415)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (keptSessionOfAFullState)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (familyOfSize, references, references)->Arg (1)->Arg (2)->Arg (5)->Arg (40)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (familyOfSize, junkAttributes, junkAttributes)->Arg (1)->Arg (2)->Arg (5)->Arg (40)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (familyOfSize, emptyChildren, emptyChildren)->Arg (1)->Arg (2)->Arg (5)->Arg (40)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (familyOfSize, longLists, longLists)->Arg (1)->Arg (2)->Arg (5)->Arg (40)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (familyOfSize, nestingAtTheLimit, nestingAtTheLimit)->Arg (1)->Arg (2)->Arg (5)->Arg (40)->Unit (benchmark::kMillisecond);
BENCHMARK (fullState)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
