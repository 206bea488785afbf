#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace quorvane
{

/** The largest settings file read: the saved state's text (four characters for three bytes) of a
    state blob of the largest text the state reader takes (2 MB, StateBlob.h) is 2.8 MB; the other
    settings are a few kilobytes. A larger file is refused before it is read. */
inline constexpr std::size_t largestSettingsFileBytes = std::size_t { 4 } << 20;

/** The settings other than the saved state, as JUCE writes them back, at most. JUCE's XML reader
    copies a whole value for every character reference in it, so what it reads back must be small;
    the program's own are a device setup and a few numbers and paths, well under 2 KB. */
inline constexpr std::size_t largestSettingsBytesBesideSavedState = std::size_t { 32 } << 10;

/** A settings file's text as the program reads it. */
struct SettingsDocument
{
    /** The document, or nullptr when the text is refused whole. */
    std::unique_ptr<juce::XmlElement> document;

    /** The text held a saved state that would not be restored (ShellSettings.h); the document
        leaves it out. */
    bool savedStateRefused = false;
};

/** The settings file's `text`, read with the one reader of outside text (OutsideXml.h) and kept
    only in the form JUCE's PropertiesFile writes, so that the document written back from it is text
    JUCE's own reader reads back linearly and within its stack, and unchanged:
    - the root is "PROPERTIES" without attributes, and its children are "VALUE" elements only;
    - a "VALUE" has a "name" no other one has, not empty, and either a "val" attribute holding no
      '<' (JUCE tries every value as XML at each save, with a recursive reader) or one element
      child: elements and attributes only, their names of ASCII letters, digits and "_-.:";
    - the whole is at most `largestSettingsFileBytes` and, written back without the saved state,
      at most `largestSettingsBytesBesideSavedState`.
    JUCE's binary and compressed binary settings formats are not XML, so they are refused. A saved
    state that would not be restored is left out of the document rather than refusing it whole. */
SettingsDocument readSettingsDocument (std::string_view text);

/** The properties JUCE's PropertiesFile reads from a document of that form: each "VALUE"'s "val",
    or its element child on one line without a header. */
juce::StringPairArray propertiesOf (const juce::XmlElement& document);

} // namespace quorvane
