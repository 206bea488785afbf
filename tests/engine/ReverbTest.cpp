#include "EffectsFixture.h"
#include "SignalMeasures.h"

#include "engine/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace quorvane::engine
{
namespace
{
using testing::StereoSignal;

Reverb::Settings reverbSettings()
{
    Reverb::Settings settings;
    settings.on = 1.0f;
    settings.size = 0.5f;
    settings.decaySeconds = 2.0f;
    settings.predelayMs = 0.0f;
    settings.damping = 0.0f;
    settings.width = 1.0f;
    settings.mix = 1.0f;
    return settings;
}

StereoSignal reverberated (StereoSignal signal, const Reverb::Settings& settings, double sampleRate = 48000.0)
{
    Reverb reverb;
    reverb.prepare (sampleRate);
    testing::processInBlocks (reverb, signal, settings);
    return signal;
}

StereoSignal noiseBurst (std::size_t length, std::size_t burst)
{
    StereoSignal signal (length);
    const auto left = testing::whiteNoise (burst, 21);
    const auto right = testing::whiteNoise (burst, 22);
    std::copy (left.begin(), left.end(), signal.left.begin());
    std::copy (right.begin(), right.end(), signal.right.begin());
    return signal;
}

constexpr double tapTimesMs[2][6] = { { 7.1, 11.9, 17.3, 23.9, 31.1, 41.3 }, { 8.3, 13.7, 19.1, 26.3, 34.7, 44.9 } };
constexpr float tapGains[6] = { 0.8f, -0.64f, 0.51f, -0.41f, 0.33f, -0.26f };

// The taps follow a size change at once while the lines glide, so after a
// sub-block at the largest size, an impulse at the smallest size is heard
// through its twelve early reflections long before the late part arrives:
// every other output sample is exactly zero.
TEST (Reverb, EarlyReflectionsSitAtTheirSampleOffsets)
{
    constexpr double rate = 48000.0;
    for (const float predelayMs : { 0.0f, 20.0f })
    {
        Reverb reverb;
        reverb.prepare (rate);
        auto settings = reverbSettings();
        settings.size = 1.0f;
        StereoSignal silence (512);
        testing::processInBlocks (reverb, silence, settings);

        settings.size = 0.0f;
        settings.predelayMs = predelayMs;
        auto signal = StereoSignal::impulse (2048);
        testing::processInBlocks (reverb, signal, settings);

        const auto predelay = static_cast<std::size_t> (predelayMs / 1000.0 * rate);
        std::vector<float> expected[2] = { std::vector<float> (2048, 0.0f), std::vector<float> (2048, 0.0f) };
        for (std::size_t side = 0; side < 2; ++side)
        {
            expected[side][0] = 0.5f; // the dry impulse at half level
            for (std::size_t k = 0; k < 6; ++k)
                expected[side][static_cast<std::size_t> (0.35f * tapTimesMs[side][k] * 0.001 * rate) + predelay] =
                    0.25f * tapGains[k];
        }
        const std::size_t end = predelay + 760; // past the last tap, before the late part
        EXPECT_EQ (std::vector<float> (signal.left.begin(), signal.left.begin() + static_cast<std::ptrdiff_t> (end)),
                   std::vector<float> (expected[0].begin(), expected[0].begin() + static_cast<std::ptrdiff_t> (end)))
            << "pre-delay " << predelayMs;
        EXPECT_EQ (std::vector<float> (signal.right.begin(), signal.right.begin() + static_cast<std::ptrdiff_t> (end)),
                   std::vector<float> (expected[1].begin(), expected[1].begin() + static_cast<std::ptrdiff_t> (end)))
            << "pre-delay " << predelayMs;
    }
}

// The whole 0..250 ms pre-delay range is heard at any rate: the first early
// reflection follows the pre-delay. Longer settings are held inside the line.
TEST (Reverb, PredelayCoversItsWholeRange)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const float size : { 0.0f, 1.0f })
        {
            auto settings = reverbSettings();
            settings.size = size;
            settings.predelayMs = 250.0f;
            const auto predelay = static_cast<std::size_t> (0.25 * rate);
            const auto firstTap = static_cast<std::size_t> ((size * 1.4f + 0.35f) * 7.1 * 0.001 * rate);
            const auto output = reverberated (StereoSignal::impulse (predelay + firstTap + 10), settings, rate);
            EXPECT_EQ (testing::firstNonZero (output.left, 1), predelay + firstTap) << rate << " Hz, size " << size;
        }

    auto settings = reverbSettings();
    settings.predelayMs = 5000.0f;
    const auto output = reverberated (StereoSignal::impulse (20000), settings);
    const auto first = testing::firstNonZero (output.left, 1);
    EXPECT_GT (first, 12000u);
    EXPECT_LT (first, 16384u);
}

TEST (Reverb, MixKeepsHalfTheDryAtFullWet)
{
    const auto input = noiseBurst (12000, 2000);
    auto settings = reverbSettings();
    const auto full = reverberated (input, settings);
    settings.mix = 0.3f;
    const auto partial = reverberated (input, settings);

    const float dryGain = 1.0f - 0.5f * 0.3f * 0.3f;
    for (std::size_t n = 0; n < input.left.size(); ++n)
    {
        const float wet = full.left[n] - 0.5f * input.left[n];
        ASSERT_NEAR (partial.left[n], dryGain * input.left[n] + 0.3f * wet, 1e-5) << n;
    }
}

