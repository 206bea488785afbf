/*
 * Checks how the view's state follows its controller, processor and parameters, on a clock the
 * tests move by hand. A test changes one of these, ticks the view and reads its members back. The
 * tick's result says whether a frame has to be painted, so many tests first settle the view until
 * a tick returns false; a true result after that comes from the change under test. Controller and
 * engine fields are written directly, so the tests call onChange themselves where the view is to
 * hear of a change through it.
 */
#include "ViewFixture.h"

#include <cmath>
#include <limits>

namespace quorvane::testing
{
namespace
{

// One member's value after construction against the expected one.
struct MemberRow
{
    // Brings bools, ints, sizes and floats to double so that one table can hold them all. A float
    // widens without loss, so comparing for equality stays exact; pointers and optionals have to
    // be turned into a bool by the row itself.
    template <typename Actual, typename Expected>
    MemberRow (const char* name, Actual actualValue, Expected expectedValue)
        : member (name), actual (static_cast<double> (actualValue)), expected (static_cast<double> (expectedValue))
    {
    }

    const char* member;
    double actual;
    double expected;
};

class ViewState : public ViewFixture
{
protected:
    // Lets every animation window of the last tick run out.
    void settle()
    {
        // Time has to move between ticks, or a running animation would stay at the same moment and
        // the loop would not end. The last tick returned false, so the caller starts from a view
        // with nothing left to repaint.
        nowMs += 1000.0;
        while (view->tick())
            nowMs += 1000.0;
    }

    void confidenceChangesTo (float confidence)
    {
        // The engine's value is set before the callback and the tick, so whichever of them reads
        // it finds the new one.
        processor->controller->engine.lastConfidence = confidence;
        processor->controller->onChange();
        view->tick();
    }

