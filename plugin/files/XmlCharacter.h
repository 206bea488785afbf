#pragma once

namespace quorvane
{

/** Whether XML 1.0 can carry the character at all (its Char production): not most control
    characters, nor a surrogate, U+FFFE or U+FFFF, not even as a character reference. */
constexpr bool isXmlCharacter (char32_t c) noexcept
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace quorvane
