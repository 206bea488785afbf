#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane
{

/** The settings file's escape for what XML 1.0 cannot carry.

    XML 1.0 has no way to hold most control characters, U+FFFE, U+FFFF or bytes that are not UTF-8,
    not even as character references; yet a path the person chose, or an audio device's name, may
    hold any of them. A value that does is written with each byte of such a character, and each '%',
    as '%' and two upper-case hex digits ("%01", "%EF%BF%BE", "%25"), and the settings file marks the
    values written so (SettingsDocument.h). The texts are the bytes a juce::String holds, which need
    not be UTF-8: the escape gives back the same bytes. */

/** Whether `text` holds a character XML cannot carry, or bytes that are not UTF-8. */
bool needsPercentEscape (std::string_view text);

/** `text` with '%' and each byte of what XML cannot carry escaped. */
std::string percentEscaped (std::string_view text);

/** The bytes that `escaped` stands for, or nothing when a '%' is not followed by two hex digits or
    stands for a zero byte, which no juce::String holds. */
std::optional<std::string> percentUnescaped (std::string_view escaped);

/** Whether the XML text `xml` (as JUCE writes an element) holds a character reference to a
    character XML cannot carry: JUCE writes one for a control character ("&#1;"), which no XML
    reader takes. */
bool hasUncarriableReference (std::string_view xml);

/** The XML text `xml` with each such reference, and each '%', written in the escape instead, so
    that an XML reader reads it and the escape of each attribute value gives back what the reference
    stood for. A reference no UTF-8 can stand for (zero, or beyond U+1FFFFF, where JUCE's own decoder
    ends) is left as it is, for the XML reader to refuse. */
std::string withReferencesPercentEscaped (std::string_view xml);

} // namespace quorvane
