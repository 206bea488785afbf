/*
 * Checks how the controller moves the host's parameters to a new patch, with a clock the tests set
 * by hand. applyPatch with false jumps to the new values; with true it records a glide for a
 * continuous value, and later ticks move the host value along as nowMs advances. A glide ends by
 * reaching its target, by being committed to that target, or by being abandoned where it stands.
 * The tests also pin what hangs on those endings: gestures, view notifications, a promised preview
 * and an undo record. A separate test covers the preview gain.
 */
#include "ControllerFixture.h"

#include <cmath>
#include <limits>

namespace quorvane::testing
{
namespace
{

using GlideTest = ControllerFixture;

/** The current host values with some parameters moved to new plain values. */
GuessController::Patch with (const GuessController& c, std::initializer_list<std::pair<const char*, float>> changes)
{
    // Starting from the full current set leaves unnamed parameters equal to the host, so applying
    // the result moves just the named ones. The set is a snapshot, so build it before the host
    // values it should remember are changed.
    auto patch = c.currentParameters();
    for (const auto& [id, value] : changes)
        patch[static_cast<std::size_t> (params::indexOf (id))] = value;
    return patch;
}

// Finds a parameter's glide by its catalogue index; null means it is not gliding. The pointer goes
// into the controller's own container, so use it before the next applyPatch or tick changes the
// glides.
const GuessController::Glide* glideOf (const GuessController& c, int param)
{
    for (const auto& g : c.glides)
        if (g.param == param)
            return &g;
    return nullptr;
}

TEST_F (GlideTest, DurationGrowsWithTheDistanceUpToHalfTheRange)
{
    struct Case { float target; double durationMs; };
    // The expected times fit 250 ms plus 500 ms times the share of the range moved, held at 500
    // ms: 0.25 gives 250 + 125 = 375, and 0.9 would give 700 but stays at 500.
    const Case cases[] = {
        { 0.25f, 375.0 },   // a quarter of the range
        { 0.5f, 500.0 },    // half the range: the longest glide
        { 0.9f, 500.0 },
        { 0.0002f, 250.1 }, // a tiny move still takes 250 ms
    };
    const int pos = indexOf ("oscA_pos");
    for (const auto& c : cases)
    {
        // Jumping to 0 first makes the distance equal to the target; otherwise each case would be
        // measured from wherever the last one left off.
        controller->applyPatch (with (*controller, { { "oscA_pos", 0.0f } }), false);
        controller->applyPatch (with (*controller, { { "oscA_pos", c.target } }), true);
        const auto* g = glideOf (*controller, pos);
        ASSERT_NE (g, nullptr) << c.target;
        EXPECT_NEAR (g->durationMs, c.durationMs, 0.01) << c.target;
    }
}

TEST_F (GlideTest, LockGroupsStartOneAfterAnother)
{
    struct Case { const char* id; double delayMs; };
    const Case cases[] = {
        { "oscA_pos", 0.0 }, { "oscB_pos", 13.0 }, { "oscC_pos", 26.0 }, { "sub_shape", 40.0 },
        { "env1_attackCurve", 26.0 }, { "lfo2_rateHz", 13.0 }, { "fxDelay_mix", 0.0 },
    };
    EXPECT_EQ (GuessController::staggerFor (""), 0.0) << "the global parameters belong to no group";
    EXPECT_EQ (GuessController::staggerFor ("noSuchGroup"), 0.0);
    auto patch = controller->currentParameters();
    for (const auto& c : cases)
    {
        const int i = indexOf (c.id);
        // Sends each value to the far side of its range, at least 0.4 away: 0.2 goes to 0.9, 0.7
        // to 0.1. Every listed parameter therefore has a move to glide, whatever its default.
        // Patches hold plain values, hence the conversion.
        patch[static_cast<std::size_t> (i)] = host (i).convertFrom0to1 (normalised (i) < 0.5f ? 0.9f : 0.1f);
    }
    // One call starts all the glides at the same clock time, so startMs minus nowMs below is the
    // group's delay alone.
    controller->applyPatch (patch, true);
    for (const auto& c : cases)
    {
        const auto* g = glideOf (*controller, indexOf (c.id));
        ASSERT_NE (g, nullptr) << c.id;
        EXPECT_DOUBLE_EQ (g->startMs - nowMs, c.delayMs) << c.id;
    }

    // 39 ms in, the sub oscillator has not started while osc A is under way.
    const float subBefore = normalised (indexOf ("sub_shape"));
    const float oscABefore = normalised (indexOf ("oscA_pos"));
    tickAfter (39.0);
    // Exact equality is meant: until its 40 ms delay has passed, a glide must not touch the host
    // value at all.
    EXPECT_EQ (normalised (indexOf ("sub_shape")), subBefore);
    EXPECT_NE (normalised (indexOf ("oscA_pos")), oscABefore);
}

TEST_F (GlideTest, HostValueFollowsTheSmootherstep)
{
    const int pos = indexOf ("oscA_pos");
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.0f } }), false);
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.5f } }), true);
    const double startMs = nowMs;

    // s(t) = t^3 (t (6t - 15) + 10), times the 0.5 of the move, for the 500 ms glide.
    struct Case { double share; float value; };
    // At a quarter of the time, t^3 is 0.015625 and the bracket is 0.25 * -13.5 + 10 = 6.625, so s
    // is 0.103515625 and half of it 0.0517578125. The curve is symmetric, so three quarters gives
    // (1 - 0.103515625) / 2.
    const Case cases[] = { { 0.25, 0.0517578125f }, { 0.5, 0.25f }, { 0.75, 0.4482421875f } };
    for (const auto& c : cases)
    {
        // The time is set from the start instead of added up, so each share is met exactly.
        nowMs = startMs + c.share * 500.0;
        tick();
        EXPECT_NEAR (normalised (pos), c.value, 1e-6f) << c.share;
    }
    nowMs = startMs + 500.0;
    tick();
    // The last tick must land on the target itself, with no rounding left from the curve, and
    // remove the glide in the same tick.
    EXPECT_EQ (normalised (pos), 0.5f);
    EXPECT_TRUE (controller->glides.empty());
}

