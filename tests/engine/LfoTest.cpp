/*
 * Steps an LFO through known times and compares each returned value, and the public state left
 * behind, with figures worked out by hand or from the same random generator. A test first calls
 * start, through the helper started, then advance, which moves the phase by seconds times rate
 * before it returns a value. State carries over between calls, so the order and size of the steps
 * decide what later expectations mean. The last tests cover the table of sync lengths and check
 * that running envelopes and LFOs allocates no memory.
 */
#include "engine/Lfo.h"

#include "engine/Envelope.h"
#include "engine/Lcg.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using quorvane::engine::Lfo;
using quorvane::engine::lcgBipolar;
using quorvane::engine::lcgNext;
using quorvane::engine::lfoSyncBeats;

namespace
{
constexpr double pi = 3.141592653589793238462643383279;
// The tests rebuild the expected random values from this seed with lcgNext and lcgBipolar, so it
// must be the one started passes to start.
constexpr std::uint32_t noteSeed = 987654321u;

Lfo started (double phase = 0.0)
{
    Lfo lfo;
    lfo.start (phase, noteSeed);
    return lfo;
}
} // namespace

TEST (Lfo, ShapesFollowThePhase)
{
    // Phase and offset are in cycles and add up before the shape is read: 0.75 + 0.5 wraps to
    // 0.25, where SawUp, 2p - 1, gives -0.5.
    const struct { Lfo::Shape shape; double phase; float phaseOffset; float value; } cases[] = {
        { Lfo::Shape::Sine, 0.25, 0.0f, 1.0f },
        { Lfo::Shape::Sine, 0.1, 0.0f, static_cast<float> (std::sin (2.0 * pi * 0.1)) },
        { Lfo::Shape::Sine, 0.0, 0.25f, 1.0f },
        { Lfo::Shape::Triangle, 0.125, 0.0f, 0.5f },
        { Lfo::Shape::Triangle, 0.25, 0.0f, 1.0f },
        { Lfo::Shape::Triangle, 0.5, 0.0f, 0.0f },
        { Lfo::Shape::Triangle, 0.875, 0.0f, -0.5f },
        { Lfo::Shape::SawUp, 0.25, 0.0f, -0.5f },
        { Lfo::Shape::SawUp, 0.0, 0.5f, 0.0f },
        { Lfo::Shape::SawUp, 0.75, 0.5f, -0.5f }, // the offset wraps
        { Lfo::Shape::SawDown, 0.25, 0.0f, 0.5f },
        { Lfo::Shape::Square, 0.25, 0.0f, 1.0f },
        { Lfo::Shape::Square, 0.75, 0.0f, -1.0f },
        { Lfo::Shape::Square, 0.25, 0.5f, -1.0f },
    };
    for (const auto& c : cases)
    {
        // Rate 1 Hz: after phase seconds the LFO is at that phase.
        auto lfo = started();
        EXPECT_NEAR (lfo.advance (c.phase, 1.0, c.shape, Lfo::Mode::Retrigger, 0.0f, c.phaseOffset), c.value, 1e-6)
            << "shape " << static_cast<int> (c.shape) << " phase " << c.phase << " offset " << c.phaseOffset;
    }
}

TEST (Lfo, StartSeedsThePreviousAndCurrentRandomValues)
{
    const auto lfo = started (0.3);
    EXPECT_EQ (lfo.phase, 0.3);
    EXPECT_EQ (lfo.time, 0.0);
    EXPECT_FALSE (lfo.done);
    // Start draws twice: previous comes from the seed itself, current from the seed stepped once.
    // The stored seed is the one current came from, so the next draw steps it first.
    EXPECT_EQ (lfo.previous, lcgBipolar (noteSeed));
    EXPECT_EQ (lfo.seed, lcgNext (noteSeed));
    EXPECT_EQ (lfo.current, lcgBipolar (lcgNext (noteSeed)));
}

TEST (Lfo, SampleAndHoldDrawsOneValuePerCrossedBoundary)
{
    auto lfo = started();
    const auto shape = Lfo::Shape::SampleAndHold;
    const float first = lfo.current;

    // These two calls end at phases 0.4 and 0.8, still inside the first cycle, so the value must
    // be held exactly.
    EXPECT_EQ (lfo.advance (0.4, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f), first);
    EXPECT_EQ (lfo.advance (0.4, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f), first);

    const float second = lfo.advance (0.4, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f); // crosses 1.0
    EXPECT_EQ (second, lcgBipolar (lcgNext (lcgNext (noteSeed))));
    EXPECT_EQ (lfo.previous, first);

    // Three boundaries in one call still draw a single new value.
    const float third = lfo.advance (3.0, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f);
    // The phase goes from 1.2 to 4.2, past 2, 3 and 4. The value is three generator steps from
    // noteSeed; one draw per boundary would make it five.
    EXPECT_EQ (third, lcgBipolar (lcgNext (lcgNext (lcgNext (noteSeed)))));
    EXPECT_EQ (lfo.previous, second);
}

