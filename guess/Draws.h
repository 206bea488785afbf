#pragma once

#include "MersenneTwister64.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess
{

/** The random numbers the whole guess engine takes from its generator. Each draw consumes
    exactly the outputs stated, so a given generator state always leads to the same decisions. */

/** A uniform number in [0, 1): the top 53 bits of one output, u = (x >> 11) * 2^-53. */
inline double uniformDraw (MersenneTwister64& generator) noexcept
{
    return static_cast<double> (generator() >> 11) * 0x1.0p-53;
}

/** One of `count` items (count >= 1): min(floor(count * u), count - 1) from one uniform draw. */
inline int indexDraw (MersenneTwister64& generator, int count) noexcept
{
    const auto index = static_cast<int> (std::floor (static_cast<double> (count) * uniformDraw (generator)));
    return std::min (index, count - 1);
}

/** A standard normal by Box-Muller from two uniform draws, u1 then u2, cosine branch only:
    z = sqrt(-2 ln max(u1, 1e-300)) * cos(2 pi u2). */
inline double standardNormal (MersenneTwister64& generator) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    const double u1 = uniformDraw (generator);
    const double u2 = uniformDraw (generator);
    return std::sqrt (-2.0 * std::log (std::max (u1, 1e-300))) * std::cos (twoPi * u2);
}

} // namespace quorvane::guess
