/*
 * Paints pages of the synthesizer's view into images and checks two results: the colour of chosen
 * pixels, and the named hit areas that painting leaves behind. Each test changes state on the
 * view, the parameters or the controller, paints a frame, then reads it. A state change shows only
 * after another paint, so hit areas and images always belong to the last frame painted. Expected
 * positions come either from the view's own control table or from literal canvas coordinates, so
 * moving a panel means changing numbers here. Colours are named by theme token and compared with a
 * small tolerance.
 */
#include "ViewFixture.h"

#include <algorithm>
#include <cmath>

namespace quorvane::testing
{
namespace
{

class PagePaint : public ViewFixture
{
protected:
    // Searches one page's table in order and returns the first control whose id or display name
    // matches. The reference points into the view's table, so it must not outlive the view. An
    // unknown name throws, which ends the test instead of letting it probe a wrong place.
    const ui::ControlSpec& control (int pageIndex, const juce::String& idOrDisplay) const
    {
        for (const auto& each : view->pages[static_cast<std::size_t> (pageIndex)].controls)
            if (each.id == idOrDisplay || each.display == idOrDisplay)
                return each;
        throw std::invalid_argument (idOrDisplay.toStdString());
    }

    int groupIndex (const char* group) const { return processor->controller->engine.space.groupIndex (group); }

    // The cast drops the fraction: y 455.25 reads pixel row 455. A point outside the image gives
    // JUCE's transparent black, not an error.
    static juce::Colour at (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt (static_cast<int> (x), static_cast<int> (y));
    }

