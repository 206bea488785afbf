/*
 * Draws text in white on a black 800 by 100 image and measures the pixels, so that alignment,
 * baseline, squeezing and glyph choice are judged by what appears on screen. inkOf gives the
 * extent of the visible pixels and coverageOf their total brightness. Expected positions come from
 * textWidth or from a second drawing of the same text, so no glyph sizes are written down here.
 * Tolerances of a pixel or two absorb antialiasing at the edges.
 */
#include "ui/Theme.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{

using quorvane::ui::Align;
using quorvane::ui::Theme;

// The top is not recorded because no test needs it. With exclusive ends, right minus left is the
// width in pixels.
struct Ink
{
    int left = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// The extent of every pixel that is not the black ground.
std::optional<Ink> inkOf (const juce::Image& image)
{
    // Stays empty until a pixel brighter than a quarter is found, so a blank image gives nullopt
    // and callers must check before reading it. The threshold leaves out the faintest antialiased
    // edge pixels.
    std::optional<Ink> ink;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > 0.25f)
            {
                // The first lit pixel seeds all three values; starting from Ink's zeros would pin
                // left to 0.
                if (! ink)
                    ink = Ink { x, x + 1, y + 1 };
                ink->left = std::min (ink->left, x);
                ink->right = std::max (ink->right, x + 1);
                ink->bottom = std::max (ink->bottom, y + 1);
            }
    return ink;
}

// The summed brightness of every pixel: how much ink a drawing laid down.
double coverageOf (const juce::Image& image)
{
    // No threshold here: edge pixels add in proportion to their brightness, which lets the sum
    // tell a bold face from a light one.
    double sum = 0.0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += pixels.getPixelColour (x, y).getBrightness();
    return sum;
}

class TextTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    const Theme& theme = Theme::get();
    // At 40 px high, an error of one pixel is small against the text being measured.
    const juce::Font big = theme.font ("label").withHeight (40.0f);

    // A maxWidth of 0 means no limit. The image is cleared to black on creation, which inkOf
    // relies on.
    juce::Image draw (const juce::Font& font, float x, float y, const juce::String& s, Align align, float maxWidth = 0)
    {
        juce::Image image (juce::Image::RGB, 800, 100, true);
        juce::Graphics g (image);
        quorvane::ui::text (g, font, x, y, s, juce::Colours::white, align, maxWidth);
        return image;
    }
};

TEST_F (TextTest, AlignmentMovesTheTextByItsMeasuredWidth)
{
    const juce::String s ("Filters + envelopes");
    const auto width = quorvane::ui::textWidth (big, s);
    const auto left = inkOf (draw (big, 100, 60, s, Align::left));
    // Each x is shifted by the share of the width that its alignment takes off again, so all three
    // drawings should cover the same pixels.
    const auto centre = inkOf (draw (big, 100 + width / 2, 60, s, Align::centre));
    const auto right = inkOf (draw (big, 100 + width, 60, s, Align::right));
    ASSERT_TRUE (left && centre && right);
    EXPECT_NEAR (centre->left, left->left, 1);
    EXPECT_NEAR (right->left, left->left, 1);
    EXPECT_NEAR (right->right, left->right, 1);
}

TEST_F (TextTest, YIsTheBaseline)
{
    // These capitals stand flat on the baseline and have no descenders, so the exclusive bottom of
    // their ink is the baseline itself.
    const auto ink = inkOf (draw (big, 10, 60, "HEXN", Align::left));
    ASSERT_TRUE (ink);
    EXPECT_NEAR (ink->bottom, 60, 1);
}

TEST_F (TextTest, TooWideTextIsSqueezedToSeventyPercentAtMost)
{
    const juce::String s ("Resonance");
    const auto width = quorvane::ui::textWidth (big, s);
    const auto natural = inkOf (draw (big, 10, 60, s, Align::left));
    ASSERT_TRUE (natural);
    const float naturalInk = (float) (natural->right - natural->left);

    struct Case
    {
        float maxWidth, expectedScale;
    };
    // The scale is maxWidth / width held between 0.7 and 1: half the width would need 0.5 but
    // stops at 0.7, 0.85 is used as it is, and double the width does not stretch the text.
    for (const auto& test : { Case { width * 0.5f, 0.7f }, Case { width * 0.85f, 0.85f },
                              Case { width * 2.0f, 1.0f }, Case { 0.0f, 1.0f } })
    {
        const auto ink = inkOf (draw (big, 10, 60, s, Align::left, test.maxWidth));
        ASSERT_TRUE (ink);
        EXPECT_NEAR ((float) (ink->right - ink->left), naturalInk * test.expectedScale, 2.0f) << test.maxWidth;
    }
}

TEST_F (TextTest, RightAlignedSqueezedTextEndsAtX)
{
    const juce::String s ("Resonance");
    const auto width = quorvane::ui::textWidth (big, s);
    // Text left-aligned at 700 - width ends at 700, so it shows where the last glyph's ink should
    // stop. Squeezing to 0.8 must keep that end fixed and move only the start.
    const auto natural = inkOf (draw (big, 700 - width, 60, s, Align::left));
    const auto squeezed = inkOf (draw (big, 700, 60, s, Align::right, width * 0.8f));
    ASSERT_TRUE (natural && squeezed);
    EXPECT_NEAR (squeezed->right, natural->right, 2);
}

TEST_F (TextTest, EmptyTextDrawsNothing)
{
    // Centring and a width limit both work from the measured width, which is zero here.
    EXPECT_FALSE (inkOf (draw (big, 10, 60, {}, Align::centre, 50)));
}

// JUCE 7 caches rendered glyphs by family and style name: fonts that shared a
// name would draw one another's glyphs. Drawn one after another at one height
// through the shared cache, each font's text must match its own outlines.
TEST_F (TextTest, EachFontDrawsItsOwnGlyphs)
{
    const juce::String sample ("Wag8");
    // One style for each of the nine typefaces.
    for (const char* style : { "label", "session-meta", "tooltip", "rating", "heading", "title", "sure", "guess", "value" })
    {
        // One common height, so that only the font's names can keep the cached glyphs apart.
        const auto font = theme.font (style).withHeight (60.0f);
        const auto drawn = draw (font, 10, 80, sample, Align::left);

        // The reference is filled from the glyph outlines as paths, which does not go through the
        // glyph cache.
        juce::Image outlined (juce::Image::RGB, 800, 100, true);
        {
            juce::Graphics g (outlined);
            g.setColour (juce::Colours::white);
            juce::GlyphArrangement line;
            line.addLineOfText (font, sample, 10, 80);
            for (int i = 0; i < line.getNumGlyphs(); ++i)
            {
                juce::Path outline;
                line.getGlyph (i).createPath (outline);
                g.fillPath (outline);
            }
        }

        const auto drawnInk = inkOf (drawn), outlinedInk = inkOf (outlined);
        ASSERT_TRUE (drawnInk && outlinedInk) << style;
        EXPECT_NEAR (drawnInk->left, outlinedInk->left, 1) << style;
        EXPECT_NEAR (drawnInk->right, outlinedInk->right, 1) << style;
        // Two faces may have nearly the same extent, so the amount of ink is compared as well, to
        // within 6 percent.
        EXPECT_NEAR (coverageOf (drawn), coverageOf (outlined), 0.06 * coverageOf (outlined)) << style;
    }
}

} // namespace
