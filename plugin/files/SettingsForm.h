#pragma once

// The settings file's form, shared by its reader (SettingsDocument.cpp) and its writer
// (SettingsText.cpp); its helpers are in SettingsForm.cpp.

#include "OutsideXml.h"
#include "SettingsBounds.h"

#include <juce_core/juce_core.h>

#include <string>

namespace quorvane::settingsForm
{

inline constexpr const char* rootTag = "PROPERTIES";
inline constexpr const char* valueTag = "VALUE";
inline constexpr const char* nameAttribute = "name";
inline constexpr const char* plainValueAttribute = "val";
// Marks a "VALUE" whose attribute values are all in the escape of SettingsEscape.h.
inline constexpr const char* escapedAttribute = "escaped";
inline constexpr const char* escapedMark = "%";

inline constexpr int rootAndValueDepth = 2;

inline constexpr OutsideXmlLimits fileLimits {
    .maxTextBytes = largestSettingsFileBytes,
    .maxDepth = rootAndValueDepth + 6, // a device setup and its MIDI devices, with room
    .maxElements = 4096,
    .maxAttributesPerElement = 64,
    .maxValueBytes = largestSavedStateTextBytes,
    .maxAttributes = 4096,
};

/** The limits on the text of one element value, which sits two levels below the file's root. */
inline constexpr OutsideXmlLimits elementValueLimits {
    .maxTextBytes = fileLimits.maxTextBytes,
    .maxDepth = fileLimits.maxDepth - rootAndValueDepth,
    .maxElements = fileLimits.maxElements,
    .maxAttributesPerElement = fileLimits.maxAttributesPerElement,
    .maxValueBytes = fileLimits.maxValueBytes,
    .maxAttributes = fileLimits.maxAttributes,
};

/** Elements and attributes only, their names of the characters JUCE's reader takes for a name
    whatever the locale, and that XML allows too. */
bool isElementValue (const juce::XmlElement& element);

/** Every attribute value of `element` and of the elements in it, unescaped; false when one is not
    in the escape. */
bool unescapeAttributes (juce::XmlElement& element);

/** The bytes a juce::String holds, which need not be UTF-8 (a file name from the disk). */
inline std::string bytesOf (const juce::String& text)
{
    return text.toRawUTF8();
}

/** The juce::String that holds `bytes` as they are, UTF-8 or not. */
inline juce::String stringOf (const std::string& bytes)
{
    return { juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()) };
}

} // namespace quorvane::settingsForm
