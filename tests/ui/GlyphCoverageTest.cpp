#include "params/Catalogue.h"
#include "params/ParameterFactory.h"
#include "ui/FontCoverage.h"
#include "ui/QuorvaneView.h"
#include "ui/Theme.h"
#include "ui/ViewTables.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{

using quorvane::ui::Theme;
namespace params = quorvane::params;

// Characters that are meant to draw no ink: carriage return, space,
// no-break space, soft hyphen, thin space, zero-width space.
bool inkless (juce::juce_wchar character)
{
    return character == '\r' || character == ' ' || character == 0x00A0 || character == 0x00AD || character == 0x2009
           || character == 0x200B;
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

// The notice of missing audio leads from a button to its menu item with a sign beyond ASCII.
TEST_F (GlyphCoverageTest, TheToastStyleDrawsTheNoAudioNoticeAtEveryOfferedScale)
{
    std::set<juce::juce_wchar> wanted;
    for (auto character : quorvane::ui::QuorvaneView::noAudioNoticeText())
        wanted.insert (character);
    ASSERT_EQ (wanted.count (0x203A), 1u);
    for (auto scale : quorvane::ui::tables::windowScales)
        EXPECT_EQ (missingGlyphs (Theme::get().fontFor ("tooltip", scale), wanted), juce::String()) << scale;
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

// Text in a name (a macro's, typed or restored) goes through `drawableText`:
// over Latin, Greek, Cyrillic, punctuation and a few letters of further
// scripts, it must keep every character the font draws and none it lacks.
TEST_F (GlyphCoverageTest, DrawableTextKeepsWhatTheFontDrawsAndNothingElse)
{
    // U+0000 would end the text.
    const std::pair<juce::juce_wchar, juce::juce_wchar> ranges[] {
        { 0x0001, 0x052F }, { 0x1E00, 0x1EFF }, { 0x2000, 0x206F }, { 0x20A0, 0x20CF },
        { 0x2190, 0x21FF }, { 0x2200, 0x22FF }, { 0x3040, 0x305F }, { 0x4E00, 0x4E1F }, { 0x1F3B0, 0x1F3BF },
    };
    juce::String offered;
    for (const auto& [first, last] : ranges)
        for (auto character = first; character <= last; ++character)
            offered << juce::String::charToString (character);

    const auto font = theme.font ("label");
    const auto kept = quorvane::ui::drawableText (font, offered);
    std::set<juce::juce_wchar> keptSet, dropped;
    for (auto character : kept)
        keptSet.insert (character);
    for (auto character : offered)
        if (keptSet.count (character) == 0)
            dropped.insert (character);

    ASSERT_GE (keptSet.size(), 500u);
    EXPECT_EQ (missingGlyphs (font, keptSet), juce::String());
    juce::String droppedText;
    for (auto character : dropped)
        droppedText << juce::String::charToString (character);
    EXPECT_EQ (missingGlyphs (font, dropped), droppedText);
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
