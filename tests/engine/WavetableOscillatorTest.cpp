/*
 * Checks a wavetable oscillator sample by sample against a plain scalar read of the same table
 * data. A typical case sets table, unison and warp, starts the phases and calls process, which
 * picks a mip level from the increment, reads at the current phase, adds to left and right, and
 * then advances the phase. Expected values are therefore built from the copy phases before process
 * runs, while the mip level is queried after it. Other cases pin the static level and stretch
 * rules, the unison gains and ratios, bad numeric input and heap use during playback.
 */
#include "engine/WavetableOscillator.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using quorvane::engine::Wavetable;
using quorvane::engine::WavetableBank;
using quorvane::engine::WavetableOscillator;

namespace
{
const Wavetable& table (int index) { return WavetableBank::factory().tables[static_cast<size_t> (index)]; }

// Increment that leaves room for `harmonics` harmonics at stretch 1, factor 1.
double incrementFor (double harmonics) { return 0.45 / (1.04 * harmonics); }

// A sample of one level at frame position `position` and phase m, by linear
// interpolation between samples and between the two surrounding frames.
float referenceRead (const Wavetable& wavetable, int levelIndex, float position, double m)
{
    const auto& level = wavetable.levels[static_cast<size_t> (levelIndex)];
    // Frames are numbered 0 to 31, so position 0.5 gives 15.5: half of frame 15 and half of frame
    // 16.
    const float framePosition = 31.0f * position;
    const int first = std::min (static_cast<int> (framePosition), 31);
    // At position 1 both indices are 31 and frameMix is 0, so no frame past the last is touched.
    const int second = std::min (first + 1, 31);
    const float frameMix = framePosition - static_cast<float> (first);

    // m must lie in 0..1 with 1 excluded. The cast truncates, which equals rounding down only for
    // values that are not negative.
    const double scaled = level.size * m;
    const int index = static_cast<int> (scaled);
    const auto t = static_cast<float> (scaled - index);
    const auto lerp = [&] (int frame)
    {
        const float* samples = level.frame (frame);
        // For the last index this reads samples[size], so a frame has to hold one sample more than
        // its size.
        return samples[index] + t * (samples[index + 1] - samples[index]);
    };
    const float a = lerp (first);
    return a + frameMix * (lerp (second) - a);
}

// One copy at unity level, centred, starting at `phase`.
WavetableOscillator singleCopy (const Wavetable& wavetable, float position, float phase)
{
    WavetableOscillator oscillator;
    oscillator.setTable (&wavetable, position);
    // The arguments are count, detune, blend, width, pan and level. With these values the copy has
    // ratio 1, weight 1 and both gains at 1, so left, right and the mono result agree.
    oscillator.configureUnison (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    oscillator.start (phase, 0.0f, 1u);
    return oscillator;
}

// Returns the mono result and drops the stereo outputs, for cases that need only the sample, the
// chosen level or the advanced phase.
float processOnce (WavetableOscillator& oscillator, double increment, float modulation = 0.0f)
{
    float left = 0.0f, right = 0.0f;
    return oscillator.process (increment, modulation, left, right);
}
} // namespace

TEST (WavetableOscillator, IsSilentAndFrozenWithoutATableOrLevel)
{
    WavetableOscillator withoutTable;
    withoutTable.configureUnison (4.0f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f);
    withoutTable.start (0.3f, 0.0f, 1u);

    auto withoutLevel = singleCopy (table (0), 0.5f, 0.3f);
    // Configuring again after start changes the level to 0 but must leave the phase at 0.3.
    withoutLevel.configureUnison (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);

    for (auto* oscillator : { &withoutTable, &withoutLevel })
    {
        // process adds to left and right, so non-zero starting values reveal both a stray
        // contribution and an accidental overwrite.
        float left = 0.25f, right = -0.25f;
        EXPECT_EQ (oscillator->process (0.01, 0.0f, left, right), 0.0f);
        EXPECT_EQ (left, 0.25f);
        EXPECT_EQ (right, -0.25f);
        // The phase is the float 0.3f widened to double; the double literal 0.3 would not compare
        // equal.
        EXPECT_DOUBLE_EQ (oscillator->getCopyPhase (0), 0.3f);
    }
}

TEST (WavetableOscillator, LevelBoundariesFollowTheHarmonicBudget)
{
    // Level k needs a budget of 1024 / 2^k harmonics, except that level 0 needs 1023. The first
    // level that fits wins: 200 is below the 256 of level 2, so it takes level 3, which needs 128.
    // Budgets under 2 end at level 10. std::nextafter supplies the closest double below a
    // boundary.
    const struct { double harmonics; int level; } cases[] = {
        { 1e9, 0 }, { 1023.0, 0 }, { std::nextafter (1023.0, 0.0), 1 }, { 512.0, 1 }, { std::nextafter (512.0, 0.0), 2 },
        { 256.0, 2 }, { 200.0, 3 }, { 64.0, 4 }, { 32.0, 5 }, { 16.0, 6 }, { 8.0, 7 }, { 4.0, 8 }, { 2.0, 9 },
        { std::nextafter (2.0, 0.0), 10 }, { 0.0, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WavetableOscillator::levelForHarmonics (c.harmonics), c.level) << c.harmonics;
}

TEST (WavetableOscillator, ChoosesTheLevelFromPitchWarpAndVoiceFactor)
{
    // The budget is harmonics / (factor * stretch). For sync at full amount, 1000 / 8 = 125 lies
    // between 64 and 128, which is level 4.
    const struct { double harmonics; int factor; int mode; float warp; int level; } cases[] = {
        { 1500.0, 1, WavetableOscillator::warpOff, 0.0f, 0 },
        { 1000.0, 1, WavetableOscillator::warpOff, 0.0f, 1 },
        { 1000.0, 2, WavetableOscillator::warpOff, 0.0f, 2 },            // 500 harmonics at twice the rate
        { 1000.0, 1, WavetableOscillator::warpSync, 1.0f, 4 },           // stretch 8: 125
        { 1000.0, 1, WavetableOscillator::warpPulseWidth, 1.0f, 5 },     // stretch 20: 50
        { 1000.0, 1, WavetableOscillator::warpFrequencyModulation, 0.5f, 3 }, // stretch 4: 250
        { 1000.0, 1, WavetableOscillator::warpMirror, 1.0f, 1 },         // no stretch
        { 1.5, 1, WavetableOscillator::warpOff, 0.0f, 10 },
    };
    for (const auto& c : cases)
    {
        auto oscillator = singleCopy (table (0), 0.0f, 0.0f);
        oscillator.setVoiceFactor (c.factor);
        oscillator.setWarp (c.mode, c.warp);
        // The level is chosen inside process, so one sample has to run before getMipLevel means
        // anything.
        processOnce (oscillator, incrementFor (c.harmonics));
        EXPECT_EQ (oscillator.getMipLevel(), c.level) << c.harmonics << " mode " << c.mode;
    }
}

TEST (WavetableOscillator, StretchFactorsOfTheWarpModes)
{
    // At full amount; at amount 0 every mode has stretch 1.
    const double fullStretch[] = { 1, 8, 4, 4, 20, 4, 4, 1, 1, 7, 3, 1 };
    // The mode number indexes fullStretch, so a mode added to the enumeration needs an entry
    // there, or this loop reads past the array.
    for (int mode = 0; mode < WavetableOscillator::numWarpModes; ++mode)
    {
        EXPECT_NEAR (WavetableOscillator::stretchFor (mode, 1.0f), fullStretch[mode], 1e-9) << mode;
        EXPECT_DOUBLE_EQ (WavetableOscillator::stretchFor (mode, 0.0f), 1.0) << mode;
    }
    // Modes just outside the valid range, on either side, count as no warp.
    EXPECT_DOUBLE_EQ (WavetableOscillator::stretchFor (-1, 1.0f), 1.0);
    EXPECT_DOUBLE_EQ (WavetableOscillator::stretchFor (12, 1.0f), 1.0);
}

// The level is a cache of the increment: a changed warp or voice factor must
// renew it although the increment stays, and a new level must be read from
// its own frames.
TEST (WavetableOscillator, RenewsTheLevelWhenWarpOrFactorChanges)
{
    const auto& grit = table (3);
    auto oscillator = singleCopy (grit, 0.4f, 0.1f);
    const double increment = incrementFor (1000.0);

    processOnce (oscillator, increment);
    EXPECT_EQ (oscillator.getMipLevel(), 1);

    // The increment is the same as before, but stretch 8 cuts the budget from 1000 to 125
    // harmonics, moving level 1 to level 4.
    oscillator.setWarp (WavetableOscillator::warpSync, 1.0f);
    processOnce (oscillator, increment);
    EXPECT_EQ (oscillator.getMipLevel(), 4);

    oscillator.setWarp (WavetableOscillator::warpOff, 0.0f);
    oscillator.setVoiceFactor (2);
    // process reads first and advances afterwards, so the phase belonging to the next sample must
    // be fetched before the call.
    const double phase = oscillator.getCopyPhase (0);
    const float sample = processOnce (oscillator, increment);
    EXPECT_EQ (oscillator.getMipLevel(), 2);
    // The level number alone could be right while samples still came from the old level's frames;
    // comparing the sample itself rules that out.
    EXPECT_NEAR (sample, referenceRead (grit, 2, 0.4f, phase), 1e-6);
}

TEST (WavetableOscillator, InterpolatesBetweenSamplesAndFrames)
{
    const auto& grit = table (3);
    // 1500 harmonics exceed the 1023 that level 0 needs, so the reads below can name level 0
    // directly.
    const double increment = incrementFor (1500.0);
    // The ends of the range fall on single frames. 0.37 gives frame position 11.47, a mix of
    // frames 11 and 12, and 0.5 gives an even mix of 15 and 16.
    for (float position : { 0.0f, 0.37f, 0.5f, 1.0f })
    {
        auto oscillator = singleCopy (grit, position, 0.123f);
        for (int n = 0; n < 64; ++n)
        {
            const double phase = oscillator.getCopyPhase (0);
            float left = 0.0f, right = 0.0f;
            const float sample = oscillator.process (increment, 0.0f, left, right);
            ASSERT_NEAR (sample, referenceRead (grit, 0, position, phase), 1e-6) << position << " sample " << n;
            // Both gains are exactly 1 for a centred copy at unity level, so these comparisons
            // need no tolerance.
            ASSERT_EQ (left, sample);
            ASSERT_EQ (right, sample);
        }
    }

    // At position 1 only the last frame sounds.
    auto last = singleCopy (grit, 1.0f, 0.25f);
    // Phase 0.25 of a 2048-sample frame is index 512 with no fraction, so interpolation drops out
    // and the value must match exactly.
    EXPECT_EQ (processOnce (last, incrementFor (1500.0)), grit.levels[0].frame (31)[512]);
}

TEST (WavetableOscillator, AdvancesEachCopyByItsRatio)
{
    WavetableOscillator oscillator;
    oscillator.setTable (&table (0), 0.0f);
    // Full detune gives the three copies the ratios 2^-0.05, 1 and 2^0.05.
    oscillator.configureUnison (3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    oscillator.start (0.9f, 0.0f, 7u);

    const double increment = 0.01;
    for (int n = 0; n < 1000; ++n)
        processOnce (oscillator, increment);

    for (int copy = 0; copy < 3; ++copy)
    {
        // The middle copy travels 0.9 + 10 = 10.9 cycles and ends near 0.9 again. The tolerance
        // covers the rounding gathered over 1000 separate additions and wraps.
        const double travelled = 0.9f + 1000.0 * increment * oscillator.getCopyRatio (copy);
        EXPECT_NEAR (oscillator.getCopyPhase (copy), travelled - std::floor (travelled), 1e-9) << copy;
    }
    // start sets the phase of every possible copy, but process advances only the configured ones.
    for (int copy = 3; copy < WavetableOscillator::maxCopies; ++copy)
        EXPECT_DOUBLE_EQ (oscillator.getCopyPhase (copy), 0.9f) << "unused copies stay put";
}

TEST (WavetableOscillator, StartSpreadsThePhasesFromTheSeed)
{
    WavetableOscillator aligned;
    // The start phase wraps, 1.25 to 0.25, and with a random amount of 0 the seed has no effect.
    aligned.start (1.25f, 0.0f, 99u);
    for (int copy = 0; copy < WavetableOscillator::maxCopies; ++copy)
        EXPECT_DOUBLE_EQ (aligned.getCopyPhase (copy), 0.25) << copy;

    WavetableOscillator full, half, evenSeed, otherSeed;
    full.start (0.0f, 1.0f, 3u);
    half.start (0.75f, 0.5f, 3u);
    // Forcing the bit turns seed 2 into 3, so this must repeat the phases of `full` exactly.
    evenSeed.start (0.0f, 1.0f, 2u); // the lowest bit is forced on
    otherSeed.start (0.0f, 1.0f, 5u);

    int differences = 0;
    for (int copy = 0; copy < WavetableOscillator::maxCopies; ++copy)
    {
        const double random = full.getCopyPhase (copy);
        ASSERT_GE (random, 0.0);
        ASSERT_LT (random, 1.0);
        // With start phase 0 and amount 1, `full` exposes the raw random values. `half` must be
        // 0.75 plus half of them, wrapped: a random 0.6 gives 1.05 and so 0.05. The sum is formed
        // in float, hence the tolerance of 1e-7.
        const float shifted = static_cast<float> (random) * 0.5f + 0.75f;
        EXPECT_NEAR (half.getCopyPhase (copy), shifted - std::floor (shifted), 1e-7) << copy;
        EXPECT_EQ (evenSeed.getCopyPhase (copy), random) << copy;
        differences += otherSeed.getCopyPhase (copy) != random ? 1 : 0;
        if (copy > 0)
        {
            EXPECT_NE (random, full.getCopyPhase (copy - 1));
        }
    }
    EXPECT_EQ (differences, WavetableOscillator::maxCopies);
}

TEST (WavetableOscillator, UnisonSpreadsWeightsAndNorm)
{
    const float blend = 0.5f, level = 0.8f;
    // The count is rounded and held to 1..16, so 0.4 gives 1, 5.49 gives 5 and 40 gives 16.
    // Spreads run evenly from -1 to 1. The middle copy, or the middle two of an even count, keeps
    // weight 1 and the others take the blend. Rows with empty lists check only the count.
    const struct { float count; int copies; std::vector<double> spreads; std::vector<float> weights; } cases[] = {
        { 1.0f, 1, { 0.0 }, { 1.0f } },
        { 0.4f, 1, { 0.0 }, { 1.0f } },
        { 2.0f, 2, { -1.0, 1.0 }, { 1.0f, 1.0f } },
        { 3.0f, 3, { -1.0, 0.0, 1.0 }, { blend, 1.0f, blend } },
        { 4.0f, 4, { -1.0, -1.0 / 3.0, 1.0 / 3.0, 1.0 }, { blend, 1.0f, 1.0f, blend } },
        { 5.49f, 5, { -1.0, -0.5, 0.0, 0.5, 1.0 }, { blend, blend, 1.0f, blend, blend } },
        { 40.0f, 16, {}, {} },
    };
    for (const auto& c : cases)
    {
        WavetableOscillator oscillator;
        // Full detune: ratio 2^(spread * 60 / 1200), so +-60 cents at the ends.
        oscillator.configureUnison (c.count, 1.0f, blend, 0.0f, 0.0f, level);
        ASSERT_EQ (oscillator.getCopies(), c.copies) << c.count;

        double sumOfSquares = 0.0;
        for (size_t k = 0; k < c.weights.size(); ++k)
        {
            const int copy = static_cast<int> (k);
            // Undoes the ratio: log2 times 1200 is the detune in cents, and dividing by the full
            // 60 cents leaves the spread.
            EXPECT_NEAR (std::log2 (oscillator.getCopyRatio (copy)) * 1200.0 / 60.0, c.spreads[k], 1e-6) << c.count;
            EXPECT_FLOAT_EQ (oscillator.getCopyGainLeft (copy), c.weights[k] * oscillator.getNorm()) << c.count;
            EXPECT_FLOAT_EQ (oscillator.getCopyGainRight (copy), c.weights[k] * oscillator.getNorm()) << c.count;
            sumOfSquares += c.weights[k] * c.weights[k];
        }
        if (! c.weights.empty())
        {
            // The norm holds the summed power of the weights at the level. Three copies give 0.25
            // + 1 + 0.25 = 1.5, so the norm is 0.8 / sqrt (1.5), about 0.653.
            EXPECT_FLOAT_EQ (oscillator.getNorm(), level / static_cast<float> (std::sqrt (sumOfSquares))) << c.count;
        }
    }

    WavetableOscillator sixteen;
    sixteen.configureUnison (16.0f, 1.0f, blend, 0.0f, 0.0f, level);
    EXPECT_NEAR (sixteen.getCopyRatio (0), std::exp2 (-0.05), 1e-12);
    EXPECT_NEAR (sixteen.getCopyRatio (15), std::exp2 (0.05), 1e-12);
    // Two middle copies at weight 1 and fourteen at 0.5 sum to 2 + 14 * 0.25 = 5.5.
    EXPECT_FLOAT_EQ (sixteen.getNorm(), level / std::sqrt (2.0f + 14.0f * blend * blend));
}

TEST (WavetableOscillator, PansEachCopyAcrossTheWidth)
{
    // A copy sits at spread * width + pan, limited to -1..1. Moving to one side lowers only the
    // opposite channel, and a centred copy has 1 in both. In the last row the places are 0.25,
    // 0.75 and 1.25, the last held to 1, so left falls to 0.75, 0.25 and 0.
    const struct { float count, width, pan; std::vector<float> left, right; } cases[] = {
        { 1.0f, 1.0f, 0.5f, { 0.5f }, { 1.0f } },
        { 1.0f, 1.0f, -1.0f, { 1.0f }, { 0.0f } },
        { 3.0f, 1.0f, 0.0f, { 1.0f, 1.0f, 0.0f }, { 0.0f, 1.0f, 1.0f } },
        { 3.0f, 0.5f, 0.75f, { 0.75f, 0.25f, 0.0f }, { 1.0f, 1.0f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        WavetableOscillator oscillator;
        oscillator.configureUnison (c.count, 0.0f, 1.0f, c.width, c.pan, 1.0f);
        for (size_t k = 0; k < c.left.size(); ++k)
        {
            EXPECT_FLOAT_EQ (oscillator.getCopyGainLeft (static_cast<int> (k)), c.left[k] * oscillator.getNorm());
            EXPECT_FLOAT_EQ (oscillator.getCopyGainRight (static_cast<int> (k)), c.right[k] * oscillator.getNorm());
        }
    }
}

// Copies are computed four at a time: counts that fill one group, several, or
// leave part of the last one idle. The idle copies add nothing and keep still.
TEST (WavetableOscillator, SumsTheCopiesIntoStereoAndModulationOutputs)
{
    for (const int copies : { 2, 4, 7, 16 })
    {
        WavetableOscillator oscillator;
        oscillator.setTable (&table (1), 0.6f);
        oscillator.configureUnison (static_cast<float> (copies), 0.7f, 0.3f, 0.8f, -0.2f, 0.9f);
        // A random amount of 1 gives the copies different phases, so a gain applied to the wrong
        // copy changes the sums.
        oscillator.start (0.1f, 1.0f, 42u);
        std::vector<double> idlePhases;
        for (int copy = copies; copy < WavetableOscillator::maxCopies; ++copy)
            idlePhases.push_back (oscillator.getCopyPhase (copy));

        // A budget of 800 harmonics selects level 1, which the reference read below relies on.
        const double increment = incrementFor (800.0);
        for (int n = 0; n < 32; ++n)
        {
            float expectedSum = 0.0f, expectedLeft = 0.0f, expectedRight = 0.0f;
            for (int copy = 0; copy < copies; ++copy)
            {
                const float sample = referenceRead (table (1), 1, 0.6f, oscillator.getCopyPhase (copy));
                // The mono sum takes the copies without blend weight or pan; only the norm scales
                // it. Left and right use each copy's full gain, so the mono result is not their
                // average.
                expectedSum += sample;
                expectedLeft += oscillator.getCopyGainLeft (copy) * sample;
                expectedRight += oscillator.getCopyGainRight (copy) * sample;
            }
            // Starting from 1 shows that process accumulates into the outputs.
            float left = 1.0f, right = 1.0f;
            const float mono = oscillator.process (increment, 0.0f, left, right);
            ASSERT_NEAR (mono, oscillator.getNorm() * expectedSum, 2e-6) << copies << " copies, sample " << n;
            ASSERT_NEAR (left, 1.0f + expectedLeft, 2e-6) << copies << " copies, sample " << n;
            ASSERT_NEAR (right, 1.0f + expectedRight, 2e-6) << copies << " copies, sample " << n;
        }
        for (int copy = copies; copy < WavetableOscillator::maxCopies; ++copy)
            EXPECT_EQ (oscillator.getCopyPhase (copy), idlePhases[static_cast<std::size_t> (copy - copies)]) << copies;
    }
}

// Each warp mode's read phase for one copy, against the plain frame read.
TEST (WavetableOscillator, WarpModesBendTheReadPhase)
{
    const auto& grit = table (3);
    // The plain frame read at a phase worked out by hand: sync maps 0.3 to 8 * 0.3 - 2 = 0.4, and
    // full pulse width squeezes the cycle into its first 0.05, so 0.04 reads at 0.8 and 0.06 is
    // silent.
    const auto read = [&] (int level, double m) { return referenceRead (grit, level, 0.3f, m); };

    const struct
    {
        int mode;
        float warp;
        float phase;
        float modulation;
        // Takes the level as an argument because the mode's stretch decides it: from 300
        // harmonics, no stretch gives level 2, while stretch 20 leaves 15 and gives level 7.
        std::function<float (int level)> expected;
    } cases[] = {
        { 0, 1.0f, 0.3f, 0.0f, [&] (int l) { return read (l, 0.3f); } },
        { 1, 1.0f, 0.3f, 0.0f, [&] (int l) { return read (l, 8.0 * 0.3f - 2.0); } },
        { 2, 1.0f, 0.25f, 0.0f, [&] (int l) { return read (l, 0.5 * std::pow (0.5, 4.0)); } },
        { 2, 1.0f, 0.75f, 0.0f, [&] (int l) { return read (l, 1.0 - 0.5 * std::pow (0.5, 4.0)); } },
        { 3, 1.0f, 0.25f, 0.0f, [&] (int l) { return read (l, 0.5 * std::pow (0.5, 0.25)); } },
        { 4, 0.0f, 0.6f, 0.0f, [&] (int l) { return read (l, 0.6f); } },
        { 4, 1.0f, 0.04f, 0.0f, [&] (int l) { return read (l, 0.04f / (1.0 - 0.95)); } },
        { 4, 1.0f, 0.06f, 0.0f, [] (int) { return 0.0f; } },
        { 5, 1.0f, 0.5f, 0.0f, [&] (int l) { return read (l, 0.0625); } },
        { 6, 1.0f, 0.5f, 0.0f, [&] (int l) { return read (l, 0.9375); } },
        { 7, 0.0f, 0.7f, 0.0f, [&] (int l) { return read (l, 0.7f); } },
        { 7, 1.0f, 0.7f, 0.0f, [&] (int l) { return read (l, 2.0 - 2.0 * 0.7f); } },
        { 7, 0.5f, 0.2f, 0.0f, [&] (int l) { return read (l, 0.2f) + 0.5f * (read (l, 2.0 * 0.2f) - read (l, 0.2f)); } },
        { 8, 0.0f, 0.3f, 0.0f, [&] (int l) { return read (l, std::floor (256.0 * 0.3f) / 256.0); } },
        { 8, 1.0f, 0.3f, 0.0f, [&] (int l) { return read (l, 0.0); } },
        { 8, 1.0f, 0.7f, 0.0f, [&] (int l) { return read (l, 0.5); } },
        { 9, 0.5f, 0.3f, 0.3f, [&] (int l) { return read (l, 0.3f + 4.0 * 0.5 * 0.3f - 0.0); } },
        { 9, 0.5f, 0.3f, -0.3f, [&] (int l) { const double m = 0.3f - 0.6f; return read (l, m - std::floor (m)); } },
        { 10, 1.0f, 0.3f, -0.5f, [&] (int l) { return read (l, 0.3f - 0.25); } },
        { 11, 0.0f, 0.3f, 0.5f, [&] (int l) { return read (l, 0.3f); } },
        { 11, 1.0f, 0.3f, 0.5f, [&] (int l) { return read (l, 0.3f) * 0.5f; } },
        { 11, 0.25f, 0.3f, -1.0f, [&] (int l) { return read (l, 0.3f) * 0.5f; } },
        { 12, 1.0f, 0.3f, 0.0f, [&] (int l) { return read (l, 0.3f); } },
        { -1, 1.0f, 0.0f, 0.0f, [&] (int l) { return read (l, 0.0); } },
    };
    for (const auto& c : cases)
    {
        auto oscillator = singleCopy (grit, 0.3f, c.phase);
        oscillator.setWarp (c.mode, c.warp);
        const float sample = processOnce (oscillator, incrementFor (300.0), c.modulation);
        EXPECT_NEAR (sample, c.expected (oscillator.getMipLevel()), 1e-5)
            << "mode " << c.mode << " warp " << c.warp << " phase " << c.phase;
    }
}

// Nonsense from upstream (NaN, infinities, negative increments, positions
// outside 0..1, unknown modes) must never read outside a frame; ASan checks
// the reads, the test that the phases stay in 0..1 and the output finite.
TEST (WavetableOscillator, KeepsEveryReadInsideTheFrameWhateverTheInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // All values pass through the same oscillator in turn, so a NaN or infinity that reached a
    // phase would spoil the later samples too. 3.7 steps over several whole cycles at once, and
    // 1e300 is finite as a double but too large for a float.
    const double increments[] = { nan, -0.013, inf, -inf, 1e300, 0.0, 3.7, 0.001 };
    const float positions[] = { std::numeric_limits<float>::quiet_NaN(), -1.0f, 2.0f, 0.5f };
    const float modulations[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -40.0f, 0.5f };

    // Two unknown modes on each side of the valid range are included.
    for (int mode = -2; mode < WavetableOscillator::numWarpModes + 2; ++mode)
    {
        if (mode == WavetableOscillator::warpRingModulation)
            continue; // multiplies by the modulation input, so NaN in is NaN out
        for (float position : positions)
        {
            WavetableOscillator oscillator;
            oscillator.setTable (&table (6), position);
            oscillator.setWarp (mode, 0.7f);
            oscillator.configureUnison (16.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f);
            oscillator.start (0.2f, 1.0f, 5u);
            for (double increment : increments)
                for (float modulation : modulations)
                {
                    float left = 0.0f, right = 0.0f;
                    const float mono = oscillator.process (increment, modulation, left, right);
                    ASSERT_TRUE (std::isfinite (mono) && std::isfinite (left) && std::isfinite (right))
                        << "mode " << mode << " increment " << increment << " modulation " << modulation;
                }
            for (int copy = 0; copy < WavetableOscillator::maxCopies; ++copy)
            {
                // Comparisons with NaN are false, so this pair also fails for a NaN phase.
                ASSERT_GE (oscillator.getCopyPhase (copy), 0.0);
                ASSERT_LT (oscillator.getCopyPhase (copy), 1.0);
            }
        }
    }
}

TEST (WavetableOscillator, AllocatesNothingWhilePlaying)
{
    WavetableOscillator oscillator;
    // Fetched before the counter exists, so that work done by a first call to factory() is not
    // charged to playback.
    const auto& bank = WavetableBank::factory();

    quorvane::testing::AllocationCounter counter;
    oscillator.start (0.1f, 0.5f, 17u);
    // 48 blocks run through the 8 tables six times and the 16 copy counts three times, with
    // settings changed between blocks as well as samples rendered.
    for (int block = 0; block < 48; ++block)
    {
        oscillator.setTable (&bank.tables[static_cast<size_t> (block % 8)], static_cast<float> (block) / 47.0f);
        oscillator.setWarp (block % WavetableOscillator::numWarpModes, 0.6f);
        oscillator.setVoiceFactor (1 + block % 2);
        oscillator.configureUnison (static_cast<float> (1 + block % 16), 0.3f, 0.6f, 0.9f, 0.1f, 0.7f);
        for (int n = 0; n < 32; ++n)
        {
            float left = 0.0f, right = 0.0f;
            // The increment climbs from 0.0001 to 0.1536, so the mip level is chosen anew many
            // times while allocations are counted.
            oscillator.process (0.0001 * (1 + block * 32 + n), 0.25f, left, right);
        }
    }
    EXPECT_EQ (counter.count(), 0u);
}
