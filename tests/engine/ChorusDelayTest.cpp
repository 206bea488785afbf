/*
 * Sends impulses and ramps through the Chorus and the Delay and compares the output with delays
 * worked out by hand in samples. A settings helper fills the record, then chorused or delayed
 * prepares a fresh effect at 48 kHz, runs the signal through it in blocks and returns the result,
 * so no state passes from one case to the next. An impulse shows where an echo lands and how loud
 * it is, while a ramp shows the delay at every sample. The glide test keeps one Delay across two
 * runs instead, because it needs the earlier time as its starting point.
 */
#include "EffectsFixture.h"

#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
using testing::StereoSignal;

// At 48 samples per millisecond the delays below come out as whole samples: 7 ms is 336 and 100 ms
// is 4800.
constexpr double rate = 48000.0;

Chorus::Settings chorusSettings (float depth, float rateHz, float feedback, float mix)
{
    // The record is filled by position, on, rate, depth, feedback, mix, so the rate comes before
    // the depth here although the parameters have them the other way round.
    return { 1.0f, rateHz, depth, feedback, mix };
}

// The signal is taken by value and processed in place, so a caller can still compare the output
// with its own input.
StereoSignal chorused (StereoSignal signal, const Chorus::Settings& settings)
{
    Chorus chorus;
    chorus.prepare (rate);
    testing::processInBlocks (chorus, signal, settings);
    return signal;
}

TEST (Chorus, DepthZeroIsAFixedSevenMillisecondDelayOnBothSides)
{
    // With depth 0 the LFO has nothing to move, so its 3 Hz rate must not matter: 7 ms * 48 = 336
    // samples on both sides.
    const auto output = chorused (StereoSignal::impulse (1000), chorusSettings (0.0f, 3.0f, 0.0f, 0.5f));
    for (const auto* side : { &output.left, &output.right })
    {
        EXPECT_EQ ((*side)[0], 0.5f); // the dry half
        EXPECT_EQ ((*side)[336], 0.5f);
        EXPECT_EQ (testing::firstNonZero (*side, 1), 336u);
        // firstNonZero gives the length when it finds nothing, so this says that no second echo
        // follows without feedback.
        EXPECT_EQ (testing::firstNonZero (*side, 337), side->size());
    }
}

