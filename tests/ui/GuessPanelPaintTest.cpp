/*
 * Checks the guess panel, the header and the popovers by setting the controller's and the view's
 * state directly, painting a frame and then looking at the hit areas and pixels it left. Hit areas
 * are read by name after paintFrame, so a changed state shows in them only once another frame is
 * painted. Other tests call the view's text and mode functions without painting. Positions are
 * written out as numbers in the view's units, so a change of layout must be followed here.
 */
#include "ViewFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::testing
{
namespace
{

class GuessPanelPaint : public ViewFixture
{
protected:
    GuessPanelPaint()
    {
        view->historyEnterMs = -1.0; // no item mid-animation
    }

    auto& engine() { return processor->controller->engine; }

    // Makes the history hold `count` shown, unanswered entries.
    void historyOf (int count)
    {
        auto& history = engine().history;
        // The first entry survives with the rating a test gave it, while later entries are made
        // anew. After a cleared history this adds a default entry.
        history.resize (1);
        for (int i = 1; i < count; ++i)
        {
            guess::HistoryEntry entry;
            entry.patch = processor->controller->currentParameters();
            history.push_back (entry);
        }
    }

    void showGallery (int tiles)
    {
        GuessController::ActiveGallery gallery;
        gallery.tiles.resize (static_cast<std::size_t> (tiles));
        gallery.selected = -1;
        processor->controller->gallery = gallery;
    }

    // Ground and ink follow the view's current temperature band, so the pixel checks hold
    // whichever band the state leads to.
    juce::Colour panelGround() const { return ui::Theme::get().temperatureGround[static_cast<std::size_t> (view->band)]; }
    juce::Colour panelInk() const { return ui::Theme::get().temperatureText[static_cast<std::size_t> (view->band)]; }
};

// An item's centre is at 38 + index * spacing - scroll, and its hit area reaches 12 to either
// side. The spacing is 784 / count, held between 24 and 92: 4 items would get 196 and are capped
// at 92, while 33 would get 23.8 and are raised to 24. These 33 then need 792, which is 8 more
// than the strip has, and that overflow is the largest scroll.
TEST_F (GuessPanelPaint, HistorySpacingAndScroll)
{
    const struct
    {
        int shown;
        bool gallery;
        bool manual;
        float scroll;
        int probeItem;
        float probeLeft; // -1: no hit area expected
        bool histbar;
    } rows[] {
        { 1, false, false, 0.0f, 0, 26.0f, false },                    // spacing 92, item at 38
        { 8, true, false, 0.0f, 7, 38.0f + 7.0f * 784.0f / 9.0f - 12.0f, false }, // count 9 with the pending item
        { 4, false, false, 0.0f, 3, 38.0f + 3.0f * 92.0f - 12.0f, false },         // capped at 92
        { 33, false, true, 100.0f, 32, 38.0f + 32.0f * 24.0f - 8.0f - 12.0f, true }, // overflow 8: scroll clamped to 8
        { 33, false, true, -5.0f, 32, 38.0f + 32.0f * 24.0f - 12.0f, true },        // negative scroll gives 0
        { 33, false, false, 0.0f, 1, 38.0f + 24.0f - 8.0f - 12.0f, true },          // follows the newest end
    };
    for (const auto& row : rows)
    {
        historyOf (row.shown);
        // A gallery left by the row before would add a pending item and so change the count and
        // the spacing.
        processor->controller->gallery.reset();
        if (row.gallery)
            showGallery (4);
        view->historyScrollManual = row.manual;
        view->historyScroll = row.scroll;
        paintFrame();
        const auto area = hitArea ("hist:" + juce::String (row.probeItem));
        EXPECT_NEAR (area.getX(), row.probeLeft, 0.01f) << row.shown << " items";
        EXPECT_EQ (area.getWidth(), 24.0f);
        EXPECT_EQ (countHits ("histbar"), row.histbar ? 1 : 0) << row.shown << " items";
        // The pending item has no hit name of its own.
        EXPECT_EQ (countHits ("hist:" + juce::String (row.shown)), 0);
    }
}

TEST_F (GuessPanelPaint, ScrollHandlersAndPainterAgreeOnTheStrip)
{
    historyOf (40);
    // Hiding an entry closes the gap in the strip, but hit names keep the history index: entry 39
    // becomes item 38 and is still called "hist:39".
    engine().history[5].shown = false;
    showGallery (4);
    // 39 shown and the pending item: 40 cells of 24.
    const auto strip = view->historyStrip();
    EXPECT_EQ (view->historyItemCount(), 40);
    EXPECT_FLOAT_EQ (strip.contentWidth, 960.0f);

    paintFrame();
    // At the newest end the last shown entry (history index 39, item 38) sits one cell before the pending one.
    const float scroll = strip.largestScroll;
    // With a largest scroll of 960 - 784 = 176 the left edge is 38 + 912 - 176 - 12 = 762.
    EXPECT_NEAR (hitArea ("hist:39").getX(), 38.0f + 38.0f * 24.0f - scroll - 12.0f, 0.01f);
    EXPECT_EQ (countHits ("hist:5"), 0) << "a hidden entry is not listed";
}

TEST_F (GuessPanelPaint, ItemsOutsideTheClipAreNeitherDrawnNorClickable)
{
    historyOf (40); // spacing 24, overflow 176
    view->historyScrollManual = false;
    paintFrame();
    // Item 6 sits at x 6: its whole cell lies left of the strip's clip at 24.
    EXPECT_EQ (countHits ("hist:6"), 0);
    // Uncut, item 7 would reach from 18 to 42 and take a press at x 20, so the empty name shows
    // that the clip limits clicks as well as drawing.
    EXPECT_EQ (view->hitNameAt ({ 20.0f, 96.0f }), "");
    // Item 7 at x 30 is cut by the clip and clickable only inside it.
    EXPECT_FLOAT_EQ (hitArea ("hist:7").getX(), 24.0f);
    EXPECT_FLOAT_EQ (hitArea ("hist:7").getRight(), 42.0f);

    // Without the manual flag the strip would follow its newest end again and ignore the scroll of
    // 0.
    view->historyScrollManual = true;
    view->historyScroll = 0.0f;
    paintFrame();
    // Item 35 at x 878: its cell starts right of the clip's end at 864.
    EXPECT_EQ (countHits ("hist:35"), 0);
    // Item 34 is centred at 854 and would reach 866, so the clip takes 2 units off its right side.
    EXPECT_FLOAT_EQ (hitArea ("hist:34").getRight(), 864.0f);
}

TEST_F (GuessPanelPaint, EmptyNoteStaysInsideTheStrip)
{
    historyOf (30); // the note starts near x 820 and would run into the sure figure
    const auto image = paintFrame();
    // These columns begin just right of the clip's end at 864, so a pixel that differs from the
    // ground here is ink that left the strip.
    for (int x = 866; x < 882; ++x)
        for (int y = 126; y < 144; ++y)
            ASSERT_LE (colourDistance (image.getPixelAt (x, y), panelGround()), 2) << x << ", " << y;

    // The check above would also pass if the note were not drawn, so this half looks for its ink
    // where there is room for it.
    historyOf (1);
    const auto single = paintFrame();
    int inked = 0;
    for (int x = 70; x < 80; ++x)
        for (int y = 132; y < 143; ++y)
            inked += colourDistance (single.getPixelAt (x, y), panelInk()) < 60 ? 1 : 0;
    EXPECT_GT (inked, 0) << "the note starts at x 70 after a single sound";
}

// Halves round to the even number: 12.5 gives 12 and 37.5 gives 38. A confidence that is not a
// number reads as 0.
TEST_F (GuessPanelPaint, SureTexts)
{
    const struct
    {
        float confidence;
        const char* text;
    } rows[] {
        { 0.125f, "12% sure" }, { 0.375f, "38% sure" }, { 0.0f, "0% sure" }, { 1.0f, "100% sure" },
        { std::numeric_limits<float>::quiet_NaN(), "0% sure" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (ui::QuorvaneView::sureText (row.confidence), row.text) << row.confidence;

    // A NaN confidence draws the thermometer's 10-unit stub, not a level of no width.
    view->confidence = std::numeric_limits<float>::quiet_NaN();
    const auto image = paintFrame();
    // x 903 lies within the stub and x 930 beyond it, so the pair bounds the level's width from
    // both sides.
    EXPECT_LE (colourDistance (image.getPixelAt (903, 80), panelInk()), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (930, 80), panelGround()), 2);
}

// A group counts from 0.4 upwards, the strongest comes first and two at most are named: ampEnv at
// 0.5 passes the limit but is third and drops out.
TEST_F (GuessPanelPaint, MattersMost)
{
    const struct
    {
        std::vector<std::pair<const char*, float>> relevance;
        const char* text;
    } rows[] {
        { {}, "Nothing stands out yet" },
        { { { "filter1", 0.39f } }, "Nothing stands out yet" },
        { { { "filter1", 0.4f } }, "Matters most: Filter 1" },
        { { { "ampEnv", 0.5f }, { "oscB", 0.9f }, { "filter1", 0.9f } }, "Matters most: Osc B, Filter 1" },
        { { { "oscA", 0.6f }, { "fx", 0.95f } }, "Matters most: Effects, Osc A" },
    };
    const auto& groups = params::lockGroups();
    for (const auto& row : rows)
    {
        // Zeroing every group keeps the values of the row before out of this one. Values are
        // stored by group index, so the order in which a row lists its pairs has no influence on
        // the text.
        view->relevance.assign (groups.size(), 0.0f);
        for (const auto& [id, value] : row.relevance)
            view->relevance[static_cast<std::size_t> (engine().space.groupIndex (id))] = value;
        EXPECT_EQ (view->mattersMostText(), row.text);
    }
    // An empty vector has no value per group to look up, unlike the zeros of the first row, and
    // must give the same text.
    view->relevance.clear();
    EXPECT_EQ (view->mattersMostText(), "Nothing stands out yet");
}

TEST_F (GuessPanelPaint, ChipAndTilePositions)
{
    // A single unrated sound would put the panel in its start state; a rating brings up the chips.
    engine().history.front().rating = guess::Rating::Warmer;
    paintFrame();
    // Chips stand 8 apart, so each left edge is the previous one plus its width and 8: 260 + 70 +
    // 8 = 338. Their names count from 1.
    const float chipLefts[] { 260.0f, 338.0f, 408.0f, 470.0f, 546.0f };
    const float chipWidths[] { 70.0f, 62.0f, 54.0f, 68.0f, 50.0f };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (hitArea ("rate:" + juce::String (k + 1)), juce::Rectangle<float> (chipLefts[k], 184.0f, chipWidths[k], 40.0f));
    EXPECT_EQ (countHits ("answer:0"), 0) << "no Slide/Rate switch without a line";

    const juce::Rectangle<float> hints[] { { 868, 180, 64, 24 }, { 940, 180, 64, 24 }, { 1012, 180, 64, 24 },
                                           { 868, 210, 64, 24 }, { 940, 210, 64, 24 } };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (hitArea ("hint:" + juce::String (k)), hints[k]);

    // The gallery takes the place of the chips. Its tiles are 80 wide and 8 apart, which makes a
    // step of 88.
    showGallery (3);
    paintFrame();
    const float tileLefts[] { 260.0f, 348.0f, 436.0f };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (hitArea ("tile:" + juce::String (i)), juce::Rectangle<float> (tileLefts[i], 182.0f, 80.0f, 48.0f));
    EXPECT_EQ (countHits ("tile:3"), 0);
    EXPECT_EQ (hitArea ("none"), juce::Rectangle<float> (496.0f, 158.0f, 108.0f, 20.0f));
    // Hit names count tiles from 0, but the text and the key count from 1, so "tile:1" is sound 2.
    EXPECT_EQ (view->tooltipText ("tile:1"), "Sound 2 of 3. Click or press 2 to hear it.");
}

TEST_F (GuessPanelPaint, SelectedRatingChipIsFilled)
{
    const auto chipCentre = [] (int k) { return juce::Point<int> (k == 2 ? 435 : 381, 220); };
    engine().history.front().rating = guess::Rating::Same;
    auto image = paintFrame();
    // y 188 is 4 units below the chips' top edge. x 435 falls in chip 2, which covers 408 to 462,
    // and x 381 in chip 1, which covers 338 to 400.
    EXPECT_LE (colourDistance (image.getPixelAt (chipCentre (2).x, 188), panelInk()), 2) << "Same is selected";
    EXPECT_LE (colourDistance (image.getPixelAt (chipCentre (1).x, 188), panelGround()), 2);

    // With a line in rate mode no chip is selected.
    GuessController::ActiveLine line;
    processor->controller->line = line;
    processor->controller->rateMode = true;
    image = paintFrame();
    // The entry in the history is still rated Same, so the line alone must keep the chip from
    // being filled.
    EXPECT_LE (colourDistance (image.getPixelAt (chipCentre (2).x, 188), panelGround()), 2);
    EXPECT_FALSE (hitArea ("answer:1").isEmpty());
}

// Each step adds to the state before it, which tests precedence: a line beats the rating chips,
// rate mode brings them back, and a gallery wins even with the line and rate mode still set.
TEST_F (GuessPanelPaint, AnswerModes)
{
    auto& controller = *processor->controller;
    using Mode = ui::QuorvaneView::AnswerMode;
    historyOf (1);
    EXPECT_EQ (view->answerMode(), Mode::start);
    engine().history.front().rating = guess::Rating::Hot;
    EXPECT_EQ (view->answerMode(), Mode::rating) << "one rated sound is not the start state";
    controller.line = GuessController::ActiveLine {};
    EXPECT_EQ (view->answerMode(), Mode::slider);
    controller.rateMode = true;
    EXPECT_EQ (view->answerMode(), Mode::rating);
    showGallery (4);
    EXPECT_EQ (view->answerMode(), Mode::gallery);
}

TEST_F (GuessPanelPaint, StaleLineAnchorDrawsThePlainEnd)
{
    historyOf (2);
    GuessController::ActiveLine line;
    // The history has entries 0 and 1, so looking up entry 7 would read past its end.
    line.line.anchor = 7; // gone with the history it came from
    // Set so that the missing ring below comes from the stale anchor and not from a line without a
    // best position.
    line.line.hasBest = true;
    // The track runs from x 276 to 588, so without the clamp 1.3 would put the thumb near x 682,
    // outside the slide area that ends at 604.
    line.position = 1.3;
    processor->controller->line = line;
    const auto image = paintFrame();
    EXPECT_GT (colourDistance (image.getPixelAt (276, 201), panelGround()), 100) << "the tick at the fixed end";
    EXPECT_LE (colourDistance (image.getPixelAt (266, 206), panelGround()), 2) << "no best ring";
    EXPECT_EQ (hitArea ("slide"), juce::Rectangle<float> (260.0f, 184.0f, 344.0f, 44.0f));
    // Position 1.3 is clamped: the thumb (sticker colour) sits at x 588.
    EXPECT_LE (colourDistance (image.getPixelAt (588 - 7, 206 + 6), ui::c ("sticker")), 2);
}

TEST_F (GuessPanelPaint, ComparePillFadesAndStickerMoves)
{
    auto& controller = *processor->controller;
    paintFrame();
    EXPECT_EQ (countHits ("ab"), 0) << "no best sound yet: faded, not clickable";

    // Comparing makes the pill clickable and replaces the rating chips with two wide answers.
    controller.comparing = true;
    paintFrame();
    EXPECT_EQ (hitArea ("ab"), juce::Rectangle<float> (88.0f, 202.0f, 156.0f, 24.0f));
    EXPECT_EQ (hitArea ("abr:1"), juce::Rectangle<float> (260.0f, 184.0f, 160.0f, 40.0f));
    EXPECT_EQ (hitArea ("abr:0"), juce::Rectangle<float> (428.0f, 184.0f, 160.0f, 40.0f));
    EXPECT_EQ (countHits ("rate:1"), 0);
    controller.comparing = false;

    // Pressed: no shadow, moved 4 right and down; the hit area stays.
    view->pressedName = "guess";
    auto image = paintFrame();
    EXPECT_LE (colourDistance (image.getPixelAt (849, 200), ui::c ("sticker")), 2);
    // If the area moved with the drawing, a press at x 613 would fall off the button as soon as it
    // went down.
    EXPECT_EQ (hitArea ("guess"), juce::Rectangle<float> (612.0f, 168.0f, 240.0f, 56.0f));
    view->pressedName = {};
    image = paintFrame();
    // At rest the button ends at 612 + 240 = 852, so x 854 lies in the shadow beside it.
    EXPECT_LE (colourDistance (image.getPixelAt (854, 200), ui::c ("sticker-shadow")), 2);
}

TEST_F (GuessPanelPaint, HeaderCountsAndMeters)
{
    historyOf (1);
    EXPECT_EQ (view->countsText(), "1 sound, 0 rated");
    historyOf (3);
    engine().history[1].rating = guess::Rating::Colder;
    // A hidden entry counts neither as a sound nor as rated, even though it holds a rating.
    engine().history[2].shown = false;
    engine().history[2].rating = guess::Rating::Hot;
    EXPECT_EQ (view->countsText(), "2 sounds, 1 rated");
    engine().history.clear();
    EXPECT_EQ (view->countsText(), "0 sounds, 0 rated");

    // The bar is 50 * (1 + log10 (level) / 3) wide, held between 0 and 50: 0.0316 has a logarithm
    // of about -1.5 and gives 25, 0.001 gives 0, and 2 would give 55 but stops at 50. The colour
    // changes between 0.891 and 0.8911.
    const struct
    {
        float level;
        float width;
        const char* colour;
    } rows[] {
        { 0.0f, 0.0f, "meter" },      { -1.0f, 0.0f, "meter" },     { 0.001f, 0.0f, "meter" },
        { 0.0316f, 25.0f, "meter" },  { 0.891f, 50.0f * (1.0f + std::log10 (0.891f) / 3.0f), "meter" },
        { 0.8911f, 50.0f * (1.0f + std::log10 (0.8911f) / 3.0f), "meter-clip" }, { 2.0f, 50.0f, "meter-clip" },
    };
    for (const auto& row : rows)
    {
        EXPECT_NEAR (ui::QuorvaneView::meterBarWidth (row.level), row.width, 0.01f) << row.level;
        EXPECT_EQ (ui::QuorvaneView::meterColour (row.level), ui::c (row.colour)) << row.level;
    }

    // The first level fills its bar as far as x 960 in the clip colour; the second is silent and
    // leaves the bar's own ground visible.
    view->meterLevels = { 1.0f, 0.0f };
    const auto image = paintFrame();
    EXPECT_LE (colourDistance (image.getPixelAt (960, 18), ui::c ("meter-clip")), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (916, 25), ui::c ("line")), 2);
    EXPECT_EQ (hitArea ("knob:master_level"), juce::Rectangle<float> (968.0f, 6.0f, 64.0f, 32.0f));
}

TEST_F (GuessPanelPaint, PopoverTexts)
{
    // The octave is note / 12 - 2, so 60 gives C3 and 127, which is 10 * 12 + 7, gives G8. Numbers
    // outside 0 to 127 have no name.
    const std::pair<int, const char*> notes[] { { 48, "C2" }, { 60, "C3" }, { 61, "C#3" }, { 84, "C5" },
                                                { 0, "C-2" }, { 11, "B-2" }, { 127, "G8" }, { 128, "" }, { -1, "" } };
    for (const auto& [note, name] : notes)
        EXPECT_EQ (ui::QuorvaneView::noteName (note), name) << note;

    const std::pair<float, const char*> lengths[] { { 1.5f, "1.5 s" }, { 3.0f, "3 s" }, { 0.25f, "0.25 s" }, { 4.0f, "4 s" } };
    for (const auto& [seconds, text] : lengths)
        EXPECT_EQ (ui::QuorvaneView::lengthText (seconds), text) << seconds;

    // A scale very close to an offered one gives that entry. Others fall back to entry 1, not to
    // the nearest: 1.3 gives 1 although 1.25 is entry 2.
    const std::pair<float, int> scales[] { { 1.25f, 2 }, { 1.255f, 2 }, { 1.3f, 1 }, { 0.75f, 0 }, { 2.0f, 4 }, { 0.9f, 1 } };
    for (const auto& [scale, entry] : scales)
        EXPECT_EQ (ui::QuorvaneView::windowScaleEntry (scale), entry) << scale;
}

TEST_F (GuessPanelPaint, PopoverRows)
{
    view->settingsOpen = true;
    paintFrame();
    std::vector<juce::String> names;
    bool inside = false;
    for (const auto& [area, name] : view->hitAreas)
    {
        // The flag stays on from the popover's own area onwards, which leaves out the panel's
        // areas listed before it. Names that start with "pick" are skipped.
        inside = inside || name == "popover";
        if (inside && (name.startsWith ("popover") || ! name.startsWith ("pick")))
            names.push_back (name);
    }
    const std::vector<juce::String> settings {
        "popover", "glide", "auto", "size:0", "size:1", "size:2", "size:3", "size:4",
        "seg:voice_mode:0", "seg:voice_mode:1", "seg:voice_mode:2",
        "step:voice_poly:-1", "step:voice_poly:1", "knob:voice_poly",
        "step:voice_bendUp:-1", "step:voice_bendUp:1", "knob:voice_bendUp",
        "step:voice_bendDown:-1", "step:voice_bendDown:1", "knob:voice_bendDown",
        "seg:quality:0", "seg:quality:1", "seg:quality:2",
    };
    // The comparison below takes as many names as the expected list has, so a shorter list must
    // stop the test before the iterator passes its end.
    ASSERT_GE (names.size(), settings.size());
    EXPECT_EQ (std::vector<juce::String> (names.begin(), names.begin() + static_cast<long> (settings.size())), settings);
    EXPECT_EQ (hitArea ("step:voice_bendUp:-1"), juce::Rectangle<float> (998.0f, 256.0f, 14.0f, 20.0f));
    // Five segments share a width of 228, which makes 45.6 each, so segment 2 starts at 842 + 91.2
    // = 933.2.
    EXPECT_EQ (hitArea ("size:2"), juce::Rectangle<float> (842.0f + 2.0f * 228.0f / 5.0f, 150.0f, 228.0f / 5.0f, 22.0f));
    // A press between the controls lands on the popover, not the panel beneath.
    EXPECT_EQ (view->hitNameAt ({ 1000.0f, 130.0f }), "popover");

    view->settingsOpen = false;
    view->previewSettingsOpen = true;
    processor->controller->previewSettings.hitsRate = 0;
    const auto image = paintFrame();
    EXPECT_EQ (hitArea ("knob:pv_note"), juce::Rectangle<float> (256.0f, 232.0f, 44.0f, 20.0f));
    EXPECT_EQ (hitArea ("step:pv_len:1"), juce::Rectangle<float> (300.0f, 258.0f, 14.0f, 20.0f));
    EXPECT_EQ (hitArea ("pv_rate:2"), juce::Rectangle<float> (222.0f, 340.0f, 40.0f, 20.0f));
    EXPECT_EQ (countHits ("pv_chord:4"), 1);
    EXPECT_EQ (countHits ("pv_accent"), 1);
    // Rate 0 shows 1/8 selected: its segment is filled in "text".
    EXPECT_LE (colourDistance (image.getPixelAt (158, 343), ui::c ("text")), 2);

    // The stepper's value keeps the popover open, its steps too.
    view->click ("knob:pv_note");
    EXPECT_TRUE (view->previewSettingsOpen);
    view->click ("step:pv_note:1");
    EXPECT_TRUE (view->previewSettingsOpen);
}

TEST_F (GuessPanelPaint, WindowSizesTheScreenCannotHoldAreShownUnavailable)
{
    // The brightest pixel of a window size segment's label: "text" when offered.
    const auto brightestInSegment = [] (const juce::Image& image, int segment) {
        // The inset of 4 keeps the segment's edges and its neighbours out of the measurement.
        const auto area = juce::Rectangle<float> (842.0f + static_cast<float> (segment) * 228.0f / 5.0f, 150.0f,
                                                  228.0f / 5.0f, 22.0f).reduced (4.0f).toNearestInt();
        int brightest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = std::max (brightest, static_cast<int> (image.getPixelAt (x, y).getRed()));
        return brightest;
    };
    view->settingsOpen = true;
    // Painted before offersScale is replaced, as the reference in which every size is on offer.
    const auto everyScale = paintFrame();

    // A screen that holds the window at 75 % and 100 % only.
    view->offersScale = [] (float windowScale) { return windowScale <= 1.0f; };
    const auto twoScales = paintFrame();
    for (const auto& [name, count] : { std::pair { "size:0", 1 }, { "size:1", 1 }, { "size:2", 0 }, { "size:3", 0 },
                                       { "size:4", 0 } })
        EXPECT_EQ (countHits (name), count) << name;
    for (int segment = 2; segment < 5; ++segment)
    {
        // The wide gap between 230 and 150 tells a bright label from a dimmed one without fixing
        // either colour exactly.
        EXPECT_GE (brightestInSegment (everyScale, segment), 230) << segment;
        EXPECT_LE (brightestInSegment (twoScales, segment), 150) << segment;
    }
    EXPECT_EQ (brightestInSegment (twoScales, 0), brightestInSegment (everyScale, 0));

    // A press on 200 % reaches the popover only: no size is asked for, and the popover stays open.
    float asked = 0.0f;
    // No window size is 0, so a value still at 0 proves that the callback did not run.
    view->onScaleChange = [&asked] (float s) { asked = s; };
    const juce::Point<float> twoHundred (842.0f + 4.5f * 228.0f / 5.0f, 161.0f);
    EXPECT_EQ (view->hitNameAt (twoHundred), "popover");
    // Going through the mouse handlers, and not through click with a name, includes the hit test
    // at this point, the centre of the last segment.
    view->mouseDown (mouseAt (twoHundred));
    view->mouseUp (mouseAt (twoHundred));
    EXPECT_EQ (asked, 0.0f);
    EXPECT_TRUE (view->settingsOpen);
}

} // namespace
} // namespace quorvane::testing
