#include "EffectsFixture.h"
#include "SignalMeasures.h"

#include "engine/Distortion.h"
#include "engine/SoftClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace quorvane::engine
{
namespace
{
using testing::StereoSignal;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

Distortion::Settings settingsFor (Distortion::Type type, float drive, float quality = 0.0f)
{
    Distortion::Settings settings;
    settings.on = 1.0f;
    settings.type = static_cast<float> (type);
    settings.drive = drive;
    settings.tone = 0.0f;
    settings.mix = 1.0f;
    settings.quality = quality;
    return settings;
}

StereoSignal distorted (const StereoSignal& input, const Distortion::Settings& settings)
{
    Distortion distortion;
    distortion.prepare (rate, blockSize);
    auto signal = input;
    testing::processInBlocks (distortion, signal, settings, blockSize);
    return signal;
}

StereoSignal sineSignal (double frequencyHz, float amplitude, std::size_t length = 24000)
{
    StereoSignal signal (length);
    signal.left = testing::sine (length, frequencyHz, rate, amplitude);
    signal.right = signal.left;
    return signal;
}

// Steady-state gain of a small sine, the second half of the signal.
double gain (const StereoSignal& input, const StereoSignal& output)
{
    const auto half = input.left.size() / 2;
    return testing::rms (output.left, half, input.left.size()) / testing::rms (input.left, half, input.left.size());
}

struct SmallSignalCase
{
    Distortion::Type type;
    float drive;
    double slopeAtZero; // of the shape itself
};

// Near zero every shape is linear, so a small sine comes out scaled by the
// drive gain G = 10^(1.8 drive), the shape's slope, and the make-up G^-0.4:
// 0 dB at drive 0 and about 21.6 dB at drive 1 for the clippers.
TEST (Distortion, SmallSignalsGainTheDriveLessItsMakeUp)
{
    const SmallSignalCase cases[] = {
        { Distortion::Type::Soft, 0.0f, 1.0 },
        { Distortion::Type::Soft, 1.0f, 1.0 },
        { Distortion::Type::Hard, 0.5f, 1.0 },
        { Distortion::Type::Fold, 0.0f, std::numbers::pi / 2.0 },
        { Distortion::Type::Fold, 0.5f, std::numbers::pi / 2.0 },
    };
    const auto input = sineSignal (1000.0, 1.0e-4f);
    for (const auto& smallSignal : cases)
        for (const float quality : { 0.0f, 2.0f })
        {
            const double driveGain = std::pow (10.0, 1.8 * smallSignal.drive);
            const double expected = smallSignal.slopeAtZero * std::pow (driveGain, 0.6);
            const auto output = distorted (input, settingsFor (smallSignal.type, smallSignal.drive, quality));
            EXPECT_NEAR (gain (input, output), expected, 0.01 * expected)
                << "type " << static_cast<int> (smallSignal.type) << " drive " << smallSignal.drive << " quality "
                << quality;
        }
}

// Driven hard, the clippers' output levels off at the make-up gain G^-0.4;
// the tube's negative half levels off at three quarters of it. Measured in
// the first cycles, before the 10 Hz DC blocker has moved the tube's
// asymmetric wave.
TEST (Distortion, DrivenShapesLevelOffAtTheirCeilings)
{
    const double makeUp = std::pow (10.0, -1.8 * 0.4);
    const auto input = sineSignal (1000.0, 0.9f, 96);

    for (const auto type : { Distortion::Type::Soft, Distortion::Type::Hard, Distortion::Type::Tube })
    {
        const auto output = distorted (input, settingsFor (type, 1.0f));
        const auto [lowest, highest] = std::minmax_element (output.left.begin(), output.left.end());
        EXPECT_NEAR (*highest, makeUp, 0.05 * makeUp) << static_cast<int> (type);
        const double negativeCeiling = type == Distortion::Type::Tube ? 0.75 * makeUp : makeUp;
        EXPECT_NEAR (-*lowest, negativeCeiling, 0.05 * negativeCeiling) << static_cast<int> (type);
    }
}

// The crusher's value before the DC blocker, v[n] - v[n-1], is recovered from
// its output y as y[n] - c y[n-1], c the blocker's coefficient. It may change
// only every hold period, and only by whole quantisation steps.
void expectHeldSteps (const std::vector<float>& output, int holdSamples, double stepsPerUnit)
{
    const double blockerCoeff = std::exp (-2.0 * std::numbers::pi * 10.0 / rate);
    int changes = 0;
    for (std::size_t n = 1; n < output.size(); ++n)
    {
        const double change = output[n] - blockerCoeff * output[n - 1];
        const double steps = change * stepsPerUnit;
        if (n % static_cast<std::size_t> (holdSamples) != 0)
        {
            ASSERT_NEAR (change, 0.0, 1e-6) << "sample " << n;
        }
        else
        {
            ASSERT_NEAR (steps, std::round (steps), 0.02) << "sample " << n;
            changes += std::abs (std::round (steps)) > 0.0 ? 1 : 0;
        }
    }
    EXPECT_GT (changes, 0);
}

TEST (Distortion, CrushQuantisesAndHoldsAcrossSubBlocks)
{
    const auto input = sineSignal (440.0, 0.8f, 4800);

    // Drive 1: 8 steps per unit held for 16 samples, run in sub-blocks of 10
    // so that the holds straddle them.
    Distortion distortion;
    distortion.prepare (rate, blockSize);
    auto coarse = input;
    testing::processInBlocks (distortion, coarse, settingsFor (Distortion::Type::Crush, 1.0f), 10);
    expectHeldSteps (coarse.left, 16, 8.0);

    // Drive 0: 65536 steps, a new value every sample.
    const auto fine = distorted (input, settingsFor (Distortion::Type::Crush, 0.0f));
    expectHeldSteps (fine.left, 1, 65536.0);
}

// The tone control's gain at a frequency, from the transfer function of a
// one-pole low-pass L(z) = a / (1 - (1 - a) z^-1) at 1200 Hz: tone -1 gives
// L, 0 passes, +1 gives 2 - L (the part above the corner added once more).
double toneGain (float tone, double frequencyHz)
{
    const double a = 1.0 - std::exp (-2.0 * std::numbers::pi * 1200.0 / rate);
    const auto z = std::polar (1.0, 2.0 * std::numbers::pi * frequencyHz / rate);
    const auto lowPass = a / (1.0 - (1.0 - a) / z);
    return std::abs (tone < 0.0f ? 1.0 + (lowPass - 1.0) * static_cast<double> (-tone)
                                 : 1.0 + (1.0 - lowPass) * static_cast<double> (tone));
}

// Tone -1 leaves the signal low-passed at 1200 Hz, 0 flat, +1 adds the part
// above 1200 Hz once more; bass passes nearly unchanged.
TEST (Distortion, ToneTiltsAroundTwelveHundredHertz)
{
    for (const double frequency : { 150.0, 1200.0, 8000.0 })
    {
        const auto input = sineSignal (frequency, 1.0e-3f);
        for (const float tone : { -1.0f, -0.5f, 0.0f, 1.0f })
        {
            auto settings = settingsFor (Distortion::Type::Soft, 0.0f);
            settings.tone = tone;
            const double expected = toneGain (tone, frequency);
            EXPECT_NEAR (gain (input, distorted (input, settings)), expected, 0.01 * expected)
                << frequency << " Hz, tone " << tone;
        }
    }
}

TEST (Distortion, MixBlendsTheDryInput)
{
    const auto input = sineSignal (1000.0, 0.7f, 4096);
    auto settings = settingsFor (Distortion::Type::Fold, 0.6f, 1.0f);
    const auto wet = distorted (input, settings);

    settings.mix = 0.25f;
    const auto blended = distorted (input, settings);
    for (std::size_t n = 0; n < input.left.size(); ++n)
        ASSERT_NEAR (blended.left[n], 0.75f * input.left[n] + 0.25f * wet.left[n], 1e-6) << n;

    settings.mix = 0.0f;
    EXPECT_EQ (distorted (input, settings).left, input.left);
}

// Power within a few bins of the harmonics of the input, against the power
// everywhere else (above 100 Hz): what folded back from above Nyquist.
double aliasingRatio (const std::vector<float>& signal, double fundamentalHz)
{
    constexpr int order = 14;
    constexpr std::size_t size = 1 << order;
    std::vector<float> windowed (signal.end() - static_cast<std::ptrdiff_t> (size), signal.end());
    for (std::size_t n = 0; n < size; ++n)
    {
        // Blackman-Harris: its side lobes (-92 dB) stay below the aliases.
        const double x = 2.0 * std::numbers::pi * static_cast<double> (n) / static_cast<double> (size);
        windowed[n] *= static_cast<float> (0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x)
                                           - 0.01168 * std::cos (3.0 * x));
    }
    const auto spectrum = testing::magnitudeSpectrum (windowed, order);
    const double binHz = rate / static_cast<double> (size);

    double harmonicPower = 0.0, otherPower = 0.0;
    for (std::size_t bin = static_cast<std::size_t> (100.0 / binHz); bin < spectrum.size(); ++bin)
    {
        const double frequency = static_cast<double> (bin) * binHz;
        const double harmonic = std::round (frequency / fundamentalHz) * fundamentalHz;
        const double power = static_cast<double> (spectrum[bin]) * spectrum[bin];
        (std::abs (frequency - harmonic) <= 6.0 * binHz ? harmonicPower : otherPower) += power;
    }
    return otherPower / harmonicPower;
}

// A 7123 Hz sine folded at drive 0.5 has strong harmonics far above the
// Nyquist frequency: Eco folds them back into the audible band, 2x and 4x
// oversampling filter out progressively more of them.
TEST (Distortion, OversamplingReducesFoldAliasing)
{
    constexpr double frequency = 7123.0;
    const auto input = sineSignal (frequency, 0.5f, 32768);

    double aliasingDb[3];
    for (int quality = 0; quality < 3; ++quality)
    {
        const auto output = distorted (input, settingsFor (Distortion::Type::Fold, 0.5f, static_cast<float> (quality)));
        aliasingDb[quality] = 10.0 * std::log10 (aliasingRatio (output.left, frequency));
    }
    std::printf ("aliased power against harmonics: Eco %.1f dB, Standard %.1f dB, High %.1f dB\n", aliasingDb[0],
                 aliasingDb[1], aliasingDb[2]);
    EXPECT_LT (aliasingDb[1], aliasingDb[0] - 20.0);
    EXPECT_LT (aliasingDb[2], aliasingDb[1] - 10.0);
}

} // namespace
} // namespace quorvane::engine
