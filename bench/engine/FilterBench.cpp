// Cost of one filter per stereo sample, for each type, as a voice runs it:
// configured once per 16-sample control block (the arguments repeat, so the
// configure cache answers) or with the cutoff swept every control block.

#include "engine/Filter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace
{
using quorvane::engine::Filter;
using quorvane::engine::FilterType;

constexpr int blockSize = 512;
constexpr int controlInterval = 16;

std::vector<float> noise (std::size_t length)
{
    std::vector<float> samples (length);
    std::uint32_t state = 1;
    for (auto& sample : samples)
    {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float> (static_cast<double> (state) / 2147483648.0 - 1.0);
    }
    return samples;
}

void runFilter (benchmark::State& state, bool sweepCutoff)
{
    const auto type = static_cast<FilterType> (state.range (0));
    const auto input = noise (2 * blockSize);
    Filter filter;
    filter.prepare (48000.0);
    float cutoff = 800.0f;

    const juce::ScopedNoDenormals noDenormals; // as the engine renders
    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += controlInterval)
        {
            if (sweepCutoff)
                cutoff = cutoff > 4000.0f ? 800.0f : cutoff * 1.01f;
            filter.configure (type, cutoff, 0.6f, 0.3f, 0.4f);
            for (int i = start; i < start + controlInterval; ++i)
            {
                float left = input[static_cast<std::size_t> (2 * i)];
                float right = input[static_cast<std::size_t> (2 * i + 1)];
                filter.process (left, right);
                benchmark::DoNotOptimize (left);
                benchmark::DoNotOptimize (right);
            }
        }
    }
    state.counters["per_stereo_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FilterSteady (benchmark::State& state)
{
    runFilter (state, false);
}

void BM_FilterSweptCutoff (benchmark::State& state)
{
    runFilter (state, true);
}

// 0 Clean, 1 Ladder, 2 Diode, 3 Vintage, 4 SallenKey, 5 Comb, 6 Formant, 7 Notch
BENCHMARK (BM_FilterSteady)->DenseRange (0, 7);
BENCHMARK (BM_FilterSweptCutoff)->DenseRange (0, 7);
} // namespace

BENCHMARK_MAIN();
