#include "SettingsForm.h"

#include "SettingsEscape.h"

namespace quorvane
{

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

} // namespace quorvane
