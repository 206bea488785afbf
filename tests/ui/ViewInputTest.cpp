#include "InteractionFixture.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace quorvane::testing
{
namespace
{

class ViewInput : public InteractionFixture
{
protected:
    void press (juce::Point<float> p) { view->mouseDown (mouseAt (p)); }
    void release (juce::Point<float> p) { view->mouseUp (mouseAt (p)); }

    void wheel (juce::Point<float> p, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaY = dy;
        view->mouseWheelMove (mouseAt (p, mods), details);
    }

    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
    {
        return view->keyPressed (juce::KeyPress (code, mods, character));
    }

    bool typeCharacter (char character) { return key (character, {}, static_cast<juce::juce_wchar> (character)); }

    void click (juce::Point<float> p)
    {
        press (p);
        release (p);
    }

    // Tab presses until the name has the focus, as a person walks to it.
    void tabTo (const juce::String& name)
    {
        for (std::size_t presses = 0; presses <= view->hitAreas.size() && view->focusName != name; ++presses)
            key (juce::KeyPress::tabKey);
        ASSERT_EQ (view->focusName, name) << "no Tab walk reaches it";
    }

    // The names a Tab walk from nothing focused visits before it comes round again.
    juce::StringArray tabCycle (juce::ModifierKeys mods = {})
    {
        view->focusName.clear();
        juce::StringArray visited;
        for (std::size_t presses = 0; presses <= view->hitAreas.size(); ++presses)
        {
            key (juce::KeyPress::tabKey, mods);
            if (visited.contains (view->focusName))
                break;
            visited.add (view->focusName);
        }
        return visited;
    }

    // Shows the page that draws the control, as a person goes to it.
    void showControl (const juce::String& name)
    {
        for (int page = 0; page < static_cast<int> (view->pages.size()); ++page)
        {
            view->page = page;
            paintFrame();
            if (! hitArea (name).isEmpty())
                return;
        }
        FAIL() << "no page draws " << name;
    }

    // A guess accepted after the first sound: the rating chips are on offer.
    void acceptGuess()
    {
        guess::Guess next;
        next.patch = controller().currentParameters();
        controller().engine.acceptGuess (next);
    }

    std::size_t ratedEntries()
    {
        const auto& history = controller().engine.history;
        return static_cast<std::size_t> (std::count_if (history.begin(), history.end(), [] (const auto& e) { return e.rating.has_value(); }));
    }

    // A new processor and view, as a row of a table starts from.
    void startAgain()
    {
        view.reset();
        processor = preparedProcessor();
        processor->controller->clockMs = [this] { return nowMs; };
        view = std::make_unique<ui::QuorvaneView> (*processor);
    }

    // Return on a shown line, with "Play each guess" off: the point is kept and the next proposal is
    // asked for, held back until the promise returned is kept; the frame drawn meanwhile shows the kept
    // line. Keep the promise before any assertion that can end the test, or the proposal thread waits
    // for ever.
    std::promise<void> keepTheLineWithTheNextHeldBack()
    {
        controller().autoPreview = false;
        showLine();
        view->tick();
        std::promise<void> letGo;
        controller().proposalPool.add ([gate = letGo.get_future().share()] { gate.wait(); });
        key (juce::KeyPress::returnKey);
        EXPECT_TRUE (view->keptOnSlider);
        paintFrame();
        return letGo;
    }

    // Whether Return asked for a proposal; waits for it, so that the next row starts at rest.
    bool returnProposes()
    {
        key (juce::KeyPress::returnKey);
        const bool proposing = controller().busy;
        EXPECT_TRUE (runMessagesUntil ([this] { return ! controller().busy; })) << "the proposal did not return";
        return proposing;
    }
};

TEST_F (ViewInput, KnobDragCoversTheRangeIn170UnitsAndShiftIsFine)
{
    paintFrame();
    const auto knob = hitArea ("knob:oscA_pos");
    ASSERT_FALSE (knob.isEmpty());
    const auto start = knob.getCentre();

    struct Row { juce::ModifierKeys mods; float dy; float expected; };
    const Row rows[] { { {}, -85.0f, 1.0f }, { {}, -42.5f, 0.75f }, { {}, 200.0f, 0.0f },
                       { juce::ModifierKeys::shiftModifier, -85.0f, 0.575f } };
    for (const auto& row : rows)
    {
        setNormalised ("oscA_pos", 0.5f);
        controller().changedParams.insert (indexOf ("oscA_pos"));
        press (start);
        EXPECT_EQ (controller().changedParams.count (indexOf ("oscA_pos")), 0u);
        view->mouseDrag (mouseAt (start.translated (0.0f, row.dy), row.mods));
        release (start.translated (0.0f, row.dy));
        EXPECT_NEAR (host ("oscA_pos").getValue(), row.expected, 1e-5f) << row.dy;
        EXPECT_FALSE (view->drag.has_value());
    }
}

TEST_F (ViewInput, DoubleClickResetsToDefault)
{
    paintFrame();
    setNormalised ("oscA_pos", 0.9f);
    view->mouseDoubleClick (mouseAt (hitArea ("knob:oscA_pos").getCentre()));
    EXPECT_FLOAT_EQ (host ("oscA_pos").getValue(), host ("oscA_pos").getDefaultValue());
}

TEST_F (ViewInput, WheelStepsContinuousByAHundredthAndWholeNumbersByOne)
{
    paintFrame();
    setNormalised ("oscA_pos", 0.5f);
    const auto knob = hitArea ("knob:oscA_pos").getCentre();
    wheel (knob, 0.7f);
    EXPECT_NEAR (host ("oscA_pos").getValue(), 0.51f, 1e-5f);
    wheel (knob, -0.01f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (host ("oscA_pos").getValue(), 0.508f, 1e-5f);

    // The Unison stepper's value field: a hundredth of 1..16 would round back.
    const auto unison = hitArea ("knob:oscA_uniVoices");
    ASSERT_FALSE (unison.isEmpty());
    setPlain ("oscA_uniVoices", 3.0f);
    wheel (unison.getCentre(), 1.0f);
    EXPECT_FLOAT_EQ (plain ("oscA_uniVoices"), 4.0f);
    wheel (unison.getCentre(), -1.0f);
    wheel (unison.getCentre(), -1.0f);
    EXPECT_FLOAT_EQ (plain ("oscA_uniVoices"), 2.0f);
}

TEST_F (ViewInput, FocusedWholeNumberEntriesStepByPlainValues)
{
    struct Row { const char* id; float from; int key; float expected; };
    const Row rows[] {
        { "oscA_oct", 0.0f, juce::KeyPress::rightKey, 1.0f },
        { "oscA_oct", 0.0f, juce::KeyPress::leftKey, -1.0f },
        { "oscA_oct", 3.0f, juce::KeyPress::upKey, 3.0f },
        { "oscA_semi", 0.0f, juce::KeyPress::pageUpKey, 2.0f },    // a tenth of 24 steps, rounded
        { "oscA_oct", 0.0f, juce::KeyPress::pageDownKey, -1.0f },  // at least one step
        { "fxDelay_timeSync", 7.0f, juce::KeyPress::rightKey, 8.0f },
        { "oscA_oct", 2.0f, juce::KeyPress::homeKey, -3.0f },
        { "oscA_oct", 2.0f, juce::KeyPress::deleteKey, 0.0f },
    };
    for (const auto& row : rows)
    {
        setPlain (row.id, row.from);
        showControl (juce::String ("knob:") + row.id);
        view->focusName = juce::String ("knob:") + row.id;
        EXPECT_TRUE (key (row.key)) << row.id;
        EXPECT_FLOAT_EQ (plain (row.id), row.expected) << row.id << " key " << row.key;
    }

    setNormalised ("oscA_pos", 0.005f);
    showControl ("knob:oscA_pos");
    view->focusName = "knob:oscA_pos";
    key (juce::KeyPress::downKey);
    EXPECT_FLOAT_EQ (host ("oscA_pos").getValue(), 0.0f);
    key (juce::KeyPress::pageUpKey);
    EXPECT_NEAR (host ("oscA_pos").getValue(), 0.1f, 1e-6f);
}

TEST_F (ViewInput, AnswerSliderMapsTheTrackAndPlaysAtRelease)
{
    showLine();
    controller().autoPreview = false;
    view->hitAreas.push_back ({ { 260.0f, 180.0f, 344.0f, 20.0f }, "slide" });
    view->slideMin = view->slideMax = 1.0;

    press ({ 354.0f, 190.0f });
    EXPECT_TRUE (view->sliding);
    EXPECT_NEAR (controller().line->position, 0.25, 1e-6);
    view->mouseDrag (mouseAt ({ 200.0f, 190.0f }));
    EXPECT_DOUBLE_EQ (controller().line->position, 0.0);
    view->mouseDrag (mouseAt ({ 900.0f, 190.0f }));
    EXPECT_DOUBLE_EQ (controller().line->position, 1.0);
    EXPECT_DOUBLE_EQ (view->slideMin, 0.0);
    EXPECT_DOUBLE_EQ (view->slideMax, 1.0);
    release ({ 900.0f, 190.0f });
    EXPECT_FALSE (view->sliding);
    // The line's ends were never measured: the preview starts once a worker has measured the sound.
    EXPECT_TRUE (runMessagesUntil ([this] { return controller().player.isPlaying(); }));
}

// A drag begun the moment a proposed line shows, before either end's level has come from the workers,
// moves the thumb and plays, whether the proposal played its far end or not.
TEST_F (ViewInput, ADragBegunAsALineShowsMovesTheThumbAndPlays)
{
    for (const bool playEachGuess : { false, true })
    {
        startAgain();
        controller().engine.openingDone = true; // the proposal is a line
        controller().autoPreview = playEachGuess;
        controller().proposeNext (false);
        ASSERT_TRUE (runMessagesUntil ([this] { return ! controller().busy; }));
        ASSERT_TRUE (controller().line.has_value());
        view->tick();
        paintFrame();
        ASSERT_FALSE (hitArea ("slide").isEmpty());

        press ({ 588.0f, 206.0f });
        view->mouseDrag (mouseAt ({ 500.0f, 206.0f }));
        view->mouseDrag (mouseAt ({ 354.0f, 206.0f }));
        release ({ 354.0f, 206.0f });
        EXPECT_NEAR (controller().line->position, 0.25, 1e-6) << playEachGuess;
        EXPECT_TRUE (runMessagesUntil ([this] { return controller().player.isPlaying(); })) << playEachGuess;
    }
}

// A line that arrives as the press lands, after the view's last tick and frame: the frame holds what the
// line replaces (the kept line, the gallery's tiles, the rating chips) or nothing there, and the view
// still thinks the last line kept. The press on the line's track grabs the new line: the thumb follows
// the drag and the point plays, with "Play each guess" off.
TEST_F (ViewInput, ADragBegunBeforeTheArrivedLineIsDrawnMovesTheThumbAndPlays)
{
    struct Case { const char* name; std::function<void()> drawnBefore; };
    const Case cases[] = {
        { "the kept line",
          [this] {
              showLine();
              view->tick();
              controller().busy = true;
              view->keptOnSlider = true;
          } },
        { "a gallery", [this] { showGallery(); } },
        { "the rating chips",
          [this] {
              guess::Guess second;
              second.patch = controller().currentParameters();
              controller().engine.acceptGuess (second);
          } },
    };
    for (const auto& c : cases)
    {
        startAgain();
        controller().autoPreview = false;
        controller().glide = false;
        c.drawnBefore();
        view->tick();
        paintFrame();

        // The proposal's result as the controller takes it in, before the view's next tick.
        controller().busy = false;
        controller().gallery.reset();
        showLine();
        controller().line->line.farEnd.patch[static_cast<std::size_t> (indexOf ("oscA_pos"))] = 0.9f;
        ++controller().generation;

        press ({ 588.0f, 206.0f });
        view->mouseDrag (mouseAt ({ 354.0f, 206.0f }));
        release ({ 354.0f, 206.0f });
        EXPECT_NEAR (controller().line->position, 0.25, 1e-6) << c.name;
        if (std::abs (controller().line->position - 0.25) < 1e-6) // else the drag was lost: nothing will play
            EXPECT_TRUE (runMessagesUntil ([this] { return controller().player.isPlaying(); })) << c.name;
        else
            ADD_FAILURE() << c.name << ": the drag was lost";
    }
}

// The thumb pressed on the kept line a moment before the next line shows, while the next guess is made:
// the drag goes on into the line as it arrives, its thumb follows and the point plays, whether the hand
// moves on after the line has come or is held still, where it went before, while the line comes.
TEST_F (ViewInput, ADragBegunOnTheKeptLineGoesOnIntoTheLineThatArrives)
{
    struct Row { const char* name; float movedToBeforeTheLine; bool movesAfterTheLine; };
    const Row rows[] = {
        { "moved on after the line came", 500.0f, true },
        { "held still while the line came", 354.0f, false },
    };
    for (const auto& row : rows)
    {
        startAgain();
        controller().engine.openingDone = true; // the proposal is a line
        auto letGo = keepTheLineWithTheNextHeldBack();

        press ({ 588.0f, 206.0f });
        view->mouseDrag (mouseAt ({ row.movedToBeforeTheLine, 206.0f }));
        letGo.set_value();
        ASSERT_TRUE (runMessagesUntil ([this] { return ! controller().busy; })) << row.name;
        ASSERT_TRUE (controller().line.has_value()) << row.name;
        const int generation = controller().generation;
        if (row.movesAfterTheLine)
            view->mouseDrag (mouseAt ({ 354.0f, 206.0f }));
        release ({ 354.0f, 206.0f });
        EXPECT_EQ (controller().generation, generation) << row.name << ": the line the drag went on into is shown";
        EXPECT_NEAR (controller().line->position, 0.25, 1e-6) << row.name;
        if (std::abs (controller().line->position - 0.25) < 1e-6) // else the drag was lost: nothing will play
        {
            EXPECT_TRUE (runMessagesUntil ([this] { return controller().player.isPlaying(); })) << row.name;
        }
    }
}

// The kept line answered by a gallery (a hint was chosen before Return): a drag begun on the kept line
// while the gallery was made has no line to go on into. Its release plays nothing, since nobody asked to
// hear a tile, and leaves the sound the gallery brought.
TEST_F (ViewInput, ADragBegunOnTheKeptLineThatNoLineFollowsPlaysNothing)
{
    controller().engine.openingDone = true;
    controller().hint = guess::Archetype::Pad;
    controller().hintApplied = false;
    auto letGo = keepTheLineWithTheNextHeldBack();

    press ({ 588.0f, 206.0f });
    view->mouseDrag (mouseAt ({ 500.0f, 206.0f }));
    letGo.set_value();
    ASSERT_TRUE (runMessagesUntil ([this] { return ! controller().busy; }));
    ASSERT_FALSE (controller().line.has_value());
    ASSERT_TRUE (controller().gallery.has_value());
    const auto brought = controller().currentParameters();
    view->mouseDrag (mouseAt ({ 354.0f, 206.0f }));
    release ({ 354.0f, 206.0f });

    EXPECT_FALSE (view->sliding);
    EXPECT_FALSE (controller().player.startRequest.load());
    EXPECT_FALSE (controller().previewWhenMeasured);
    EXPECT_EQ (controller().currentParameters(), brought);
}

// The thumb grabbed while a preview plays moves that preview's sound, and the release while it still
// plays starts no second one over it.
TEST_F (ViewInput, TheSliderPlaysOverAPreviewThatIsSoundingWithoutStartingAnother)
{
    showLine();
    controller().autoPreview = false;
    view->hitAreas.push_back ({ { 260.0f, 180.0f, 344.0f, 20.0f }, "slide" });
    auto& player = controller().player;
    player.playing = true;

    press ({ 354.0f, 190.0f });
    view->mouseDrag (mouseAt ({ 500.0f, 190.0f }));
    release ({ 500.0f, 190.0f });
    EXPECT_FALSE (player.startRequest.load());
    EXPECT_FALSE (controller().previewWhenMeasured);
}

TEST_F (ViewInput, SlideKeysMoveTheLine)
{
    showLine();
    struct Row { double from; int key; juce::ModifierKeys mods; double expected; bool used; };
    const Row rows[] { { 0.98, juce::KeyPress::rightKey, {}, 1.0, true },
                       { 0.5, juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0.51, true },
                       { 0.5, juce::KeyPress::leftKey, {}, 0.45, true },
                       { 0.5, juce::KeyPress::homeKey, {}, 0.0, true },
                       { 0.5, juce::KeyPress::endKey, {}, 1.0, true },
                       { 0.5, juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0.5, false } };
    for (const auto& row : rows)
    {
        controller().line->position = row.from;
        EXPECT_EQ (key (row.key, row.mods), row.used);
        EXPECT_NEAR (controller().line->position, row.expected, 1e-9) << row.from << " key " << row.key;
    }
}

TEST_F (ViewInput, OnScreenKeyPlaysOnChannelOneAtVelocity102)
{
    paintFrame();
    const auto middleC = hitArea ("key:60");
    ASSERT_FALSE (middleC.isEmpty());
    press (middleC.getCentre().translated (0.0f, 20.0f));
    EXPECT_EQ (view->heldNote, 60);

    juce::MidiBuffer midi;
    processor->keyboardState.processNextMidiBuffer (midi, 0, 64, true);
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto on = (*midi.begin()).getMessage();
    EXPECT_TRUE (on.isNoteOn());
    EXPECT_EQ (on.getChannel(), 1);
    EXPECT_EQ (on.getNoteNumber(), 60);
    EXPECT_EQ (on.getVelocity(), 102);

    release (middleC.getCentre());
    midi.clear();
    processor->keyboardState.processNextMidiBuffer (midi, 0, 64, true);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOff());
    EXPECT_EQ (view->heldNote, -1);
}

TEST_F (ViewInput, PressAndReleaseOnOneNameClicks)
{
    paintFrame();
    const auto tab = hitArea ("page:2");
    press (tab.getCentre());
    release (hitArea ("page:3").getCentre()); // released elsewhere: no click
    EXPECT_EQ (view->page, 0);
    press (tab.getCentre());
    release (tab.getCentre());
    EXPECT_EQ (view->page, 2);
    EXPECT_TRUE (view->pressedName.isEmpty());
}

TEST_F (ViewInput, APressOutsideAnOpenPopoverOnlyClosesIt)
{
    paintFrame();
    view->settingsOpen = true;
    const auto tab = hitArea ("page:2").getCentre();
    press (tab);
    release (tab);
    EXPECT_FALSE (view->settingsOpen);
    EXPECT_EQ (view->page, 0);
}

TEST_F (ViewInput, TabWalksTheFocusableNames)
{
    view->hitAreas = { { { 0, 0, 10, 10 }, "page:0" },
                       { { 0, 0, 10, 10 }, "step:voice_poly:1" }, { { 0, 0, 10, 10 }, "key:60" },
                       { { 0, 0, 10, 10 }, "knob:oscA_pos" },   { { 0, 0, 10, 10 }, "hist:0" },
                       { { 0, 0, 10, 10 }, "rel:oscA" },        { { 0, 0, 10, 10 }, "histbar" },
                       { { 0, 0, 10, 10 }, "page:0" },          { { 0, 0, 10, 10 }, "toast" },
                       { { 0, 0, 10, 10 }, "guess" },         { { 0, 0, 10, 10 }, "popover" } };
    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_EQ (view->focusName, "page:0");
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (view->focusName, "knob:oscA_pos");
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (view->focusName, "guess");
    key (juce::KeyPress::tabKey);
    EXPECT_EQ (view->focusName, "page:0");
    key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (view->focusName, "guess");

    view->focusName.clear();
    key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (view->focusName, "guess");
}

// Return does nothing on a focused knob, so a Tab walk that ends on one must
// have a way out: a press on anything that is not a control, or Escape while
// nothing else is open, takes the focus off it, and Return guesses again.
TEST_F (ViewInput, APressOffTheControlsOrEscapeTakesTheFocusOffAKnob)
{
    const juce::Point<float> panelGround (10.0f, 246.0f);
    const juce::Point<float> tabRowGround (620.0f, 271.0f);
    const auto& firstModule = view->pages[0].modules[0];
    const juce::Point<float> moduleGround (firstModule.x + 6.0f, view->pages[0].top + view->pages[0].heightKb - 6.0f);
    const juce::Point<float> popoverGround (1070.0f, 350.0f);

    struct Row
    {
        const char* how;
        std::function<void()> leave;
    };
    const Row rows[] {
        { "a click on the guess panel's ground", [&] { click (panelGround); } },
        { "a click on the ground of the tab row", [&] { click (tabRowGround); } },
        { "a click on a module panel's ground", [&] { click (moduleGround); } },
        { "a click on a relevance mark", [&] { click (hitArea ("rel:oscA").getCentre()); } },
        { "a press held on the ground", [&] { press (tabRowGround); } },
        { "Escape", [&] { key (juce::KeyPress::escapeKey); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.how);
        paintFrame();
        for (const auto& spot : { panelGround, tabRowGround, moduleGround })
            ASSERT_EQ (view->hitNameAt (spot), "") << spot.toString() << " is no ground";
        tabTo ("knob:oscA_pos");
        EXPECT_FALSE (returnProposes()) << "Return on a focused knob";
        row.leave();
        release (tabRowGround);
        EXPECT_TRUE (view->focusName.isEmpty()) << view->focusName;
        EXPECT_TRUE (returnProposes());
    }

    // An open popover's ground is no control either; the popover stays open.
    paintFrame();
    tabTo ("knob:oscA_pos");
    view->settingsOpen = true;
    paintFrame();
    ASSERT_EQ (view->hitNameAt (popoverGround), "popover");
    click (popoverGround);
    EXPECT_TRUE (view->focusName.isEmpty()) << view->focusName;
    EXPECT_TRUE (view->settingsOpen);
}

// A click on a control keeps the focus where it is; Escape first closes what
// it closed before (a list, a popover, the comparison) and only the next
// Escape takes the focus off. The rename field keeps its keys.
TEST_F (ViewInput, ClicksOnControlsKeepTheFocusAndEscapeClosesWhatIsOpenFirst)
{
    const juce::String focused ("knob:oscA_pos");
    const std::pair<const char*, const char*> controls[] {
        { "another knob", "knob:oscA_warp" }, { "a key of the keyboard", "key:60" },
        { "a switch", "on:oscB_on" },          { "a lock", "lock:oscA" },
        { "a page tab", "page:0" },
    };
    for (const auto& [what, name] : controls)
    {
        SCOPED_TRACE (what);
        paintFrame();
        tabTo (focused);
        ASSERT_FALSE (hitArea (name).isEmpty()) << name;
        click (hitArea (name).getCentre());
        EXPECT_EQ (view->focusName.toStdString(), focused.toStdString());
    }

    struct Open
    {
        const char* what;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Open opens[] {
        { "the dropdown list", [this] { view->toggleMenu ("menu:oscA_table"); }, [this] { return view->menuOpen; } },
        { "the settings popover", [this] { view->settingsOpen = true; }, [this] { return view->settingsOpen; } },
        { "the preview settings", [this] { view->previewSettingsOpen = true; }, [this] { return view->previewSettingsOpen; } },
        { "the comparison with the best",
          [this] {
              controller().beforeCompare = controller().currentParameters();
              controller().comparing = true;
          },
          [this] { return controller().comparing; } },
    };
    for (const auto& open : opens)
    {
        SCOPED_TRACE (open.what);
        paintFrame();
        tabTo (focused);
        open.open();
        ASSERT_TRUE (open.isOpen());
        key (juce::KeyPress::escapeKey);
        EXPECT_FALSE (open.isOpen());
        EXPECT_EQ (view->focusName.toStdString(), focused.toStdString());
        key (juce::KeyPress::escapeKey);
        EXPECT_TRUE (view->focusName.isEmpty()) << view->focusName;
    }

    paintFrame();
    tabTo (focused);
    view->startRename (0);
    EXPECT_FALSE (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (view->focusName.toStdString(), focused.toStdString()) << "Escape belongs to the rename field";
}

// A focused control that is no longer drawn takes no key: a popover closed
// with the focus inside it takes the focus with it, and a knob of a page left
// for another keeps neither its arrows nor Return's guess.
TEST_F (ViewInput, AFocusedControlNoLongerDrawnTakesNoKeys)
{
    paintFrame();
    view->click ("settings");
    paintFrame();
    tabTo ("glide");
    const bool glide = controller().glide;
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (view->settingsOpen);
    EXPECT_TRUE (view->focusName.isEmpty()) << view->focusName;
    EXPECT_TRUE (returnProposes());
    EXPECT_EQ (controller().glide, glide) << "Return toggled a switch of the closed popover";

    paintFrame();
    tabTo ("knob:oscA_pos");
    setNormalised ("oscA_pos", 0.5f);
    click (hitArea ("page:3").getCentre());
    paintFrame();
    ASSERT_TRUE (hitArea ("knob:oscA_pos").isEmpty()) << "the page shown draws the knob";
    key (juce::KeyPress::upKey);
    EXPECT_FLOAT_EQ (host ("oscA_pos").getValue(), 0.5f);
    EXPECT_TRUE (returnProposes());
}

// The popovers and the list as a person opens them, each with the controls of
// its own a Tab walk visits, in the order it visits them.
struct OverlayCase
{
    const char* what;
    juce::String opener;
    std::function<juce::StringArray (const ui::QuorvaneView&)> ownControls;
};

juce::StringArray numbered (const juce::String& prefix, int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (prefix + ":" + juce::String (i));
    return names;
}

const OverlayCase overlayCases[] {
    { "the settings popover", "settings",
      [] (const ui::QuorvaneView&) {
          juce::StringArray names { "glide", "auto" };
          names.addArray (numbered ("size", 5));
          names.addArray (numbered ("seg:voice_mode", 3));
          names.addArray ({ "knob:voice_poly", "knob:voice_bendUp", "knob:voice_bendDown" });
          names.addArray (numbered ("seg:quality", 3));
          return names;
      } },
    { "the preview popover", "previewSettings",
      [] (const ui::QuorvaneView&) {
          juce::StringArray names { "knob:pv_note", "knob:pv_len" };
          names.addArray (numbered ("pv_chord", 5));
          names.addArray (numbered ("pv_rate", 3));
          names.add ("pv_accent");
          return names;
      } },
    { "the list of Osc A's table", "menu:oscA_table",
      [] (const ui::QuorvaneView& v) {
          juce::StringArray names;
          for (const auto& area : v.hitAreas)
              if (area.second.startsWith ("pick:" + juce::String (v.menuParam) + ":"))
                  names.add (area.second);
          return names;
      } },
};

// With a popover or list open, Tab and Shift+Tab walk its own controls and
// nothing beneath or beside it; before its first frame there is nothing to
// walk, and the focus stays where it was.
TEST_F (ViewInput, TabKeepsToTheOpenPopoverOrList)
{
    for (const auto& overlay : overlayCases)
    {
        SCOPED_TRACE (overlay.what);
        view->focusName.clear();
        paintFrame();
        tabTo ("knob:oscA_pos");
        click (hitArea (overlay.opener).getCentre());
        ASSERT_TRUE (view->overlayOpen());
        EXPECT_TRUE (key (juce::KeyPress::tabKey));
        EXPECT_EQ (view->focusName, "knob:oscA_pos") << "a Tab before the overlay's first frame moved the focus";

        paintFrame();
        const auto own = overlay.ownControls (*view);
        ASSERT_FALSE (own.isEmpty());
        EXPECT_EQ (tabCycle().joinIntoString (" "), own.joinIntoString (" "));
        auto backwards = own;
        std::reverse (backwards.begin(), backwards.end());
        EXPECT_EQ (tabCycle (juce::ModifierKeys::shiftModifier).joinIntoString (" "), backwards.joinIntoString (" "));

        key (juce::KeyPress::escapeKey);
        ASSERT_FALSE (view->overlayOpen());
    }
}

// What a popover or list covers takes no key while it is open and draws no
// ring over it: a hint pill, a knob or a button focused before it opened
// stays as it was through Return and the knob keys, and no guess is asked
// for; the next Tab goes into the overlay.
TEST_F (ViewInput, ACoveredControlTakesNoKeyAndDrawsNoRing)
{
    const auto state = [this] {
        juce::String text;
        for (auto* parameter : view->hostParams)
            text << parameter->getValue() << " ";
        const auto flag = [] (bool on) { return on ? " 1" : " 0"; };
        text << (controller().hint ? static_cast<int> (*controller().hint) : -1) << " page " << view->page << " tab "
             << view->envelopeTab << " busy" << flag (controller().busy) << " comparing" << flag (controller().comparing)
             << " open" << flag (view->menuOpen) << flag (view->settingsOpen) << flag (view->previewSettingsOpen) << " "
             << processor->interfaceState.toXmlString();
        return text;
    };
    const int keys[] { juce::KeyPress::returnKey, juce::KeyPress::upKey,  juce::KeyPress::pageDownKey,
                       juce::KeyPress::homeKey,   juce::KeyPress::endKey, juce::KeyPress::deleteKey };

    for (const auto& overlay : overlayCases)
    {
        SCOPED_TRACE (overlay.what);
        view->focusName.clear();
        paintFrame();
        click (hitArea (overlay.opener).getCentre());
        paintFrame();
        const auto panel = std::find_if (view->hitAreas.begin(), view->hitAreas.end(),
                                         [] (const auto& area) { return area.second == "popover"; });
        ASSERT_NE (panel, view->hitAreas.end());

        juce::StringArray covered;
        for (auto area = view->hitAreas.begin(); area != panel; ++area)
        {
            const auto& name = area->second;
            if (area->first.intersects (panel->first) && name.isNotEmpty() && ! name.startsWith ("step:")
                && ! name.startsWith ("key:") && ! name.startsWith ("rel:") && ! name.startsWith ("hist"))
                covered.addIfNotAlreadyThere (name);
        }
        ASSERT_FALSE (covered.isEmpty());
        if (overlay.opener == "settings")
        {
            for (const auto* pill : { "hint:0", "hint:3" })
                EXPECT_TRUE (covered.contains (pill)) << pill << " is not beneath the settings";
        }

        for (const auto& name : covered)
        {
            SCOPED_TRACE (name);
            view->focusName = name;
            const auto before = state();
            for (const int code : keys)
                key (code);
            EXPECT_EQ (state(), before);
            EXPECT_FALSE (controller().busy) << "Return on a covered control asked for a guess";

            paintFrame();
            EXPECT_FALSE (view->focusRingArea().has_value()) << "a ring drawn for the covered control";
        }

        key (juce::KeyPress::tabKey);
        EXPECT_EQ (view->focusName, overlay.ownControls (*view)[0]);
        paintFrame();
        EXPECT_EQ (view->focusRingArea().value_or (juce::Rectangle<float>()), hitArea (view->focusName));
        key (juce::KeyPress::escapeKey);
    }
}

// A press on the ground with a popover or list open closes it and takes the
// focus off, so that Return guesses again; a press on a control beside it
// closes it too but keeps the focus.
TEST_F (ViewInput, AGroundPressClosesTheOverlayAndTakesTheFocusOff)
{
    const juce::Point<float> ground (10.0f, 246.0f);
    for (const auto& overlay : overlayCases)
    {
        SCOPED_TRACE (overlay.what);
        struct Press
        {
            const char* where;
            juce::Point<float> at;
            bool focusKept;
        };
        paintFrame();
        const Press presses[] { { "the ground", ground, false }, { "a page tab", hitArea ("page:2").getCentre(), true } };
        for (const auto& press : presses)
        {
            SCOPED_TRACE (press.where);
            view->focusName.clear();
            paintFrame();
            tabTo ("knob:oscA_pos");
            click (hitArea (overlay.opener).getCentre());
            paintFrame();
            ASSERT_TRUE (view->overlayOpen());
            click (press.at);
            EXPECT_FALSE (view->overlayOpen());
            EXPECT_EQ (view->page, 0) << "the press went past the overlay";
            EXPECT_EQ (view->focusName, press.focusKept ? "knob:oscA_pos" : "");
            paintFrame();
            EXPECT_EQ (returnProposes(), ! press.focusKept);
        }
    }
}

// Deactivating the window takes the keyboard focus from the view, activating
// it gives the focus back (JUCE tells the view through focusLost and
// focusGained): the ring goes and comes back with the next frame, which
// repaints the ring and nothing far beyond it.
TEST_F (ViewInput, WindowFocusLostAndRegainedRepaintsTheRing)
{
    view->focusName = "knob:oscA_pos";
    paintFrame();
    nowMs += 60000.0; // past every animation the opening started
    ASSERT_TRUE (runMessagesUntil ([this] { return ! view->tick(); })) << "the view does not come to rest";

    const auto ring = hitArea ("knob:oscA_pos").expanded (4.0f).getSmallestIntegerContainer();
    const auto nearRing = ring.expanded (4);
    const std::pair<const char*, std::function<void()>> changes[] {
        { "window deactivated", [this] { view->focusLost (juce::Component::focusChangedByMouseClick); } },
        { "window activated", [this] { view->focusGained (juce::Component::focusChangedDirectly); } },
    };
    for (const auto& [change, apply] : changes)
    {
        apply();
        EXPECT_TRUE (view->tick()) << change;
        const auto repainted = view->damagedRegions().getBounds();
        EXPECT_TRUE (repainted.contains (ring)) << change << ": " << repainted.toString();
        EXPECT_TRUE (nearRing.contains (repainted)) << change << ": " << repainted.toString();
        EXPECT_FALSE (view->tick()) << change << ": the next frame has nothing more to draw";
    }
}

// The toast of a new search covers the knobs of Osc A's last row: neither the
// wheel nor a drag over its text may reach them, while its Undo still works.
TEST_F (ViewInput, TheToastIsInertForThePointer)
{
    view->click ("new");
    paintFrame();
    const auto detune = hitArea ("knob:oscA_uniDetune");
    const juce::Point<float> overText (detune.getCentreX(), 590.0f);
    ASSERT_TRUE (detune.contains (overText));
    ASSERT_TRUE (hitArea ("toast").contains (overText));
    setNormalised ("oscA_uniDetune", 0.5f);

    wheel (overText, 1.0f);
    press (overText);
    view->mouseDrag (mouseAt (overText.translated (0.0f, -60.0f)));
    release (overText.translated (0.0f, -60.0f));
    press (overText);
    release (overText);
    EXPECT_FLOAT_EQ (host ("oscA_uniDetune").getValue(), 0.5f);
    EXPECT_TRUE (controller().undo.has_value()) << "a click on the text is no Undo";

    press (hitArea ("undo").getCentre());
    release (hitArea ("undo").getCentre());
    EXPECT_FALSE (controller().undo.has_value());

    // Once the toast has gone, the same spot is the knob again.
    paintFrame();
    wheel (overText, 1.0f);
    EXPECT_NEAR (host ("oscA_uniDetune").getValue(), 0.51f, 1e-5f);
}

// While the window itself (or another of its components) holds the focus, as
// it does for a moment after the window opens, its keys reach the view.
TEST_F (ViewInput, KeysAtTheWindowReachTheView)
{
    juce::Component window;
    window.addChildComponent (*view);
    ASSERT_EQ (view->keyWindow.getComponent(), &window);
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    view->settingsOpen = true;
    EXPECT_TRUE (view->windowKeys.keyPressed (escape, &window));
    EXPECT_FALSE (view->settingsOpen);

    view->settingsOpen = true;
    EXPECT_FALSE (view->windowKeys.keyPressed (escape, view.get())) << "the view had it first";
    EXPECT_TRUE (view->settingsOpen);

    view->startRename (0);
    EXPECT_FALSE (view->windowKeys.keyPressed (escape, &window)) << "the rename field's keys stay its own";
    EXPECT_TRUE (view->settingsOpen);

    window.removeChildComponent (view.get());
    EXPECT_EQ (view->keyWindow.getComponent(), nullptr);
}

TEST_F (ViewInput, ReturnOnAFocusedNameClicksIt)
{
    paintFrame();
    view->focusName = "page:3";
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_EQ (view->page, 3);

    view->page = 0;
    view->focusName = "menu:oscA_table";
    paintFrame();
    key (juce::KeyPress::returnKey);
    EXPECT_TRUE (view->menuOpen);
    EXPECT_EQ (view->menuParam, indexOf ("oscA_table"));
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (view->menuOpen);
}

TEST_F (ViewInput, GalleryDigitsAuditionTilesAndFiveDoesNothing)
{
    showGallery();
    EXPECT_TRUE (typeCharacter ('3'));
    EXPECT_EQ (controller().gallery->selected, 2);
    EXPECT_TRUE (typeCharacter ('1'));
    EXPECT_EQ (controller().gallery->selected, 0);
    EXPECT_FALSE (typeCharacter ('5'));
    EXPECT_EQ (controller().gallery->selected, 0);
}

// The keys 1 to 5 rate only while the answer area shows the rating chips: not
// at the first sound of a search, which has nothing before it to compare, nor
// where a line to slide along or a comparison takes their place.
TEST_F (ViewInput, DigitsRateOnlyWhileTheRatingChipsAreShown)
{
    struct Row
    {
        const char* what;
        std::function<void()> setup;
        bool rates;
    };
    const Row rows[] {
        { "the first sound of a search", [] {}, false },
        { "a sound after a guess", [this] { acceptGuess(); }, true },
        { "a line in rate mode", [this] { showLine(); controller().rateMode = true; }, true },
        { "a line to slide along", [this] { acceptGuess(); showLine(); }, false },
        { "a comparison with the best", [this] { acceptGuess(); controller().comparing = true; }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        startAgain();
        row.setup();
        paintFrame();
        EXPECT_EQ (countHits ("rate:5") > 0, row.rates) << "the chips on screen";

        EXPECT_EQ (typeCharacter ('5'), row.rates);
        EXPECT_EQ (ratedEntries(), row.rates ? 1u : 0u);
        if (row.rates)
        {
            EXPECT_EQ (controller().engine.history[static_cast<std::size_t> (controller().engine.current)].rating,
                       guess::Rating::Hot);
        }
    }
}

// With a popover or list open the digits answer nothing beneath it, neither
// the rating chips nor a gallery's tiles; once it has closed they do.
TEST_F (ViewInput, DigitsAnswerNothingBeneathAnOpenPopoverOrList)
{
    acceptGuess();
    for (const auto& overlay : overlayCases)
    {
        SCOPED_TRACE (overlay.what);
        paintFrame();
        click (hitArea (overlay.opener).getCentre());
        paintFrame();
        ASSERT_TRUE (view->overlayOpen());

        EXPECT_FALSE (typeCharacter ('5'));
        EXPECT_EQ (ratedEntries(), 0u) << "a rating given beneath the overlay";
        showGallery();
        EXPECT_FALSE (typeCharacter ('3'));
        EXPECT_EQ (controller().gallery->selected, 0) << "a tile auditioned beneath the overlay";
        EXPECT_FALSE (typeCharacter ('0'));
        EXPECT_FALSE (controller().busy) << "none of the tiles chosen beneath the overlay";
        EXPECT_TRUE (view->overlayOpen());

        key (juce::KeyPress::escapeKey);
        ASSERT_FALSE (view->overlayOpen());
        EXPECT_TRUE (typeCharacter ('3'));
        EXPECT_EQ (controller().gallery->selected, 2);
        controller().gallery.reset();
        EXPECT_TRUE (typeCharacter ('5'));
        EXPECT_EQ (ratedEntries(), 1u);
        typeCharacter ('5'); // takes it back
        ASSERT_EQ (ratedEntries(), 0u);
    }
}

TEST_F (ViewInput, EscapeAndSpaceAreAlwaysUsed)
{
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (key (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_TRUE (runMessagesUntil ([this] { return controller().player.isPlaying(); })) << "once the sound's level is measured";
    EXPECT_FALSE (key ('q', {}, 'q'));
}

// With no audio device nothing plays: Space and the play button never leave
// the button showing "stop", even where a start raced the audio's stop.
TEST_F (ViewInput, WithoutAudioSpaceAndThePlayButtonShowNothingPlaying)
{
    processor->releaseResources();

    EXPECT_TRUE (key (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_TRUE (runMessagesUntil ([this] { return ! controller().previewWhenMeasured; }))
        << "the preview is started once the sound's level is measured";
    EXPECT_FALSE (controller().player.isPlaying());

    controller().player.playing = true;
    EXPECT_TRUE (key (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_FALSE (controller().player.isPlaying()) << "Space stops it";

    controller().player.playing = true;
    paintFrame();
    click (hitArea ("play").getCentre());
    EXPECT_FALSE (controller().player.isPlaying()) << "the play button stops it";
    view->tick();
    EXPECT_FALSE (view->previewPlaying);
}

TEST_F (ViewInput, TheWheelScrollsOnlyAStripThatOverflowsWhatThePainterDraws)
{
    auto& engine = controller().engine;
    // 40 entries of which only 10 are listed: the painter's 10 cells fit, so
    // there is nothing to scroll.
    for (int i = 0; i < 39; ++i)
    {
        guess::HistoryEntry entry;
        entry.patch = controller().currentParameters();
        entry.shown = i < 9;
        engine.addEntry (entry);
    }
    ASSERT_EQ (view->historyItemCount(), 10);
    wheel ({ 400.0f, 100.0f }, 1.0f);
    EXPECT_FALSE (view->historyScrollManual);

    for (auto& entry : engine.history)
        entry.shown = true;
    const auto strip = view->historyStrip();
    EXPECT_FLOAT_EQ (strip.cellWidth, 24.0f);
    EXPECT_FLOAT_EQ (strip.largestScroll, 176.0f);
    wheel ({ 400.0f, 100.0f }, 1.0f);
    EXPECT_TRUE (view->historyScrollManual);
    EXPECT_FLOAT_EQ (view->historyScroll, 56.0f);
    wheel ({ 400.0f, 100.0f }, 1.0f);
    EXPECT_FLOAT_EQ (view->historyScroll, 0.0f);
    wheel ({ 400.0f, 100.0f }, -5.0f);
    EXPECT_FLOAT_EQ (view->historyScroll, 176.0f);
}

TEST_F (ViewInput, TheScrollBarMovesTheStripInProportion)
{
    for (int i = 0; i < 39; ++i)
    {
        guess::HistoryEntry entry;
        entry.patch = controller().currentParameters();
        controller().engine.addEntry (entry);
    }
    view->hitAreas.push_back ({ { 24.0f, 140.0f, 840.0f, 14.0f }, "histbar" });

    press ({ 500.0f, 146.0f }); // from the end of the strip: 176 of content 960
    view->mouseDrag (mouseAt ({ 416.0f, 146.0f }));
    EXPECT_TRUE (view->historyScrollManual);
    EXPECT_FLOAT_EQ (view->historyScroll, 80.0f);
    view->mouseDrag (mouseAt ({ 0.0f, 146.0f }));
    EXPECT_FLOAT_EQ (view->historyScroll, 0.0f);
    release ({ 0.0f, 146.0f });
    EXPECT_FALSE (view->drag.has_value());
}

TEST_F (ViewInput, KeysGoToTheRenameFieldWhileItIsOpen)
{
    view->startRename (0);
    EXPECT_FALSE (key (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_FALSE (key (juce::KeyPress::returnKey));
    EXPECT_FALSE (controller().player.isPlaying());
}

} // namespace
} // namespace quorvane::testing
