/*
 * Paints whole frames of the view into an image and checks two things the paint leaves behind: the
 * pixels, and the named hit areas that say where each control lies. A test sets state directly on
 * the view, the controller or the processor, paints, and then looks. Hit areas describe the last
 * painted frame, so a changed state needs another paint before they are read. Time comes from the
 * fixture's clock, which a test moves by hand. The tests of texts and of static geometry call the
 * view without painting.
 */
#include "InteractionFixture.h"

#include <cmath>

namespace quorvane::testing
{
namespace
{

class ViewFrame : public InteractionFixture
{
protected:
    // Adds to the locks already set and releases none, so a test that wants exactly these groups
    // locked has to call unlockAll first.
    void lock (std::initializer_list<const char*> groups)
    {
        auto& engine = controller().engine;
        for (const auto* group : groups)
            engine.setLocked (engine.space.groupIndex (group), true);
    }

    // A pixel counts when its largest channel difference from ff00ff is under 8: fb04fb does (4),
    // f000f0 does not (16 at most allowed by neither channel, since it is 15 away). Alpha is not
    // compared.
    static bool hasMagenta (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (colourDistance (image.getPixelAt (x, y), juce::Colour (0xffff00ff)) < 8)
                    return true;
        return false;
    }
};

TEST_F (ViewFrame, LockSummaryTexts)
{
    // The summary names at most two groups and counts the rest. Their order is fixed and not that
    // of locking: the last row locks fx first, yet reads Osc A, Osc B, and 5 locked less 2 named
    // gives "3 more".
    struct Row { std::vector<const char*> groups; const char* text; };
    const Row rows[] {
        { {}, "" },
        { { "oscA" }, "Locked: Osc A" },
        { { "oscA", "filter1" }, "Locked: Osc A, Filter 1" },
        { { "oscA", "oscB", "subNoise" }, "Locked: Osc A, Osc B and 1 more" },
        { { "fx", "oscB", "oscA", "lfo2", "ampEnv" }, "Locked: Osc A, Osc B and 3 more" },
    };
    for (const auto& row : rows)
    {
        // The rows share one engine, so without this the locks of the row before would show up in
        // the next summary.
        controller().engine.unlockAll();
        for (const auto* group : row.groups)
            lock ({ group });
        EXPECT_EQ (view->lockSummaryText(), row.text);
        paintFrame();
        EXPECT_EQ (countHits ("unlock"), row.groups.empty() ? 0 : 1) << row.text;
    }
    // Still reads the last row's frame, the one with five groups locked; an earlier state would
    // need its own paint.
    EXPECT_EQ (hitArea ("unlock"), juce::Rectangle<float> (846.0f, 260.0f, 88.0f, 22.0f));
}

TEST_F (ViewFrame, KeyboardGeometry)
{
    // The white keys come first, at 0 to 27, and the 20 black ones follow, so the index is not the
    // pitch order. Four octaves from note 36 give 4 * 7 white and 4 * 5 black keys, ending at note
    // 83.
    const auto keys = ui::QuorvaneView::onScreenKeys();
    ASSERT_EQ (keys.size(), 48u);
    const float w = 1068.0f / 28.0f;
    for (std::size_t k = 0; k < 28; ++k)
    {
        EXPECT_FALSE (keys[k].black);
        EXPECT_NEAR (keys[k].area.getX(), 16.0f + static_cast<float> (k) * w, 1e-4f);
        EXPECT_NEAR (keys[k].area.getWidth(), w, 1e-4f);
    }
    EXPECT_EQ (keys.front().note, 36);
    EXPECT_EQ (keys[27].note, 83);
    EXPECT_EQ (keys[28].note, 37);
    EXPECT_TRUE (keys[28].black);
    // With w about 38.14, the first black key starts at 16 + 25.17 = 41.17 and is 25.17 wide, so
    // it straddles the border between the first two white keys at 54.14.
    EXPECT_NEAR (keys[28].area.getX(), 16.0f + 0.66f * w, 1e-4f);
    EXPECT_NEAR (keys[28].area.getWidth(), 25.174286f, 1e-4f);
    EXPECT_NEAR (keys[28].area.getHeight(), 39.6f, 1e-4f);
    EXPECT_EQ (keys.back().note, 82);

    paintFrame();
    // x is about 54.04, just inside the first white key, but y = 630 is within the black key's
    // height. The two points after it lie below the black keys, where the border at 54.14 alone
    // decides.
    EXPECT_EQ (view->hitNameAt ({ 16.0f + w - 0.1f, 630.0f }), "key:37"); // white and black: the black key
    EXPECT_EQ (view->hitNameAt ({ 16.0f + w - 0.4f, 680.0f }), "key:36"); // the drawn gap's left half
    EXPECT_EQ (view->hitNameAt ({ 16.0f + w + 0.4f, 680.0f }), "key:38"); // its right half
}

TEST_F (ViewFrame, KeysDownAreDrawnInTheirColour)
{
    // Channel 5 shows that a key is drawn as down for a note on a channel other than the first.
    processor->keyboardState.noteOn (5, 60, 0.5f);
    const auto image = paintFrame();
    // The black keys are 39.6 high and reach past the middle of the white ones; 25 units further
    // down the sample is clear of them.
    const auto c3 = hitArea ("key:60").getCentre().translated (0.0f, 25.0f);
    const auto d3 = hitArea ("key:62").getCentre().translated (0.0f, 25.0f);
    EXPECT_LT (colourDistance (image.getPixelAt ((int) c3.x, (int) c3.y), ui::c ("key-down")), 8);
    EXPECT_LT (colourDistance (image.getPixelAt ((int) d3.x, (int) d3.y), ui::c ("key-white")), 8);
}

TEST_F (ViewFrame, HiddenKeyboardMovesTheToastAndRenamesTheToggle)
{
    view->click ("new");
    paintFrame();
    EXPECT_EQ (countHits ("key:60"), 1);
    EXPECT_EQ (hitArea ("undo"), juce::Rectangle<float> (216.0f, 578.0f, 60.0f, 32.0f));
    // Copied now because the next paint replaces the hit areas; the toggle's right edge is
    // compared below.
    const auto shownToggle = hitArea ("kb");

    processor->interfaceState.setProperty ("keyboard", false, nullptr);
    paintFrame();
    for (const auto& area : view->hitAreas)
        EXPECT_FALSE (area.second.startsWith ("key:")) << area.second;
    EXPECT_EQ (hitArea ("undo"), juce::Rectangle<float> (216.0f, 654.0f, 60.0f, 32.0f));
    // The toggle is anchored at its right edge, 16 units in from the canvas edge, so a label of
    // another length may move its left edge alone.
    EXPECT_FLOAT_EQ (hitArea ("kb").getRight(), 1084.0f);
    EXPECT_GE (hitArea ("kb").getWidth(), 104.0f);
    EXPECT_FLOAT_EQ (shownToggle.getRight(), 1084.0f);

    // Moves the clock on instead of waiting: at an age of 5 s the toast is no longer drawn, and
    // its Undo goes with it.
    nowMs += 5000.0;
    paintFrame();
    EXPECT_EQ (countHits ("undo"), 0);
}

// Without audio the frame says so, in one pill over the keyboard (which cannot
// sound then) or, with the keyboard hidden, beside a new search's toast; the
// pill goes when a device opens. The frame with the notice is written to
// no-audio-notice.png beside the test binary to be looked at.
TEST_F (ViewFrame, NoAudioNoticeShowsWhileNoAudioRunsAndGoesWhenItDoes)
{
    view->tick();
    // Kept as the reference for the pixel comparison at the end, so it has to be painted while
    // audio is still running.
    const auto before = paintFrame();
    EXPECT_EQ (countHits ("notice"), 0);

    processor->releaseResources();
    view->click ("new");
    // The tick has to come before the paint: it reports that there is something to redraw, and the
    // damaged regions checked below come from it.
    EXPECT_TRUE (view->tick());
    const auto shown = paintFrame();
    {
        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getParentDirectory()
                              .getChildFile ("no-audio-notice.png");
        // A JUCE file stream opened on an existing file appends to it, so an old picture has to go
        // first. The enclosing braces close the stream before the checks go on.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shown, out));
    }
    ASSERT_EQ (countHits ("notice"), 1);
    const auto notice = hitArea ("notice");
    EXPECT_FLOAT_EQ (notice.getRight(), 1084.0f);
    EXPECT_TRUE (juce::Rectangle<float> (16.0f, 626.0f, 1068.0f, 66.0f).contains (notice)) << "in the keyboard's strip";
    EXPECT_EQ (countHits ("key:83"), 0) << "the keys it would lie over are left out";
    EXPECT_EQ (countHits ("key:36"), 1) << "the keys beside it stay";
    // Rounded outwards to whole pixels, so that the damage check also covers edges the pill only
    // partly fills.
    const auto pixels = notice.getSmallestIntegerContainer();
    EXPECT_TRUE (view->damagedRegions().containsRectangle (pixels));

    // 8 pixels in from the left at mid height is pill ground, before the text starts.
    EXPECT_LT (colourDistance (shown.getPixelAt (pixels.getX() + 8, pixels.getCentreY()), ui::c ("tooltip-ground")), 8);
    EXPECT_LT (colourDistance (shown.getPixelAt (pixels.getCentreX(), pixels.getY() - 1), ui::c ("ground")), 8)
        << "ground, not a key, lies above the pill";
    // Smoothed glyph edges blend into the ground, so a pixel within 40 of the text colour counts
    // as ink, and a lower bound stands in for an exact number.
    int ink = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            ink += colourDistance (shown.getPixelAt (x, y), ui::c ("tooltip-text")) < 40 ? 1 : 0;
    EXPECT_GT (ink, 400) << "the notice's text is drawn";

    processor->interfaceState.setProperty ("keyboard", false, nullptr);
    paintFrame();
    EXPECT_EQ (hitArea ("notice"), notice);
    // With the keyboard hidden the toast comes down to the notice's own row, so the two must not
    // meet sideways.
    EXPECT_FLOAT_EQ (hitArea ("undo").getY(), notice.getY());
    EXPECT_GT (notice.getX(), hitArea ("undo").getRight() + 8.0f) << "the toast stays whole beside it";
    // The reference frame was painted with the keyboard shown, so it has to be back before the
    // comparison.
    processor->interfaceState.setProperty ("keyboard", true, nullptr);

    processor->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (view->tick());
    EXPECT_TRUE (view->damagedRegions().containsRectangle (pixels));
    const auto gone = paintFrame();
    EXPECT_EQ (countHits ("notice"), 0);
    // Just the pill and 3 pixels round it are compared, since the new search's toast is still up
    // elsewhere in the frame: the clock has not moved.
    const auto rim = pixels.expanded (3);
    int changed = 0;
    for (int y = rim.getY(); y < rim.getBottom(); ++y)
        for (int x = rim.getX(); x < rim.getRight(); ++x)
            changed += gone.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (changed, 0) << "the keys show as they did before the notice";
}

// The notice of missing audio covers no control, on every page and envelope
// tab, with the keyboard shown or hidden and a new search's toast beside it:
// with the keyboard hidden the pages leave its strip free for the notice, and
// with it shown the keys it would lie over are left out.
TEST_F (ViewFrame, TheNoAudioNoticeCoversNoControl)
{
    processor->releaseResources();
    view->click ("new");
    view->tick();
    for (const bool keyboard : { true, false })
    {
        processor->interfaceState.setProperty ("keyboard", keyboard, nullptr);
        for (int page = 0; page < static_cast<int> (view->pages.size()); ++page)
            for (int tab = 1; tab <= 3; ++tab)
            {
                SCOPED_TRACE ((keyboard ? "keyboard shown, page " : "keyboard hidden, page ") + juce::String (page) + ", tab "
                              + juce::String (tab));
                view->page = page;
                view->envelopeTab = tab;
                paintFrame();
                const auto notice = hitArea ("notice");
                // An empty rectangle intersects nothing, so without this stop the loop below would
                // pass with no notice drawn.
                ASSERT_FALSE (notice.isEmpty());
                int keys = 0;
                for (const auto& [area, name] : view->hitAreas)
                {
                    keys += name.startsWith ("key:") ? 1 : 0;
                    // Areas that merely share an edge with the notice do not intersect it and
                    // pass.
                    EXPECT_TRUE (name == "notice" || name.isEmpty() || ! area.intersects (notice)) << name << " " << area.toString();
                }
                // The keys left of the notice stay, two octaves of them.
                EXPECT_EQ (keys, keyboard ? 24 : 0);
            }
    }
}

TEST_F (ViewFrame, PageTabsRunFromTheLeftWithGaps)
{
    paintFrame();
    ASSERT_EQ (view->pages.size(), 4u);
    float x = 16.0f;
    for (int i = 0; i < 4; ++i)
    {
        const auto tab = hitArea ("page:" + juce::String (i));
        EXPECT_FLOAT_EQ (tab.getX(), x) << i;
        EXPECT_FLOAT_EQ (tab.getY(), 259.0f);
        EXPECT_FLOAT_EQ (tab.getHeight(), 24.0f);
        // Holds only for a whole number: 61 gives 35 + 26 = 61, while 61.3 gives 36 + 26 = 62 and
        // fails.
        EXPECT_FLOAT_EQ (tab.getWidth(), std::ceil (tab.getWidth() - 26.0f) + 26.0f);
        x = tab.getRight() + 4.0f;
    }
}

TEST_F (ViewFrame, DropdownRows)
{
    const int destination = indexOf ("mtx1_dst");
    const auto choices = static_cast<int> (params::all()[static_cast<std::size_t> (destination)].choices.size());
    // The list shows 12 rows at most, so it needs more choices than that to have anything to
    // scroll.
    ASSERT_GT (choices, 12);

    view->menuOpen = true;
    view->menuParam = destination;
    view->menuRect = { 1000.0f, 300.0f, 80.0f, 20.0f };
    view->menuFirstRow = 1000;
    paintFrame();
    // The paint clamps the first row and writes it back to the view: with 20 choices, 1000 would
    // become 8, leaving the last 12 in sight.
    EXPECT_EQ (view->menuFirstRow, choices - 12);
    const auto list = hitArea ("popover");
    // The list is 150 wide, so from x = 1000 it would run to 1150; it is shifted left to end 8
    // units inside the canvas. Its top is 4 below the field: 300 + 20 + 4.
    EXPECT_FLOAT_EQ (list.getRight(), 1092.0f);
    EXPECT_FLOAT_EQ (list.getY(), 324.0f);
    EXPECT_FLOAT_EQ (list.getHeight(), 22.0f * 12.0f + 8.0f);
    int rows = 0;
    for (const auto& area : view->hitAreas)
        rows += area.second.startsWith ("pick:") ? 1 : 0;
    EXPECT_EQ (rows, 12);
    const auto lastRow = "pick:" + juce::String (destination) + ":" + juce::String (choices - 1);
    EXPECT_EQ (hitArea (lastRow), juce::Rectangle<float> (list.getX() + 4.0f, list.getY() + 4.0f + 22.0f * 11.0f, 142.0f, 22.0f));

    // Near the bottom it opens above its field; at the left it stays inside x = 8.
    const auto above = ui::QuorvaneView::dropdownBounds ({ 2.0f, 600.0f, 100.0f, 20.0f }, 4);
    // Below the field, four rows would reach 620 + 4 + 96 = 720, past the canvas height of 700.
    // Above it, the top is 600 - 4 - 96 = 500. The width stays 150 although the field is 100 wide.
    EXPECT_EQ (above, juce::Rectangle<float> (8.0f, 600.0f - 88.0f - 12.0f, 150.0f, 96.0f));

    view->menuParam = indexOf ("oscA_route");
    view->menuFirstRow = -3;
    paintFrame();
    // A first row below zero is clamped too, and a list of four choices is just four rows high.
    EXPECT_EQ (view->menuFirstRow, 0);
    EXPECT_FLOAT_EQ (hitArea ("popover").getHeight(), 22.0f * 4.0f + 8.0f);
}

TEST_F (ViewFrame, TooltipTexts)
{
    lock ({ "filter1" });
    auto& engine = controller().engine;
    guess::HistoryEntry jump;
    jump.patch = controller().currentParameters();
    jump.kind = 1;
    jump.rating = guess::Rating::Warmer;
    const int jumpIndex = engine.addEntry (jump);
    // A copy that keeps the rating and the kind of the jump, so its text shows that a picked
    // answer takes precedence over both.
    guess::HistoryEntry picked = jump;
    picked.answer = 2;
    const int pickedIndex = engine.addEntry (picked);
    guess::HistoryEntry edit;
    edit.patch = jump.patch;
    edit.fromTweak = true;
    const int editIndex = engine.addEntry (edit);
    view->relevance.assign (13, 0.0f);
    view->relevance[static_cast<std::size_t> (engine.space.groupIndex ("filter1"))] = 0.42f;

    struct Row { juce::String name; const char* text; };
    // Indexes in the names count from 0 and the texts from 1; the opening sound is entry 0, so the
    // first one added is Sound 2. Unknown groups and indexes out of range are included: they give
    // the plain lock text or an empty one.
    const Row rows[] {
        { "lock:filter1", "Unlock: guesses may change it" },
        { "lock:oscA", "Lock: guesses leave it alone" },
        { "lock:nothing", "Lock: guesses leave it alone" },
        { "rel:filter1", "Filter 1 matters 42% to this search" },
        { "rel:nothing", "" },
        { "hist:" + juce::String (jumpIndex), "Sound 2: Warmer, a jump" },
        { "hist:" + juce::String (pickedIndex), "Sound 3: picked from four" },
        { "hist:" + juce::String (editIndex), "Sound 4: unrated, your edit" },
        { "hist:-1", "" },
        { "hist:99", "" },
        { "tile:2", "Sound 3 of 4. Click or press 3 to hear it." },
        { "slide", "Drag to hear the sounds between. Arrows step; Return keeps it." },
        { "none", "None is close: guess again from further away (0)" },
        { "answer:0", "Answer by sliding between two sounds" },
        { "answer:1", "Rate this sound instead (1 to 5)" },
        { "guess", "Keep what you're hearing and guess again (Return)" },
        { "play", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (view->tooltipText (row.name), row.text) << row.name;
}

TEST_F (ViewFrame, TheTooltipWaitsAndStaysOnTheCanvas)
{
    // Sets the hovered name and the pointer, but leaves hoverMs to the caller, since the delay is
    // what is being tested.
    const auto tooltipPixel = [this] (juce::Point<float> at) {
        view->tooltipName = "guess";
        view->mousePos = at;
        const auto image = paintFrame();
        return image.getPixelAt (static_cast<int> (at.x), static_cast<int> (at.y - 24.0f)); // inside the pill, above its text
    };

    // hoverMs is when the hover began. On a clock that stands still, 400 ms is too short for the
    // pill and 500 ms is enough.
    view->hoverMs = nowMs - 400.0;
    EXPECT_GT (colourDistance (tooltipPixel ({ 500.0f, 400.0f }), ui::c ("tooltip-ground")), 8);
    view->hoverMs = nowMs - 500.0;
    EXPECT_LT (colourDistance (tooltipPixel ({ 500.0f, 400.0f }), ui::c ("tooltip-ground")), 8);

    // Near the right edge the pill ends at 1096.
    view->mousePos = { 1090.0f, 400.0f };
    const auto image = paintFrame();
    // The name and hover time from above still hold, so just the pointer has moved. The samples
    // lie 2 pixels either side of the pill's end.
    EXPECT_LT (colourDistance (image.getPixelAt (1094, 385), ui::c ("tooltip-ground")), 8);
    EXPECT_GT (colourDistance (image.getPixelAt (1098, 385), ui::c ("tooltip-ground")), 8);
}

TEST_F (ViewFrame, NoMagentaInTheFrame)
{
    // Locks and a new search's toast put more on the canvas, so their colours are checked along
    // with those of each page.
    lock ({ "oscA", "oscB", "fx" });
    view->click ("new");
    for (int p = 0; p < 4; ++p)
    {
        view->page = p;
        EXPECT_FALSE (hasMagenta (paintFrame())) << "page " << p;
    }
}

} // namespace
} // namespace quorvane::testing