    void addHistoryEntry()
    {
        // No onChange here: a test can add several entries and report them as one change.
        guess::HistoryEntry entry;
        entry.patch = processor->controller->currentParameters();
        processor->controller->engine.addEntry (entry);
    }
};

TEST_F (ViewState, AfterConstruction)
{
    const auto& v = *view;
    const auto& engine = processor->controller->engine;
    const MemberRow rows[] {
        { "scale", v.scale, 1.0 },
        { "page", v.page, 0 },
        { "envelopeTab", v.envelopeTab, 1 },
        { "hitAreas", v.hitAreas.size(), 0 },
        { "drag", v.drag.has_value(), 0 },
        { "menuOpen", v.menuOpen, 0 },
        { "settingsOpen", v.settingsOpen, 0 },
        { "previewSettingsOpen", v.previewSettingsOpen, 0 },
        { "heldNote", v.heldNote, -1 },
        { "historyScrollManual", v.historyScrollManual, 0 },
        { "renameEditor", v.renameEditor != nullptr, 0 },
        { "renameIndex", v.renameIndex, -1 },
        { "sliding", v.sliding, 0 },
        { "slideMin", v.slideMin, 1.0 },
        { "slideMax", v.slideMax, 1.0 },
        { "generationSeen", v.generationSeen, -1 },
        { "keptOnSlider", v.keptOnSlider, 0 },
        { "pickedTile", v.pickedTile, -1 },
        { "relevance", v.relevance.size(), 13 },
        { "bestIndex", v.bestIndex, engine.bestIndex() },
        { "confidence", v.confidence, engine.lastConfidence },
        { "band", v.band, 0 },
        { "previousBand", v.previousBand, 0 },
        { "bandChangeMs", v.bandChangeMs, -1.0 },
        // The constructor's refresh sees the history grow from nothing.
        { "historyEnterMs", v.historyEnterMs, nowMs },
        { "historyCountSeen", v.historyCountSeen, engine.history.size() },
        { "dirty", v.dirty, 1 },
        { "hoverMs", v.hoverMs, 0.0 },
        { "meterLevels[0]", v.meterLevels[0], 0.0 },
        { "meterLevels[1]", v.meterLevels[1], 0.0 },
        { "valueCache", v.valueCache.size(), 182 },
        { "hostParams", v.hostParams.size(), 182 },
        { "pages", v.pages.size(), 4 },
        { "headerArtwork", v.headerArtwork != nullptr, 1 },
        { "modDestinations", v.modDestinations.size(), 58 },
        { "previewPlaying", v.previewPlaying, 0 },
        { "undoVisible", v.undoVisible, 0 },
        { "width", v.getWidth(), 1100 },
        { "height", v.getHeight(), 700 },
        { "wantsKeyboardFocus", v.getWantsKeyboardFocus(), 1 },
    };
    // EXPECT rather than ASSERT, so one wrong member does not hide the others.
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.member;

    // The historyEnterMs row rests on this: an empty history would not have grown in the
    // constructor's refresh.
    EXPECT_GE (engine.history.size(), 1u);
    // Normalised values lie from 0 to 1, so -1 matches none of them, and no parameter counts as
    // seen before the first tick fills the cache.
    for (auto value : v.valueCache)
        EXPECT_EQ (value, -1.0f);
    // The host parameters keep the order of params::all, so one index serves hostParams,
    // valueCache and the parameter table alike.
    for (std::size_t i = 0; i < v.hostParams.size(); ++i)
        ASSERT_EQ (v.hostParams[i]->getParameterID(), juce::String (params::all()[i].id));
    EXPECT_TRUE (v.hoverName.isEmpty() && v.pressedName.isEmpty() && v.focusName.isEmpty() && v.tooltipName.isEmpty());
    EXPECT_TRUE (static_cast<bool> (processor->controller->onChange));
}

TEST_F (ViewState, MatrixSlotsAndModulationDestinations)
{
    for (int n = 1; n <= 8; ++n)
    {
        // Slots count from 0 but their IDs from 1: slot 0 holds the indices of mtx1_src, mtx1_dst
        // and mtx1_amt.
        const auto& slot = view->matrixSlots[static_cast<std::size_t> (n - 1)];
        const auto prefix = "mtx" + std::to_string (n) + "_";
        EXPECT_EQ (slot.src, indexOf (prefix + "src")) << n;
        EXPECT_EQ (slot.dst, indexOf (prefix + "dst")) << n;
        EXPECT_EQ (slot.amt, indexOf (prefix + "amt")) << n;
    }

    const auto& ids = params::modDestinationIds();
    // A destination that is no single parameter is held as -1, so an entry has to be checked
    // before it is used as an index.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (view->modDestinations[i], ids[i].empty() || ids[i] == "allPitch" ? -1 : params::indexOf (ids[i])) << ids[i];
    EXPECT_EQ (view->modDestinations.front(), -1);
    EXPECT_EQ (view->modDestinations[56], -1) << "allPitch is no parameter";
    EXPECT_EQ (view->modDestinations[57], indexOf ("master_level"));
}

TEST_F (ViewState, FirstTickRepaintsAndAnIdleTickDoesNot)
{
    EXPECT_TRUE (view->tick());
    EXPECT_FALSE (view->dirty);
    for (std::size_t i = 0; i < view->hostParams.size(); ++i)
        EXPECT_EQ (view->valueCache[i], view->hostParams[i]->getValue());

    // Construction set historyEnterMs to the current time, so that animation may still be running;
    // it has to run out before a tick can be idle.
    settle();
    EXPECT_FALSE (view->tick());

    setNormalised ("flt1_cutoff", 0.25f);
    EXPECT_TRUE (view->tick()) << "a parameter edit reaches the screen";
    EXPECT_FALSE (view->tick());
}

// Each frame shows the next step of a glide: the view's frame ticks the
// controller, whose own timer would drift against the view's, and the
// controller ticks itself again once the view has closed. A controller on a
// test's clock, not ticking itself, is left to the test.
TEST_F (ViewState, EachFrameStepsTheGlidesAndTheControllerTicksItselfAgainAfterTheView)
{
    auto& controller = *processor->controller;
    EXPECT_FALSE (controller.ticksItself());
    const int index = indexOf ("oscA_pos");
    setNormalised ("oscA_pos", 0.2f);
    // The glide starts at 0.2, the value the parameter was just given, so the frames below measure
    // its steps and not a jump to its start.
    controller.glides.push_back ({ index, 0.2f, 0.8f, nowMs, 400.0 });

    float last = host ("oscA_pos").getValue();
    for (int frame = 0; frame < 4; ++frame)
    {
        nowMs += 1000.0 / 60.0;
        view->timerCallback();
        const float value = host ("oscA_pos").getValue();
        EXPECT_GT (value, last) << "frame " << frame;
        last = value;
    }
    view.reset();
    EXPECT_TRUE (controller.ticksItself());

    // Puts the controller on the test's clock. Time moves on by one more frame below, so an
    // unchanged value shows that the new view's frame did not tick it.
    controller.stopOwnTick();
    view = std::make_unique<ui::QuorvaneView> (*processor);
    nowMs += 1000.0 / 60.0;
    view->timerCallback();
    EXPECT_EQ (host ("oscA_pos").getValue(), last) << "the test's clock ticks this controller";
    view.reset();
    EXPECT_FALSE (controller.ticksItself());
}

TEST_F (ViewState, ConfidenceBands)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A lower bound belongs to its band: 0.25 gives 1 and 0.5 gives 2, while 0.4999 still gives 1.
    // NaN compares false with every number and must land in band 0; its row follows one in band 3,
    // so a band merely left standing would fail.
    const struct
    {
        float confidence;
        int band;
    } rows[] { { 0.2f, 0 }, { 0.25f, 1 }, { 0.4999f, 1 }, { 0.5f, 2 }, { 0.75f, 3 }, { 1.0f, 3 }, { nan, 0 }, { 0.0f, 0 } };

