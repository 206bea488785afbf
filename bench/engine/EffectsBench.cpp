// Cost of the effects per stereo sample at 48 kHz in 512-sample sub-blocks:
// each effect alone, and the whole chain (distortion, chorus, delay, reverb,
// all on) at each quality.

#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/Distortion.h"
#include "engine/Reverb.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using namespace quorvane::engine;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Every iteration starts from the same noise block, so that the effects'
// output is never fed back into them.
struct Buffers
{
    Buffers() : sourceLeft (blockSize), sourceRight (blockSize), left (blockSize), right (blockSize)
    {
        std::uint32_t state = 7;
        for (std::size_t i = 0; i < sourceLeft.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            sourceLeft[i] = 0.25f * static_cast<float> (static_cast<double> (state) / 2147483648.0 - 1.0);
            sourceRight[i] = -sourceLeft[i];
        }
    }

    void refill()
    {
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
    }

    std::vector<float> sourceLeft, sourceRight, left, right;
};

struct Chain
{
    explicit Chain (int quality)
    {
        distortion.prepare (sampleRate, blockSize);
        chorus.prepare (sampleRate);
        delay.prepare (sampleRate);
        reverb.prepare (sampleRate);
        distortionSettings.on = chorusSettings.on = delaySettings.on = reverbSettings.on = 1.0f;
        distortionSettings.quality = static_cast<float> (quality);
    }

    Distortion distortion;
    Chorus chorus;
    Delay delay;
    Reverb reverb;
    Distortion::Settings distortionSettings;
    Chorus::Settings chorusSettings;
    Delay::Settings delaySettings;
    Reverb::Settings reverbSettings;
};

// Times process (left, right) on one fresh noise block per iteration.
template <typename Process>
void runBlocks (benchmark::State& state, Process process)
{
    Buffers buffers;
    const juce::ScopedNoDenormals noDenormals; // as the engine renders
    for (auto _ : state)
    {
        buffers.refill();
        process (buffers.left.data(), buffers.right.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_stereo_sample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: the quality (0 Eco, 1 Standard, 2 High).
void BM_EffectsChain (benchmark::State& state)
{
    Chain chain (static_cast<int> (state.range (0)));
    runBlocks (state, [&] (float* left, float* right)
    {
        chain.distortion.process (left, right, blockSize, chain.distortionSettings);
        chain.chorus.process (left, right, blockSize, chain.chorusSettings);
        chain.delay.process (left, right, blockSize, chain.delaySettings);
        chain.reverb.process (left, right, blockSize, chain.reverbSettings);
    });
}
BENCHMARK (BM_EffectsChain)->DenseRange (0, 2);

// Arguments: the type (0 Soft, 3 Fold, 4 Crush) and the quality.
void BM_Distortion (benchmark::State& state)
{
    Chain chain (static_cast<int> (state.range (1)));
    chain.distortionSettings.type = static_cast<float> (state.range (0));
    runBlocks (state, [&] (float* left, float* right)
               { chain.distortion.process (left, right, blockSize, chain.distortionSettings); });
}
BENCHMARK (BM_Distortion)->ArgsProduct ({ { 0, 3, 4 }, { 0, 1, 2 } });

void BM_Chorus (benchmark::State& state)
{
    Chain chain (0);
    runBlocks (state, [&] (float* left, float* right)
               { chain.chorus.process (left, right, blockSize, chain.chorusSettings); });
}
BENCHMARK (BM_Chorus);

// Argument: ping-pong off (0) or on (1).
void BM_Delay (benchmark::State& state)
{
    Chain chain (0);
    chain.delaySettings.pingPong = static_cast<float> (state.range (0));
    runBlocks (state, [&] (float* left, float* right)
               { chain.delay.process (left, right, blockSize, chain.delaySettings); });
}
BENCHMARK (BM_Delay)->Arg (0)->Arg (1);

void BM_Reverb (benchmark::State& state)
{
    Chain chain (0);
    runBlocks (state, [&] (float* left, float* right)
               { chain.reverb.process (left, right, blockSize, chain.reverbSettings); });
}
BENCHMARK (BM_Reverb);
} // namespace

BENCHMARK_MAIN();