TEST (Chorus, FeedbackReturnsTheSoftClippedEcho)
{
    // At mix 1 the echoes stand alone, at 336, 672 and 1008. The clip comes before the feedback
    // gain: each return is 0.5 * softClip of the echo before it. A length of 1100 holds three
    // echoes and ends before the fourth at 1344.
    const auto output = chorused (StereoSignal::impulse (1100), chorusSettings (0.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ (output.left[336], 1.0f);
    EXPECT_FLOAT_EQ (output.left[672], 0.5f * softClip (1.0f));
    EXPECT_FLOAT_EQ (output.left[1008], 0.5f * softClip (0.5f * softClip (1.0f)));
}

// Linear interpolation reproduces a ramp exactly, so with a ramp as input the
// wet output tells the delay of every sample: n - output[n].
TEST (Chorus, DelaySweepsSevenToFifteenMillisecondsWithTheRightSideAQuarterCycleAhead)
{
    constexpr std::size_t length = 20000;
    constexpr double lfoHz = 5.0;
    constexpr float depth = 0.75f;
    StereoSignal ramp (length);
    for (std::size_t n = 0; n < length; ++n)
        ramp.left[n] = ramp.right[n] = static_cast<float> (n);

    const auto output = chorused (ramp, chorusSettings (depth, static_cast<float> (lfoHz), 0.0f, 1.0f));
    // At depth 0.75 the longest delay is 7 + 6 = 13 ms, or 624 samples, so from sample 1000 on
    // every read falls inside the ramp.
    for (std::size_t n = 1000; n < length; ++n)
    {
        // The phase is taken at n + 1 because the LFO has already moved one step when the first
        // sample is read.
        const double angle = 2.0 * std::numbers::pi * std::fmod (static_cast<double> (n + 1) * lfoHz / rate, 1.0);
        const double leftMs = 7.0 + 8.0 * depth * (0.5 + 0.5 * std::sin (angle));
        // A quarter cycle is pi / 2: at angle 0 the left delay is 10 ms, or 480 samples, and the
        // right one is at its longest, 13 ms.
        const double rightMs = 7.0 + 8.0 * depth * (0.5 + 0.5 * std::sin (angle + std::numbers::pi / 2.0));
        ASSERT_NEAR (static_cast<double> (n) - output.left[n], leftMs * 48.0, 0.01) << n;
        ASSERT_NEAR (static_cast<double> (n) - output.right[n], rightMs * 48.0, 0.01) << n;
    }
}

// The base case is a single free-running 100 ms echo without feedback. Mix 1 adds the echo at full
// level and leaves the dry signal in.
Delay::Settings delaySettings()
{
    Delay::Settings settings;
    settings.on = 1.0f;
    settings.sync = 0.0f;
    settings.timeMs = 100.0f;
    settings.feedback = 0.0f;
    settings.pingPong = 0.0f;
    settings.tone = 1.0f;
    settings.mix = 1.0f;
    settings.bpm = 120.0;
    return settings;
}

StereoSignal delayed (StereoSignal signal, const Delay::Settings& settings)
{
    Delay delay;
    delay.prepare (rate);
    testing::processInBlocks (delay, signal, settings);
    return signal;
}

// The feedback low-pass's coefficient, which is also the first echo sample.
float toneCoefficient (float tone)
{
    // The cutoff grows with the square of the tone, from 800 Hz at 0 through 5050 Hz at 0.5 to
    // 17800 Hz at 1, which gives coefficients of about 0.10, 0.48 and 0.90.
    return static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * (800.0 + 17000.0 * tone * tone) / rate));
}

// With sync at 0 the time comes from timeMs; at 1 it comes from the note length that timeSync
// selects, and from bpm.
struct DelayTimeCase
{
    const char* what;
    float sync;
    float timeMs;
    float timeSync;
    double bpm;
    std::size_t expectedSamples;
};

TEST (Delay, EchoArrivesAfterTheSetTimeInSamples)
{
    // For example 3/16 at 90 bpm is 0.75 of a 0.667 s beat, 0.5 s or 24000 samples. A bar at 30
    // bpm would need 384000 and is cut to 262140. Index 15 gives 96000, a full bar at 120 bpm, the
    // same length as index 11.
    const DelayTimeCase cases[] = {
        { "1 ms", 0.0f, 1.0f, 0.0f, 120.0, 48 },
        { "100 ms", 0.0f, 100.0f, 0.0f, 120.0, 4800 },
        { "2000 ms", 0.0f, 2000.0f, 0.0f, 120.0, 96000 },
        { "1/4 at 120 bpm", 1.0f, 0.0f, 8.0f, 120.0, 24000 },
        { "1/16T at 120 bpm", 1.0f, 0.0f, 2.0f, 120.0, 4000 },
        { "3/16 at 90 bpm", 1.0f, 0.0f, 7.0f, 90.0, 24000 },
        { "1 bar at 60 bpm", 1.0f, 0.0f, 11.0f, 60.0, 192000 },
        { "1 bar at 30 bpm, shortened to the line", 1.0f, 0.0f, 11.0f, 30.0, 262140 },
        { "sync index beyond the table", 1.0f, 0.0f, 15.0f, 120.0, 96000 },
    };
    for (const auto& timeCase : cases)
    {
        auto settings = delaySettings();
        settings.sync = timeCase.sync;
        settings.timeMs = timeCase.timeMs;
        settings.timeSync = timeCase.timeSync;
        settings.bpm = timeCase.bpm;
        const auto output = delayed (StereoSignal::impulse (timeCase.expectedSamples + 10), settings);
        // The search starts at 1 to step over the dry impulse at sample 0.
        EXPECT_EQ (testing::firstNonZero (output.left, 1), timeCase.expectedSamples) << timeCase.what;
        EXPECT_EQ (testing::firstNonZero (output.right, 1), timeCase.expectedSamples) << timeCase.what;
    }
}

