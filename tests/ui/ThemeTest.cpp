/*
 * Checks the theme's lookups of colours, dimensions, durations, easings, temperature bands and
 * fonts, together with the fallback for an unknown name. The fixture's tests read the shared theme
 * from Theme::get(), while the ThemeFromText tests build their own from JSON text to show what
 * partial or malformed input leaves behind. Expected values and map sizes are written out as
 * literals, so adding or changing a design token means changing the numbers here too. JUCE is
 * initialised before a theme is touched in both kinds of test, because themes hold typefaces.
 */
#include "ui/Theme.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <set>

namespace
{

using quorvane::ui::Theme;

class ThemeTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    const Theme& theme = Theme::get();
};

TEST_F (ThemeTest, ColoursFromTheTokens)
{
    // Values are ARGB, while the token text carries its alpha last. Names are case sensitive, so
    // "Accent" is as unknown as "no-such-colour" and both give magenta.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "accent", 0xFFFF4B1F },   { "panel", 0xFF1A1A18 },          { "ground", 0xFF0C0C0B },
        { "field", 0x0DECEBE6 },    { "knob-cap-drag", 0x38ECEBE6 },  { "temp-hover-3", 0x1A0C0C0B },
        { "mod", 0xFFD2FF3B },      { "sticker-shadow", 0xFF0C0C0B }, { "row-hover", 0x14ECEBE6 },
        { "no-such-colour", 0xFFFF00FF }, { "", 0xFFFF00FF },         { "Accent", 0xFFFF00FF },
    };
    for (const auto& [name, argb] : cases)
    {
        // The free function c is a shortcut to the shared theme and must agree with the member
        // lookup for each name.
        EXPECT_EQ (quorvane::ui::c (name).getARGB(), argb) << name;
        EXPECT_EQ (theme.colour (name).getARGB(), argb) << name;
    }
    // A null name is a valid argument and counts as unknown.
    EXPECT_EQ (quorvane::ui::c (nullptr).getARGB(), 0xFFFF00FFu);
    EXPECT_EQ (theme.colours.size(), 44u);
}

TEST_F (ThemeTest, ParseColour)
{
    // Six characters after the leading # signs make an opaque colour. Other lengths are read as
    // one hex number whose lowest byte becomes the alpha: "#12345" is 0x12345, so 0x45 moves to
    // the top and 0x123 stays, giving 0x45000123. Characters that are not hex digits are skipped
    // but still count towards the length, so "#1x2y3z4w5v6u" yields the digits 123456 and yet
    // becomes 0x56001234 instead of an opaque colour.
    const std::pair<const char*, juce::uint32> cases[] = {
        { "#ECEBE6", 0xFFECEBE6 },     { "  #ecebe6 \t", 0xFFECEBE6 }, { "##ECEBE6", 0xFFECEBE6 },
        { "#ECEBE60D", 0x0DECEBE6 },   { "ECEBE6", 0xFFECEBE6 },       { "#FF4B1F80", 0x80FF4B1F },
        { "#12345", 0x45000123 },      { "#1x2y3z4w5v6u", 0x56001234 }, { "", 0x00000000 },
        { "#000000", 0xFF000000 },
    };
    for (const auto& [text, argb] : cases)
        EXPECT_EQ (Theme::parseColour (text).getARGB(), argb) << text;
}

TEST_F (ThemeTest, Easings)
{
    struct Case
    {
        const char* name;
        // A tolerance of zero asks for the exact value, used where the result must not depend on
        // solving the curve.
        float t, expected, tolerance;
    };
    // Time is held to 0..1 before the curve is applied, so 1.2 ends at 1 and -0.3 at 0, and NaN
    // counts as 0. The output is not held: marcato overshoots to about 1.087 halfway. An unknown
    // name eases linearly.
    const Case cases[] = {
        { "legato", 0.5f, 0.5f, 1.0e-6f },    { "legato", 0.25f, 0.0708f, 5.0e-4f },
        { "marcato", 0.5f, 1.087f, 1.0e-3f }, { "marcato", 0.25f, 0.816f, 1.0e-3f },
        { "marcato", 0.0f, 0.0f, 0.0f },      { "marcato", 1.2f, 1.0f, 0.0f },
        { "marcato", 1.0f, 1.0f, 0.0f },      { "nothing", -0.3f, 0.0f, 0.0f },
        { "nothing", 0.3f, 0.3f, 0.0f },      { "tenuto", 0.5f, 0.5f, 1.0e-6f },
        { "legato", std::nanf (""), 0.0f, 0.0f },  { "nothing", std::nanf (""), 0.0f, 0.0f },
    };
    // EXPECT_NEAR also fails on a NaN result, because no comparison with NaN holds.
    for (const auto& test : cases)
        EXPECT_NEAR (theme.ease (test.name, test.t), test.expected, test.tolerance) << test.name << " at " << test.t;
}

