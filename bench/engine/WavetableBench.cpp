#include "bench/QuickRun.h"
#include "engine/WavetableBank.h"
#include "engine/WavetableOscillator.h"

#include "engine/support/OscillatorSpectrum.h"

#include <benchmark/benchmark.h>

#include <vector>

using quorvane::engine::WavetableBank;
using quorvane::engine::WavetableOscillator;
namespace measure = quorvane::engine::measure;

namespace
{
// Building all eight tables, as the first engine preparation of a process does.
void bankBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        WavetableBank bank;
        benchmark::DoNotOptimize (bank.tables.data());
    }
}
BENCHMARK (bankBuild)->Unit (benchmark::kMillisecond)->MinTime (quorvane::bench::minTime (2.0));

// Cost of one unison copy for one sample. A held note passes the same
// increment every sample; a gliding one a new increment every sample, which
// makes the oscillator choose its level again each time.
void oscillatorCopies (benchmark::State& state)
{
    const int mode = static_cast<int> (state.range (0));
    const int copies = static_cast<int> (state.range (1));
    const bool gliding = state.range (2) != 0;
    constexpr int blockSize = 512;

    WavetableOscillator oscillator;
    oscillator.setTable (&WavetableBank::factory().tables[1], 0.4f);
    oscillator.setWarp (mode, 0.5f);
    oscillator.configureUnison (static_cast<float> (copies), 0.3f, 0.7f, 1.0f, 0.0f, 0.8f);
    oscillator.start (0.0f, 1.0f, 12345u);

    std::vector<double> increments (blockSize);
    for (int n = 0; n < blockSize; ++n)
        increments[static_cast<size_t> (n)] = measure::midiNoteHz (57) / 48000.0 * (gliding ? 1.0 + 1e-6 * n : 1.0);

    std::vector<float> left (blockSize), right (blockSize);
    for (auto _ : state)
    {
        for (size_t n = 0; n < blockSize; ++n)
        {
            left[n] = right[n] = 0.0f;
            oscillator.process (increments[n], 0.1f, left[n], right[n]);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    // Seconds per copy-sample, shown with an SI prefix (n = nanoseconds).
    state.counters["perCopySample"] = benchmark::Counter (static_cast<double> (blockSize * copies),
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}
BENCHMARK (oscillatorCopies)
    ->ArgNames ({ "warp", "copies", "gliding" })
    ->Args ({ WavetableOscillator::warpOff, 16, 0 })
    ->Args ({ WavetableOscillator::warpOff, 16, 1 })
    ->Args ({ WavetableOscillator::warpOff, 1, 0 })
    ->Args ({ WavetableOscillator::warpBendUp, 16, 0 })
    ->Args ({ WavetableOscillator::warpSync, 16, 0 })
    ->Args ({ WavetableOscillator::warpMirror, 16, 0 })
    ->Args ({ WavetableOscillator::warpFrequencyModulation, 16, 0 });

// Non-harmonic energy relative to the harmonics of one copy of the saw-like
// region of Basic Shapes (2 s at 48 kHz), one note per octave.
void sawAliasing (benchmark::State& state)
{
    const int note = static_cast<int> (state.range (0));
    double db = 0.0;
    for (auto _ : state)
        db = measure::nonHarmonicEnergyDb (measure::renderSawRegion (note, 48000.0, 2.0), 48000.0,
                                           measure::midiNoteHz (note));
    state.counters["nonHarmonicDb"] = db;
}
BENCHMARK (sawAliasing)->ArgName ("midiNote")->DenseRange (36, 108, 12)->Iterations (1)->Unit (benchmark::kMillisecond);

// The worst note of the playing range, MIDI 36 to 108.
void sawAliasingWorstNote (benchmark::State& state)
{
    double worst = -1000.0;
    int worstNote = 0;
    for (auto _ : state)
        for (int note = 36; note <= 108; ++note)
        {
            const double db = measure::nonHarmonicEnergyDb (measure::renderSawRegion (note, 48000.0, 2.0), 48000.0,
                                                             measure::midiNoteHz (note));
            if (db > worst)
            {
                worst = db;
                worstNote = note;
            }
        }
    state.counters["nonHarmonicDb"] = worst;
    state.counters["midiNote"] = worstNote;
}
BENCHMARK (sawAliasingWorstNote)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
