// What the processor's audio block costs beside the synth engine it drives,
// at 48 kHz in blocks of 256 with 32 voices sounding: the whole processBlock,
// and the processor's own share of it (keyboard merge, preview, smoothing,
// gain ramp, meters) beside the engine's render, as microseconds and as a
// percentage of the block's real time (256 / 48000 s = 5333 us). The own
// share should stay under 2 %.

#include "bench/QuickRun.h"
#include "params/Catalogue.h"
#include "plugin/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double blockLengthSeconds = blockSize / sampleRate;
constexpr int voices = 32;

using Clock = std::chrono::steady_clock;

double seconds (Clock::duration duration)
{
    return std::chrono::duration<double> (duration).count();
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

std::size_t indexOf (const std::string& id)
{
    return static_cast<std::size_t> (quorvane::params::indexOf (id));
}

// A processor with all 32 voices holding notes, a preview of hits running,
// and the master level gliding so that smoothing has work every block.
struct LoadedProcessor
{
    LoadedProcessor()
    {
        auto* poly = processor.parameters.getParameter ("voice_poly");
        poly->setValueNotifyingHost (poly->convertTo0to1 (static_cast<float> (voices)));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        hits.mode = quorvane::PreviewSettings::modeHits;
        hits.hitsRate = 3;
        hits.accent = true;

        auto notes = firstBlockNotes();
        processor.processBlock (buffer, notes);
    }

    static juce::MidiBuffer firstBlockNotes()
    {
        juce::MidiBuffer notes;
        for (int v = 0; v < voices; ++v)
            notes.addEvent (juce::MidiMessage::noteOn (1, 36 + v, 0.8f), v);
        return notes;
    }

    // The message side's part of the load: host value changes and preview starts.
    void changeInputs (int block)
    {
        processor.rawValues[masterLevel]->store (block % 64 < 32 ? 0.4f : 0.6f);
        if (! processor.player.isPlaying())
            processor.player.start (hits);
    }

    quorvane::QuorvaneProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    quorvane::PreviewSettings hits;
    const std::size_t masterLevel = indexOf ("master_level");
};

void processorBlock (benchmark::State& state)
{
    LoadedProcessor loaded;
    int block = 0;
    for (auto _ : state)
    {
        loaded.changeInputs (block++);
        loaded.midi.clear();
        loaded.processor.processBlock (loaded.buffer, loaded.midi);
        benchmark::DoNotOptimize (loaded.buffer.getReadPointer (0));
    }
}

// The processor's own share, measured in pairs: each iteration runs the
// processor's block, then a twin engine (started the same way) on exactly
// what the processor handed its own engine, the plain values and the block's
// MIDI. The difference of the two times is the processor's own work. Medians
// keep the figures steady on a busy machine, where a single preemption would
// swamp a mean.
void processorShare (benchmark::State& state)
{
    LoadedProcessor loaded;
    quorvane::engine::SynthEngine twin;
    twin.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> twinBuffer (2, blockSize);
    twin.render (twinBuffer, loaded.firstBlockNotes(), loaded.processor.plainValues.data(), {});

    std::vector<double> blockTimes, engineTimes, ownTimes;
    int block = 0;
    for (auto _ : state)
    {
        loaded.changeInputs (block++);
        loaded.midi.clear();
        const auto start = Clock::now();
        loaded.processor.processBlock (loaded.buffer, loaded.midi);
        const auto processed = Clock::now();
        twin.render (twinBuffer, loaded.midi, loaded.processor.plainValues.data(),
                     { loaded.processor.blockTempoBpm() });
        const auto rendered = Clock::now();

        blockTimes.push_back (seconds (processed - start));
        engineTimes.push_back (seconds (rendered - processed));
        ownTimes.push_back (blockTimes.back() - engineTimes.back());
        benchmark::DoNotOptimize (twinBuffer.getReadPointer (0));
    }

    state.counters["blockUs"] = median (blockTimes) * 1.0e6;
    state.counters["engineUs"] = median (engineTimes) * 1.0e6;
    state.counters["ownUs"] = median (ownTimes) * 1.0e6;
    state.counters["ownPercentOfBlock"] = median (ownTimes) / blockLengthSeconds * 100.0;
    state.counters["enginePercentOfBlock"] = median (engineTimes) / blockLengthSeconds * 100.0;
}

} // namespace

BENCHMARK (processorBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorShare)->Unit (benchmark::kMicrosecond)->Iterations (quorvane::bench::iterations (4000));

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
