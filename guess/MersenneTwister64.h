#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::guess
{

/** The guess engine's random generator: the 64-bit Mersenne Twister (MT19937-64).

    Its output sequence is identical to std::mt19937_64 for the same seed. It is written here rather
    than taken from the standard library because its state travels with a saved search as text, and
    that text must be exactly the 312 state words in sequence order: the oldest word first (the word
    at the generator's current position), wrapping around the circular buffer. Reading the text back
    yields a generator that continues with the same outputs.

    Each output advances the state by one word (the incremental form of the recurrence), so the buffer
    always holds the 312 most recent words x[i-312] ... x[i-1] and tempering one of them reproduces the
    output that created it.

    A plain value type: copying it copies the whole state. Not thread-safe; every copy of the guess
    engine carries its own. */
class MersenneTwister64
{
public:
    using result_type = std::uint64_t;

    static constexpr std::size_t stateSize = 312;
    static constexpr std::uint64_t defaultSeed = 5489u;

    MersenneTwister64() noexcept { seed (defaultSeed); }
    explicit MersenneTwister64 (std::uint64_t seedValue) noexcept { seed (seedValue); }

    /** The standard seeding: x[0] = seed, x[i] = f * (x[i-1] ^ (x[i-1] >> 62)) + i. */
    void seed (std::uint64_t seedValue) noexcept;

    std::uint64_t operator()() noexcept;

    static constexpr std::uint64_t min() noexcept { return 0; }
    static constexpr std::uint64_t max() noexcept { return ~std::uint64_t { 0 }; }

    /** The 312 state words as unsigned decimal numbers separated by single spaces, oldest first. */
    std::string toText() const;

    /** Reads text written by toText (any white space between and around the numbers). Returns false
        and leaves the generator untouched unless the text holds exactly 312 unsigned 64-bit decimal
        numbers and nothing else, and they are not the all-zero state, which would only ever produce
        zeros. */
    bool fromText (std::string_view text);

    /** Equal when the state words match in sequence order, so both produce the same outputs. */
    friend bool operator== (const MersenneTwister64& a, const MersenneTwister64& b) noexcept;

private:
    std::array<std::uint64_t, stateSize> words {};
    std::size_t position = 0; // index of the oldest word, the next one to be replaced
};

} // namespace quorvane::guess
