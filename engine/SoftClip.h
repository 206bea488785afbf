#pragma once

#include <algorithm>

namespace quorvane::engine
{

// The saturation shared by the filters' drive stages and the effects: a
// rational approximation of tanh, S(x) = a(a^2 + 27) / (9a^2 + 27) with
// a = clamp(x, -3, 3). Its slope at 0 is 1 and it reaches exactly +-1 at +-3,
// so it is continuous and flat beyond. Branch-free, so loops over it vectorise.
inline float softClip (float x) noexcept
{
    const float a = std::clamp (x, -3.0f, 3.0f);
    const float a2 = a * a;
    return a * (a2 + 27.0f) / (9.0f * a2 + 27.0f);
}

} // namespace quorvane::engine
