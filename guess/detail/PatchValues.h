#pragma once

#include <params/Catalogue.h>

#include <climits>
#include <cmath>
#include <string_view>

// Small value rules shared by the search space's files; internal to the guess engine.
namespace quorvane::guess::detail
{

/** A switch or choice is on at 0.5 and above; a NaN counts as off. */
inline bool isOn (float value) noexcept { return value >= 0.5f; }

/** Half away from zero, exact for every float (the addition happens in double precision). A NaN
    gives -1, which matches no choice, route or source; infinities saturate. */
inline int roundedChoice (float value) noexcept
{
    if (std::isnan (value))
        return -1;
    const double rounded = std::round (static_cast<double> (value));
    if (rounded >= static_cast<double> (INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double> (INT_MIN))
        return INT_MIN;
    return static_cast<int> (rounded);
}

/** Limits x to [0, 1]; a NaN becomes 0, so no move can write a NaN into a patch. */
inline double clamp01 (double x) noexcept { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

/** The normalised form n(v) of a plain value, widened for the double-precision arithmetic of moves. */
inline double normalised (const params::ParamDef& def, float plain) noexcept
{
    return static_cast<double> (params::toNormalised (def, plain));
}

/** P(x): the plain value of a normalised one computed in double precision, rounded to float first. */
inline float plain (const params::ParamDef& def, double normalisedValue) noexcept
{
    return params::fromNormalised (def, static_cast<float> (normalisedValue));
}

inline bool endsWith (std::string_view text, std::string_view tail) noexcept
{
    return text.size() >= tail.size() && text.substr (text.size() - tail.size()) == tail;
}

/** The member of a switchable section that sets how loud it is: an id ending in "_level" or "_mix"
    with at least one character before it. */
inline bool isLevelId (std::string_view id) noexcept
{
    return (id.size() >= 7 && endsWith (id, "_level")) || (id.size() >= 5 && endsWith (id, "_mix"));
}

} // namespace quorvane::guess::detail
