/*
 * Reduces a saved interface tree, and the macro names in it, to what the program itself would
 * write. The tree filter copies accepted properties into a fresh tree of the same type, so the
 * tree passed in is left unchanged. Restored and typed names end in the same character filter, so
 * both obey one rule.
 */
#include "InterfaceTree.h"

#include "files/XmlCharacter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quorvane
{

namespace
{
    const juce::Identifier scaleName { "scale" };
    const juce::Identifier keyboardName { "keyboard" };

    /** The first `mostCharacters` characters of the text that XML can carry: a restored name may be
        as long as the reader lets a value be, and only its first few are kept. */
    juce::String xmlCharactersOf (const juce::String& text, int mostCharacters)
    {
        juce::String kept;
        int count = 0;
        // The count rises only for a character that is kept, so refused ones use up none of the
        // limit: with a limit of 2, the characters a, U+0001, b, c give "ab".
        for (auto p = text.getCharPointer(); ! p.isEmpty() && count < mostCharacters;)
            if (const auto c = p.getAndAdvance(); isXmlCharacter (static_cast<char32_t> (c)))
            {
                kept << juce::String::charToString (c);
                ++count;
            }
        return kept;
    }

    bool isMacroName (const juce::Identifier& name)
    {
        static const juce::Identifier macroNames[] { "macroName1", "macroName2", "macroName3", "macroName4" };
        return std::find (std::begin (macroNames), std::end (macroNames), name) != std::end (macroNames);
    }
}

juce::String keptMacroName (const juce::String& name)
{
    return xmlCharactersOf (name, longestMacroNameCharacters);
}

juce::String typedMacroName (const juce::String& typed)
{
    // The first pass has the whole length as its limit and cuts nothing; it lets the trim reach
    // spaces that stood behind a refused character. Trimming after the cut instead would let
    // sixteen leading spaces use up the whole name.
    return keptMacroName (xmlCharactersOf (typed, typed.length()).trim());
}

juce::ValueTree keptInterface (const juce::ValueTree& interface)
{
    if (! interface.isValid())
        return {};

    juce::ValueTree kept (interface.getType());
    for (int i = 0; i < interface.getNumProperties(); ++i)
    {
        const auto name = interface.getPropertyName (i);
        const auto& value = interface[name];
        if (name == scaleName)
        {
            if (const auto scale = static_cast<double> (value); std::isfinite (scale))
                kept.setProperty (name, scale, nullptr);
        }
        else if (name == keyboardName)
        {
            kept.setProperty (name, static_cast<bool> (value), nullptr);
        }
        else if (isMacroName (name))
        {
            kept.setProperty (name, keptMacroName (value.toString()), nullptr);
        }
    }
    return kept;
}

} // namespace quorvane
