#include "SettingsEscape.h"

#include "XmlCharacter.h"

namespace quorvane
{

namespace
{
    constexpr char escapeCharacter = '%';

    /** The length of the UTF-8 character `text` starts with when it is well-formed (shortest form,
        no surrogate) and XML carries it; 0 otherwise. */
    std::size_t carriableCharacterLength (std::string_view text) noexcept
    {
        const auto lead = static_cast<unsigned char> (text.front());
        if (lead < 0x80)
            return isXmlCharacter (lead) ? 1 : 0;

        std::size_t length = 0;
        char32_t c = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, c = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, c = lead & 0x0Fu, secondLow = lead == 0xE0 ? 0xA0 : 0x80, secondHigh = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, c = lead & 0x07u, secondLow = lead == 0xF0 ? 0x90 : 0x80, secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return 0;

        if (text.size() < length)
            return 0;
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto b = static_cast<unsigned char> (text[i]);
            if (b < (i == 1 ? secondLow : 0x80) || b > (i == 1 ? secondHigh : 0xBF))
                return 0;
            c = (c << 6) | (b & 0x3Fu);
        }
        return isXmlCharacter (c) ? length : 0;
    }

    void appendEscapedByte (std::string& out, unsigned char byte)
    {
        constexpr const char* hex = "0123456789ABCDEF";
        out += escapeCharacter;
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }

    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    /** The UTF-8 form of any code point up to U+1FFFFF, surrogates included, as JUCE encodes one. */
    std::string utf8Of (char32_t c)
    {
        std::string bytes;
        if (c < 0x80)
            bytes += static_cast<char> (c);
        else if (c < 0x800)
            bytes += { static_cast<char> (0xC0 | (c >> 6)), static_cast<char> (0x80 | (c & 0x3F)) };
        else if (c < 0x10000)
            bytes += { static_cast<char> (0xE0 | (c >> 12)), static_cast<char> (0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char> (0x80 | (c & 0x3F)) };
        else
            bytes += { static_cast<char> (0xF0 | (c >> 18)), static_cast<char> (0x80 | ((c >> 12) & 0x3F)),
                       static_cast<char> (0x80 | ((c >> 6) & 0x3F)), static_cast<char> (0x80 | (c & 0x3F)) };
        return bytes;
    }

    struct Reference
    {
        std::size_t length; // "&#...;" in bytes
        char32_t character;
    };

    /** The character reference `xml` starts with, when it is one to a character XML cannot carry
        that UTF-8 can stand for. */
    std::optional<Reference> uncarriableReferenceAt (std::string_view xml)
    {
        if (xml.substr (0, 2) != "&#")
            return std::nullopt;
        const bool isHex = xml.size() > 2 && xml[2] == 'x';
        std::size_t i = isHex ? 3 : 2;
        char32_t c = 0;
        const auto firstDigit = i;
        for (; i < xml.size() && i - firstDigit < 8; ++i)
        {
            const int digit = isHex ? hexValue (xml[i]) : (xml[i] >= '0' && xml[i] <= '9' ? xml[i] - '0' : -1);
            if (digit < 0)
                break;
            c = c * (isHex ? 16 : 10) + static_cast<char32_t> (digit);
        }
        if (i == firstDigit || i >= xml.size() || xml[i] != ';' || c == 0 || c > 0x1FFFFF || isXmlCharacter (c))
            return std::nullopt;
        return Reference { i + 1, c };
    }
}

bool needsPercentEscape (std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        const auto length = carriableCharacterLength (text.substr (at));
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

std::string percentEscaped (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (std::size_t at = 0; at < text.size();)
    {
        const auto length = text[at] == escapeCharacter ? 0 : carriableCharacterLength (text.substr (at));
        if (length == 0)
        {
            appendEscapedByte (out, static_cast<unsigned char> (text[at++]));
            continue;
        }
        out.append (text.substr (at, length));
        at += length;
    }
    return out;
}

std::optional<std::string> percentUnescaped (std::string_view escaped)
{
    std::string out;
    out.reserve (escaped.size());
    for (std::size_t at = 0; at < escaped.size(); ++at)
    {
        if (escaped[at] != escapeCharacter)
        {
            out += escaped[at];
            continue;
        }
        const int high = at + 2 < escaped.size() ? hexValue (escaped[at + 1]) : -1;
        const int low = high >= 0 ? hexValue (escaped[at + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        out += static_cast<char> (high * 16 + low);
        at += 2;
    }
    return out;
}

bool hasUncarriableReference (std::string_view xml)
{
    for (auto at = xml.find ("&#"); at != std::string_view::npos; at = xml.find ("&#", at + 1))
        if (uncarriableReferenceAt (xml.substr (at)))
            return true;
    return false;
}

std::string withReferencesPercentEscaped (std::string_view xml)
{
    std::string out;
    out.reserve (xml.size());
    for (std::size_t at = 0; at < xml.size();)
    {
        if (xml[at] == escapeCharacter)
        {
            appendEscapedByte (out, static_cast<unsigned char> (xml[at++]));
        }
        else if (const auto reference = uncarriableReferenceAt (xml.substr (at)))
        {
            for (const auto byte : utf8Of (reference->character))
                appendEscapedByte (out, static_cast<unsigned char> (byte));
            at += reference->length;
        }
        else
        {
            out += xml[at++];
        }
    }
    return out;
}

} // namespace quorvane
