/*
 * Checks which differences between the host's parameters and the sound being shown count as an
 * edit by the user. The usual path is that a patch goes onto the knobs, one knob is turned,
 * syncTweaks() runs, and engine.pendingTweak then holds the current parameters or nothing. With a
 * gallery or a line open, the same call must first record the sound shown as a history entry. The
 * last two tests make an undo and a lock change, then advance the clock instead of calling
 * syncTweaks() themselves, and expect no edit.
 */
#include "ControllerFixture.h"

#include <cmath>
#include <functional>

namespace quorvane::testing
{
namespace
{

using TweaksTest = ControllerFixture;

TEST_F (TweaksTest, WhatCountsAsAnEdit)
{
    enum class Idle { yes, busy, comparing, gliding };
    struct Case
    {
        const char* name;
        const char* id;
        float shareOfRange; // the edit, as a share of the parameter's range
        Idle idle;
        bool reported;
    };
    // The two flt1_res rows bracket the smallest move that counts, between 0.00005 and 0.00015 of
    // the range. The three rows after them move as far as the first row and still report nothing,
    // so there the parameter decides, not the size. The last three repeat the first row's move
    // while the controller is occupied.
    const Case cases[] = {
        { "a searched knob", "oscA_pos", 0.3f, Idle::yes, true },
        { "just above the threshold", "flt1_res", 0.00015f, Idle::yes, true },
        { "just below the threshold", "flt1_res", 0.00005f, Idle::yes, false },
        { "the master level", "master_level", 0.3f, Idle::yes, false },
        { "a macro", "macro2", 0.3f, Idle::yes, false },
        { "the voice count", "voice_poly", 0.3f, Idle::yes, false },
        { "while a proposal runs", "oscA_pos", 0.3f, Idle::busy, false },
        { "while comparing", "oscA_pos", 0.3f, Idle::comparing, false },
        { "while a glide runs", "oscA_pos", 0.3f, Idle::gliding, false },
    };
    for (const auto& c : cases)
    {
        controller->engine.soundChanged (controller->engine.history[0].patch); // no pending edit
        const auto start = controller->engine.history[0].patch;
        controller->applyPatch (start, false);
        // The glide moves sub_shape while the row turns oscA_pos, so the running glide alone has
        // to hold the report back.
        if (c.idle == Idle::gliding)
            controller->applyPatch (withValue (start, "sub_shape", 0.7f), true);
        controller->busy = c.idle == Idle::busy;
        controller->comparing = c.idle == Idle::comparing;

        const int i = indexOf (c.id);
        const auto& def = params::all()[static_cast<std::size_t> (i)];
        const float from = start[static_cast<std::size_t> (i)];
        const float step = c.shareOfRange * (def.maxValue - def.minValue);
        // Steps down where a step up would pass the maximum, so the edit keeps its full size. With
        // a range of 0 to 1 and a share of 0.3, a start of 0.5 goes to 0.8 and a start of 0.9 goes
        // to 0.6.
        turn (i, from + step <= def.maxValue ? from + step : from - step);

        controller->syncTweaks();
        EXPECT_EQ (controller->engine.pendingTweak.has_value(), c.reported) << c.name;
        if (c.reported)
        {
            EXPECT_EQ (*controller->engine.pendingTweak, controller->currentParameters()) << c.name;
        }

        // All rows share one controller, so its flags and any glide are cleared before the next
        // row.
        controller->busy = false;
        controller->comparing = false;
        controller->commitGlides();
    }
}

TEST_F (TweaksTest, SkewedValuesMovedOnlyByTheHostRoundTripAreNoEdit)
{
    const auto patch = withValue (controller->currentParameters(), "flt1_cutoff", 1000.0f);
    // The search and the host start from the same patch, which leaves the host's round trip as the
    // only difference between them.
    controller->engine.newSearch (patch);
    controller->applyPatch (patch, false);
    ASSERT_GT (std::abs (plain (indexOf ("flt1_cutoff")) - 1000.0f), 1e-6f) << "the round trip must move the value for this test to bite";

    controller->syncTweaks();
    EXPECT_FALSE (controller->engine.pendingTweak.has_value());
}

TEST_F (TweaksTest, TurningTheKnobBackWithdrawsTheEdit)
{
    const int pos = indexOf ("oscA_pos");
    const float original = plain (pos);
    turn (pos, 0.8f);
    controller->syncTweaks();
    ASSERT_TRUE (controller->engine.pendingTweak.has_value());

    // An edit is judged against the recorded sound, not against the previous call, so returning to
    // the starting value clears it.
    turn (pos, original);
    controller->syncTweaks();
    EXPECT_FALSE (controller->engine.pendingTweak.has_value());
}

TEST_F (TweaksTest, AnEditedKnobLosesItsChangedMark)
{
    const int pos = indexOf ("oscA_pos");
    const int shape = indexOf ("sub_shape");
    controller->changedParams = { pos, shape };
    turn (pos, 0.8f);
    controller->syncTweaks();
    EXPECT_EQ (controller->changedParams, std::set<int> { shape });
}

TEST_F (TweaksTest, EditingAnAuditionedTileAcceptsItFirst)
{
    showGallery (1);
    const auto tile = controller->gallery->tiles[1];
    const auto entries = controller->engine.history.size();

    // The tile on the knobs is not yet in the history. A call with nothing turned must neither
    // accept it nor close the gallery.
    controller->syncTweaks();
    ASSERT_TRUE (controller->gallery.has_value()) << "an untouched tile is no edit";
    ASSERT_EQ (controller->engine.history.size(), entries);

    turn (indexOf ("sub_shape"), 0.9f);
    controller->syncTweaks();

    EXPECT_FALSE (controller->gallery.has_value());
    ASSERT_EQ (controller->engine.history.size(), entries + 1);
    // The entry holds the tile as it was proposed. The turned knob appears only in the pending
    // edit.
    EXPECT_EQ (controller->engine.history.back().patch, tile.patch);
    EXPECT_EQ (controller->engine.current, static_cast<int> (entries));
    ASSERT_TRUE (controller->engine.pendingTweak.has_value());
    EXPECT_EQ (*controller->engine.pendingTweak, controller->currentParameters());
}

TEST_F (TweaksTest, EditingALinePointAcceptsThatPoint)
{
    struct Case { double position; bool keepsFarEndDescription; };
    // At 0.999 the accepted patch is still that exact point, but it is near enough to the far end
    // to keep the far end's description. At 0.5 the description must differ.
    for (const auto& c : { Case { 0.5, false }, Case { 0.999, true } })
    {
        // Cuts the history back to one entry, so that the size of 2 below means the start and the
        // accepted point.
        controller->engine.newSearch (controller->engine.history[0].patch);
        showLine (c.position);
        const auto point = controller->engine.lineAt (controller->line->line, c.position);
        // Copied now, because accepting the point clears the line.
        const auto marker = controller->line->line.farEnd.sound;

        turn (indexOf ("sub_shape"), 0.9f);
        controller->syncTweaks();

        EXPECT_FALSE (controller->line.has_value()) << c.position;
        ASSERT_EQ (controller->engine.history.size(), 2u) << c.position;
        const auto& accepted = controller->engine.history.back();
        EXPECT_EQ (accepted.patch, point) << c.position;
        ASSERT_TRUE (accepted.sound.isComplete()) << "described anew on the message thread";
        EXPECT_EQ (accepted.sound == marker, c.keepsFarEndDescription) << c.position;
    }
}

TEST_F (TweaksTest, UndoingANewSearchLeavesNoEditBehind)
{
    // New search, the next guess (a gallery, its first tile gliding in), then the undo: the restored
    // search must not take the tile left on the knobs for an edit of its own.
    struct Case { const char* name; bool editPending; };
    for (const auto& c : { Case { "no edit", false }, Case { "an edit pending", true } })
    {
        ControllerRig rig;
        auto& controller = *rig.controller;
        controller.glide = true;
        if (c.editPending)
        {
            rig.turn (indexOf ("oscA_pos"), 0.71f);
            controller.syncTweaks();
            ASSERT_TRUE (controller.engine.pendingTweak.has_value()) << c.name;
        }
        const auto before = controller.engine.snapshot();
        const auto heardBefore = controller.currentParameters();

        // Filled in before newSearch() and the increment, since it holds the engine snapshot and
        // search number to go back to.
        controller.undo = GuessController::SearchUndo { before, controller.search, rig.nowMs + 5000.0 };
        controller.engine.newSearch (controller.currentParameters());
        controller.search += 1;
        controller.proposeNext (false);
        ASSERT_TRUE (rig.waitForProposal()) << c.name;
        ASSERT_TRUE (controller.gallery.has_value()) << c.name;
        rig.tickAfter (100.0); // the tile is on its way

        controller.undoNewSearch();
        // Twenty ticks of 50 ms give the glides a full second to end, and give a wrongly detected
        // edit time to show up.
        for (int k = 0; k < 20; ++k)
            rig.tickAfter (50.0);

        EXPECT_EQ (controller.search, 1) << c.name;
        EXPECT_FALSE (controller.gallery.has_value()) << c.name;
        EXPECT_TRUE (rig.hostHolds (heardBefore)) << c.name << ": the sound from before the new search";
        EXPECT_EQ (controller.engine.snapshot(), before) << c.name << ": nothing recorded that the user did not do";
    }
}

TEST_F (TweaksTest, LockChangesUnderALineAreNoEdit)
{
    // Along a line, locked groups keep the current sound: a lock change moves the point shown.
    rateTwoGuesses();
    showLine (0.5);
    const auto entries = controller->engine.history.size();
    const int oscA = controller->engine.space.groupIndex ("oscA");

    using Change = std::function<void (GuessController&)>;
    // The order matters: unlocking moves the point only because the lock before it is still in
    // place.
    const std::pair<const char*, Change> changes[] = {
        { "lock", [oscA] (GuessController& c) { c.setLocked (oscA, true); } },
        { "unlock all", [] (GuessController& c) { c.unlockAll(); } },
    };
    for (const auto& [name, change] : changes)
    {
        const auto pointBefore = controller->engine.lineAt (controller->line->line, 0.5);
        change (*controller);
        const auto point = controller->engine.lineAt (controller->line->line, 0.5);
        ASSERT_NE (point, pointBefore) << name << ": the change must move the point for this test to bite";
        EXPECT_TRUE (hostHolds (controller->withLiveGlobals (point))) << name;

        // The host already holds the moved point here, so the tick should find no gap between the
        // knobs and the line to take for an edit.
        tickAfter (20.0);

        ASSERT_TRUE (controller->line.has_value()) << name << ": the line is still the question";
        EXPECT_EQ (controller->engine.history.size(), entries) << name;
        EXPECT_FALSE (controller->engine.pendingTweak.has_value()) << name;
    }
}

} // namespace
} // namespace quorvane::testing
