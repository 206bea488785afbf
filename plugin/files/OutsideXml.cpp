#include "OutsideXml.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace quorvane
{

namespace
{
    bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    /** Builds the element tree from expat's events and stops expat at the first limit passed.

        Children are kept in one list in document order, each element's own after the index where
        they began, and are linked to their parent when it closes, front to back by prepending from
        the last: JUCE appends a child by walking the list of its siblings, which would make a wide
        element quadratic. */
    class TreeBuilder
    {
    public:
        TreeBuilder (XML_Parser parserToStop, const OutsideXmlLimits& limitsToKeep)
            : parser (parserToStop), limits (limitsToKeep)
        {
        }

        bool wasRefused() const noexcept { return refused; }

        std::unique_ptr<juce::XmlElement> takeRoot()
        {
            if (refused || ! openElements.empty() || pending.size() != 1)
                return nullptr;
            return std::move (pending.front());
        }

        // Expat may still call a handler or two after it was stopped (the end of an empty element
        // refused at its start, for one): once refused, nothing is built.
        void startElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (refused)
                return;
            addTextRun();
            if (static_cast<int> (openElements.size()) >= limits.maxDepth || ++elements > limits.maxElements
                || ! attributesWithinLimits (attributes))
            {
                refuse();
                return;
            }

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            for (auto** a = attributes; *a != nullptr; a += 2)
                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
            openElements.push_back ({ std::move (element), pending.size() });
        }

        void endElement()
        {
            if (refused)
                return;
            addTextRun();
            auto open = std::move (openElements.back());
            openElements.pop_back();
            for (auto child = pending.size(); child > open.firstChild; --child)
                open.element->prependChildElement (pending[child - 1].release());
            pending.resize (open.firstChild);
            pending.push_back (std::move (open.element));
        }

        void characters (const XML_Char* text, int length)
        {
            if (refused)
                return;
            textRun.append (text, static_cast<std::size_t> (length));
            if (textRun.size() > limits.maxValueBytes)
                refuse();
        }

        void refuse() noexcept
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::size_t firstChild; // in `pending`
        };

        bool attributesWithinLimits (const XML_Char** attributes)
        {
            std::size_t count = 0;
            for (auto** a = attributes; *a != nullptr; a += 2, ++count)
                if (std::strlen (a[1]) > limits.maxValueBytes)
                    return false;
            allAttributes += count;
            return count <= limits.maxAttributesPerElement && allAttributes <= limits.maxAttributes;
        }

        void addTextRun()
        {
            if (std::any_of (textRun.begin(), textRun.end(), [] (char c) { return ! isXmlSpace (c); }))
                pending.emplace_back (juce::XmlElement::createTextElement (
                    juce::String::fromUTF8 (textRun.data(), static_cast<int> (textRun.size()))));
            textRun.clear();
        }

        XML_Parser parser;
        const OutsideXmlLimits& limits;
        std::vector<OpenElement> openElements;
        std::vector<std::unique_ptr<juce::XmlElement>> pending;
        std::string textRun; // the character data since the last tag
        std::size_t elements = 0;
        std::size_t allAttributes = 0;
        bool refused = false;
    };

    /** Runs one step of the builder from a handler: nothing may be thrown through expat's C frames,
        so a failed allocation refuses the text. */
    template <typename Step>
    void build (void* userData, Step&& step) noexcept
    {
        auto& builder = *static_cast<TreeBuilder*> (userData);
        try
        {
            step (builder);
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    void onStartElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        build (userData, [&] (TreeBuilder& b) { b.startElement (name, attributes); });
    }

    void onEndElement (void* userData, const XML_Char*)
    {
        build (userData, [] (TreeBuilder& b) { b.endElement(); });
    }

    void onCharacters (void* userData, const XML_Char* text, int length)
    {
        build (userData, [&] (TreeBuilder& b) { b.characters (text, length); });
    }

    // A document type declaration is the only place where entities are declared: refusing it
    // leaves XML's five named references and character references as the only ones.
    void onStartDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (userData)->refuse();
    }

    struct ParserDeleter
    {
        void operator() (XML_ParserStruct* parser) const { XML_ParserFree (parser); }
    };
}

std::unique_ptr<juce::XmlElement> readOutsideXml (std::string_view text, const OutsideXmlLimits& limits)
{
    if (text.size() > limits.maxTextBytes || text.size() > static_cast<std::size_t> (INT_MAX)
        || text.find_first_of (std::string_view ("\0\xfe\xff", 3)) != std::string_view::npos)
        return nullptr;

    // Forcing the encoding means a declaration in the text cannot change how its bytes are read. Its
    // first bytes still could: expat takes a zero byte or a UTF-16 byte order mark there for UTF-16
    // whatever it was told. Neither can be in UTF-8 text of XML (FE and FF are never UTF-8, a zero is
    // never an XML character), so they were refused above, anywhere in the text.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder (parser.get(), limits);
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), onStartElement, onEndElement);
    XML_SetCharacterDataHandler (parser.get(), onCharacters);
    XML_SetStartDoctypeDeclHandler (parser.get(), onStartDoctype);

    const auto status = XML_Parse (parser.get(), text.data(), static_cast<int> (text.size()), XML_TRUE);
    if (status != XML_STATUS_OK || builder.wasRefused())
        return nullptr;
    return builder.takeRoot();
}

} // namespace quorvane
