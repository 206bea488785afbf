#include "StateText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace quorvane
{

namespace
{
    // Beyond Unicode, or a surrogate half: the framework would write bytes that are not UTF-8.
    constexpr std::uint64_t largestCodePoint = 0x10ffff;
    constexpr std::uint64_t firstSurrogate = 0xd800;
    constexpr std::uint64_t lastSurrogate = 0xdfff;

    // The reader's own limits on the digits of a character reference.
    constexpr int mostDecimalDigits = 12;
    constexpr int mostHexDigits = 8;

    bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    int digitValue (char c, int base) noexcept
    {
        int value = 99;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        return value < base ? value : -1;
    }

    /** Reads the text once, front to back, with the element depth as its only state. Every method
        returns false on text that is to be refused. */
    class StateTextScanner
    {
    public:
        StateTextScanner (const char* textToScan, std::size_t textLength) : text (textToScan), length (textLength) {}

        bool readsAsDocument (int maxDepth)
        {
            // A DOCTYPE fails as the root's start tag: "!" begins no element name.
            int depth = 0;
            if (! skipSpaceAndSpans() || ! skip ("<") || ! readElementStart (depth, maxDepth))
                return false;
            while (depth > 0)
                if (! readContentUpToMarkup() || ! readMarkup (depth, maxDepth))
                    return false;
            return true;
        }

    private:
        bool atEnd() const noexcept { return position >= length; }
        char next() const noexcept { return atEnd() ? '\0' : text[position]; }

        bool startsWith (std::string_view s) const noexcept
        {
            return length - position >= s.size() && std::memcmp (text + position, s.data(), s.size()) == 0;
        }

        bool skip (std::string_view s) noexcept
        {
            if (! startsWith (s))
                return false;
            position += s.size();
            return true;
        }

        /** Moves past the first `end` found after the opening `openingLength` characters. */
        bool skipSpan (std::size_t openingLength, std::string_view end) noexcept
        {
            const std::string_view rest (text + position + openingLength, length - position - openingLength);
            const auto found = rest.find (end);
            if (found == std::string_view::npos)
                return false;
            position += openingLength + found + end.size();
            return true;
        }

        /** White space, comments and processing instructions: where the reader skips them (between
            elements, and between the attributes of a tag), it skips all three. */
        bool skipSpaceAndSpans() noexcept
        {
            for (;;)
            {
                while (! atEnd() && isSpace (text[position]))
                    ++position;
                if (startsWith ("<!--"))
                {
                    if (! skipSpan (4, "-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! skipSpan (2, "?>"))
                        return false;
                }
                else
                    return true;
            }
        }

        /** Text inside an element, up to the next "<" that is not a comment. */
        bool readContentUpToMarkup() noexcept
        {
            for (;;)
            {
                if (atEnd())
                    return false; // an element never closed
                const char c = text[position];
                if (c == '<')
                {
                    if (! startsWith ("<!--"))
                        return true;
                    if (! skipSpan (4, "-->"))
                        return false;
                }
                else if (c == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                    ++position;
            }
        }

        /** At a "<" inside an element: a span, a closing tag or a start tag. */
        bool readMarkup (int& depth, int maxDepth)
        {
            // The reader skips an instruction here, finds text, steps back before the instruction to
            // read the text, stops at the instruction, and so on for ever.
            if (startsWith ("<?"))
                return false;
            if (startsWith ("<![CDATA["))
                return skipSpan (9, "]]>");
            if (startsWith ("</"))
            {
                --depth;
                return skipSpan (2, ">");
            }
            ++position;
            return readElementStart (depth, maxDepth);
        }

        /** Just past the "<" of a start tag: its name, its attributes and its end. */
        bool readElementStart (int& depth, int maxDepth)
        {
            if (++depth > maxDepth || ! readName())
                return false;
            attributeNames.clear();
            for (;;)
            {
                if (! skipSpaceAndSpans())
                    return false;
                if (skip ("/>"))
                {
                    --depth;
                    return true;
                }
                if (skip (">"))
                    return true;
                if (! readAttribute())
                    return false;
            }
        }

        bool readName() noexcept
        {
            const auto start = position;
            while (! atEnd() && isNameCharacter (text[position]))
                ++position;
            return position > start;
        }

        bool readAttribute() noexcept
        {
            if (startsWith ("base64:"))
                return false;
            const auto nameStart = position;
            if (! readName())
                return false;
            // The framework keeps both of a repeated attribute: it reads the first and writes the last.
            if (! attributeNames.emplace (text + nameStart, position - nameStart).second)
                return false;
            if (! skipSpaceAndSpans() || ! skip ("=") || ! skipSpaceAndSpans())
                return false;
            const char quote = next();
            if (quote != '"' && quote != '\'')
                return false;
            ++position;
            for (;;)
            {
                if (atEnd())
                    return false;
                const char c = text[position];
                if (c == quote)
                {
                    ++position;
                    return true;
                }
                if (c == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                    ++position;
            }
        }

        /** At a "&": one of XML's five named references (in any case, as the reader compares them)
            or a character reference to a Unicode scalar value other than 0. */
        bool readReference() noexcept
        {
            ++position;
            for (std::string_view named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (length - position >= named.size()
                    && std::equal (named.begin(), named.end(), text + position,
                                   [] (char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char> (b - 'A' + 'a') : b); }))
                {
                    position += named.size();
                    return true;
                }
            }
            return skip ("#") && readCharacterReference();
        }

        bool readCharacterReference() noexcept
        {
            const bool hex = skip ("x") || skip ("X");
            const int base = hex ? 16 : 10;
            const int mostDigits = hex ? mostHexDigits : mostDecimalDigits;
            std::uint64_t codePoint = 0;
            int digits = 0;
            for (int d = digitValue (next(), base); d >= 0; d = digitValue (next(), base))
            {
                if (++digits > mostDigits)
                    return false;
                codePoint = codePoint * static_cast<std::uint64_t> (base) + static_cast<std::uint64_t> (d);
                ++position;
            }
            return digits > 0 && skip (";") && codePoint > 0 && codePoint <= largestCodePoint
                && (codePoint < firstSurrogate || codePoint > lastSurrogate);
        }

        const char* text;
        std::size_t length;
        std::size_t position = 0;
        std::unordered_set<std::string_view> attributeNames; // of the start tag being read
    };
}

bool isReadableStateText (const char* text, std::size_t length, int maxDepth)
{
    return StateTextScanner (text, length).readsAsDocument (maxDepth);
}

} // namespace quorvane
