// What the whole engine costs, as CPU seconds per second of audio rendered
// (the counter cpuPerAudioSecond): live playing at 44.1 kHz in blocks of 64
// under full and light load, and one offline analyser render.

#include "engine/SynthEngine.h"
#include "params/Catalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using quorvane::engine::SynthEngine;

namespace
{
std::vector<float> defaults()
{
    std::vector<float> values;
    for (const auto& definition : quorvane::params::all())
        values.push_back (definition.defaultValue);
    return values;
}

void set (std::vector<float>& values, const std::string& id, float value)
{
    values.at (static_cast<std::size_t> (quorvane::params::indexOf (id))) = value;
}

float destinationOf (const std::string& id)
{
    const auto& ids = quorvane::params::modDestinationIds();
    return static_cast<float> (std::find (ids.begin(), ids.end(), id) - ids.begin());
}

// Three oscillators of 16 unison copies each, a driven diode ladder into a
// driven transistor ladder, every matrix slot driven by an LFO, and the four
// effects, at Standard quality.
std::vector<float> fullLoadPatch()
{
    auto values = defaults();
    const std::array<const char*, 3> oscillators { "oscA_", "oscB_", "oscC_" };
    for (std::size_t i = 0; i < oscillators.size(); ++i)
    {
        const std::string p = oscillators[i];
        set (values, p + "on", 1.0f);
        set (values, p + "table", static_cast<float> (1 + 2 * i));
        set (values, p + "uniVoices", 16.0f);
        set (values, p + "pos", 0.3f);
        set (values, p + "level", 0.5f);
    }

    set (values, "flt1_type", 2.0f); // Diode
    set (values, "flt1_cutoff", 1800.0f);
    set (values, "flt1_res", 0.5f);
    set (values, "flt1_drive", 0.6f);
    set (values, "flt2_on", 1.0f);
    set (values, "flt2_type", 1.0f); // Ladder
    set (values, "flt2_cutoff", 4000.0f);
    set (values, "flt2_res", 0.3f);
    set (values, "flt2_drive", 0.6f);

    set (values, "lfo1_sync", 0.0f);
    set (values, "lfo1_rateHz", 2.0f);
    set (values, "lfo2_sync", 0.0f);
    set (values, "lfo2_rateHz", 0.7f);
    set (values, "lfo2_shape", 1.0f);
    const std::array<const char*, 8> destinations { "oscA_pos", "oscB_pos", "oscC_pos", "flt1_cutoff",
                                                    "flt2_cutoff", "allPitch", "oscA_uniDetune", "fxChorus_depth" };
    for (std::size_t slot = 0; slot < destinations.size(); ++slot)
    {
        const std::string p = "mtx" + std::to_string (slot + 1) + "_";
        set (values, p + "src", slot % 2 == 0 ? 4.0f : 5.0f); // LFO 1, LFO 2
        set (values, p + "dst", destinationOf (destinations[slot]));
        set (values, p + "amt", 0.1f);
    }

    for (const char* effect : { "fxDist_on", "fxChorus_on", "fxDelay_on", "fxReverb_on" })
        set (values, effect, 1.0f);
    set (values, "voice_poly", 32.0f);
    set (values, "quality", 1.0f);
    return values;
}

// Three single-copy oscillators per voice; filters and effects off.
std::vector<float> lightLoadPatch()
{
    auto values = defaults();
    for (const char* on : { "oscA_on", "oscB_on", "oscC_on" })
        set (values, on, 1.0f);
    set (values, "flt1_on", 0.0f);
    set (values, "voice_poly", 32.0f);
    return values;
}

void reportAudioTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["cpuPerAudioSecond"] = benchmark::Counter (
        audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 32 notes held, rendered one second at a time in blocks of 64 at 44.1 kHz.
void heldVoices (benchmark::State& state, const std::vector<float>& patch)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;
    constexpr int blocksPerIteration = 689; // one second

    auto engine = std::make_unique<SynthEngine>();
    engine->prepare (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    juce::MidiBuffer notes;
    for (int note = 36; note < 36 + SynthEngine::numVoices; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), note - 36);
    engine->render (buffer, notes, patch.data(), {});
    const juce::MidiBuffer none;
    for (int block = 0; block < blocksPerIteration / 2; ++block) // past the attack
        engine->render (buffer, none, patch.data(), {});

    for (auto _ : state)
        for (int block = 0; block < blocksPerIteration; ++block)
        {
            engine->render (buffer, none, patch.data(), {});
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    reportAudioTime (state, blocksPerIteration * blockSize / rate);
}

void fullLoad (benchmark::State& state) { heldVoices (state, fullLoadPatch()); }
BENCHMARK (fullLoad)->Unit (benchmark::kMillisecond)->MinTime (3.0);

void lightLoad (benchmark::State& state) { heldVoices (state, lightLoadPatch()); }
BENCHMARK (lightLoad)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// One offline sound as the analyser renders it: reset, then 0.8 s at 24 kHz in
// blocks of 256, note 48 held for 0.5 s.
void analyserRender (benchmark::State& state, const std::vector<float>& patch)
{
    constexpr int blockSize = 256;
    constexpr int length = 19200;
    constexpr int noteOffAt = 12000;

    auto engine = std::make_unique<SynthEngine>();
    engine->prepare (24000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOn, noteOff, none;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (102)), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 48), noteOffAt % blockSize);

    for (auto _ : state)
    {
        engine->reset();
        for (int offset = 0; offset < length; offset += blockSize)
        {
            const auto& midi = offset == 0 ? noteOn : offset == noteOffAt / blockSize * blockSize ? noteOff : none;
            buffer.setSize (2, std::min (blockSize, length - offset), false, false, true);
            engine->render (buffer, midi, patch.data(), {});
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    reportAudioTime (state, length / 24000.0);
}

void analyserDefaultPatch (benchmark::State& state) { analyserRender (state, defaults()); }
BENCHMARK (analyserDefaultPatch)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void analyserFullLoadPatch (benchmark::State& state) { analyserRender (state, fullLoadPatch()); }
BENCHMARK (analyserFullLoadPatch)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace

BENCHMARK_MAIN();
