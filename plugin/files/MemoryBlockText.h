#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace quorvane
{

/** JUCE's memory-block text form ("<byte count>.<six bits a character>", the alphabet
    ".A-Za-z0-9+"), read without trusting it.

    juce::MemoryBlock::fromBase64Encoding believes the count before the dot: "-1.A" asks for
    SIZE_MAX bytes and throws, "2000000000.A" allocates 2 GB, "20.AB" returns 20 bytes made of two
    characters. A saved state is outside input, so every reader of a byte field goes through here.

    Well-formed means: one or more decimal digits, a dot, then exactly ceil(8 * count / 6) characters
    of the alphabet, with the count no larger than `maxBytes`. Since the character count must match,
    a count can never ask for more memory than the text itself occupies. */
bool isMemoryBlockText (const juce::String& text, std::size_t maxBytes);

/** The length in characters of the memory-block text of `byteCount` bytes: the count's digits, the
    dot, and six bits a character. */
constexpr std::size_t memoryBlockTextLength (std::size_t byteCount) noexcept
{
    std::size_t digits = 1;
    for (auto rest = byteCount / 10; rest > 0; rest /= 10)
        ++digits;
    return digits + 1 + (byteCount * 8 + 5) / 6;
}

/** The bytes of well-formed text; an empty block for anything else. */
juce::MemoryBlock readMemoryBlockText (const juce::String& text, std::size_t maxBytes);

/** The first bytes, at most `maxBytes` of them, of well-formed text of any size; an empty block for
    anything else. Only the characters that hold those bytes are decoded. */
juce::MemoryBlock readLeadingMemoryBlockBytes (const juce::String& text, std::size_t maxBytes);

/** The memory-block text form of a block, character for character what MemoryBlock::toBase64Encoding
    writes, without its bit-by-bit extraction: a whole saved search is written at every notification
    while a proposal runs, and the framework's writer made up most of that time. */
juce::String toMemoryBlockText (const juce::MemoryBlock& block);

/** Floats stored as raw little-endian IEEE 754 words, in the memory-block text form. */
juce::String floatsToMemoryBlockText (const float* values, std::size_t count);
juce::String floatsToMemoryBlockText (const std::vector<float>& values);

/** The whole floats of well-formed text of at most `maxFloats` floats (a trailing partial word is
    dropped); empty for anything else. The values are not checked: they may be NaN or infinite. */
std::vector<float> floatsFromMemoryBlockText (const juce::String& text, std::size_t maxFloats);

/** The first whole floats, at most `maxFloats` of them, of well-formed text of any size. */
std::vector<float> leadingFloatsFromMemoryBlockText (const juce::String& text, std::size_t maxFloats);

} // namespace quorvane