    for (const auto& row : rows)
    {
        confidenceChangesTo (row.confidence);
        EXPECT_EQ (view->band, row.band) << row.confidence;
    }
}

TEST_F (ViewState, BandChangeStartsTheWipeFromTheBandBefore)
{
    settle();
    confidenceChangesTo (0.6f);
    EXPECT_EQ (view->band, 2);
    EXPECT_EQ (view->previousBand, 0);
    EXPECT_EQ (view->bandChangeMs, nowMs);

    // The end of the window is exclusive: 599 ms after the change still animates, and exactly 600
    // ms does not.
    nowMs += 599.0;
    EXPECT_TRUE (view->tick()) << "the wipe animates for 600 ms";
    nowMs += 1.0;
    EXPECT_FALSE (view->tick());

    // Puts the clock back to 300 ms after the change, in the middle of the wipe.
    nowMs -= 300.0;
    confidenceChangesTo (0.3f);
    EXPECT_EQ (view->previousBand, 2) << "a change back within the wipe restarts it from the new previous band";
    EXPECT_EQ (view->band, 1);
    EXPECT_EQ (view->bandChangeMs, nowMs);

    const double before = view->bandChangeMs;
    // Without this step a restarted wipe would get the same start time and go unnoticed.
    nowMs += 50.0;
    confidenceChangesTo (0.3f);
    EXPECT_EQ (view->bandChangeMs, before) << "the same band starts nothing";
}

TEST_F (ViewState, HistoryGrowthAnimatesOnceAndShrinkingDoesNot)
{
    settle();
    const auto start = processor->controller->engine.history.size();
    view->historyScrollManual = true;

    // Both entries arrive before a single tick, so they count as one growth.
    addHistoryEntry();
    addHistoryEntry();
    processor->controller->onChange();
    view->tick();
    EXPECT_EQ (view->historyCountSeen, start + 2);
    EXPECT_EQ (view->historyEnterMs, nowMs);
    EXPECT_FALSE (view->historyScrollManual) << "the strip returns to its newest end";

    settle();
    const double entered = view->historyEnterMs;
    view->historyScrollManual = true;
    // The history holds start + 2 entries, so index start + 1 is the newest. Settling has moved
    // the clock past the time noted in entered, so an animation started by the removal would show.
    processor->controller->engine.removeEntry (static_cast<int> (start + 1));
    processor->controller->onChange();
    view->tick();
    EXPECT_EQ (view->historyCountSeen, start + 1);
    EXPECT_EQ (view->historyEnterMs, entered);
    EXPECT_TRUE (view->historyScrollManual);

    // This brings the count back to start + 2, which the view has seen before. It animates all the
    // same, because growth is measured from the count seen last and not from the largest.
    addHistoryEntry();
    processor->controller->onChange();
    view->tick();
    EXPECT_EQ (view->historyEnterMs, nowMs);
}

TEST_F (ViewState, NewProposalCollapsesTheSliderRange)
{
    auto& controller = *processor->controller;
    view->tick();
    settle();

    GuessController::ActiveLine line;
    line.position = 0.3;
    controller.line = line;
    controller.generation += 1;
    // Leftovers of the proposal before, each different from what the checks expect, so only a
    // reset in the tick can satisfy them.
    view->slideMin = 0.1;
    view->keptOnSlider = true;
    view->pickedTile = 2;
    EXPECT_TRUE (view->tick());
    EXPECT_EQ (view->slideMin, 0.3);
    EXPECT_EQ (view->slideMax, 0.3);
    EXPECT_FALSE (view->keptOnSlider);
    EXPECT_EQ (view->pickedTile, -1);

    controller.line.reset();
    controller.generation += 1;
    view->tick();
    EXPECT_EQ (view->slideMin, 1.0) << "no line: 1";
    EXPECT_EQ (view->slideMax, 1.0);
}

TEST_F (ViewState, AnswerMarkersStayWhileBusyAndClearWhenIdle)
{
    auto& controller = *processor->controller;
    view->tick();
    settle();

    controller.busy = true;
    controller.busySinceMs = nowMs;
    view->keptOnSlider = true;
    view->pickedTile = 1;
    EXPECT_TRUE (view->tick()) << "busy repaints every tick for the dots";
    EXPECT_TRUE (view->keptOnSlider);
    EXPECT_EQ (view->pickedTile, 1);

    // The tick that finds the controller idle again repaints once, to take the markers off the
    // screen; the one after it has nothing to do.
    controller.busy = false;
    EXPECT_TRUE (view->tick());
    EXPECT_FALSE (view->keptOnSlider);
    EXPECT_EQ (view->pickedTile, -1);
    EXPECT_FALSE (view->tick());
}

TEST_F (ViewState, TheTickRunsThroughTheTooltipDelayAndTheFrameItAppearsIn)
{
    // The hit areas are empty until a frame has been painted, and the mouse position below is
    // taken from one of them.
    paintFrame();
    view->tick();
    settle();

    view->mouseMove (mouseAt (hitArea ("guess").getCentre()));
    EXPECT_TRUE (view->tick()) << "the hovered sticker";
    nowMs += 450.0;
    EXPECT_TRUE (view->tick()) << "waiting for the tooltip, which appears after 500 ms";
    // Now 550 ms after the hover began, so the delay has passed between two ticks and this one has
    // to mark the tooltip's region for painting.
    nowMs += 100.0;
    EXPECT_TRUE (view->tick()) << "the tooltip appears";
    EXPECT_FALSE (view->damagedRegions().isEmpty());
    nowMs += 200.0;
    EXPECT_FALSE (view->tick());
}

TEST_F (ViewState, UndoWindowAndPreviewFlagRepaint)
{
    auto& controller = *processor->controller;
    view->tick();
    settle();

    controller.undo = GuessController::SearchUndo { controller.engine.snapshot(), 1, nowMs + 5000.0 };
    EXPECT_TRUE (view->tick());
    EXPECT_TRUE (view->undoVisible);
    EXPECT_FALSE (view->tick());

    // Lands exactly on the expiry time, which already counts as over.
    nowMs += 5000.0;
    EXPECT_TRUE (view->tick()) << "the expiry closes the toast";
    EXPECT_FALSE (view->undoVisible);

    // The change of the flag repaints once. After that it takes both together, a playing preview
    // and a held slider, to keep the ticks repainting.
    controller.player.playing = true;
    EXPECT_TRUE (view->tick());
    EXPECT_TRUE (view->previewPlaying);
    EXPECT_FALSE (view->tick()) << "a playing preview alone does not animate";
    view->sliding = true;
    EXPECT_TRUE (view->tick()) << "the slider held while playing animates";
    view->sliding = false;
    controller.player.playing = false;
}

TEST_F (ViewState, MetersFallTenPercentPerTickAndRepaintUntilTheirBarsAreEmpty)
{
    view->tick();
    settle();

    processor->peaks[0] = 0.5f;
    processor->peaks[1] = 0.25f;
    EXPECT_TRUE (view->tick());
    EXPECT_FLOAT_EQ (view->meterLevels[0], 0.5f);
    EXPECT_FLOAT_EQ (view->meterLevels[1], 0.25f);

    // With silent peaks the levels can only decay: the first tick leaves 0.5 x 0.9 = 0.45.
    processor->peaks[0] = 0.0f;
    processor->peaks[1] = 0.0f;
    float expected = 0.5f;
    int repaints = 0;
    int lastRepaint = -1;
    for (int tick = 0; tick < 100; ++tick)
    {
        const bool repainted = view->tick();
        expected *= 0.9f;
        ASSERT_FLOAT_EQ (view->meterLevels[0], expected);
        repaints += repainted ? 1 : 0;
        lastRepaint = repainted ? tick : lastRepaint;
    }
    // Equal only if there was no gap: the last repaint falls on tick 58, the 59th. The bar empties
    // below 0.001, and 0.5 x 0.9^58 is about 0.00111 while 0.5 x 0.9^59 is about 0.000998.
    EXPECT_EQ (repaints, lastRepaint + 1) << "a falling bar repaints on every tick";
    // 0.5 x 0.9^n falls below -60 dB, where the bar is empty, at n = 59.
    EXPECT_EQ (repaints, 59);
    EXPECT_EQ (ui::QuorvaneView::meterBarWidth (view->meterLevels[0]), 0.0f);
}

TEST_F (ViewState, HitTestWalksFromTheLastAreaAndExcludesRightAndBottomEdges)
{
    // The first area spans x 10 to 40 and y 20 to 60, the second x 30 to 50 and y 50 to 70. The
    // point 35, 55 lies in both and goes to the later one; 40, 20 lies on the first one's right
    // edge and hits nothing.
    view->hitAreas = { { { 10.0f, 20.0f, 30.0f, 40.0f }, "first" }, { { 30.0f, 50.0f, 20.0f, 20.0f }, "later" } };
    const struct
    {
        float x, y;
        const char* name;
    } rows[] {
        { 10.0f, 20.0f, "first" },  { 39.99f, 49.99f, "first" }, { 40.0f, 20.0f, "" },       { 10.0f, 60.0f, "" },
        { 9.99f, 30.0f, "" },       { 35.0f, 55.0f, "later" },   { 49.99f, 69.99f, "later" }, { 50.0f, 60.0f, "" },
        { 30.0f, 50.0f, "later" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (view->hitNameAt ({ row.x, row.y }), juce::String (row.name)) << row.x << ", " << row.y;
}

TEST_F (ViewState, PaintRebuildsTheHitAreasEveryFrame)
{
    paintFrame();
    // A second frame must replace the areas; if it appended them, the count would double.
    const auto count = view->hitAreas.size();
    EXPECT_GT (count, 0u);
    paintFrame();
    EXPECT_EQ (view->hitAreas.size(), count);
}

TEST_F (ViewState, DestroyedViewHearsNoMoreControllerChanges)
{
    auto& controller = *processor->controller;
    // The view empties the callback as it goes, since one left behind would call into a destroyed
    // object.
    view.reset();
    EXPECT_FALSE (static_cast<bool> (controller.onChange));

    view = std::make_unique<ui::QuorvaneView> (*processor);
    // Construction leaves the flag set, so it is cleared first to show that the callback sets it.
    view->dirty = false;
    controller.onChange();
    EXPECT_TRUE (view->dirty) << "a new view installs its own callback";
}

} // namespace
} // namespace quorvane::testing
