/*
 * Generates 64-bit random numbers from a circular buffer of 312 words and turns that state into
 * text and back. Seeding fills the buffer from index 0; each call then replaces the oldest word
 * and moves the position on, so the age of a word depends on the position as well as its index.
 * Writing text and comparing therefore start at the position, while reading puts the oldest word
 * at index 0.
 */
#include "MersenneTwister64.h"

#include <charconv>

namespace quorvane::guess
{

namespace
{
    // MT19937-64: w = 64, n = 312, m = 156, r = 31.
    constexpr std::size_t shiftSize = 156;
    constexpr std::uint64_t matrixA = 0xB5026F5AA96619E9ull;
    constexpr std::uint64_t upperMask = ~std::uint64_t { 0 } << 31; // the top w - r = 33 bits
    constexpr std::uint64_t lowerMask = ~upperMask;
    constexpr std::uint64_t initialisationMultiplier = 6364136223846793005ull;

    std::uint64_t temper (std::uint64_t z) noexcept
    {
        z ^= (z >> 29) & 0x5555555555555555ull;
        z ^= (z << 17) & 0x71D67FFFEDA60000ull;
        z ^= (z << 37) & 0xFFF7EEE000000000ull;
        z ^= z >> 43;
        return z;
    }

    bool isWhiteSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
}

void MersenneTwister64::seed (std::uint64_t seedValue) noexcept
{
    words[0] = seedValue;
    for (std::size_t i = 1; i < stateSize; ++i)
        words[i] = initialisationMultiplier * (words[i - 1] ^ (words[i - 1] >> 62)) + i;
    position = 0;
}

std::uint64_t MersenneTwister64::operator()() noexcept
{
    // x[i] = x[i-n+m] ^ ((upper(x[i-n]) | lower(x[i-n+1])) A), written over x[i-n].
    const std::size_t next = position + 1 < stateSize ? position + 1 : 0;
    // With position 200 the sum is 356, which wraps to index 44; one subtraction is enough because
    // position stays below 312.
    const std::size_t shifted = position + shiftSize < stateSize ? position + shiftSize : position + shiftSize - stateSize;

    const std::uint64_t y = (words[position] & upperMask) | (words[next] & lowerMask);
    // When y is odd, the bit lost in the shift brings in matrixA: this is the product with A, done
    // as shift and xor.
    const std::uint64_t word = words[shifted] ^ (y >> 1) ^ ((y & 1u) != 0 ? matrixA : 0u);

    words[position] = word;
    position = next;
    return temper (word);
}

std::string MersenneTwister64::toText() const
{
    std::string text;
    // A 64-bit number has at most 20 digits, plus one separator. The same limit means that
    // to_chars cannot run out of room in the 24-character buffer, so its error code is not looked
    // at.
    text.reserve (stateSize * 21);
    char buffer[24];

    for (std::size_t k = 0; k < stateSize; ++k)
    {
        const auto word = words[(position + k) % stateSize];
        const auto end = std::to_chars (buffer, buffer + sizeof (buffer), word).ptr;
        if (k > 0)
            text.push_back (' ');
        text.append (buffer, end);
    }
    return text;
}

bool MersenneTwister64::fromText (std::string_view text)
{
    std::array<std::uint64_t, stateSize> read {};
    std::size_t count = 0;
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();

    for (;;)
    {
        while (cursor != end && isWhiteSpace (*cursor))
            ++cursor;
        if (cursor == end)
            break;
        if (count == stateSize)
            return false; // more than one state's worth of numbers: not our text

        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars (cursor, end, value);
        if (error != std::errc {} || (stop != end && ! isWhiteSpace (*stop)))
            return false; // not an unsigned decimal, too large, or followed by other characters

        read[count++] = value;
        cursor = stop;
    }

    if (count != stateSize)
        return false;

    // Only the top 33 bits of the oldest word enter the recurrence, so a state of 1 followed by
    // 311 zeros would also yield nothing but zeros and is refused.
    bool degenerate = (read[0] & upperMask) == 0;
    for (std::size_t k = 1; k < stateSize && degenerate; ++k)
        degenerate = read[k] == 0;
    if (degenerate)
        return false;

    words = read;
    position = 0;
    return true;
}

bool operator== (const MersenneTwister64& a, const MersenneTwister64& b) noexcept
{
    for (std::size_t k = 0; k < MersenneTwister64::stateSize; ++k)
        if (a.words[(a.position + k) % MersenneTwister64::stateSize] != b.words[(b.position + k) % MersenneTwister64::stateSize])
            return false;
    return true;
}

} // namespace quorvane::guess