TEST_F (ThemeTest, DimensionsDurationsAndTemperature)
{
    // The second argument is the fallback. Passing 0 here keeps a missing token from matching the
    // expected value by chance.
    EXPECT_EQ (theme.dimension ("slider-track-height", 0.0f), 8.0f);
    EXPECT_EQ (theme.dimension ("knob-dot-reach", 0.0f), 0.58f);
    EXPECT_EQ (theme.dimension ("nothing", 7.5f), 7.5f);
    EXPECT_EQ (theme.dimensions.size(), 44u);
    EXPECT_EQ (theme.duration ("temperatureChange"), 500.0f);
    EXPECT_EQ (theme.duration ("note-32nd"), 62.5f);
    // Durations take no fallback argument, so an unknown name gives 0.
    EXPECT_EQ (theme.duration ("nothing"), 0.0f);
    EXPECT_EQ (theme.durations.size(), 18u);

    // Three thresholds divide confidence into four bands, which is why the colour arrays below
    // have four entries.
    EXPECT_EQ (theme.temperatureThresholds, (std::array<float, 3> { 0.25f, 0.5f, 0.75f }));
    const juce::uint32 ground[] = { 0xFF2E40FF, 0xFF7C88FF, 0xFFFF9BD0, 0xFFFF4B1F };
    const juce::uint32 text[] = { 0xFFECEBE6, 0xFF0C0C0B, 0xFF0C0C0B, 0xFF0C0C0B };
    // Each hover colour is its band's text colour at a low alpha: ECEBE6 at 0x29 on the first band
    // and 0C0C0B at 0x1A on the others.
    const juce::uint32 hover[] = { 0x29ECEBE6, 0x1A0C0C0B, 0x1A0C0C0B, 0x1A0C0C0B };
    for (size_t band = 0; band < 4; ++band)
    {
        EXPECT_EQ (theme.temperatureGround[band].getARGB(), ground[band]) << band;
        EXPECT_EQ (theme.temperatureText[band].getARGB(), text[band]) << band;
        EXPECT_EQ (theme.temperatureHover[band].getARGB(), hover[band]) << band;
    }
}

TEST_F (ThemeTest, TemperatureBandCountsThresholdsReached)
{
    // A threshold counts as soon as it is equalled: 0.2499 is still band 0 and 0.25 is band 1. NaN
    // reaches no threshold and gives 0, while infinity reaches all three.
    const std::pair<float, int> cases[] = {
        { -1.0f, 0 }, { 0.0f, 0 }, { 0.2499f, 0 }, { 0.25f, 1 }, { 0.4999f, 1 }, { 0.5f, 2 },
        { 0.75f, 3 }, { 1.0f, 3 }, { std::nanf (""), 0 }, { INFINITY, 3 },
    };
    for (const auto& [confidence, band] : cases)
        EXPECT_EQ (theme.temperatureBand (confidence), band) << confidence;
}

TEST_F (ThemeTest, EveryStyleHasItsFontFile)
{
    // style, family of its file, em size
    struct Case
    {
        const char* style;
        const char* family;
        float size;
        // True for the styles whose face is drawn on a pixel grid; fontFor swaps that face for
        // another at fractional scales.
        bool pixelGrid;
    };
    const Case cases[] = {
        { "label", "Anybody Label", 10.5f, false },   { "menu", "Anybody Label", 11, false },
        { "note", "Anybody Label", 10.5f, false },    { "tooltip", "Anybody Button", 11, false },
        { "button", "Anybody Button", 12, false },    { "button-small", "Anybody Button", 11, false },
        { "tab", "Anybody Button", 12, false },       { "title", "Anybody Title", 12, false },
        { "heading", "Anybody Heading", 12, false },  { "rating", "Anybody Rating", 11, false },
        { "sure", "Anybody Sure", 22, false },        { "guess", "Anybody Guess", 18, false },
        { "session", "Anybody Heading", 13, false },  { "session-meta", "Anybody Body", 12, false },
        { "value", "Departure Mono", 11, true },      { "index", "Departure Mono", 11, true },
    };
    // Equal sizes mean that a style added to the theme needs a row here. The reverse case, a row
    // whose style is gone, fails when at() throws.
    ASSERT_EQ (theme.styles.size(), std::size (cases));
    for (const auto& test : cases)
    {
        const auto& style = theme.styles.at (test.style);
        ASSERT_NE (style.typeface, nullptr) << test.style;
        EXPECT_EQ (style.typeface->getName(), test.family) << test.style;
        EXPECT_EQ (style.size, test.size) << test.style;
        EXPECT_EQ (style.pixelGrid, test.pixelGrid) << test.style;
    }
    // Styles that use the same font file share one typeface object instead of loading it again.
    EXPECT_EQ (theme.styles.at ("session").typeface.get(), theme.styles.at ("heading").typeface.get());
    EXPECT_EQ (theme.styles.at ("tab").typeface.get(), theme.styles.at ("button").typeface.get());
}

