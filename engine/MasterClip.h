#pragma once

#include <cmath>

namespace quorvane::engine
{

// The master output's clipper. Up to 0.8 in magnitude the signal passes
// unchanged; above it the excess t = (|y| - 0.8) / 0.2 (at most 3) is bent by
// the rational tanh shape t (t^2 + 27) / (9 t^2 + 27) into the last 0.199, so
// the curve leaves the straight part with slope 1, reaches 0.999 at |y| = 1.4
// and stays there: no output sample exceeds 0.999.
inline float masterClip (float y) noexcept
{
    const float magnitude = std::abs (y);
    if (magnitude <= 0.8f)
        return y;
    const float t = std::fmin (3.0f, (magnitude - 0.8f) / 0.2f);
    const float bent = 0.8f + 0.199f * t * (t * t + 27.0f) / (9.0f * t * t + 27.0f);
    return std::copysign (std::fmin (bent, 0.999f), y); // rounding near t = 3 could pass 0.999 by an ulp
}

} // namespace quorvane::engine