TEST_F (GlideTest, ChoicesAndWholeNumbersJumpWhileContinuousValuesWait)
{
    const auto patch = with (*controller, { { "oscA_table", 3.0f }, { "oscA_oct", 2.0f }, { "oscA_pos", 0.7f } });
    const float posBefore = normalised (indexOf ("oscA_pos"));
    controller->applyPatch (patch, true);

    // No tick has run yet, so applyPatch itself wrote these two, while the position still waits
    // for its first tick.
    EXPECT_EQ (plain (indexOf ("oscA_table")), 3.0f);
    EXPECT_EQ (plain (indexOf ("oscA_oct")), 2.0f);
    EXPECT_EQ (normalised (indexOf ("oscA_pos")), posBefore);
    ASSERT_EQ (controller->glides.size(), 1u);
    EXPECT_EQ (controller->glides[0].param, indexOf ("oscA_pos"));
}

TEST_F (GlideTest, OneGesturePairPerChangedParameter)
{
    GestureLog log;
    for (auto* p : controller->hostParams)
        p->addListener (&log);

    const auto patch = with (*controller, { { "oscA_table", 3.0f }, { "oscA_pos", 0.7f }, { "sub_shape", 0.4f }, { "flt1_cutoff", 3000.0f } });
    controller->applyPatch (patch, true);
    // Twelve steps of 50 ms make 600 ms, more than the longest glide of 500 ms after the longest
    // delay of 40 ms.
    for (int step = 0; step < 12; ++step)
    {
        tickAfter (50.0);
    }
    ASSERT_TRUE (controller->glides.empty());

    for (const char* id : { "oscA_table", "oscA_pos", "sub_shape", "flt1_cutoff" })
    {
        // The log counts under the host's parameter index, which is looked up separately from the
        // catalogue index that indexOf returns.
        const int index = host (indexOf (id)).getParameterIndex();
        EXPECT_EQ (log.begins[index], 1) << id;
        EXPECT_EQ (log.ends[index], 1) << id;
    }
    int total = 0;
    // Summing the whole log catches a gesture on a parameter outside the list, which the checks
    // above would miss.
    for (const auto& [index, count] : log.begins)
        total += count;
    EXPECT_EQ (total, 4) << "unchanged parameters get no gesture";

    for (auto* p : controller->hostParams)
        p->removeListener (&log);
}

TEST_F (GlideTest, EqualPatchChangesNothing)
{
    GestureLog log;
    for (auto* p : controller->hostParams)
        p->addListener (&log);
    const int before = notifications();

    controller->applyPatch (controller->currentParameters(), true);

    EXPECT_TRUE (controller->glides.empty());
    EXPECT_TRUE (log.begins.empty());
    EXPECT_EQ (notifications(), before);
    // The log is local and the parameters outlive it, so it must be detached before the test body
    // ends.
    for (auto* p : controller->hostParams)
        p->removeListener (&log);
}