TEST_F (ThemeTest, NineDistinctTypefaces)
{
    // Sixteen styles share nine faces. Pointers show that the faces are separate objects, and the
    // name strings show that JUCE can also tell them apart by family and style.
    std::set<juce::Typeface*> typefaces;
    std::set<juce::String> families;
    for (const auto& [name, style] : theme.styles)
    {
        typefaces.insert (style.typeface.get());
        families.insert (style.typeface->getName() + "/" + style.typeface->getStyle());
    }
    EXPECT_EQ (typefaces.size(), 9u);
    EXPECT_EQ (families.size(), 9u);
}

// Widths follow from the font files' advances: Departure Mono's digits are
// 350 of 550 units, Anybody Label's "H" 1275 and Body's 1232 of 2000.
TEST_F (ThemeTest, FontsAreSizedByTheirEm)
{
    using quorvane::ui::textWidth;
    // Ten digits at 11 px come to 10 * 350 / 550 * 11 = 70 px.
    EXPECT_NEAR (textWidth (theme.font ("value"), "0000000000"), 10 * 350.0f / 550.0f * 11.0f, 0.01f);
    EXPECT_NEAR (textWidth (theme.font ("label"), "HHHH"), 4 * 1275.0f / 2000.0f * 10.5f, 0.01f);
    EXPECT_NEAR (textWidth (theme.font ("session-meta"), "HHHH"), 4 * 1232.0f / 2000.0f * 12.0f, 0.01f);
    // A JUCE font height spans ascent plus descent, not the em, so an 11 px em becomes 11 * 700 /
    // 550 = 14.
    EXPECT_NEAR (theme.font ("value").getHeight(), 11.0f * 700.0f / 550.0f, 1.0e-4f);
    EXPECT_NEAR (theme.font ("label").getHeight(), 10.5f * 2070.0f / 2000.0f, 1.0e-4f);
}

TEST_F (ThemeTest, FontForFallsBackOffThePixelGrid)
{
    // JUCE heights per em: Departure Mono (550 + 150) / 550, Anybody (1590 + 480) / 2000.
    const float mono = 700.0f / 550.0f, anybody = 2070.0f / 2000.0f;
    struct Case
    {
        const char* style;
        float scale;
        const char* family;
        float height; // 0: the stand-in face, checked by its figures below
    };
    // Near-whole scales such as 1.005 and 0.995 keep the pixel face, but 1.02 is already too far
    // off. Styles without a pixel grid keep their own face at a fractional scale. Heights are
    // given before scaling, so "value" is equally high at 1 and at 2.
    const Case cases[] = {
        { "value", 1.0f, "Departure Mono", 11 * mono },   { "value", 2.0f, "Departure Mono", 11 * mono },
        { "value", 1.005f, "Departure Mono", 11 * mono }, { "index", 0.995f, "Departure Mono", 11 * mono },
        { "value", 1.25f, "Anybody Label", 0 },           { "index", 0.75f, "Anybody Label", 0 },
        { "value", 1.5f, "Anybody Label", 0 },            { "value", 1.02f, "Anybody Label", 0 },
        { "guess", 1.25f, "Anybody Guess", 18 * anybody }, { "button", 2.0f, "Anybody Button", 12 * anybody },
    };
    // The typeface returns its outline for a font of height 1, so the bounds are multiplied by the
    // font's real height.
    const auto figureHeight = [] (const juce::Font& font)
    {
        juce::Path zero;
        font.getTypefacePtr()->getOutlineForGlyph ('0', zero);
        return zero.getBounds().getHeight() * font.getHeight();
    };
    // Departure Mono's figures are 400 of its 550 units tall.
    const float pixelFigures = 11.0f * 400.0f / 550.0f;
    for (const auto& test : cases)
    {
        const auto font = theme.fontFor (test.style, test.scale);
        EXPECT_EQ (font.getTypefaceName(), test.family) << test.style << " at " << test.scale;
        if (test.height > 0)
            EXPECT_NEAR (font.getHeight(), test.height, 1.0e-4f) << test.style << " at " << test.scale;
        else
            EXPECT_NEAR (figureHeight (font), pixelFigures, 0.01f) << test.style << " at " << test.scale;
    }
}

