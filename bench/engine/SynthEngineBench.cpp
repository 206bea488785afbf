// What the whole engine costs, as CPU seconds per second of audio rendered
// (the counter cpuPerAudioSecond): live playing at 44.1 kHz in blocks of 64
// with 32 notes held, under full and light load, and offline analyser
// renders, each at every quality (Eco, Standard, High). Run with repetitions
// and read the median: every repetition builds a fresh engine and warms it up
// untimed first. The warm-up also measures the output (peakDbfs, rmsDbfs),
// which stays below the master clipper's knee at 0.8 (-1.9 dBFS), so that the
// figures are those of the engine and not of a limiter.

#include "bench/QuickRun.h"
#include "engine/SynthEngine.h"
#include "params/Catalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>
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

constexpr const char* qualityNames[] = { "Eco", "Standard", "High" };

// Three oscillators of 16 unison copies each, a driven diode ladder into a
// driven transistor ladder, every matrix slot driven by an LFO, and the four
// effects, at unity master level. The filters' drive adds about 13 dB, so the
// oscillators sit at -54 dB: the 32 voices then mix to a peak near -9 dBFS
// (RMS -22 dBFS) before the effects and about -6.5 dBFS after them.
std::vector<float> fullLoadPatch (int quality)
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
        set (values, p + "level", 0.002f);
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
    set (values, "master_level", 1.0f);
    set (values, "voice_poly", 32.0f);
    set (values, "quality", static_cast<float> (quality));
    return values;
}

// Three single-copy oscillators per voice at -38 dB, filters and effects off,
// unity master level: the 32 voices peak near -7 dBFS.
std::vector<float> lightLoadPatch (int quality)
{
    auto values = defaults();
    for (const char* oscillator : { "oscA_", "oscB_", "oscC_" })
    {
        set (values, std::string (oscillator) + "on", 1.0f);
        set (values, std::string (oscillator) + "level", 0.0125f);
    }
    set (values, "flt1_on", 0.0f);
    set (values, "master_level", 1.0f);
    set (values, "voice_poly", 32.0f);
    set (values, "quality", static_cast<float> (quality));
    return values;
}

// The peak and RMS of what the engine put out, in dB relative to full scale.
struct OutputLevel
{
    void add (const juce::AudioBuffer<float>& buffer)
    {
        const auto length = static_cast<std::size_t> (buffer.getNumSamples());
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (const float sample : std::span (buffer.getReadPointer (channel), length))
            {
                peak = std::max (peak, static_cast<double> (std::abs (sample)));
                sumOfSquares += static_cast<double> (sample) * sample;
                ++count;
            }
    }

    void report (benchmark::State& state) const
    {
        state.counters["peakDbfs"] = 20.0 * std::log10 (peak);
        const auto samples = static_cast<double> (std::max (count, std::size_t { 1 }));
        state.counters["rmsDbfs"] = 10.0 * std::log10 (sumOfSquares / samples);
    }

    double peak = 0.0, sumOfSquares = 0.0;
    std::size_t count = 0;
};

void reportAudioTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["cpuPerAudioSecond"] = benchmark::Counter (
        audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 32 notes held, rendered one second at a time in blocks of 64 at 44.1 kHz,
// after two untimed seconds: past the attack, with warm caches, and long
// enough for the delay and reverb tails to build up before the level is
// measured over the second one. A tenth of that in a quick run.
void heldVoices (benchmark::State& state, const std::vector<float>& patch)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;
    const int blocksPerIteration = quorvane::bench::quickRun() ? 69 : 689; // a second, or a tenth

    auto engine = std::make_unique<SynthEngine>();
    engine->prepare (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    juce::MidiBuffer notes;
    for (int note = 36; note < 36 + SynthEngine::numVoices; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), note - 36);
    engine->render (buffer, notes, patch.data(), {});
    const juce::MidiBuffer none;
    OutputLevel level;
    for (int block = 0; block < 2 * blocksPerIteration; ++block)
    {
        engine->render (buffer, none, patch.data(), {});
        if (block >= blocksPerIteration)
            level.add (buffer);
    }

    for (auto _ : state)
        for (int block = 0; block < blocksPerIteration; ++block)
        {
            engine->render (buffer, none, patch.data(), {});
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    reportAudioTime (state, blocksPerIteration * blockSize / rate);
    level.report (state);
}

// One offline sound as the analyser renders it: reset, then 0.8 s at 24 kHz in
// blocks of 256, note 48 held for 0.5 s.
class AnalyserRender
{
public:
    explicit AnalyserRender (const std::vector<float>& newPatch) : patch (newPatch)
    {
        engine->prepare (24000.0, blockSize);
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (102)), 0);
        noteOff.addEvent (juce::MidiMessage::noteOff (1, 48), noteOffAt % blockSize);
    }

    static constexpr double seconds = 0.8;

    void render (OutputLevel* level = nullptr)
    {
        engine->reset();
        for (int offset = 0; offset < length; offset += blockSize)
        {
            const auto& midi = offset == 0 ? noteOn : offset == noteOffAt / blockSize * blockSize ? noteOff : none;
            buffer.setSize (2, std::min (blockSize, length - offset), false, false, true);
            engine->render (buffer, midi, patch.data(), {});
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            if (level != nullptr)
                level->add (buffer);
        }
    }

private:
    static constexpr int blockSize = 256;
    static constexpr int length = 19200;
    static constexpr int noteOffAt = 12000;

    std::vector<float> patch;
    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer noteOn, noteOff, none;
};

// Ten untimed sounds first (none in a quick run); the level is that of one sound.
void analyserRender (benchmark::State& state, const std::vector<float>& patch)
{
    AnalyserRender sound (patch);
    OutputLevel level;
    sound.render (&level);
    for (int warmUp = 0; warmUp < (quorvane::bench::quickRun() ? 0 : 10); ++warmUp)
        sound.render();

    for (auto _ : state)
        sound.render();
    reportAudioTime (state, AnalyserRender::seconds);
    level.report (state);
}

void fullLoad (benchmark::State& state, int quality) { heldVoices (state, fullLoadPatch (quality)); }
void lightLoad (benchmark::State& state, int quality) { heldVoices (state, lightLoadPatch (quality)); }

// The default patch: one oscillator through the clean filter.
void analyserDefaultPatch (benchmark::State& state, int quality)
{
    auto patch = defaults();
    set (patch, "quality", static_cast<float> (quality));
    analyserRender (state, patch);
}

void analyserFullLoadPatch (benchmark::State& state, int quality) { analyserRender (state, fullLoadPatch (quality)); }

// Five repetitions, shown as their mean, median, deviation and coefficient
// of variation (each repetition goes to --benchmark_out); the first runs
// after a second of warm-up too.
void repeated (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit (benchmark::kMillisecond);
    if (quorvane::bench::quickRun())
        return;
    benchmark->MinTime (1.0)->MinWarmUpTime (1.0);
    benchmark->Repetitions (5)->DisplayAggregatesOnly (true);
}

void registerAll()
{
    using Function = void (*) (benchmark::State&, int);
    const std::pair<const char*, Function> benchmarks[] = { { "fullLoad", fullLoad },
                                                            { "lightLoad", lightLoad },
                                                            { "analyserDefaultPatch", analyserDefaultPatch },
                                                            { "analyserFullLoadPatch", analyserFullLoadPatch } };
    for (const auto& [name, function] : benchmarks)
        for (int quality = 0; quality < 3; ++quality)
        {
            const std::string fullName = std::string (name) + "/" + qualityNames[quality];
            repeated (benchmark::RegisterBenchmark (fullName.c_str(), function, quality));
        }
}
} // namespace

int main (int argc, char** argv)
{
    registerAll();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
