// The settings file's writer (SettingsDocument.h): JUCE's PropertiesFile form, with the program's
// escape only where XML cannot carry a value.

#include "SettingsDocument.h"

#include "SettingsEscape.h"
#include "SettingsForm.h"

#include <algorithm>

namespace quorvane
{

using namespace settingsForm;

namespace
{
    /** An attribute value in quotes. White space other than spaces goes as references, since XML
        turns it into spaces in an attribute. */
    void appendAttributeValue (std::string& out, std::string_view value)
    {
        out += '"';
        for (const char c : value)
        {
            switch (c)
            {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '"': out += "&quot;"; break;
                case '\t': out += "&#9;"; break;
                case '\n': out += "&#10;"; break;
                case '\r': out += "&#13;"; break;
                default: out += c; break;
            }
        }
        out += '"';
    }

    /** An element value on one line; its depth is bounded by the limits it was read within. */
    void appendElement (std::string& out, const juce::XmlElement& element)
    {
        const auto tag = bytesOf (element.getTagName());
        out += '<' + tag;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            out += ' ' + bytesOf (element.getAttributeName (i)) + '=';
            appendAttributeValue (out, bytesOf (element.getAttributeValue (i)));
        }
        if (element.getFirstChildElement() == nullptr)
        {
            out += "/>";
            return;
        }
        out += '>';
        for (auto* child : element.getChildIterator())
            appendElement (out, *child);
        out += "</" + tag + '>';
    }

    /** The element that `value` is the text of, as JUCE writes an element on one line, when it is
        an element value of the file's form and its text comes back the same from the element read
        again; its attribute values in the escape when `escaped`. */
    std::unique_ptr<juce::XmlElement> elementOf (const std::string& value, bool escaped)
    {
        if (value.empty() || value.front() != '<')
            return nullptr;

        auto element = readOutsideXml (escaped ? withReferencesPercentEscaped (value) : value, elementValueLimits);
        if (element == nullptr || ! isElementValue (*element))
            return nullptr;

        juce::XmlElement readAgain (*element);
        if (escaped && ! unescapeAttributes (readAgain))
            return nullptr;
        if (bytesOf (readAgain.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())) != value)
            return nullptr;
        return element;
    }

    void appendSetting (std::string& out, const std::string& name, const std::string& value)
    {
        const bool nameEscaped = needsPercentEscape (name);
        auto element = elementOf (value, nameEscaped || hasUncarriableReference (value));
        const bool escaped = element != nullptr ? nameEscaped || hasUncarriableReference (value)
                                                : nameEscaped || needsPercentEscape (value);

        out += "  <VALUE name=";
        appendAttributeValue (out, escaped ? percentEscaped (name) : name);
        if (escaped)
            out += std::string (" ") + escapedAttribute + "=\"" + escapedMark + '"';
        if (element != nullptr)
        {
            out += '>';
            appendElement (out, *element);
            out += "</VALUE>\n";
            return;
        }
        out += " val=";
        appendAttributeValue (out, escaped ? percentEscaped (value) : value);
        out += "/>\n";
    }
}

bool isWrittenAsItStands (std::string_view name, std::string_view value)
{
    // XML carries all of printable ASCII and the escape leaves it; appendAttributeValue changes only
    // these three of it, and only a text that starts with '<' may be written as an element.
    const auto standsAsItIs = [] (std::string_view text) {
        return std::all_of (text.begin(), text.end(), [] (char c) { return c >= ' ' && c <= '~' && c != '&' && c != '<' && c != '"'; });
    };
    return standsAsItIs (name) && standsAsItIs (value);
}

std::string settingsFileText (const juce::StringPairArray& properties)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (int i = 0; i < properties.size(); ++i)
        appendSetting (text, bytesOf (properties.getAllKeys()[i]), bytesOf (properties.getAllValues()[i]));
    text += "</PROPERTIES>\n";
    return text;
}

} // namespace quorvane
