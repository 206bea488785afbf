#include "engine/Chorus.h"

#include "engine/SoftClip.h"

#include <cmath>
#include <numbers>

namespace quorvane::engine
{

void Chorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lines.allocate (0.05 * sampleRate);
    reset();
}

void Chorus::reset() noexcept
{
    lines.clear();
    phase = 0.0;
}

void Chorus::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    if (settings.on < 0.5f || ! (settings.mix > 0.0f) || lines.empty())
        return;

    const double increment = settings.rateHz / sampleRate;
    const float sweepMs = 8.0f * settings.depth;
    const auto samplesPerMs = static_cast<float> (0.001 * sampleRate);
    const auto delaySamples = [&] (double sweep)
    {
        return (7.0f + sweepMs * static_cast<float> (0.5 + 0.5 * sweep)) * samplesPerMs;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;

        // sin(2 pi (phase + 0.25)) = cos(2 pi phase): the right side leads by 90 degrees.
        const double angle = 2.0 * std::numbers::pi * phase;
        const float wetLeft = lines.readLeft (delaySamples (std::sin (angle)));
        const float wetRight = lines.readRight (delaySamples (std::cos (angle)));
        lines.write (left[i] + settings.feedback * softClip (wetLeft), right[i] + settings.feedback * softClip (wetRight));
        left[i] += settings.mix * (wetLeft - left[i]);
        right[i] += settings.mix * (wetRight - right[i]);
    }
}

} // namespace quorvane::engine
