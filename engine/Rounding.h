#pragma once

namespace quorvane::engine
{

// Choices, steps and whole numbers travel as floats; they are read by rounding
// half away from zero (add 0.5 by the sign, then truncate). Values beyond
// +-2^30, and NaN, which no parameter range produces, come back clamped (NaN
// as 0) instead of overflowing the conversion.
constexpr int roundHalfAway (float value) noexcept
{
    constexpr float limit = 1073741824.0f; // 2^30
    if (! (value > -limit))
        return value < 0.0f ? -1073741824 : 0;
    if (value >= limit)
        return 1073741824;
    return static_cast<int> (value < 0.0f ? value - 0.5f : value + 0.5f);
}

} // namespace quorvane::engine
