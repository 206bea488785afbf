#include "ui/Theme.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{

using quorvane::ui::Align;
using quorvane::ui::Theme;

struct Ink
{
    int left = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// The extent of every pixel that is not the black ground.
std::optional<Ink> inkOf (const juce::Image& image)
{
    std::optional<Ink> ink;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > 0.25f)
            {
                if (! ink)
                    ink = Ink { x, x + 1, y + 1 };
                ink->left = std::min (ink->left, x);
                ink->right = std::max (ink->right, x + 1);
                ink->bottom = std::max (ink->bottom, y + 1);
            }
    return ink;
}

class TextTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    const Theme& theme = Theme::get();
    const juce::Font big = theme.font ("label").withHeight (40.0f);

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
    const auto centre = inkOf (draw (big, 100 + width / 2, 60, s, Align::centre));
    const auto right = inkOf (draw (big, 100 + width, 60, s, Align::right));
    ASSERT_TRUE (left && centre && right);
    EXPECT_NEAR (centre->left, left->left, 1);
    EXPECT_NEAR (right->left, left->left, 1);
    EXPECT_NEAR (right->right, left->right, 1);
}

TEST_F (TextTest, YIsTheBaseline)
{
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
    const auto natural = inkOf (draw (big, 700 - width, 60, s, Align::left));
    const auto squeezed = inkOf (draw (big, 700, 60, s, Align::right, width * 0.8f));
    ASSERT_TRUE (natural && squeezed);
    EXPECT_NEAR (squeezed->right, natural->right, 2);
}

TEST_F (TextTest, EmptyTextDrawsNothing)
{
    EXPECT_FALSE (inkOf (draw (big, 10, 60, {}, Align::centre, 50)));
}

// JUCE 7 caches glyphs by family and style name: fonts that shared a name
// would draw one another's glyphs. Each of the nine files, drawn at one
// height through the shared cache, must give a picture of its own.
TEST_F (TextTest, EachFontDrawsItsOwnGlyphs)
{
    std::vector<std::pair<juce::String, juce::Image>> drawn;
    for (const char* style : { "label", "tooltip", "title", "heading", "rating", "sure", "guess", "session-meta", "value" })
    {
        const auto font = theme.font (style).withHeight (30.0f);
        drawn.emplace_back (style, draw (font, 10, 60, "Quorvane 0123 Hot", Align::left));
    }

    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b)
        {
            const juce::Image::BitmapData first (drawn[a].second, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData second (drawn[b].second, juce::Image::BitmapData::readOnly);
            int differing = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 800; ++x)
                    differing += first.getPixelColour (x, y) != second.getPixelColour (x, y);
            EXPECT_GT (differing, 200) << drawn[a].first << " and " << drawn[b].first;
        }
}

} // namespace