    // A distance of up to 2 is accepted, which leaves room for rounding in blends. The check is
    // not fatal, so a test goes on to its remaining probes, and the message gives the colour found
    // and the token wanted.
    static void expectColour (const juce::Image& image, float x, float y, const char* token, const char* what)
    {
        EXPECT_LE (colourDistance (at (image, x, y), ui::c (token)), 2)
            << what << ": " << at (image, x, y).toDisplayString (false) << " at " << x << ", " << y << ", not " << token;
    }
};

TEST_F (PagePaint, RelevanceBarLengthAndColour)
{
    // Osc A's panel: right edge 278, top 290; the bar runs from 222 for 24 units at y 303..306.
    const float barX = 278.0f - 56.0f, barY = 304.0f;
    // Each probe lies just inside or just past the expected end of the bar. With 0.39 the fill
    // ends at 9.36 units, so 5 is filled and 11 shows the empty track. The pair 0.39 and 0.4 also
    // pins the threshold where the colour changes from muted to text, with 0.4 itself on the text
    // side.
    const struct
    {
        float relevance;
        float probeX;
        const char* token;
    } rows[] {
        { 0.39f, barX + 5.0f, "muted" }, // 9.36 units, below 0.4
        { 0.39f, barX + 11.0f, "line" },
        { 0.4f, barX + 5.0f, "text" },
        { 0.4f, barX + 8.0f, "text" }, // 9.6 units
        { 1.5f, barX + 23.0f, "text" }, // clamped to the full 24
        { -0.5f, barX + 1.0f, "line" },
    };
    for (const auto& row : rows)
    {
        // All 13 entries are reset for each row, so only Osc A's group has any relevance and the
        // previous row leaves nothing behind.
        view->relevance.assign (13, 0.0f);
        view->relevance[static_cast<std::size_t> (groupIndex ("oscA"))] = row.relevance;
        const auto image = paintFrame();
        expectColour (image, row.probeX, barY, row.token, juce::String (row.relevance).toRawUTF8());
    }
    // The last row painted had a negative relevance, so this also shows that an empty bar keeps
    // its hit area.
    EXPECT_FALSE (hitArea ("rel:oscA").isEmpty());
}

TEST_F (PagePaint, RelevanceListShorterThanTheGroupsDrawsEmptyBars)
{
    // With an empty list every group index is past its end. Painting must then treat the relevance
    // as zero rather than read the element.
    view->relevance.clear();
    const auto image = paintFrame();
    expectColour (image, 222.0f + 1.0f, 304.0f, "line", "no relevance");
    EXPECT_FALSE (hitArea ("rel:oscA").isEmpty());
}

TEST_F (PagePaint, MatrixDrawsALockButNoRelevance)
{
    view->page = 2;
    paintFrame();
    // The panel starts at 520 and is 380 wide, so its right edge is 900 and the lock starts 26
    // units before it, at 874.
    EXPECT_EQ (hitArea ("lock:matrix"), juce::Rectangle<float> (520.0f + 380.0f - 26.0f, 292.0f, 18.0f, 21.0f));
    EXPECT_EQ (countHits ("rel:matrix"), 0);
    EXPECT_EQ (countHits ("rel:lfo1"), 1);
}

TEST_F (PagePaint, SwitchedOffModuleDimsItsContentsOnly)
{
    const auto displayB = control (0, "wavetable B").rect;
    const auto displayA = control (0, "wavetable A").rect;
    // One height serves both probes, which relies on the two wavetable displays standing in the
    // same row. Two units in from the corner is display ground, clear of the curve.
    const float probeY = displayB.getY() + 2.0f;

    setPlain ("oscB_on", 0.0f);
    auto image = paintFrame();
    expectColour (image, displayA.getX() + 2.0f, probeY, "display-ground", "Osc A is on");
    const auto dimmed = at (image, displayB.getX() + 2.0f, probeY);
    // Contents drawn at 38 percent opacity over the panel give 62 percent panel colour and 38
    // percent display ground. The undimmed Osc A display in the same image is the control sample.
    const auto expected = ui::c ("panel").interpolatedWith (ui::c ("display-ground"), 0.38f);
    EXPECT_LE (colourDistance (dimmed, expected), 2) << dimmed.toDisplayString (false);
    expectColour (image, 290.0f, 292.0f, "panel", "the panel itself is not dimmed");

    setPlain ("oscB_on", 1.0f);
    image = paintFrame();
    expectColour (image, displayB.getX() + 2.0f, probeY, "display-ground", "Osc B switched on");
}

TEST_F (PagePaint, LockedEnvelopeGroupFollowsTheTab)
{
    processor->controller->setLocked (groupIndex ("ampEnv"), true);
    view->page = 1;

    // Counts the pixels along the edge instead of probing one, because a single point may fall in
    // a gap of the dashes. Half of 436 units is about 218 pixels; the limits 150 and 300 allow for
    // antialiasing and still tell a dashed line from none or a solid one.
    const auto outlinePixels = [this] {
        const auto image = paintFrame();
        int differing = 0;
        for (int x = 640; x < 1076; ++x) // the envelope panel's top edge, y 290
            differing += colourDistance (image.getPixelAt (x, 290), ui::c ("panel")) > 8 ? 1 : 0;
        return differing;
    };

    view->envelopeTab = 1;
    const int dashedAmp = outlinePixels();
    EXPECT_GT (dashedAmp, 150) << "3 on, 3 off along 436 units";
    EXPECT_LT (dashedAmp, 300);
    EXPECT_EQ (countHits ("lock:ampEnv"), 1);
    EXPECT_EQ (countHits ("lock:modEnv"), 0);

    view->envelopeTab = 2;
    EXPECT_EQ (outlinePixels(), 0) << "the Mod group is not locked";
    EXPECT_EQ (countHits ("lock:modEnv"), 1);
    EXPECT_EQ (countHits ("rel:modEnv"), 1);

    // There is no tab 7. It must not fall back to the locked Amp group's outline, and the tab
    // buttons must still be there to leave this state.
    view->envelopeTab = 7;
    EXPECT_EQ (outlinePixels(), 0);
    EXPECT_EQ (countHits ("envtab:2"), 1);
}

TEST_F (PagePaint, ShowConditionsPickTheControls)
{
    view->page = 2;
    // Both rate knobs belong to the same LFO, and the sync switch decides which is shown. Checking
    // the hidden one as well catches a frame that draws both.
    const struct
    {
        float sync;
        const char* shown;
        const char* hidden;
    } rows[] { { 0.0f, "knob:lfo1_rateHz", "knob:lfo1_rateSync" }, { 1.0f, "knob:lfo1_rateSync", "knob:lfo1_rateHz" } };
    for (const auto& row : rows)
    {
        setPlain ("lfo1_sync", row.sync);
        paintFrame();
        EXPECT_EQ (countHits (row.shown), 1) << row.shown;
        EXPECT_EQ (countHits (row.hidden), 0) << row.hidden;
    }

    view->page = 1;
    const char* attack[] { "knob:env1_attack", "knob:env2_attack", "knob:env3_attack" };
    // Tabs count from 1 and the array from 0, hence the minus one below. Each of the three tabs
    // must show its own attack knob and neither of the others.
    for (int tab = 1; tab <= 3; ++tab)
    {
        view->envelopeTab = tab;
        paintFrame();
        for (int other = 1; other <= 3; ++other)
            EXPECT_EQ (countHits (attack[other - 1]), other == tab ? 1 : 0) << "tab " << tab;
    }
}

// Pixels in a canvas rectangle that differ from a colour token.
int pixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, const char* token)
{
    // The right and bottom edges are exclusive, so neighbouring rectangles share no pixel. A
    // difference of up to 8 is not counted, which keeps rounding from passing as drawn content.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance (image.getPixelAt (x, y), ui::c (token)) > 8 ? 1 : 0;
    return count;
}

TEST_F (PagePaint, EnvelopeDisplayOnEveryTab)
{
    view->page = 1;
    const auto display = control (1, "envelope");
    for (const bool keyboard : { true, false })
    {
        processor->interfaceState.setProperty ("keyboard", keyboard, nullptr);
        // Each control has two rectangles, one for each keyboard state. Probing the wrong one
        // would look at a place the display has left.
        const auto r = keyboard ? display.rect : display.rectNoKb;
        for (int tab = 1; tab <= 3; ++tab)
        {
            view->envelopeTab = tab;
            const auto image = paintFrame();
            // The top right corner lies above the end of the release, on the display's ground.
            expectColour (image, r.getRight() - 4.0f, r.getY() + 3.0f, "display-ground", "the envelope display");
            EXPECT_GT (pixelsUnlike (image, r.toNearestInt(), "display-ground"), 300) << "a curve on tab " << tab;
        }
    }
}

// The Mod tab's spare cell holds a note instead of a knob; it stays inside the panel.
TEST_F (PagePaint, ModTabNoteStaysInsideThePanel)
{
    view->page = 1;
    view->envelopeTab = 2;
    const auto image = paintFrame();
    const auto& controls = view->pages[1].controls;
    // The spare cell is recognised as a knob entry without an id. The assertion after the search
    // must stay fatal, since the iterator is dereferenced next.
    const auto spare = std::find_if (controls.begin(), controls.end(),
                                     [] (const ui::ControlSpec& each) { return each.kind == "knob" && each.id.isEmpty(); });
    ASSERT_NE (spare, controls.end());
    const auto cell = spare->rect.toNearestInt();
    EXPECT_GT (pixelsUnlike (image, cell, "panel"), 40) << "the note is drawn";
    // The panel ends at x 1084. The 16 columns from there reach the canvas edge at 1100, and the 8
    // before it are padding, so a note that is too wide shows up in one of the two strips.
    EXPECT_EQ (pixelsUnlike (image, { 1084, cell.getY(), 16, cell.getHeight() }, "ground"), 0) << "right of the panel";
    EXPECT_EQ (pixelsUnlike (image, { 1076, cell.getY(), 8, cell.getHeight() }, "panel"), 0) << "the panel's padding";
}

// The first slot's value appears above its bar where the "Amount" heading is: it replaces it.
TEST_F (PagePaint, FirstMatrixAmountValueReplacesTheHeading)
{
    view->page = 2;
    setPlain ("mtx1_amt", -1.0f);
    // The heading's left part, and the value's right end past the heading's end.
    const juce::Rectangle<int> heading (520 + 306, 290 + 36, 26, 11);
    // This area ends at y 344, where the first row's bar begins, so the bar itself is never
    // counted as part of the value.
    const juce::Rectangle<int> value (520 + 352, 290 + 45, 20, 9);

    auto image = paintFrame();
    EXPECT_GT (pixelsUnlike (image, heading, "panel"), 20) << "the heading";
    EXPECT_EQ (pixelsUnlike (image, value, "panel"), 0) << "no value without hover";

    // Hovering and dragging must each be enough to show the value. The hover name is emptied for
    // the drag pass so that only the drag can cause it.
    for (const bool dragged : { false, true })
    {
        view->hoverName = dragged ? "" : "hs:mtx1_amt";
        if (dragged)
            view->drag = ui::QuorvaneView::DragState { "hs:mtx1_amt", indexOf ("mtx1_amt"), {}, 0.0f };
        image = paintFrame();
        EXPECT_GT (pixelsUnlike (image, value, "panel"), 20) << "the value";
        EXPECT_EQ (pixelsUnlike (image, heading, "panel"), 0) << "no heading beside the value";
    }

    // Another slot's value leaves the heading alone.
    view->drag.reset();
    view->hoverName = "hs:mtx2_amt";
    image = paintFrame();
    EXPECT_GT (pixelsUnlike (image, heading, "panel"), 20);
}

TEST_F (PagePaint, KeyboardHiddenMovesControlsAndPanels)
{
    const auto& level = control (0, "oscA_level");
    processor->interfaceState.setProperty ("keyboard", false, nullptr);
    auto image = paintFrame();
    EXPECT_EQ (hitArea ("knob:oscA_level"), level.rectNoKb);
    // The probe at y 690 is inside a panel ending at 692. With the keyboard shown the panel ends
    // at 616, so the later probe at 620 finds bare ground.
    expectColour (image, 20.0f, 290.0f + 400.0f, "panel", "panel 402 units tall");

    processor->interfaceState.setProperty ("keyboard", true, nullptr);
    image = paintFrame();
    EXPECT_EQ (hitArea ("knob:oscA_level"), level.rect);
    expectColour (image, 20.0f, 290.0f + 330.0f, "ground", "panel 326 units tall");
}

TEST_F (PagePaint, KnobArcsDotsAndRing)
{
    const auto& pan = control (0, "oscA_pan");
    const auto& pos = control (0, "oscA_pos");
    const auto& level = control (0, "oscA_level");
    // The track's centre line runs 4.5 units outside the knob's radius. Its top is the middle of
    // the 270 degree sweep, where a bipolar value arc starts.
    const auto trackTop = [] (const ui::ControlSpec& knob) { return knob.centre.y - knob.radius - 4.5f; };

    setPlain ("oscA_pan", 0.0f);
    auto image = paintFrame();
    expectColour (image, pan.centre.x, trackTop (pan), "line", "a bipolar knob at its centre has no value arc");

    setPlain ("oscA_pan", 1.0f);
    image = paintFrame();
    expectColour (image, pan.centre.x + 1.0f, trackTop (pan), "text", "full right");

    // A changed parameter gets the dot in the open bottom of its track; a gliding one an accent arc instead.
    const int levelIndex = indexOf ("oscA_level");
    processor->controller->changedParams.insert (levelIndex);
    image = paintFrame();
    expectColour (image, level.centre.x, level.centre.y + level.radius + 4.5f, "accent", "changed dot");
    // The glide starts a second from now, so this frame still draws the start value 0.2. Its arc
    // runs from -135 to -81 degrees, and the probe at 0.1 of the sweep lies at -108.
    processor->controller->glides.push_back ({ levelIndex, 0.2f, 0.9f, nowMs + 1000.0, 300.0 });
    image = paintFrame();
    expectColour (image, level.centre.x, level.centre.y + level.radius + 4.5f, "panel", "no dot while gliding");
    const float a = juce::degreesToRadians (-135.0f + 270.0f * 0.1f); // within the arc of the start value 0.2
    expectColour (image, level.centre.x + (level.radius + 4.5f) * std::sin (a), level.centre.y - (level.radius + 4.5f) * std::cos (a),
                  "accent", "gliding arc");

    // Slot 1 (LFO 1 -> Osc A WT Pos by default) at +0.5 draws the ring from the value to half-way.
    setPlain ("oscA_pos", 0.0f);
    // A choice parameter's plain value is its index in the list, so the destination is looked up
    // by id and does not depend on the list's order.
    setPlain ("mtx1_dst", static_cast<float> (std::find (params::modDestinationIds().begin(), params::modDestinationIds().end(), "oscA_pos")
                                              - params::modDestinationIds().begin()));
    setPlain ("mtx1_amt", 0.5f);
    const float ringRadius = pos.radius + 9.5f;
    // The ring goes from the value 0 at -135 degrees to 0.5 at the top, 0 degrees. Its middle is
    // -67.5.
    const float ringAngle = juce::degreesToRadians (-67.5f);
    const float ringX = pos.centre.x + ringRadius * std::sin (ringAngle), ringY = pos.centre.y - ringRadius * std::cos (ringAngle);
    image = paintFrame();
    expectColour (image, ringX, ringY, "mod", "modulation ring");

    // The amount stays at 0.5, so only the missing source can make the ring disappear.
    setPlain ("mtx1_src", 0.0f);
    image = paintFrame();
    expectColour (image, ringX, ringY, "panel", "a slot without a source adds nothing");
}

TEST_F (PagePaint, MatrixRows)
{
    view->page = 2;
    const float panelX = 520.0f, top = 290.0f;
    for (const bool keyboard : { true, false })
    {
        processor->interfaceState.setProperty ("keyboard", keyboard, nullptr);
        paintFrame();
        // Rows start at 344; the eighth is at 580.25 with the keyboard and at 582 without.
        // Multiples of 33.75 are exact in binary floating point, so the rectangles can be compared
        // without tolerance.
        const float rowHeight = keyboard ? 33.75f : 34.0f;
        for (int n = 1; n <= 8; ++n)
        {
            const float rowY = top + 54.0f + static_cast<float> (n - 1) * rowHeight;
            const auto slot = "mtx" + juce::String (n) + "_";
            EXPECT_EQ (hitArea ("menu:" + slot + "src"), juce::Rectangle<float> (panelX + 26.0f, rowY, 116.0f, 22.0f)) << n;
            EXPECT_EQ (hitArea ("menu:" + slot + "dst"), juce::Rectangle<float> (panelX + 158.0f, rowY, 142.0f, 22.0f)) << n;
            EXPECT_EQ (hitArea ("hs:" + slot + "amt"), juce::Rectangle<float> (panelX + 306.0f, rowY, 64.0f, 22.0f)) << n;
        }
    }

    processor->interfaceState.setProperty ("keyboard", true, nullptr);
    const float barY = top + 54.0f + 10.0f;
    // The amount cell starts at 306 and is 64 wide, which puts its centre at 338. Fills grow from
    // there to either side, depending on the sign.
    const float centre = panelX + 338.0f;
    setPlain ("mtx1_amt", -1.0f);
    auto image = paintFrame();
    expectColour (image, centre - 30.0f, barY, "mod", "-1 fills left of the centre");
    expectColour (image, centre + 10.0f, barY, "line", "nothing right of it");

    processor->controller->changedParams.insert (indexOf ("mtx1_amt"));
    image = paintFrame();
    expectColour (image, centre - 30.0f, barY, "accent", "changed by the proposal");

    // Slot 4 has no source: its amount cell is dimmed, its menus are not.
    setPlain ("mtx4_src", 0.0f);
    // A full positive amount fills the right half, so the probe 20 units right of the centre meets
    // the bar colour, blended at 38 percent into the panel.
    setPlain ("mtx4_amt", 1.0f);
    image = paintFrame();
    const float row4Bar = top + 54.0f + 3.0f * 33.75f + 10.0f;
    const auto dimmed = at (image, centre + 20.0f, row4Bar);
    EXPECT_LE (colourDistance (dimmed, ui::c ("panel").interpolatedWith (ui::c ("mod"), 0.38f)), 3) << dimmed.toDisplayString (false);
}

TEST_F (PagePaint, MacrosAndTheirRenameAreas)
{
    view->page = 2;
    paintFrame();
    for (int i = 0; i < 4; ++i)
    {
        // The macros form a grid of two by two: the remainder picks the column and the quotient
        // the row. Index 3 lands at 1036, 458. Knob names count from 1 but rename areas from 0, so
        // macro2 goes with rename:1.
        const float cx = 908.0f + 48.0f + 80.0f * static_cast<float> (i % 2);
        const float cy = 290.0f + 76.0f + 92.0f * static_cast<float> (i / 2);
        EXPECT_EQ (hitArea ("knob:macro" + juce::String (i + 1)), juce::Rectangle<float> (cx - 38.0f, cy - 30.0f, 76.0f, 46.0f));
        EXPECT_EQ (hitArea ("rename:" + juce::String (i)), juce::Rectangle<float> (cx - 38.0f, cy + 20.0f, 76.0f, 16.0f));
    }

    view->renameIndex = 1;
    paintFrame();
    EXPECT_EQ (countHits ("rename:1"), 0) << "the open name field covers it";
    EXPECT_EQ (countHits ("knob:macro2"), 1);
    EXPECT_EQ (countHits ("rename:0"), 1);
}

TEST_F (PagePaint, PageOutsideTheListPaintsNothing)
{
    // The valid pages are 0 to 3, so these are the nearest values outside on both sides.
    for (int page : { -1, 4 })
    {
        view->page = page;
        juce::Image image (juce::Image::ARGB, 1100, 700, true);
        {
            // The page is painted directly, without the header and the other parts that add hit
            // areas of their own. The graphics context must end before the pixels are read, hence
            // the inner scope.
            juce::Graphics g (image);
            g.fillAll (ui::c ("ground"));
            view->hitAreas.clear();
            view->paintPage (g);
        }
        EXPECT_TRUE (view->hitAreas.empty()) << page;
        expectColour (image, 100.0f, 400.0f, "ground", "no panel");
    }
}

} // namespace
} // namespace quorvane::testing
