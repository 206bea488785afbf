#pragma once

#include <cstdint>

namespace quorvane::engine
{

// The engine's one random generator: a 32-bit linear congruential step. Every
// random start value (phases, LFO values, noise) derives from a note counter
// through it, so a render after a reset repeats bit for bit.
constexpr std::uint32_t lcgNext (std::uint32_t state) noexcept
{
    return state * 1664525u + 1013904223u;
}

// The top 24 bits of a state mapped to -1..1 (inclusive at both ends).
constexpr float lcgBipolar (std::uint32_t state) noexcept
{
    return static_cast<float> (static_cast<double> (state >> 8) / 8388607.5 - 1.0);
}

} // namespace quorvane::engine
