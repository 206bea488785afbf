/*
 * Steps an Envelope by hand and compares its stage and level with expected values. A test sets the
 * time per sample, calls trigger, advances with next and calls release to start the fade. Where
 * the number of calls matters, stage times are multiples of that sample time, so it is known which
 * call ends a stage. The settings go in with each call to next, which lets a test change them
 * while the envelope runs.
 */
#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using quorvane::engine::Envelope;

namespace
{
// A power-of-two rate keeps the stage fractions exact: a stage of 8 steps
// advances by exactly 1/8 per call.
constexpr float step = 1.0f / 1024.0f;

Envelope makeEnvelope()
{
    Envelope envelope;
    envelope.step = step;
    return envelope;
}

// The three curve settings keep their defaults, and the levels expected from these settings hold
// only if those defaults mean straight lines.
Envelope::Settings linear (float attack, float hold, float decay, float sustain, float release)
{
    Envelope::Settings settings;
    settings.attack = attack;
    settings.hold = hold;
    settings.decay = decay;
    settings.sustain = sustain;
    settings.release = release;
    return settings;
}

struct Point
{
    Envelope::Stage stage;
    float level;
};

std::vector<Point> run (Envelope& envelope, const Envelope::Settings& settings, int calls, int samples = 1)
{
    std::vector<Point> points;
    for (int i = 0; i < calls; ++i)
    {
        envelope.next (settings, samples);
        // Recorded after the call, so the call that completes a stage already reports the stage
        // that follows.
        points.push_back ({ envelope.stage, envelope.level });
    }
    return points;
}

// C(x) = (e^(8cx) - 1) / (e^(8c) - 1), in double as a reference.
double curve (double x, double setting)
{
    const double k = 8.0 * setting;
    // At k = 0 the quotient would be 0 / 0. The threshold matters too: a setting of 0.0001 gives k
    // = 0.0008, where the exact curve is about 0.0001 away from x at the middle. The tests allow
    // 0.000001, so Envelope has to use the straight line there as well.
    return std::abs (k) < 0.001 ? x : std::expm1 (k * x) / std::expm1 (k);
}
} // namespace

TEST (Envelope, RunsThroughAttackHoldDecayAndSustainOnTime)
{
    auto envelope = makeEnvelope();
    const auto settings = linear (4 * step, 2 * step, 4 * step, 0.5f, 4 * step);
    envelope.trigger();

    // Attack, hold and decay take 4 + 2 + 4 = 10 calls; the last two show that sustain holds its
    // level.
    const auto points = run (envelope, settings, 12);
    const std::vector<Point> expected = {
        { Envelope::Attack, 0.25f }, { Envelope::Attack, 0.5f }, { Envelope::Attack, 0.75f },
        { Envelope::Hold, 1.0f },    // the attack ends: level 1, hold begins on the next call
        { Envelope::Hold, 1.0f }, { Envelope::Decay, 1.0f }, // two hold steps
        { Envelope::Decay, 0.875f }, { Envelope::Decay, 0.75f }, { Envelope::Decay, 0.625f },
        { Envelope::Sustain, 0.5f }, { Envelope::Sustain, 0.5f }, { Envelope::Sustain, 0.5f },
    };
    ASSERT_EQ (points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (points[i].stage, expected[i].stage) << "call " << i;
        EXPECT_FLOAT_EQ (points[i].level, expected[i].level) << "call " << i;
    }
}

TEST (Envelope, ZeroStagesTakeOneCallEachAndNeverSkipABoundary)
{
    auto envelope = makeEnvelope();
    envelope.trigger();
    const auto instant = linear (0.0f, 0.0f, 0.0f, 0.3f, 0.0f);

    // One call completes the attack and passes the empty hold, yet the level still shows the full
    // peak before decay begins.
    envelope.next (instant, 1);
    EXPECT_EQ (envelope.stage, Envelope::Decay);
    EXPECT_EQ (envelope.level, 1.0f);
    envelope.next (instant, 1);
    EXPECT_EQ (envelope.stage, Envelope::Sustain);
    EXPECT_FLOAT_EQ (envelope.level, 0.3f);

    // A long block ends the attack but leaves the rest of its time unused.
    auto blocky = makeEnvelope();
    blocky.trigger();
    blocky.next (linear (4 * step, 0.0f, 4 * step, 0.5f, step), 1000);
    EXPECT_EQ (blocky.stage, Envelope::Decay);
    // The attack needed 4 of the 1000 samples. The other 996 are dropped, not carried into the
    // decay.
    EXPECT_EQ (blocky.stageTime, 0.0f);
    blocky.next (linear (4 * step, 0.0f, 4 * step, 0.5f, step), 2);
    // Two of four decay steps cover half the way from 1 to 0.5.
    EXPECT_FLOAT_EQ (blocky.level, 0.75f);
}

