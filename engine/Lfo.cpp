#include "engine/Lfo.h"

#include "engine/Lcg.h"

#include <algorithm>
#include <cmath>

namespace quorvane::engine
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279;
// Where a one-shot LFO stops: the very end of its first cycle.
constexpr double oneShotEnd = 0.999999999;
} // namespace

void Lfo::start (double startPhase, std::uint32_t randomState) noexcept
{
    phase = startPhase;
    time = 0.0;
    done = false;
    previous = lcgBipolar (randomState);
    seed = lcgNext (randomState);
    current = lcgBipolar (seed);
}

float Lfo::advance (double dt, double rateHz, Shape shape, Mode mode, float rise, float phaseOffset) noexcept
{
    const double old = phase;
    if (! done)
        phase += rateHz * dt;
    double cycles = phase;
    time += dt;

    if (mode == Mode::OneShot && cycles >= 1.0)
    {
        phase = cycles = oneShotEnd;
        done = true;
    }

    // One new random value per crossed cycle boundary, however many were crossed.
    if (std::floor (cycles) != std::floor (old))
    {
        previous = current;
        seed = lcgNext (seed);
        current = lcgBipolar (seed);
    }

    const double riseGain = rise > 0.0f ? std::min (time / rise, 1.0) : 1.0;
    const double position = phaseOffset + cycles;
    return static_cast<float> (riseGain * shapeValue (shape, position - std::floor (position), cycles));
}

double Lfo::shapeValue (Shape shape, double position, double cycles) const noexcept
{
    switch (shape)
    {
        case Shape::Sine:
            return std::sin (2.0 * pi * position);
        case Shape::Triangle:
            // Starts at 0 rising, like the sine.
            if (position < 0.25)
                return 4.0 * position;
            if (position < 0.75)
                return 2.0 - 4.0 * position;
            return 4.0 * position - 4.0;
        case Shape::SawUp:
            return 2.0 * position - 1.0;
        case Shape::SawDown:
            return 1.0 - 2.0 * position;
        case Shape::Square:
            return position < 0.5 ? 1.0 : -1.0;
        case Shape::SampleAndHold:
            return current;
        case Shape::SmoothRandom:
        {
            // Raised-cosine glide from the previous to the current value over
            // each cycle; it follows the unshifted phase, so the offset does
            // not move it.
            const double within = cycles - std::floor (cycles);
            return previous + (current - previous) * (0.5 - 0.5 * std::cos (pi * within));
        }
    }
    return 0.0;
}

} // namespace quorvane::engine
