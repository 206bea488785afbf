/*
 * Converts floats to and from JUCE's memory block text: a decimal byte count, a dot, then six bits
 * per character. Reading checks the text against the caller's limit before decoding it, and a
 * refused text gives an empty result, just as a text of no floats does. Floats are stored as
 * little-endian words, so the text does not depend on the machine's byte order.
 */
#include "MemoryBlockText.h"

#include <cstdint>
#include <cstring>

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

    std::size_t charactersFor (std::size_t byteCount) noexcept
    {
        // Rounds up to whole characters: 4 bytes are 32 bits, and (32 + 5) / 6 gives 6 characters,
        // while 3 bytes fill exactly 4.
        return (byteCount * 8 + 5) / 6;
    }
}

bool isMemoryBlockText (const juce::String& text, std::size_t maxBytes)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || static_cast<std::size_t> (dot) > largestCountDigits)
        return false;

    std::size_t byteCount = 0;
    auto p = text.getCharPointer();
    for (int i = 0; i < dot; ++i)
    {
        const auto c = p.getAndAdvance();
        if (c < '0' || c > '9')
            return false;
        byteCount = byteCount * 10 + static_cast<std::size_t> (c - '0');
    }

    // Checked before any decoding, so a short text that claims a huge block never gets memory set
    // aside for it.
    if (byteCount > maxBytes)
        return false;

    ++p; // the dot
    std::size_t characters = 0;
    for (auto c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        // The dot is itself in the alphabet, so just the first one ends the count and later ones
        // are data. Counting here stops an overlong text at its first surplus character.
        if (! isAlphabetCharacter (c) || ++characters > charactersFor (byteCount))
            return false;
    }
    return characters == charactersFor (byteCount);
}

juce::MemoryBlock readMemoryBlockText (const juce::String& text, std::size_t maxBytes)
{
    juce::MemoryBlock block;
    if (isMemoryBlockText (text, maxBytes))
        block.fromBase64Encoding (text);
    return block;
}

juce::String floatsToMemoryBlockText (const float* values, std::size_t count)
{
    juce::MemoryBlock block (count * sizeof (float));
    auto* bytes = static_cast<char*> (block.getData());
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint32_t word = 0;
        // Copying the bits, rather than converting the value, brings every float back exactly.
        std::memcpy (&word, values + i, sizeof (word));
        const auto stored = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (bytes + 4 * i, &stored, sizeof (stored));
    }
    return block.toBase64Encoding();
}

juce::String floatsToMemoryBlockText (const std::vector<float>& values)
{
    return floatsToMemoryBlockText (values.data(), values.size());
}

std::vector<float> floatsFromMemoryBlockText (const juce::String& text, std::size_t maxFloats)
{
    const auto block = readMemoryBlockText (text, maxFloats * sizeof (float));
    const auto* bytes = static_cast<const char*> (block.getData());

    // The division drops an incomplete float at the end: 10 bytes give 2 values, and the last 2
    // bytes are ignored.
    std::vector<float> values (block.getSize() / sizeof (float));
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const auto word = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        std::memcpy (&values[i], &word, sizeof (word));
    }
    return values;
}

} // namespace quorvane
