// The effect settings that the matrix modulates arrive once per block: each
// effect moves them linearly across the block, from the value of the block
// before to the new one on the block's last sample, so they never step.

#include "EffectsFixture.h"
#include "SignalMeasures.h"

#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/Distortion.h"
#include "engine/Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace quorvane::engine
{
namespace
{
using testing::StereoSignal;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// A setting's value at sample i of the block in which it changes.
double ramped (double from, double to, std::size_t i)
{
    return from + (to - from) * static_cast<double> (i + 1) / blockSize;
}

// Runs an effect over consecutive blocks of the signal, one settings record each.
template <typename Effect, typename Settings>
StereoSignal processBlocks (Effect& effect, StereoSignal signal, const std::vector<Settings>& perBlock)
{
    for (std::size_t block = 0; block < perBlock.size(); ++block)
    {
        const auto start = block * blockSize;
        effect.process (signal.left.data() + start, signal.right.data() + start, blockSize, perBlock[block]);
    }
    return signal;
}

StereoSignal noiseBlocks (std::size_t blocks)
{
    StereoSignal signal (blocks * blockSize);
    signal.left = testing::whiteNoise (signal.left.size(), 3);
    signal.right = testing::whiteNoise (signal.right.size(), 5);
    for (auto* side : { &signal.left, &signal.right })
        for (auto& sample : *side)
            sample *= 0.3f;
    return signal;
}

// What an effect makes of its input x at mix m, given its output `full` at mix 1.
using Blend = std::function<double (double x, double full, double m)>;

// The wet signal does not depend on the mix, so the output at mix 1 shows it
// whole, and the output at any mix follows from it: at 0.2, then moving to 0.7
// over the next block, then holding there.
template <typename Effect, typename Settings>
void expectMixRamp (const char* name, std::function<void (Effect&)> prepare, Settings settings, const Blend& blend)
{
    const auto input = noiseBlocks (3);
    Effect whole, ramping;
    prepare (whole);
    prepare (ramping);
    settings.mix = 1.0f;
    const auto full = processBlocks (whole, input, std::vector { settings, settings, settings });
    auto low = settings, high = settings;
    low.mix = 0.2f;
    high.mix = 0.7f;
    const auto output = processBlocks (ramping, input, std::vector { low, high, high });

    for (std::size_t n = 0; n < input.left.size(); ++n)
    {
        const double m = n < blockSize ? 0.2 : n < 2 * blockSize ? ramped (0.2, 0.7, n - blockSize) : 0.7;
        ASSERT_NEAR (output.left[n], blend (input.left[n], full.left[n], m), 2e-6) << name << ", sample " << n;
        ASSERT_NEAR (output.right[n], blend (input.right[n], full.right[n], m), 2e-6) << name << ", sample " << n;
    }
}

TEST (EffectRamps, MixMovesLinearlyAcrossTheBlockAfterAChange)
{
    const Blend crossfade = [] (double x, double full, double m) { return x + m * (full - x); };
    // The reverb's dry level falls to half at mix 1: full = x / 2 + wet.
    const Blend reverbBlend = [] (double x, double full, double m)
    { return x * (1.0 - 0.5 * m * m) + m * (full - 0.5 * x); };

    Distortion::Settings distortion;
    distortion.on = 1.0f;
    distortion.quality = 2.0f;
    expectMixRamp<Distortion> ("distortion", [] (Distortion& effect) { effect.prepare (rate, blockSize); }, distortion,
                               crossfade);

    Chorus::Settings chorus;
    chorus.on = 1.0f;
    expectMixRamp<Chorus> ("chorus", [] (Chorus& effect) { effect.prepare (rate); }, chorus, crossfade);

    Delay::Settings delay;
    delay.on = 1.0f;
    delay.sync = 0.0f;
    delay.timeMs = 2.0f;
    delay.feedback = 0.7f;
    expectMixRamp<Delay> ("delay", [] (Delay& effect) { effect.prepare (rate); }, delay, crossfade);

    Reverb::Settings reverb;
    reverb.on = 1.0f;
    reverb.predelayMs = 0.0f;
    expectMixRamp<Reverb> ("reverb", [] (Reverb& effect) { effect.prepare (rate); }, reverb, reverbBlend);
}

// Quiet enough for the hard clipper to stay linear, the distortion is its
// gains alone: input gain g = 10^(36 drive / 20) and make-up g^-0.4, each
// moving linearly from drive 0.2 to 0.9, the same as scaling the input by
// their product at drive 0.
TEST (EffectRamps, DistortionDriveMovesItsGainsLinearly)
{
    Distortion::Settings settings;
    settings.on = 1.0f;
    settings.type = static_cast<float> (Distortion::Type::Hard);
    settings.quality = 0.0f;
    settings.tone = 0.0f;
    settings.mix = 1.0f;

    auto input = noiseBlocks (3);
    for (auto* side : { &input.left, &input.right })
        for (auto& sample : *side)
            sample *= 0.01f;

    const auto gainAt = [] (double drive) { return std::pow (10.0, 36.0 * drive / 20.0); };
    auto scaled = input;
    for (std::size_t n = 0; n < input.left.size(); ++n)
    {
        const auto i = n % blockSize;
        const double from = n < 2 * blockSize ? gainAt (0.2) : gainAt (0.9);
        const double to = n < blockSize ? gainAt (0.2) : gainAt (0.9);
        const double gain = ramped (from, to, i) * ramped (std::pow (from, -0.4), std::pow (to, -0.4), i);
        scaled.left[n] = static_cast<float> (input.left[n] * gain);
        scaled.right[n] = static_cast<float> (input.right[n] * gain);
    }

    Distortion driven, plain;
    driven.prepare (rate, blockSize);
    plain.prepare (rate, blockSize);
    auto low = settings, high = settings, none = settings;
    low.drive = 0.2f;
    high.drive = 0.9f;
    none.drive = 0.0f;
    const auto output = processBlocks (driven, input, std::vector { low, high, high });
    const auto expected = processBlocks (plain, scaled, std::vector { none, none, none });
    for (std::size_t n = 0; n < output.left.size(); ++n)
        ASSERT_NEAR (output.left[n], expected.left[n], 1e-6) << "sample " << n;
}

// Linear interpolation passes a ramp exactly, so with the sample index as
// input the chorus's wet output tells its delay at every sample: 7 ms plus
// 8 ms times the depth times the LFO's 0..1, the depth moving from 0.1 to 0.9.
TEST (EffectRamps, ChorusDepthMovesTheSweepLinearly)
{
    constexpr double lfoHz = 3.0;
    StereoSignal ramp (4 * blockSize);
    for (std::size_t n = 0; n < ramp.left.size(); ++n)
        ramp.left[n] = ramp.right[n] = static_cast<float> (n);

    Chorus::Settings settings;
    settings.on = 1.0f;
    settings.rateHz = static_cast<float> (lfoHz);
    settings.feedback = 0.0f;
    settings.mix = 1.0f;
    auto shallow = settings, deep = settings;
    shallow.depth = 0.1f;
    deep.depth = 0.9f;

    Chorus chorus;
    chorus.prepare (rate);
    const auto output = processBlocks (chorus, ramp, std::vector { shallow, shallow, deep, deep });
    for (std::size_t n = 2 * blockSize - 40; n < ramp.left.size(); ++n)
    {
        const double depth = n < 2 * blockSize ? 0.1 : n < 3 * blockSize ? ramped (0.1, 0.9, n - 2 * blockSize) : 0.9;
        const double angle = 2.0 * std::numbers::pi * static_cast<double> (n + 1) * lfoHz / rate;
        const double delayMs = 7.0 + 8.0 * depth * (0.5 + 0.5 * std::sin (angle));
        ASSERT_NEAR (static_cast<double> (n) - output.left[n], delayMs * 48.0, 0.01) << n;
    }
}

// With a steady sine in, the output of a linear effect is a sine too, and its
// sample-to-sample change is bounded by its slope: a setting that stepped
// would show as one jump far beyond that.
double largestStepAround (const std::vector<float>& samples, std::size_t changeAt)
{
    double largest = 0.0;
    for (std::size_t n = changeAt - blockSize; n < changeAt + blockSize; ++n)
        largest = std::max (largest, static_cast<double> (std::abs (samples[n] - samples[n - 1])));
    return largest;
}

template <typename Effect, typename Settings>
void expectNoJump (const char* name, Effect& effect, const Settings& before, const Settings& after, double limit)
{
    constexpr std::size_t blocks = 40, changeBlock = 30;
    StereoSignal input (blocks * blockSize);
    input.left = input.right = testing::sine (input.left.size(), 220.0, rate, 0.25f);
    std::vector<Settings> perBlock (blocks, before);
    std::fill (perBlock.begin() + changeBlock, perBlock.end(), after);
    const auto output = processBlocks (effect, input, perBlock);
    EXPECT_LT (largestStepAround (output.left, changeBlock * blockSize), limit) << name;
}

// The largest step near the change stays below 0.01 with the ramps; a
// stepped feedback jumps by 0.2 (the 2 ms echo meets the sine near its peak)
// and a stepped loop filter by 0.17.
TEST (EffectRamps, DelayFeedbackAndReverbDecayChangeWithoutAJump)
{
    Delay::Settings delay;
    delay.on = 1.0f;
    delay.sync = 0.0f;
    delay.timeMs = 2.0f;
    delay.tone = 1.0f;
    delay.mix = 1.0f;
    auto moreFeedback = delay;
    delay.feedback = 0.0f;
    moreFeedback.feedback = 0.9f;
    Delay delayEffect;
    delayEffect.prepare (rate);
    expectNoJump ("delay feedback", delayEffect, delay, moreFeedback, 0.03);

    Reverb::Settings reverb;
    reverb.on = 1.0f;
    reverb.mix = 1.0f;
    reverb.decaySeconds = 0.2f;
    auto longer = reverb;
    longer.decaySeconds = 8.0f;
    Reverb reverbEffect;
    reverbEffect.prepare (rate);
    expectNoJump ("reverb decay", reverbEffect, reverb, longer, 0.03);
}

} // namespace
} // namespace quorvane::engine