TEST (Delay, DryKeepsFullLevelAndToneFiltersTheEcho)
{
    for (const float tone : { 0.0f, 0.5f, 1.0f })
    {
        auto settings = delaySettings();
        settings.tone = tone;
        settings.mix = 0.5f;
        const auto output = delayed (StereoSignal::impulse (5000), settings);
        EXPECT_EQ (output.left[0], 1.0f);
        EXPECT_FLOAT_EQ (output.left[4800], 0.5f * toneCoefficient (tone)) << "tone " << tone;
    }
}

double energy (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    // The range is half open, so neighbouring echo windows share no sample.
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += static_cast<double> (samples[n]) * samples[n];
    return sum;
}

// Fed from the right only, the first echo still comes on the left (the input
// enters as a mono sum), then the echoes alternate.
TEST (Delay, PingPongStartsLeftAndAlternates)
{
    auto settings = delaySettings();
    settings.pingPong = 1.0f;
    settings.feedback = 0.5f;
    settings.timeMs = 10.0f;
    constexpr std::size_t period = 480;
    // The mono sum halves a one-sided impulse, (0 + 1) / 2, which is the 0.5 in the first echo's
    // level. Five periods hold the dry sample's window and those of four echoes.
    const auto output = delayed (StereoSignal::impulse (5 * period, 0.0f, 1.0f), settings);

    EXPECT_FLOAT_EQ (output.left[period], 0.5f * toneCoefficient (1.0f));
    for (std::size_t echo = 1; echo <= 4; ++echo)
    {
        const auto from = echo * period;
        const double left = energy (output.left, from, from + period);
        const double right = energy (output.right, from, from + period);
        if (echo % 2 == 1)
            EXPECT_GT (left, 1.0e6 * right) << "echo " << echo;
        else
            EXPECT_GT (right, 1.0e6 * left) << "echo " << echo;
        // The floor keeps the ratio above from being met by mere residue. Feedback 0.5 leaves the
        // fourth echo an amplitude near 0.06 before filtering, still well over it.
        EXPECT_GT (left + right, 1.0e-4) << "echo " << echo;
    }
}

// A new time glides over about 50 ms instead of jumping, so the echo of a
// constant signal moves smoothly.
TEST (Delay, NewTimeGlidesWithoutJumps)
{
    Delay delay;
    delay.prepare (rate);
    StereoSignal ramp (48000);
    for (std::size_t n = 0; n < ramp.left.size(); ++n)
        ramp.left[n] = ramp.right[n] = static_cast<float> (n) * 1.0e-4f;

    auto settings = delaySettings();
    settings.mix = 1.0f;
    StereoSignal first (24000), second (24000);
    std::copy_n (ramp.left.begin(), 24000, first.left.begin());
    std::copy_n (ramp.left.begin() + 24000, 24000, second.left.begin());
    // Both halves go through the same Delay, since a fresh one would start at 300 ms with nothing
    // to glide from.
    testing::processInBlocks (delay, first, settings);
    settings.timeMs = 300.0f;
    testing::processInBlocks (delay, second, settings);

    // The wet ramp's slope is the read speed: 1 - d(delay)/dn. A 200 ms jump
    // would show as one step of 200 ms * 1e-4; the glide spreads it.
    float largestStep = 0.0f;
    for (std::size_t n = 1; n < second.left.size(); ++n)
        largestStep = std::max (largestStep, std::abs (second.left[n] - second.left[n - 1]));
    // Dry ramp and settled echo together rise 2e-4 per sample, so the limit is twice the steady
    // slope. An abrupt change of 9600 samples would show as 0.96.
    EXPECT_LT (largestStep, 4.0e-4f);
    // Settled at the new time a second later: the echo of sample n is n - 300 ms.
    EXPECT_NEAR (second.left.back() - ramp.left.back(), ramp.left[47999 - 14400], 1e-3);
}

} // namespace
} // namespace quorvane::engine
