/*
 * Decides which characters a font can draw by comparing glyph outlines, and filters text through
 * that test, one character at a time and in order.
 */
#include "ui/FontCoverage.h"

namespace quorvane::ui
{

namespace
{

// A noncharacter: no font maps it, so every font draws its missing-glyph box there.
constexpr juce::juce_wchar noncharacter = 0xFFFF;

} // namespace

bool fontDraws (const juce::Font& font, juce::juce_wchar character)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return false;

    // Differing from the box is enough: a space has an empty outline, which is not the box, so it
    // is kept.
    juce::Path missingGlyph, glyph;
    typeface->getOutlineForGlyph (static_cast<int> (noncharacter), missingGlyph);
    typeface->getOutlineForGlyph (static_cast<int> (character), glyph);
    return glyph != missingGlyph;
}

juce::String drawableText (const juce::Font& font, const juce::String& text)
{
    juce::String drawable;
    for (const auto character : text)
        if (fontDraws (font, character))
            drawable << juce::String::charToString (character);
    return drawable;
}

juce::String DrawableTextFilter::filterNewText (juce::TextEditor& field, const juce::String& newInput)
{
    return drawableText (field.getFont(), newInput);
}

} // namespace quorvane::ui