TEST (Lfo, OneShotStopsAtTheEndOfItsFirstCycle)
{
    auto lfo = started();
    const float heldRandom = lfo.current;
    lfo.advance (0.7, 1.0, Lfo::Shape::SawUp, Lfo::Mode::OneShot, 0.0f, 0.0f);
    const float end = lfo.advance (0.7, 1.0, Lfo::Shape::SawUp, Lfo::Mode::OneShot, 0.0f, 0.0f);
    // The second step would reach 1.4. The phase is held just below 1 instead, since wrapping
    // would send the saw back to -0.2.
    EXPECT_FLOAT_EQ (end, static_cast<float> (2.0 * 0.999999999 - 1.0));
    EXPECT_TRUE (lfo.done);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (lfo.advance (0.7, 1.0, Lfo::Shape::SawUp, Lfo::Mode::OneShot, 0.0f, 0.0f), end);
    // Five calls of 0.7 s have been made: two before the end was checked and three after.
    EXPECT_DOUBLE_EQ (lfo.time, 3.5) << "time runs on after the end";
    EXPECT_EQ (lfo.current, heldRandom) << "a one-shot sample-and-hold keeps one value";
}

TEST (Lfo, RiseFadesTheOutputIn)
{
    auto lfo = started();
    // A square at a very low rate stays at +1, so the output is the rise gain.
    for (int step = 1; step <= 12; ++step)
    {
        const float output = lfo.advance (0.25, 0.001, Lfo::Shape::Square, Lfo::Mode::Retrigger, 2.0f, 0.0f);
        // The gain is elapsed time over the 2 s rise: 0.375 at step 3 and 1 at step 8. Steps 9 to
        // 12 check that it stops there.
        EXPECT_NEAR (output, std::min (0.25 * step / 2.0, 1.0), 1e-6) << "at " << 0.25 * step << " s";
    }
}

TEST (Lfo, SmoothRandomGlidesBetweenValuesWithoutJumps)
{
    auto lfo = started();
    // Read before the first advance. The three quarter steps below cross no boundary, so both
    // values remain the ends of the glide.
    const float from = lfo.previous, to = lfo.current;
    const auto shape = Lfo::Shape::SmoothRandom;

    // The weight of the new value a quarter, a half and three quarters through
    // the cycle follows 0.5 - 0.5 cos(pi x), not the straight line x, whatever
    // the phase offset.
    const struct { double cycle; double weight; } points[] = {
        { 0.25, 0.5 - 0.5 * std::cos (0.25 * pi) }, { 0.5, 0.5 }, { 0.75, 0.5 - 0.5 * std::cos (0.75 * pi) },
    };
    for (const auto& point : points)
    {
        // Nothing passes point.cycle in: each call adds 0.25, so the points must stay in order and
        // a quarter cycle apart. At the first the weight is about 0.146.
        EXPECT_NEAR (lfo.advance (0.25, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.3f), from + (to - from) * point.weight,
                     1e-6)
            << "at " << point.cycle << " of the cycle";
    }

    // A step of 0 s reads the value at phase 0.75 without moving. The 4000 steps that follow end
    // at 4.75 and so cross four boundaries.
    float last = lfo.advance (0.0, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f);
    float largestStep = 0.0f;
    for (int i = 0; i < 4000; ++i)
    {
        const float value = lfo.advance (0.001, 1.0, shape, Lfo::Mode::Retrigger, 0.0f, 0.0f);
        largestStep = std::max (largestStep, std::abs (value - last));
        last = value;
    }
    // Raised-cosine segments between values in -1..1 move at most pi/1000
    // per millisecond step; a jump at a boundary would be far larger.
    EXPECT_LT (largestStep, 0.0032f);
}

TEST (Lfo, SyncLengthsCoverSixtyFourthsToEightBars)
{
    // Lengths are in quarter-note beats: 0.0625 is a sixty-fourth, 1/6 a sixteenth triplet, 2/3 a
    // quarter triplet and 32 eight bars of four beats.
    EXPECT_EQ (lfoSyncBeats.size(), 16u);
    EXPECT_EQ (lfoSyncBeats[0], 0.0625);
    EXPECT_DOUBLE_EQ (lfoSyncBeats[2], 1.0 / 6.0);
    EXPECT_EQ (lfoSyncBeats[9], 1.0);
    EXPECT_DOUBLE_EQ (lfoSyncBeats[8], 2.0 / 3.0);
    EXPECT_EQ (lfoSyncBeats[15], 32.0);
    for (size_t i = 1; i < lfoSyncBeats.size(); ++i)
    {
        if (i != 5 && i != 8) // a triplet is shorter than the dotted value before it
        {
            EXPECT_GT (lfoSyncBeats[i], lfoSyncBeats[i - 1]) << i;
        }
    }
}

TEST (Modulation, EnvelopesAndLfosAllocateNothingWhileRunning)
{
    quorvane::engine::Envelope envelope;
    quorvane::engine::Envelope::Settings settings;
    settings.attack = settings.decay = settings.release = 0.01f;
    settings.sustain = 0.5f;
    settings.attackCurve = 0.7f;

    // Built after the settings are filled in, so the count covers only triggering, running and
    // releasing.
    quorvane::testing::AllocationCounter counter;
    envelope.trigger();
    for (int n = 0; n < 2000; ++n)
    {
        if (n == 1500)
            envelope.release();
        envelope.next (settings, 1);
    }
    // Relies on SmoothRandom being the last shape; one added after it would go untested.
    for (int shape = 0; shape <= static_cast<int> (Lfo::Shape::SmoothRandom); ++shape)
    {
        auto lfo = started();
        // 100 steps of 0.01 s at 3 Hz cover about three cycles, so the random shapes also draw new
        // values while being counted.
        for (int n = 0; n < 100; ++n)
            lfo.advance (0.01, 3.0, static_cast<Lfo::Shape> (shape), Lfo::Mode::Free, 0.5f, 0.25f);
    }
    EXPECT_EQ (counter.count(), 0u);
}