// An unknown style gives JUCE's default face at height 11, and a fractional scale does not change
// that.
TEST_F (ThemeTest, MissingStyleGivesTheDefaultFont)
{
    const auto font = theme.font ("no-such-style");
    EXPECT_EQ (font.getHeight(), 11.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font (11.0f).getTypefaceName());
    EXPECT_EQ (theme.fontFor ("no-such-style", 1.25f).getHeight(), 11.0f);
}

TEST (ThemeFromText, MissingGroupsLeaveMapsEmptyAndDefaultsInForce)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The inputs go from no JSON at all, through JSON of the wrong shape, to groups whose values
    // have the wrong type. None may throw or leave a half-filled map.
    for (const char* text : { "", "not json", "[1, 2]", "{}", R"({"color": 3, "motion": {"ease": []}})" })
    {
        const Theme theme (text);
        EXPECT_TRUE (theme.colours.empty()) << text;
        EXPECT_TRUE (theme.dimensions.empty() && theme.durations.empty() && theme.easings.empty()) << text;
        EXPECT_TRUE (theme.styles.empty()) << text;
        EXPECT_EQ (theme.temperatureThresholds, (std::array<float, 3> { 0.25f, 0.5f, 0.75f })) << text;
        // An unset temperature colour is transparent black, whereas a lookup by name falls back to
        // magenta.
        EXPECT_EQ (theme.temperatureGround[3].getARGB(), 0u) << text;
        EXPECT_EQ (theme.colour ("accent").getARGB(), 0xFFFF00FFu) << text;
    }
}

TEST (ThemeFromText, ShortOrOddEntriesAreSkippedOrDefaulted)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // One entry for each rule: a repeated key, a number in place of a colour, a curve with three
    // numbers instead of four, a style without a size, a style that is not an object, a size given
    // as text, and two thresholds instead of three.
    const Theme theme (R"({
        "color": { "a": "#102030", "a": "#405060", "b": 12 },
        "motion": { "ease": { "short": [0.1, 0.2, 0.3], "fine": [0, 0, 1, 1] } },
        "type": { "value": {}, "odd": 5, "label": { "size": "9.5" } },
        "temperature": { "thresholds": [0.1, 0.2], "ground": ["#111111", "#222222", "#333333", "#444444"] }
    })");
    // The later of two equal keys wins.
    EXPECT_EQ (theme.colour ("a").getARGB(), 0xFF405060u);
    // The number 12 is read as the text "12", so its only byte becomes the alpha and the colour
    // bits stay zero.
    EXPECT_EQ (theme.colour ("b").getARGB(), 0x12000000u);
    EXPECT_EQ (theme.easings.count ("short"), 0u);
    // Control points at (0, 0) and (1, 1) make the curve a straight line, so the output equals the
    // input.
    EXPECT_NEAR (theme.ease ("fine", 0.3f), 0.3f, 1.0e-6f);
    EXPECT_EQ (theme.styles.at ("value").size, 0.0f);
    // The typeface follows from the style's name and not from its entry. A name without a face of
    // its own, such as "odd", gets Anybody Label.
    EXPECT_EQ (theme.styles.at ("value").typeface->getName(), "Departure Mono");
    EXPECT_EQ (theme.styles.at ("odd").size, 0.0f);
    EXPECT_EQ (theme.styles.at ("odd").typeface->getName(), "Anybody Label");
    EXPECT_EQ (theme.styles.at ("label").size, 9.5f);
    // A threshold list of the wrong length is dropped whole; its two values do not overwrite the
    // first two defaults.
    EXPECT_EQ (theme.temperatureThresholds, (std::array<float, 3> { 0.25f, 0.5f, 0.75f }));
    EXPECT_EQ (theme.temperatureGround[3].getARGB(), 0xFF444444u);
    EXPECT_EQ (theme.temperatureText[3].getARGB(), 0u);
}

} // namespace
