#include "engine/SubOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
// The correction of a unit step at phase 0 spread over w cycles either side
// (two-point polynomial band-limited step), for a phase u in 0..1.
double polyBlep (double u, double w) noexcept
{
    if (u < w)
    {
        const double x = u / w;
        return 2.0 * x - x * x - 1.0;
    }
    if (u > 1.0 - w)
    {
        const double x = (u - 1.0) / w;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

double fraction (double x) noexcept { return x - std::floor (x); }

double sine (double t) noexcept { return std::sin (2.0 * std::numbers::pi * t); }

double triangle (double t) noexcept
{
    if (t < 0.25)
        return 4.0 * t;
    if (t < 0.75)
        return 2.0 - 4.0 * t;
    return 4.0 * t - 4.0;
}

double saw (double t, double w) noexcept { return 2.0 * t - 1.0 - polyBlep (t, w); }

double square (double t, double w) noexcept
{
    return (t < 0.5 ? 1.0 : -1.0) + polyBlep (t, w) - polyBlep (fraction (t + 0.5), w);
}
} // namespace

float SubOscillator::wave (double t, double c, float shape) noexcept
{
    const double w = std::min (c, 0.5);
    const float m = (shape > 0.0f ? std::min (shape, 1.0f) : 0.0f) * 3.0f; // NaN reads as 0
    const int segment = std::min (static_cast<int> (m), 2);
    const double g = m - static_cast<float> (segment);

    // Only the two shapes of the segment are computed.
    double first = 0.0, second = 0.0;
    switch (segment)
    {
        case 0:  first = sine (t);      second = triangle (t);  break;
        case 1:  first = triangle (t);  second = saw (t, w);    break;
        default: first = saw (t, w);    second = square (t, w); break;
    }
    return static_cast<float> ((1.0 - g) * first + g * second);
}

float SubOscillator::next (double f, float shape, float level) noexcept
{
    const double c = incrementStart + (incrementEnd - incrementStart) * f;
    const double t = phase;
    const double advanced = fraction (t + c);
    // An increment that is not finite would leave the phase NaN for good.
    phase = advanced >= 0.0 && advanced < 1.0 ? advanced : 0.0;
    return wave (t, c, shape) * 0.8f * level;
}

} // namespace quorvane::engine