TEST (Reverb, WidthScalesTheWetSideSignal)
{
    const auto input = noiseBurst (12000, 2000);
    auto settings = reverbSettings();
    const auto full = reverberated (input, settings);

    for (const float width : { 0.0f, 0.4f })
    {
        settings.width = width;
        const auto narrowed = reverberated (input, settings);
        for (std::size_t n = 0; n < input.left.size(); ++n)
        {
            const float fullWetLeft = full.left[n] - 0.5f * input.left[n];
            const float fullWetRight = full.right[n] - 0.5f * input.right[n];
            const float wetLeft = narrowed.left[n] - 0.5f * input.left[n];
            const float wetRight = narrowed.right[n] - 0.5f * input.right[n];
            ASSERT_NEAR (wetLeft + wetRight, fullWetLeft + fullWetRight, 1e-5) << n;
            ASSERT_NEAR (wetLeft - wetRight, width * (fullWetLeft - fullWetRight), 1e-5) << n;
        }
    }
}

// Two cascaded band-passes (RBJ, 0 dB at the centre, Q 4) around the loop
// filters' reference frequency, to measure the decay of the high band alone.
std::vector<float> highBand (const std::vector<float>& samples, double sampleRate)
{
    constexpr double centreHz = 6000.0, q = 4.0;
    const double omega = 2.0 * std::numbers::pi * centreHz / sampleRate;
    const double alpha = std::sin (omega) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (omega) / a0, a2 = (1.0 - alpha) / a0;

    std::vector<float> band (samples);
    for (int stage = 0; stage < 2; ++stage)
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto& sample : band)
        {
            const double y = b0 * sample + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = sample;
            y2 = y1;
            y1 = y;
            sample = static_cast<float> (y);
        }
    }
    return band;
}

// RT60 from the Schroeder backward-integrated energy of an impulse response,
// fitted between -5 and -25 dB and extrapolated to 60 dB.
double decayTimeSeconds (const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    std::vector<double> remaining (left.size() + 1, 0.0);
    for (std::size_t n = left.size(); n-- > 1;) // sample 0 holds the dry impulse
        remaining[n] = remaining[n + 1] + static_cast<double> (left[n]) * left[n] + static_cast<double> (right[n]) * right[n];

    const auto crossing = [&] (double db)
    {
        const double level = remaining[1] * std::pow (10.0, db / 10.0);
        std::size_t n = 1;
        while (remaining[n] > level)
            ++n;
        return static_cast<double> (n) / sampleRate;
    };
    return 3.0 * (crossing (-25.0) - crossing (-5.0));
}

struct DecayMeasurement
{
    double broadband, highBand;
};

DecayMeasurement measureDecay (const Reverb::Settings& settings)
{
    constexpr double rate = 48000.0;
    const double seconds = 0.75 * settings.decaySeconds + 0.5;
    const auto output = reverberated (StereoSignal::impulse (static_cast<std::size_t> (seconds * rate)), settings, rate);
    return { decayTimeSeconds (output.left, output.right, rate),
             decayTimeSeconds (highBand (output.left, rate), highBand (output.right, rate), rate) };
}

// Undamped, the whole spectrum dies away in the set decay time; full damping
// shortens the decay at 6 kHz to 15 % of it.
TEST (Reverb, MeasuredDecayFollowsTheSettingAndShortensWithDamping)
{
    for (const float decay : { 0.5f, 2.0f, 8.0f })
    {
        auto settings = reverbSettings();
        settings.decaySeconds = decay;
        const auto undamped = measureDecay (settings);
        settings.damping = 1.0f;
        const auto damped = measureDecay (settings);
        std::printf ("decay %g: broadband %g s, 6 kHz %g s; damped: broadband %g s, 6 kHz %g s\n", decay,
                     undamped.broadband, undamped.highBand, damped.broadband, damped.highBand);

        EXPECT_NEAR (undamped.broadband, decay, 0.25 * decay);
        EXPECT_NEAR (undamped.highBand, decay, 0.25 * decay);
        EXPECT_LT (damped.highBand, 0.3 * undamped.highBand) << "decay " << decay;
        EXPECT_LT (damped.broadband, undamped.broadband) << "decay " << decay;
        // Once the decay outlasts the onset (diffusion, early reflections and
        // the first pass through the lines), the damped high band dies in 15 %
        // of the set time.
        if (decay >= 8.0f)
        {
            EXPECT_NEAR (damped.highBand, 0.15 * decay, 0.25 * 0.15 * decay);
        }
    }
}

TEST (Reverb, DecayBelowATenthOfASecondActsAsATenth)
{
    auto settings = reverbSettings();
    settings.decaySeconds = 0.1f;
    const auto atFloor = reverberated (StereoSignal::impulse (8192), settings);
    settings.decaySeconds = 0.01f;
    const auto below = reverberated (StereoSignal::impulse (8192), settings);
    EXPECT_EQ (below.left, atFloor.left);
    EXPECT_EQ (below.right, atFloor.right);
}

// After a reset the reverb answers as if freshly prepared, modulation
// included, so renders after a reset do not depend on earlier ones.
TEST (Reverb, ResetMakesTheNextResponseIndependentOfThePast)
{
    Reverb reverb;
    reverb.prepare (48000.0);
    const auto settings = reverbSettings();

    auto first = StereoSignal::impulse (9000);
    testing::processInBlocks (reverb, first, settings);

    auto unrelated = noiseBurst (30000, 30000);
    testing::processInBlocks (reverb, unrelated, settings, 333);
    reverb.reset();

    auto second = StereoSignal::impulse (9000);
    testing::processInBlocks (reverb, second, settings);
    EXPECT_EQ (second.left, first.left);
    EXPECT_EQ (second.right, first.right);
}

} // namespace
} // namespace quorvane::engine