TEST_F (GlideTest, NewPatchCommitsRunningGlidesFirst)
{
    const int pos = indexOf ("oscA_pos");
    const int shape = indexOf ("sub_shape");
    auto first = with (*controller, { { "oscA_pos", 0.8f } });
    controller->applyPatch (first, true);
    // Built from the first patch, not from the host, whose oscA_pos has not arrived yet. Once the
    // running glide is committed at 0.8, the two agree and sub_shape is the one difference left to
    // glide.
    auto second = first;
    second[static_cast<std::size_t> (shape)] = 0.6f;
    controller->applyPatch (second, true);

    EXPECT_FLOAT_EQ (plain (pos), 0.8f);
    ASSERT_EQ (controller->glides.size(), 1u);
    EXPECT_EQ (controller->glides[0].param, shape);
}

TEST_F (GlideTest, PressOnAControlEndsOnlyItsGlide)
{
    const int pos = indexOf ("oscA_pos");
    const int shape = indexOf ("sub_shape");
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.8f }, { "sub_shape", 0.6f } }), true);

    controller->commitGlide (pos);
    EXPECT_FLOAT_EQ (plain (pos), 0.8f);
    ASSERT_EQ (controller->glides.size(), 1u);
    EXPECT_EQ (controller->glides[0].param, shape);

    // The user's drag is not overwritten by the rest of the glide.
    turn (pos, 0.3f);
    // 200 ms is shorter than the shortest glide, so a glide that had survived the commit would
    // still be writing and would move the value off 0.3.
    tickAfter (200.0);
    EXPECT_FLOAT_EQ (plain (pos), 0.3f);
}

TEST_F (GlideTest, AbandonedGlidesStopWhereTheyStandWithTheirGesturesClosed)
{
    GestureLog log;
    const int pos = indexOf ("oscA_pos");
    host (pos).addListener (&log);
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.0f } }), false);
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.5f } }), true);
    controller->previewAfterGlide = true;
    // Half of the 500 ms glide, so the value stands near 0.25, clearly apart from both the start
    // and the target. Abandoning must keep it there, where a commit would jump to 0.5.
    tickAfter (250.0);
    const float midway = normalised (pos);

    controller->abandonGlides();

    EXPECT_EQ (normalised (pos), midway);
    EXPECT_TRUE (controller->glides.empty());
    EXPECT_FALSE (controller->previewAfterGlide);
    const int index = host (pos).getParameterIndex();
    EXPECT_EQ (log.begins[index], 1);
    EXPECT_EQ (log.ends[index], 1) << "the glide's gesture is closed";
    host (pos).removeListener (&log);
}

TEST_F (GlideTest, PreviewStartsWhenTheLastGlideEnds)
{
    controller->engine.setFeatures (controller->engine.current, {}, 0.1f); // its level known: nothing to wait for
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.8f } }), true);
    controller->previewAfterGlide = true;

    tickAfter (100.0);
    EXPECT_FALSE (processor->player.startRequest.load());

    // 600 ms in all is past the longest possible glide, so this tick ends it and asks the player
    // to start.
    tickAfter (500.0);
    EXPECT_TRUE (processor->player.startRequest.load());
    EXPECT_FALSE (controller->previewAfterGlide);
}

TEST_F (GlideTest, CommittedGlidesTakeTheirPromisedPreviewWithThem)
{
    controller->applyPatch (with (*controller, { { "oscA_pos", 0.8f } }), true);
    controller->previewAfterGlide = true;

    // Glides committed by a later patch: the preview promised for the first ones is void, and the
    // end of an unrelated later glide does not start one.
    controller->applyPatch (with (*controller, { { "sub_shape", 0.6f } }), true);
    // Long enough for the sub_shape glide to end, 40 ms of delay and at most 500 ms of movement,
    // so a promise still standing would start the preview here.
    tickAfter (600.0);
    EXPECT_TRUE (controller->glides.empty());
    EXPECT_FALSE (processor->player.startRequest.load());
}

