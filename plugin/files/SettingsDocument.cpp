#include "SettingsDocument.h"

#include "SettingsEscape.h"
#include "SettingsForm.h"
#include "ShellSettings.h"

#include <set>

namespace quorvane
{

using namespace settingsForm;

namespace settingsForm
{
    bool isElementValue (const juce::XmlElement& element)
    {
        const auto isPlainName = [] (const juce::String& name) {
            return name.isNotEmpty() && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.:");
        };
        if (element.isTextElement() || ! isPlainName (element.getTagName()))
            return false;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! isPlainName (element.getAttributeName (i)))
                return false;
        // The depth is bounded by the reader's limit.
        for (auto* child : element.getChildIterator())
            if (! isElementValue (*child))
                return false;
        return true;
    }

    bool unescapeAttributes (juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto bytes = percentUnescaped (bytesOf (element.getAttributeValue (i)));
            if (! bytes)
                return false;
            element.setAttribute (element.getAttributeName (i), stringOf (*bytes));
        }
        for (auto* child : element.getChildIterator())
            if (! unescapeAttributes (*child))
                return false;
        return true;
    }
}

namespace
{
    bool isSetting (const juce::XmlElement& value)
    {
        if (! value.hasTagName (valueTag) || ! value.hasAttribute (nameAttribute))
            return false;

        const int marks = value.hasAttribute (escapedAttribute) ? 1 : 0;
        if (marks != 0 && value.getStringAttribute (escapedAttribute) != escapedMark)
            return false;

        if (value.hasAttribute (plainValueAttribute))
            return value.getNumAttributes() == 2 + marks && value.getNumChildElements() == 0;

        return value.getNumAttributes() == 1 + marks && value.getNumChildElements() == 1
            && isElementValue (*value.getFirstChildElement());
    }

    /** The value as it stands for itself: unescaped and without its mark, when it was escaped. */
    bool unescape (juce::XmlElement& value)
    {
        if (! value.hasAttribute (escapedAttribute))
            return true;
        value.removeAttribute (escapedAttribute);
        return unescapeAttributes (value);
    }

    /** JUCE's standalone window hands the device setup to JUCE's own XML reader, so only a value the
        program's reader has read as an element reaches it. */
    bool isDeviceSetupReadAsElement (const juce::XmlElement& value)
    {
        return value.getStringAttribute (nameAttribute) != deviceSetupKey || value.getFirstChildElement() != nullptr
            || ! value.getStringAttribute (plainValueAttribute).containsChar ('<');
    }

    bool hasSettingsForm (juce::XmlElement& root)
    {
        if (! root.hasTagName (rootTag) || root.getNumAttributes() != 0)
            return false;

        std::set<juce::String> names;
        for (auto* value : root.getChildIterator())
            if (! isSetting (*value) || ! unescape (*value) || value->getStringAttribute (nameAttribute).isEmpty()
                || ! names.insert (value->getStringAttribute (nameAttribute)).second || ! isDeviceSetupReadAsElement (*value))
                return false;
        return true;
    }

    juce::XmlElement* savedStateOf (juce::XmlElement& root)
    {
        return root.getChildByAttribute (nameAttribute, savedStateKey);
    }

    std::size_t bytesBesideSavedState (const juce::XmlElement& root)
    {
        auto properties = propertiesOf (root);
        properties.remove (savedStateKey);
        return settingsFileText (properties).size();
    }
}

SettingsDocument readSettingsDocument (std::string_view text)
{
    auto document = readOutsideXml (text, fileLimits);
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
        const auto* element = value->getFirstChildElement();
        properties.set (value->getStringAttribute (nameAttribute),
                        element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : value->getStringAttribute (plainValueAttribute));
    }
    return properties;
}

} // namespace quorvane
