/*
 * Drives the view through the names passed to view->click and checks the effect on the view, the
 * controller and the parameters. A name is an action followed by optional arguments after colons,
 * such as an id, an index or a step. Tests put the state in place directly, click, and read it
 * back, often from a table of rows. Out-of-range indexes are expected to clamp and unknown ids to
 * do nothing. Time comes from nowMs, which the tests move by hand, so the undo deadline is checked
 * without waiting.
 */
#include "InteractionFixture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace quorvane::testing
{
namespace
{

class ViewActions : public InteractionFixture
{
protected:
    int notifications = 0;

    // Takes the place of the controller's session callback, so a test calls this before the clicks
    // it wants counted.
    void countNotifications()
    {
        controller().onSessionChange = [this] { ++notifications; };
    }
};

TEST_F (ViewActions, SizeClampsItsEntryAndAsksTheEditor)
{
    struct Row { const char* name; float scale; };
    // Entries 0 to 4 stand for 0.75, 1, 1.25, 1.5 and 2. An index outside them takes the nearest
    // end, so -3 acts as 0 and 9 as 4.
    const Row rows[] { { "size:-3", 0.75f }, { "size:0", 0.75f }, { "size:1", 1.0f }, { "size:2", 1.25f },
                       { "size:3", 1.5f },   { "size:4", 2.0f },  { "size:9", 2.0f } };
    float asked = 0.0f;
    view->onScaleChange = [&asked] (float s) { asked = s; };
    for (const auto& row : rows)
    {
        // Cleared before each click so that a callback that never came cannot pass on the previous
        // row's value.
        asked = 0.0f;
        view->click (row.name);
        EXPECT_FLOAT_EQ (asked, row.scale) << row.name;
    }

    // Dropping the callback also removes its reference to the local variable above.
    view->onScaleChange = nullptr;
    view->click ("size:2"); // without a callback: nothing, no crash
}

TEST_F (ViewActions, PagesAndEnvelopeTabs)
{
    view->click ("page:2");
    EXPECT_EQ (view->page, 2);
    // The click name counts tabs from 0 and the view from 1, so "envtab:2" selects envelope 3.
    view->click ("envtab:2");
    EXPECT_EQ (view->envelopeTab, 3);
    view->click ("envtab:0");
    EXPECT_EQ (view->envelopeTab, 1);
}

TEST_F (ViewActions, HintChipsChooseReplaceAndClear)
{
    countNotifications();
    // Set by hand so that the next click can be seen to clear it; a changed hint has not been
    // applied yet.
    controller().hintApplied = true;
    view->click ("hint:1");
    EXPECT_EQ (controller().hint, guess::Archetype::Perc);
    EXPECT_FALSE (controller().hintApplied);
    view->click ("hint:4");
    EXPECT_EQ (controller().hint, guess::Archetype::Fx);
    controller().hintApplied = true;
    // Clicking the chip that is already chosen clears the hint instead of choosing it again.
    view->click ("hint:4");
    EXPECT_FALSE (controller().hint.has_value());
    EXPECT_FALSE (controller().hintApplied);
    view->click ("hint:9"); // clamped to the last chip
    EXPECT_EQ (controller().hint, guess::Archetype::Fx);
    // Choosing, replacing, clearing and the clamped choice each notify once.
    EXPECT_EQ (notifications, 4);
}

TEST_F (ViewActions, PreviewSteppersStopAtTheirEnds)
{
    auto& preview = controller().previewSettings;
    struct Row { int mode; int note; float noteLength; float chordLength; const char* name; int noteAfter; float noteLengthAfter; float chordLengthAfter; };
    // Notes stay within 24..84 and lengths within 0.25..4, in steps of 0.25. Mode 1 steps the
    // chord length and modes 0 and 2 the note length. The rows that start from the limits of int
    // need the note to be brought into range without an overflowing addition.
    const Row rows[] {
        { 0, 84, 1.5f, 3.0f, "step:pv_note:1", 84, 1.5f, 3.0f },
        { 0, 24, 1.5f, 3.0f, "step:pv_note:-1", 24, 1.5f, 3.0f },
        { 0, 60, 1.5f, 3.0f, "step:pv_note:1", 61, 1.5f, 3.0f },
        { 0, std::numeric_limits<int>::max(), 1.5f, 3.0f, "step:pv_note:1", 84, 1.5f, 3.0f },
        { 0, std::numeric_limits<int>::min(), 1.5f, 3.0f, "step:pv_note:-1", 24, 1.5f, 3.0f },
        { 0, 48, 0.25f, 3.0f, "step:pv_len:-1", 48, 0.25f, 3.0f },
        { 0, 48, 4.0f, 3.0f, "step:pv_len:1", 48, 4.0f, 3.0f },
        { 2, 48, 1.5f, 3.0f, "step:pv_len:1", 48, 1.75f, 3.0f },
        { 1, 48, 1.5f, 3.0f, "step:pv_len:-1", 48, 1.5f, 2.75f },
        { 1, 48, 1.5f, 4.0f, "step:pv_len:1", 48, 1.5f, 4.0f },
    };
    for (const auto& row : rows)
    {
        // All four fields are set for each row, so no row depends on the one before it.
        preview.mode = row.mode;
        preview.note = row.note;
        preview.noteLength = row.noteLength;
        preview.chordLength = row.chordLength;
        view->click (row.name);
        EXPECT_EQ (preview.note, row.noteAfter) << row.name << " from " << row.note;
        EXPECT_FLOAT_EQ (preview.noteLength, row.noteLengthAfter) << row.name;
        EXPECT_FLOAT_EQ (preview.chordLength, row.chordLengthAfter) << row.name;
    }
}

TEST_F (ViewActions, ParameterSteppersStopAtTheirEnds)
{
    struct Row { const char* id; float from; const char* name; float after; };
    // The last number in the name is the amount to add, not a direction: 11 + 5 would be 16 and
    // stops at the parameter's maximum of 12.
    const Row rows[] { { "voice_poly", 32.0f, "step:voice_poly:1", 32.0f },
                       { "voice_poly", 1.0f, "step:voice_poly:-1", 1.0f },
                       { "voice_poly", 16.0f, "step:voice_poly:1", 17.0f },
                       { "sub_oct", -3.0f, "step:sub_oct:-1", -3.0f },
                       { "sub_oct", 0.0f, "step:sub_oct:1", 1.0f },
                       { "oscA_semi", 11.0f, "step:oscA_semi:5", 12.0f } };
    for (const auto& row : rows)
    {
        setPlain (row.id, row.from);
        view->click (row.name);
        EXPECT_FLOAT_EQ (plain (row.id), row.after) << row.name << " from " << row.from;
    }
}

TEST_F (ViewActions, PreviewSettingsAndTheirNotification)
{
    auto& preview = controller().previewSettings;
    countNotifications();
    struct Row { const char* name; int mode; int chord; int rate; };
    // These rows build on one another: nothing is reset between them, so chord 3 persists once it
    // is chosen. Modes clamp to 0..2, and the rate is stored one higher than the index in the
    // name, so "pv_rate:0" gives 1.
    const Row rows[] { { "mode:1", 1, 1, 2 }, { "mode:7", 2, 1, 2 }, { "mode:-4", 0, 1, 2 },
                       { "pv_chord:3", 0, 3, 2 }, { "pv_rate:0", 0, 3, 1 }, { "pv_rate:2", 0, 3, 3 } };
    int expectedNotifications = 0;
    for (const auto& row : rows)
    {
        view->click (row.name);
        EXPECT_EQ (preview.mode, row.mode) << row.name;
        EXPECT_EQ (preview.chord, row.chord) << row.name;
        EXPECT_EQ (preview.hitsRate, row.rate) << row.name;
        // The expected count rises by one per row, so a click that notifies twice fails as surely
        // as one that stays silent.
        EXPECT_EQ (notifications, ++expectedNotifications) << row.name;
    }
    const bool accent = preview.accent;
    view->click ("pv_accent");
    EXPECT_NE (preview.accent, accent);

    view->click ("page:1"); // a view setting: the saved session is not told
    // The extra one belongs to the accent click; the page click adds nothing.
    EXPECT_EQ (notifications, expectedNotifications + 1);
}

TEST_F (ViewActions, ControllerSwitchesAndTheKeyboardProperty)
{
    // The starting values are read first, so the test holds whatever the defaults are.
    const bool glide = controller().glide, autoPreview = controller().autoPreview;
    view->click ("glide");
    view->click ("auto");
    EXPECT_NE (controller().glide, glide);
    EXPECT_NE (controller().autoPreview, autoPreview);

    // The keyboard counts as shown before the first click. The switch is kept as a property in the
    // processor's interface state and not in the controller.
    EXPECT_TRUE (view->keyboardShown());
    view->click ("kb");
    EXPECT_FALSE (static_cast<bool> (processor->interfaceState.getProperty ("keyboard")));
    view->click ("kb");
    EXPECT_TRUE (static_cast<bool> (processor->interfaceState.getProperty ("keyboard")));
}

TEST_F (ViewActions, SwitchesAndSegments)
{
    struct Row { const char* id; float from; const char* name; float after; };
    // "on" flips the parameter between 0 and 1, while "seg" sets it to the index given in the
    // name.
    const Row rows[] { { "oscB_on", 0.0f, "on:oscB_on", 1.0f },
                       { "oscB_on", 1.0f, "on:oscB_on", 0.0f },
                       { "voice_mode", 0.0f, "seg:voice_mode:2", 2.0f },
                       { "quality", 1.0f, "seg:quality:0", 0.0f } };
    for (const auto& row : rows)
    {
        setPlain (row.id, row.from);
        view->click (row.name);
        EXPECT_FLOAT_EQ (plain (row.id), row.after) << row.name;
    }
    // Nothing is asserted for unknown ids; the test passes if the clicks return normally.
    view->click ("on:noSuchParameter");
    view->click ("seg:noSuchParameter:1");
}

TEST_F (ViewActions, LocksToggleByGroupId)
{
    auto& engine = controller().engine;
    const int group = engine.space.groupIndex ("filter1");
    view->click ("lock:filter1");
    EXPECT_TRUE (engine.isLocked (group));
    view->click ("lock:filter1");
    EXPECT_FALSE (engine.isLocked (group));
    // Locked once more so that "unlock" has something to release.
    view->click ("lock:filter1");
    view->click ("unlock");
    EXPECT_FALSE (engine.isLocked (group));
    view->click ("lock:noGroup");
}

TEST_F (ViewActions, PickActsOnlyOnTheOpenListsParameter)
{
    const int route = indexOf ("oscA_route");
    const int table = indexOf ("oscA_table");
    // Both parameters start at 0, so a pick that reaches the wrong one would show.
    setPlain ("oscA_route", 0.0f);
    setPlain ("oscA_table", 0.0f);

    view->click ("pick:" + juce::String (route) + ":2"); // no list open
    EXPECT_FLOAT_EQ (plain ("oscA_route"), 0.0f);

    view->menuOpen = true;
    view->menuParam = table;
    // The pick is refused, but the click still closes the list.
    view->click ("pick:" + juce::String (route) + ":2"); // another parameter than the open list's
    EXPECT_FLOAT_EQ (plain ("oscA_route"), 0.0f);
    EXPECT_FALSE (view->menuOpen);

    view->menuOpen = true;
    // menuParam still holds the table parameter from above, so only the list has to be opened
    // again.
    view->click ("pick:" + juce::String (table) + ":3");
    EXPECT_FLOAT_EQ (plain ("oscA_table"), 3.0f);
    EXPECT_FALSE (view->menuOpen);

    view->menuOpen = true;
    // Here the name and the open list agree on -1, so comparing them is not enough and the index
    // needs a range check of its own.
    view->menuParam = -1;
    view->click ("pick:-1:3"); // no valid catalogue index
    EXPECT_FALSE (view->menuOpen);
}

TEST_F (ViewActions, ClicksInsideOverlaysKeepThemOpen)
{
    struct Row { bool settings; bool preview; const char* name; bool settingsAfter; bool previewAfter; };
    // Whether a click keeps an overlay open depends on which one is open: "seg:voice_mode:1"
    // leaves the settings open but closes the preview settings. Opening one overlay closes the
    // other, and a click that belongs to neither closes whichever is open.
    const Row rows[] {
        { true, false, "glide", true, false },
        { true, false, "size:1", true, false },
        { true, false, "seg:voice_mode:1", true, false },
        { true, false, "step:voice_poly:1", true, false },
        { true, false, "settings", true, false },
        { true, false, "previewSettings", false, true },
        { true, false, "page:1", false, false },
        { false, true, "step:pv_note:1", false, true },
        { false, true, "knob:pv_note", false, true },
        { false, true, "pv_chord:2", false, true },
        { false, true, "seg:voice_mode:1", false, false },
        { false, true, "guessnothing", false, false },
    };
    for (const auto& row : rows)
    {
        // Both flags are written for each row, because the previous click may have changed either.
        view->settingsOpen = row.settings;
        view->previewSettingsOpen = row.preview;
        view->click (row.name);
        EXPECT_EQ (view->settingsOpen, row.settingsAfter) << row.name;
        EXPECT_EQ (view->previewSettingsOpen, row.previewAfter) << row.name;
    }
}

TEST_F (ViewActions, NewSearchAndItsUndoWithinFiveSeconds)
{
    auto& c = controller();
    c.hint = guess::Archetype::Bass;
    // The hint and this mark exist only so that the new search has something to clear.
    c.changedParams.insert (3);
    for (int i = 0; i < 2; ++i)
    {
        guess::HistoryEntry entry;
        entry.patch = c.currentParameters();
        c.engine.addEntry (entry);
    }
    // The fixture starts with one entry in the history, and the loop adds two.
    ASSERT_EQ (c.engine.history.size(), 3u);

    view->click ("new");
    EXPECT_EQ (c.search, 2);
    // A new search starts over with a single entry.
    EXPECT_EQ (c.engine.history.size(), 1u);
    EXPECT_FALSE (c.hint.has_value());
    EXPECT_TRUE (c.changedParams.empty());
    ASSERT_TRUE (c.undo.has_value());
    EXPECT_DOUBLE_EQ (c.undo->expiresMs, nowMs + 5000.0);

    // One millisecond before the deadline, the last moment at which undo must still work.
    nowMs += 4999.0;
    const int epoch = c.stateEpoch;
    view->click ("undo");
    EXPECT_EQ (c.search, 1);
    EXPECT_FALSE (c.undo.has_value());
    EXPECT_EQ (c.engine.history.size(), 3u);
    // Undo restores the old search, but the epoch must go on rising and not return to its earlier
    // value.
    EXPECT_GT (c.stateEpoch, epoch);
}

TEST_F (ViewActions, UndoAfterFiveSecondsDoesNothing)
{
    auto& c = controller();
    view->click ("new");
    // Exactly on the deadline, which already counts as expired.
    nowMs += 5000.0;
    view->click ("undo");
    EXPECT_EQ (c.search, 2);
}

TEST_F (ViewActions, UndoDismissesWhatTheNewSearchShowed)
{
    auto& c = controller();
    view->click ("new");
    // This gallery and the mark below belong to the new search, so undo has to remove them instead
    // of leaving them over the restored one.
    showGallery();
    c.changedParams.insert (5);
    view->click ("undo");
    EXPECT_EQ (c.search, 1);
    EXPECT_FALSE (c.gallery.has_value());
    EXPECT_FALSE (c.line.has_value());
    EXPECT_FALSE (c.comparing);
    EXPECT_TRUE (c.changedParams.empty());
}

TEST_F (ViewActions, NewSearchStopsCountingAtTheHighestNumber)
{
    auto& c = controller();
    // One below the limit still counts up to it, the limit stays where it is, and a larger number
    // is brought down to it. Adding 1 to the largest int before the comparison would overflow.
    for (const int from : { GuessController::highestSearchNumber - 1, GuessController::highestSearchNumber, std::numeric_limits<int>::max() })
    {
        c.search = from;
        // Each round starts without an undo left over from the one before.
        c.undo.reset();
        view->click ("new");
        EXPECT_EQ (c.search, GuessController::highestSearchNumber) << "from " << from;
    }
}

TEST_F (ViewActions, NewSearchAndUndoWaitWhileBusy)
{
    auto& c = controller();
    c.busy = true;
    view->click ("new");
    EXPECT_EQ (c.search, 1);
    c.busy = false;
    view->click ("new");
    c.busy = true;
    // The clock has not moved since the new search, so the undo is still in time and only the busy
    // flag can hold it back.
    view->click ("undo");
    EXPECT_EQ (c.search, 2);
    // The flag was raised by hand with no work behind it, so the test lowers it again itself.
    c.busy = false;
}

TEST_F (ViewActions, NoneOnlyAnswersAShownGallery)
{
    auto& c = controller();
    view->click ("none");
    // With no gallery shown, "none" must not start a proposal, which would set busy.
    EXPECT_FALSE (c.busy);
    showGallery();
    view->click ("tile:2");
    EXPECT_EQ (c.gallery->selected, 2);
}

TEST_F (ViewActions, GuessNextMarksHowItWasAsked)
{
    auto& c = controller();
    showGallery();
    c.gallery->selected = 3;
    c.busy = true; // refused: no markers
    view->guessNext();
    // -1 means that no tile was picked.
    EXPECT_EQ (view->pickedTile, -1);
    c.busy = false;
    view->guessNext();
    // The marker takes the tile that was selected in the gallery when the guess was asked for.
    EXPECT_EQ (view->pickedTile, 3);
    EXPECT_FALSE (view->keptOnSlider);
    EXPECT_TRUE (c.busy);
    // The accepted guess runs on after the call returns. Waiting for busy to fall keeps the test
    // from ending with a proposal still under way.
    EXPECT_TRUE (runMessagesUntil ([&c] { return ! c.busy; })) << "the proposal did not return";
}

TEST_F (ViewActions, SetNormalisedClampsAndClearsTheChangedMark)
{
    const int level = indexOf ("oscA_level");
    // The mark is placed first so that its removal by the setter can be seen.
    controller().changedParams.insert (level);
    view->setNormalised (level, 1.7f);
    EXPECT_FLOAT_EQ (host ("oscA_level").getValue(), 1.0f);
    EXPECT_EQ (controller().changedParams.count (level), 0u);
    // Indexes below and beyond the catalogue are ignored and must not reach an array access.
    view->setNormalised (-1, 0.5f);
    view->setNormalised (100000, 0.5f);
}

} // namespace
} // namespace quorvane::testing
