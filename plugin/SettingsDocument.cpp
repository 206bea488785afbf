/*
 * Reads settings text into an XML tree and flattens such a tree into name and value pairs. Reading
 * parses under fixed limits, then checks the form of every entry, then the size of everything but
 * the saved state; a failure at any of these gives an empty result. An unusable saved state costs
 * only that one entry, which is dropped and flagged. Flattening repeats none of these checks, so
 * it counts on a tree that has passed them.
 */
#include "SettingsDocument.h"

#include "OutsideXml.h"
#include "ShellSettings.h"
#include "StateBlob.h"

#include <set>

namespace quorvane
{

// The saved state of the largest text the state reader takes, in the memory-block text form (its
// byte count, a dot, four characters for three bytes), fits beside the other settings.
static_assert (largestSettingsFileBytes
               >= 16 + (stateTextLimits.maxTextBytes + 9) * 4 / 3 + 1 + largestSettingsBytesBesideSavedState);

namespace
{
    constexpr const char* rootTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* plainValueAttribute = "val";

    const OutsideXmlLimits settingsLimits {
        .maxTextBytes = largestSettingsFileBytes,
        .maxDepth = 8, // the root, a value, the device setup and its MIDI devices, with room
        .maxElements = 4096,
        .maxAttributesPerElement = 64,
        .maxValueBytes = largestSettingsFileBytes, // the saved state
        .maxAttributes = 4096,
    };

    // The characters JUCE's reader takes for a name whatever the locale, and that XML allows too.
    bool isPlainName (const juce::String& name)
    {
        return name.isNotEmpty() && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.:");
    }

    // The depth is bounded by the reader's limit.
    bool isElementValue (const juce::XmlElement& element)
    {
        // Text nodes are refused at any level, so an element value carries its data in tags and
        // attributes only.
        if (element.isTextElement() || ! isPlainName (element.getTagName()))
            return false;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! isPlainName (element.getAttributeName (i)))
                return false;
        for (auto* child : element.getChildIterator())
            if (! isElementValue (*child))
                return false;
        return true;
    }

    bool isSetting (const juce::XmlElement& value)
    {
        if (! value.hasTagName (valueTag) || value.getStringAttribute (nameAttribute).isEmpty())
            return false;

        // Exactly the name and the plain value, with no child. Refusing '<' here means markup can
        // enter only as a checked child element.
        if (value.hasAttribute (plainValueAttribute))
            return value.getNumAttributes() == 2 && value.getNumChildElements() == 0
                && ! value.getStringAttribute (plainValueAttribute).containsChar ('<');

        return value.getNumAttributes() == 1 && value.getNumChildElements() == 1
            && isElementValue (*value.getFirstChildElement());
    }

    bool hasSettingsForm (const juce::XmlElement& root)
    {
        if (! root.hasTagName (rootTag) || root.getNumAttributes() != 0)
            return false;

        // Names compare by case, as in propertiesOf: "Gain" and "gain" are two settings, while a
        // second "Gain" refuses the whole document. A root with no entries passes.
        std::set<juce::String> names;
        for (auto* value : root.getChildIterator())
            if (! isSetting (*value) || ! names.insert (value->getStringAttribute (nameAttribute)).second)
                return false;
        return true;
    }

    juce::XmlElement* savedStateOf (juce::XmlElement& root)
    {
        // Null when there is no such entry. hasSettingsForm has already ruled out a second one.
        return root.getChildByAttribute (nameAttribute, savedStateKey);
    }

    std::size_t bytesBesideSavedState (const juce::XmlElement& root)
    {
        // Removal deletes the element, so it is done on a deep copy and the caller's tree keeps
        // its state. The count is of the text written anew, header included, not of the bytes
        // read.
        juce::XmlElement rest (root);
        if (auto* state = savedStateOf (rest))
            rest.removeChildElement (state, true);
        return rest.toString().getNumBytesAsUTF8();
    }
}

SettingsDocument readSettingsDocument (std::string_view text)
{
    auto document = readOutsideXml (text, settingsLimits);
    if (document == nullptr || ! hasSettingsForm (*document)
        || bytesBesideSavedState (*document) > largestSettingsBytesBesideSavedState)
        return {};

    SettingsDocument read;
    if (auto* state = savedStateOf (*document);
        state != nullptr && ! isRestorableSavedState (state->getStringAttribute (plainValueAttribute)))
    {
        document->removeChildElement (state, true);
        read.savedStateRefused = true;
    }
    read.document = std::move (document);
    return read;
}

juce::StringPairArray propertiesOf (const juce::XmlElement& document)
{
    juce::StringPairArray properties (false);
    for (auto* value : document.getChildWithTagNameIterator (valueTag))
    {
        // isSetting allows one child at most, so the first is the whole value; it is kept as one
        // line of XML.
        const auto* element = value->getFirstChildElement();
        properties.set (value->getStringAttribute (nameAttribute),
                        element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : value->getStringAttribute (plainValueAttribute));
    }
    return properties;
}

} // namespace quorvane
