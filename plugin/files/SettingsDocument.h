#pragma once

#include "SettingsBounds.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane
{

/** A settings file's text as the program reads it. */
struct SettingsDocument
{
    /** The document, or nullptr when the text is refused whole. Values written in the escape
        (SettingsEscape.h) are held unescaped, without their mark. */
    std::unique_ptr<juce::XmlElement> document;

    /** The text held a saved state that would not be restored (ShellSettings.h); the document
        leaves it out. */
    bool savedStateRefused = false;
};

/** The settings file's `text`, read with the one reader of outside text (OutsideXml.h) and kept
    only in the form the program writes (`settingsFileText`), which is the form JUCE's
    PropertiesFile writes:
    - the root is "PROPERTIES" without attributes, and its children are "VALUE" elements only;
    - a "VALUE" has a "name" no other one has, not empty, and either a "val" attribute or one
      element child: elements and attributes only, their names of ASCII letters, digits and
      "_-.:". It may be marked `escaped="%"`: then every attribute value in it, its name too, is
      in the escape of SettingsEscape.h;
    - the device setup (ShellSettings.h), which JUCE's own reader parses, is an element child,
      or a "val" without '<';
    - the whole is at most `largestSettingsFileBytes`, a value at most
      `largestSavedStateTextBytes`, and the settings other than the saved state, written again, at
      most `largestSettingsBytesBesideSavedState`.
    JUCE's binary and compressed binary settings formats are not XML, so they are refused. A saved
    state that would not be restored is left out of the document rather than refusing it whole. */
SettingsDocument readSettingsDocument (std::string_view text);

/** The properties of a document of that form: each "VALUE"'s "val", or its element child as JUCE
    writes an element on one line without a header (which is what JUCE's standalone window stores
    and parses). */
juce::StringPairArray propertiesOf (const juce::XmlElement& document);

/** The settings file's text for `properties`, in the order they are held: a "VALUE" for each, the
    text of an element as an element child (as JUCE's PropertiesFile wrote it), anything else as
    "val", and in the escape only a value that holds what XML cannot carry. What it writes within
    the bounds above, `readSettingsDocument` reads back as the same properties. */
std::string settingsFileText (const juce::StringPairArray& properties);

/** Whether `settingsFileText` writes the setting `name` = `value` with both byte for byte as they
    stand, in a "val" attribute: nothing in them that markup, XML's reading of an attribute or the
    escape would change. Memory-block text (the saved state) is. Only printable ASCII is taken, so
    a value this misses may still be written as it stands. */
bool isWrittenAsItStands (std::string_view name, std::string_view value);

} // namespace quorvane
