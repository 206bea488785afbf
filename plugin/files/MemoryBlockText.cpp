/*
 * Turns byte blocks and float arrays into count-prefixed text and back, checking the text before
 * the framework decodes it. Both block readers go through byteCountOf, which decodes nothing, and
 * only text it accepts reaches fromBase64Encoding. The float functions add just the byte order on
 * top of the block functions. Malformed text and the valid text "0." both read as empty, so a
 * caller that must tell them apart asks isMemoryBlockText.
 */
#include "MemoryBlockText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace quorvane
{

namespace
{
    // Far beyond any byte field of a state, and small enough that count * 8 cannot overflow.
    constexpr std::size_t largestCountDigits = 15;

    bool isAlphabetCharacter (juce::juce_wchar c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
    }

    // Rounds up to whole characters: 1 byte needs 2, 2 bytes need 3 and 3 bytes need 4.
    std::size_t charactersFor (std::size_t byteCount) noexcept
    {
        return (byteCount * 8 + 5) / 6;
    }

    /** The byte count of well-formed text of at most `maxBytes` bytes, or nothing. */
    std::optional<std::size_t> byteCountOf (const juce::String& text, std::size_t maxBytes)
    {
        const int dot = text.indexOfChar ('.');
        // Zero or less covers both a missing dot (-1) and a missing count (0); a sign fails the
        // digit test below.
        if (dot <= 0 || static_cast<std::size_t> (dot) > largestCountDigits)
            return std::nullopt;

        std::size_t byteCount = 0;
        auto p = text.getCharPointer();
        for (int i = 0; i < dot; ++i)
        {
            const auto c = p.getAndAdvance();
            if (c < '0' || c > '9')
                return std::nullopt;
            byteCount = byteCount * 10 + static_cast<std::size_t> (c - '0');
        }

        if (byteCount > maxBytes)
            return std::nullopt;

        ++p; // the dot
        std::size_t characters = 0;
        for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
        {
            // Stops at the first surplus character: "1.ABC" fails at C, as one byte takes two
            // characters.
            if (! isAlphabetCharacter (c) || ++characters > charactersFor (byteCount))
                return std::nullopt;
        }
        // Too few characters: "20.AB" would need 27.
        if (characters != charactersFor (byteCount))
            return std::nullopt;
        return byteCount;
    }

    // The division drops a trailing partial word, so 10 bytes give two floats.
    std::vector<float> floatsFromBlock (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const char*> (block.getData());
        std::vector<float> values (block.getSize() / sizeof (float));
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const auto word = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
            std::memcpy (&values[i], &word, sizeof (word));
        }
        return values;
    }
}

bool isMemoryBlockText (const juce::String& text, std::size_t maxBytes)
{
    return byteCountOf (text, maxBytes).has_value();
}

juce::MemoryBlock readLeadingMemoryBlockBytes (const juce::String& text, std::size_t maxBytes)
{
    // No limit on the count here, since the text must be long enough to match it; the whole text
    // is still checked, though only its start is decoded.
    const auto byteCount = byteCountOf (text, std::numeric_limits<std::size_t>::max());
    if (! byteCount)
        return {};

    // The first k bytes are the low bits of the first ceil(8k / 6) characters.
    const auto kept = std::min (*byteCount, maxBytes);
    const int dot = text.indexOfChar ('.');
    const auto characters = static_cast<int> (charactersFor (kept));
    juce::MemoryBlock block;
    // A new count goes before the cut characters so that the two agree: 4 bytes kept of 12 become
    // "4." and 6 characters, whose last four bits belong to the fifth byte.
    block.fromBase64Encoding (juce::String (static_cast<juce::uint64> (kept)) + "." + text.substring (dot + 1, dot + 1 + characters));
    return block;
}

juce::MemoryBlock readMemoryBlockText (const juce::String& text, std::size_t maxBytes)
{
    juce::MemoryBlock block;
    if (isMemoryBlockText (text, maxBytes))
        block.fromBase64Encoding (text);
    return block;
}

juce::String toMemoryBlockText (const juce::MemoryBlock& block)
{
    static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto size = block.getSize();
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    // Written in place into a string sized once, as the framework's own writer does.
    juce::String text (static_cast<juce::uint64> (size));
    const auto prefixLength = static_cast<std::size_t> (text.length());
    // The 2 is for the dot and the terminator. The pointer is taken only afterwards, as
    // preallocating may move the text.
    text.preallocateBytes (prefixLength + 2 + charactersFor (size));
    auto out = text.getCharPointer();
    out += static_cast<int> (prefixLength);
    out.write ('.');

    // Six bits a character, from the lowest bits of each byte first: three bytes make four characters.
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        // Bytes 1, 2, 3 make 0x030201, whose six-bit groups from the lowest are 1, 8, 48 and 0:
        // "AHv.".
        const auto bits = static_cast<std::uint32_t> (bytes[i]) | static_cast<std::uint32_t> (bytes[i + 1]) << 8
                        | static_cast<std::uint32_t> (bytes[i + 2]) << 16;
        for (int shift = 0; shift < 24; shift += 6)
            out.write (static_cast<juce::juce_wchar> (alphabet[(bits >> shift) & 63u]));
    }
    // One or two bytes may remain: a lone 0xFF gives 63 and 3, written "+C". With none left, no
    // character is written.
    std::uint32_t rest = 0;
    for (std::size_t k = i; k < size; ++k)
        rest |= static_cast<std::uint32_t> (bytes[k]) << (8 * (k - i));
    for (std::size_t c = 0; c < charactersFor (size - i); ++c)
        out.write (static_cast<juce::juce_wchar> (alphabet[(rest >> (6 * c)) & 63u]));
    out.writeNull();
    return text;
}

juce::String floatsToMemoryBlockText (const float* values, std::size_t count)
{
    juce::MemoryBlock block (count * sizeof (float));
    auto* bytes = static_cast<char*> (block.getData());
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t word = 0;
        std::memcpy (&word, values + i, sizeof (word));
        // Fixes the stored order on any machine: 1.0f is 0x3F800000, stored as 00 00 80 3F.
        const auto stored = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (bytes + 4 * i, &stored, sizeof (stored));
    }
    return toMemoryBlockText (block);
}

juce::String floatsToMemoryBlockText (const std::vector<float>& values)
{
    // An empty vector gives "0."; its data pointer, which may be null, is not read.
    return floatsToMemoryBlockText (values.data(), values.size());
}

// Text holding more than maxFloats floats is refused whole, not cut: 40 floats against a limit of
// 32 give none, where leadingFloatsFromMemoryBlockText gives the first 32.
std::vector<float> floatsFromMemoryBlockText (const juce::String& text, std::size_t maxFloats)
{
    return floatsFromBlock (readMemoryBlockText (text, maxFloats * sizeof (float)));
}

std::vector<float> leadingFloatsFromMemoryBlockText (const juce::String& text, std::size_t maxFloats)
{
    return floatsFromBlock (readLeadingMemoryBlockBytes (text, maxFloats * sizeof (float)));
}

} // namespace quorvane
