#include "SettingsDocument.h"

#include "SettingsForm.h"
#include "ShellSettings.h"

#include <set>

namespace quorvane
{

using namespace settingsForm;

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

    /** The root and its values in the file's form, as written: values in the escape still in it. */
    bool hasSettingsForm (const juce::XmlElement& root)
    {
        if (! root.hasTagName (rootTag) || root.getNumAttributes() != 0)
            return false;
        for (auto* value : root.getChildIterator())
            if (! isSetting (*value))
                return false;
        return true;
    }

    /** Every value of a document in the file's form as it stands for itself; false when one is not
        in the escape its mark says. */
    bool unescapeSettings (juce::XmlElement& root)
    {
        for (auto* value : root.getChildIterator())
            if (! unescape (*value))
                return false;
        return true;
    }

    /** The unescaped values each under a name of its own, and the device setup one JUCE's reader
        may be given. */
    bool hasDistinctNamedSettings (const juce::XmlElement& root)
    {
        std::set<juce::String> names;
        for (auto* value : root.getChildIterator())
            if (value->getStringAttribute (nameAttribute).isEmpty() || ! names.insert (value->getStringAttribute (nameAttribute)).second
                || ! isDeviceSetupReadAsElement (*value))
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
    if (document == nullptr || ! hasSettingsForm (*document) || ! unescapeSettings (*document)
        || ! hasDistinctNamedSettings (*document) || bytesBesideSavedState (*document) > largestSettingsBytesBesideSavedState)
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