TEST (Envelope, CurvesBendEachStage)
{
    // The two values beside zero test the region where the curve formula divides one tiny number
    // by another.
    for (float setting : { -1.0f, -0.4f, 0.0f, 0.0001f, -0.0001f, 0.3f, 1.0f })
    {
        auto settings = linear (8 * step, 0.0f, 8 * step, 0.2f, 8 * step);
        settings.attackCurve = settings.decayCurve = settings.releaseCurve = setting;

        auto envelope = makeEnvelope();
        envelope.trigger();
        // Stops at 7 because the eighth call ends the stage; that call follows the loop
        // separately.
        for (int i = 1; i < 8; ++i)
        {
            envelope.next (settings, 1);
            EXPECT_NEAR (envelope.level, curve (i / 8.0, setting), 1e-6) << "attack, curve " << setting;
        }
        envelope.next (settings, 1);
        for (int i = 1; i < 8; ++i)
        {
            envelope.next (settings, 1);
            // Decay reads the curve backwards and scales it to the range from 1 to 0.2: halfway,
            // with setting 0, the level is 0.2 + 0.8 * 0.5 = 0.6.
            EXPECT_NEAR (envelope.level, 0.2 + 0.8 * curve (1.0 - i / 8.0, setting), 1e-6) << "decay, curve " << setting;
        }
        envelope.next (settings, 1);
        // The envelope has just reached sustain at 0.2, which is why the release levels below are
        // scaled by 0.2.
        envelope.release();
        for (int i = 1; i < 8; ++i)
        {
            envelope.next (settings, 1);
            EXPECT_NEAR (envelope.level, 0.2 * curve (1.0 - i / 8.0, setting), 1e-6) << "release, curve " << setting;
        }
        envelope.next (settings, 1);
        EXPECT_EQ (envelope.stage, Envelope::Idle);
        EXPECT_EQ (envelope.level, 0.0f);
    }

    // A positive setting starts slowly and finishes fast.
    EXPECT_LT (Envelope::curve (0.5f, 0.5f), 0.5f);
    // By the reference formula, 0.5 gives about 0.119 at the midpoint and -0.5 about 0.881.
    EXPECT_GT (Envelope::curve (0.5f, -0.5f), 0.5f);
}

TEST (Envelope, ReleaseStartsFromTheCurrentLevelOnce)
{
    const auto settings = linear (4 * step, 0.0f, 8 * step, 0.0f, 4 * step);
    auto envelope = makeEnvelope();

    envelope.release();
    EXPECT_EQ (envelope.stage, Envelope::Idle) << "an idle envelope stays idle";

    envelope.trigger();
    run (envelope, settings, 4 + 2); // attack, then two decay steps
    ASSERT_EQ (envelope.stage, Envelope::Decay);
    ASSERT_FLOAT_EQ (envelope.level, 0.75f);

    envelope.release();
    EXPECT_EQ (envelope.releaseStart, 0.75f);
    envelope.next (settings, 1);
    // One of four release steps: 0.75 * (1 - 1/4).
    EXPECT_FLOAT_EQ (envelope.level, 0.5625f);

    envelope.release(); // a second release does not restart it
    EXPECT_FLOAT_EQ (envelope.releaseStart, 0.75f);
    envelope.next (settings, 1);
    // Two of four steps from 0.75. A restart from 0.5625 would give 0.421875 instead.
    EXPECT_FLOAT_EQ (envelope.level, 0.375f);
}

TEST (Envelope, RetriggerRisesFromTheCurrentLevel)
{
    const auto settings = linear (4 * step, 0.0f, 4 * step, 0.5f, 4 * step);
    auto envelope = makeEnvelope();
    envelope.trigger();
    // Eight calls reach sustain at 0.5 and two more stay there, so one release step then gives 0.5
    // * 3/4 = 0.375.
    run (envelope, settings, 10);
    envelope.release();
    envelope.next (settings, 1);
    ASSERT_FLOAT_EQ (envelope.level, 0.375f);

    envelope.trigger();
    EXPECT_EQ (envelope.stage, Envelope::Attack);
    EXPECT_EQ (envelope.attackStart, 0.375f);
    envelope.next (settings, 1);
    // The attack spreads the remaining 0.625 over its full time, so a quarter of the time covers a
    // quarter of that distance.
    EXPECT_FLOAT_EQ (envelope.level, 0.375f + 0.625f * 0.25f);
}

TEST (Envelope, SustainFollowsTheCurrentSettingAndMayBeSilent)
{
    auto settings = linear (0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    auto envelope = makeEnvelope();
    envelope.trigger();
    // Two calls are enough to reach sustain; the others show that a level of 0 there does not send
    // the envelope to idle.
    run (envelope, settings, 5);
    EXPECT_EQ (envelope.stage, Envelope::Sustain);
    EXPECT_EQ (envelope.level, 0.0f);

    settings.sustain = 0.6f;
    envelope.next (settings, 1);
    // The new sustain level applies at once, without a ramp from the old one.
    EXPECT_EQ (envelope.level, 0.6f);
}

TEST (Envelope, BlockCallsAdvanceByTheirLength)
{
    // 16 of 64 attack steps give 0.25, and 16 + 32 give 0.75.
    const auto settings = linear (64 * step, 0.0f, 1.0f, 1.0f, 1.0f);
    auto envelope = makeEnvelope();
    envelope.trigger();
    envelope.next (settings, 16);
    EXPECT_FLOAT_EQ (envelope.level, 0.25f);
    envelope.next (settings, 32);
    EXPECT_FLOAT_EQ (envelope.level, 0.75f);
}

TEST (Envelope, AnUnknownStageIsLeftAlone)
{
    auto envelope = makeEnvelope();
    // 9 matches none of the named stages, and the envelope must keep it instead of falling back to
    // idle.
    envelope.stage = static_cast<Envelope::Stage> (9);
    envelope.level = 0.4f;
    envelope.next (linear (0.1f, 0.1f, 0.1f, 0.5f, 0.1f), 32);
    EXPECT_EQ (envelope.stage, 9);
    EXPECT_EQ (envelope.level, 0.4f);
}