TEST_F (GlideTest, TickNotifiesOnlyWhileSomethingMoves)
{
    // Counts the notifications of one single tick, so 1 also means that several reasons to notify
    // within a tick are not reported twice.
    const auto notifiedBy = [this] (double afterMs) {
        const int before = notifications();
        tickAfter (afterMs);
        return notifications() - before;
    };

    EXPECT_EQ (notifiedBy (20.0), 0) << "idle";

    controller->undo = GuessController::SearchUndo { controller->engine.snapshot(), 1, nowMs + 5000.0 };
    EXPECT_EQ (notifiedBy (20.0), 0) << "an open undo record is no movement";
    controller->undo.reset();

    controller->busy = true;
    EXPECT_EQ (notifiedBy (20.0), 1) << "busy";
    EXPECT_EQ (notifiedBy (20.0), 1) << "busy, every tick";
    controller->busy = false;

    controller->applyPatch (with (*controller, { { "oscA_pos", 0.9f } }), true);
    EXPECT_EQ (notifiedBy (100.0), 1) << "gliding";
    EXPECT_EQ (notifiedBy (100.0), 1) << "still gliding";
    // The value still moves to its target in this tick, so the view must hear of it although no
    // glide is left afterwards.
    EXPECT_EQ (notifiedBy (1000.0), 1) << "the tick that ends the glide";
    EXPECT_TRUE (controller->glides.empty());
    EXPECT_EQ (notifiedBy (20.0), 0) << "settled";

    // A glide waiting for its staggered start is still movement the view must follow.
    controller->applyPatch (with (*controller, { { "sub_shape", 0.9f } }), true);
    // The clock has not moved since applyPatch, so the start of sub_shape is still 40 ms ahead.
    EXPECT_EQ (notifiedBy (0.0), 1) << "waiting to start";
}

TEST_F (GlideTest, GlobalSettingsKeepTheirLiveValuesWhateverThePatchHolds)
{
    // The user's performance settings: a patch recorded with other values must not bring them back.
    struct Case { const char* id; float live; };
    const Case cases[] = {
        { "master_level", 0.3f }, { "voice_poly", 12.0f }, { "voice_mode", 1.0f }, { "voice_glide", 0.4f },
        { "voice_bendUp", 7.0f }, { "voice_bendDown", 5.0f }, { "quality", 0.0f }, { "macro3", 0.65f },
    };
    // Recorded before the settings are turned, so it holds their old values next to the new
    // position.
    const auto recorded = with (*controller, { { "oscA_pos", 0.8f } });
    for (const auto& c : cases)
        turn (indexOf (c.id), c.live);
    const auto live = controller->currentParameters();
    // A live value equal to the recorded one would let the checks below pass without proving
    // anything.
    for (const auto& c : cases)
        ASSERT_NE (live[static_cast<std::size_t> (indexOf (c.id))], recorded[static_cast<std::size_t> (indexOf (c.id))]) << c.id;

    for (const bool gliding : { false, true })
    {
        controller->applyPatch (recorded, gliding);
        tickAfter (1000.0);
        for (const auto& c : cases)
            EXPECT_EQ (plain (indexOf (c.id)), live[static_cast<std::size_t> (indexOf (c.id))]) << c.id << " gliding " << gliding;
        EXPECT_FLOAT_EQ (plain (indexOf ("oscA_pos")), 0.8f) << "the sound itself arrives";
        // Puts the position back as well, so the second pass has the same move to make.
        controller->applyPatch (live, false);
    }
    // The host holds the live values again here, so the whole patch can be compared: live settings
    // plus the recorded position.
    EXPECT_EQ (controller->withLiveGlobals (recorded), with (*controller, { { "oscA_pos", 0.8f } }));
}

TEST_F (GlideTest, UndoRecordExpiresStrictlyAfterItsTime)
{
    controller->undo = GuessController::SearchUndo { controller->engine.snapshot(), 1, nowMs + 5000.0 };
    // Lands exactly on the expiry time, when the record must still be there; the next 0.001 ms
    // drops it and notifies the view once.
    tickAfter (5000.0);
    EXPECT_TRUE (controller->undo.has_value());
    EXPECT_EQ (notifications(), 0);

    tickAfter (0.001);
    EXPECT_FALSE (controller->undo.has_value());
    EXPECT_EQ (notifications(), 1);
}

TEST (PreviewGain, BringsLoudnessTowardsATenthAndIgnoresDamagedValues)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float loudness; float gain; };
    // The gain is 0.1 divided by the loudness, held between 0.25 and 4: 0.05 gives 2, 0.01 would
    // give 10 but stops at 4, and 1.0 would give 0.1 but stops at 0.25. Values that are negative,
    // not finite or close to zero leave the gain at 1.
    const Case cases[] = {
        { 0.0f, 1.0f }, { 0.00009f, 1.0f }, { -0.5f, 1.0f }, { nan, 1.0f }, { inf, 1.0f }, { -inf, 1.0f },
        { 0.1f, 1.0f }, { 0.05f, 2.0f }, { 0.2f, 0.5f }, { 0.01f, 4.0f }, { 1.0f, 0.25f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (GuessController::previewGainFor (c.loudness), c.gain) << c.loudness;
}

} // namespace
} // namespace quorvane::testing
