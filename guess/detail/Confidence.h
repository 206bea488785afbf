#pragma once

#include <algorithm>
#include <cmath>

// Internal to the guess engine.
namespace quorvane::guess::detail
{

/** A confidence figure in 0 ... 1; one that is no number at all counts as none (0). Every figure
    that enters from outside the engine (a saved search, a guess handed back) goes through here. */
inline float confidenceOf (float value) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
}

} // namespace quorvane::guess::detail
