#include "params/Catalogue.h"
#include "params/ParameterFactory.h"
#include "ui/Theme.h"
#include "ui/ViewTables.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{

using quorvane::ui::Theme;
namespace params = quorvane::params;

// Characters that are meant to draw no ink: space, no-break space, soft hyphen.
bool inkless (juce::juce_wchar character)
{
    return character == ' ' || character == 0x00A0 || character == 0x00AD;
}

// Every character of every value text the catalogue formats: each choice, and
// each number over a fine sweep of its range, both ends included (a level of
// 0 is "−∞ dB", a time at its top may be "Hold").
std::set<juce::juce_wchar> valueTextCharacters()
{
    constexpr int steps = 400;
    std::set<juce::juce_wchar> characters;
    for (const auto& def : params::all())
    {
        const auto add = [&] (float plain)
        {
            for (auto character : quorvane::formatValue (def, plain))
                characters.insert (character);
        };
        if (! def.choices.empty())
            for (std::size_t i = 0; i < def.choices.size(); ++i)
                add ((float) i);
        else
            for (int step = 0; step <= steps; ++step)
                add (params::fromNormalised (def, (float) step / (float) steps));
    }
    return characters;
}

// Printable ASCII, Latin-1 Supplement and Latin Extended-A: what a person may
// type into a macro's name in a Latin-script language.
std::set<juce::juce_wchar> latinCharacters()
{
    std::set<juce::juce_wchar> characters;
    for (juce::juce_wchar character = 0x20; character <= 0x7E; ++character)
        characters.insert (character);
    for (juce::juce_wchar character = 0xA0; character <= 0x17F; ++character)
        characters.insert (character);
    return characters;
}

// The characters of `wanted` that the font draws as its missing-glyph shape
// (or, for a character that should show ink, as nothing).
juce::String missingGlyphs (const juce::Font& font, const std::set<juce::juce_wchar>& wanted)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return "(no typeface)";

    // U+0378 is unassigned: every font draws its missing-glyph shape there.
    juce::Path missingShape;
    typeface->getOutlineForGlyph (0x0378, missingShape);

    juce::String missing;
    for (auto character : wanted)
    {
        juce::Path shape;
        typeface->getOutlineForGlyph ((int) character, shape);
        const bool drawsInk = ! shape.isEmpty();
        if (shape == missingShape || (! inkless (character) && ! drawsInk))
            missing << juce::String::charToString (character);
    }
    return missing;
}

class GlyphCoverageTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    const Theme& theme = Theme::get();
};

TEST_F (GlyphCoverageTest, TheProbeTellsAMissingGlyph)
{
    const std::set<juce::juce_wchar> unassigned { 0x0378, 0x0379 };
    EXPECT_EQ (missingGlyphs (theme.font ("label"), unassigned), juce::String::charToString (0x0378) + juce::String::charToString (0x0379));
    EXPECT_TRUE (missingGlyphs (theme.font ("label"), { 'A', ' ', 0x2212 }).isEmpty());
}

TEST_F (GlyphCoverageTest, EveryStyleDrawsEveryValueTextAtEveryOfferedScale)
{
    const auto wanted = valueTextCharacters();
    // The sweep must reach the texts that need more than ASCII.
    const juce::juce_wchar beyondAscii[] = { 0x2212, 0x221E, 0x00B0 };
    for (auto character : beyondAscii)
        ASSERT_EQ (wanted.count (character), 1u) << (int) character;

    for (const auto& [name, style] : theme.styles)
        for (auto scale : quorvane::ui::tables::windowScales)
            EXPECT_EQ (missingGlyphs (theme.fontFor (name, scale), wanted), juce::String()) << name << " at " << scale;
}

// U+0149 (ʼn) is deprecated in favour of an apostrophe and n and is not in the
// pixel font; its styles ("value", "index") show numbers and value texts only.
TEST_F (GlyphCoverageTest, EveryStyleDrawsLatinOneAndLatinExtendedA)
{
    const auto latin = latinCharacters();
    auto pixelLatin = latin;
    pixelLatin.erase (0x0149);

    for (const auto& [name, style] : theme.styles)
        for (auto scale : quorvane::ui::tables::windowScales)
        {
            const bool pixelFont = style.pixelGrid && std::abs (scale - std::round (scale)) <= 0.01f;
            EXPECT_EQ (missingGlyphs (theme.fontFor (name, scale), pixelFont ? pixelLatin : latin), juce::String())
                << name << " at " << scale;
        }
}

// Ink bounds of a character's outline, in units of the font's height.
juce::Rectangle<float> inkOf (const juce::Font& font, juce::juce_wchar character)
{
    juce::Path shape;
    font.getTypefacePtr()->getOutlineForGlyph ((int) character, shape);
    return shape.getBounds();
}

// Value texts and names such as "Sub + noise" put signs beside figures and
// lowercase letters: a sign much smaller than the x-height, or hung well below
// the figures' middle, reads as a dot or a bullet at small sizes.
TEST_F (GlyphCoverageTest, SignsStandAsLargeAsTheTextAroundThem)
{
    const juce::juce_wchar signs[] = { '+', 0x2212, 0x221E };
    for (const auto& [name, style] : theme.styles)
        for (auto scale : quorvane::ui::tables::windowScales)
        {
            const auto font = theme.fontFor (name, scale);
            const auto figure = inkOf (font, '0');
            const auto xHeight = inkOf (font, 'x').getHeight();
            for (auto sign : signs)
            {
                const auto ink = inkOf (font, sign);
                const auto span = sign == 0x2212 ? ink.getWidth() : ink.getHeight();
                EXPECT_GE (span, 0.7f * xHeight) << name << " at " << scale << ": sign " << (int) sign;
                EXPECT_NEAR (ink.getCentreY(), figure.getCentreY(), 0.12f * figure.getHeight())
                    << name << " at " << scale << ": sign " << (int) sign;
            }
        }
}

} // namespace
