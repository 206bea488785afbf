/*
 * Blends a stereo signal, in place, with a copy of itself read back at a swept delay. Until
 * prepare has sized the lines, process returns without touching the samples. The lines, the LFO
 * phase and both ramps carry over from block to block, so blocks must arrive in signal order.
 */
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
    depthRamp.reset();
    mixRamp.reset();
}

void Chorus::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    const float mixTarget = settings.mix > 0.0f ? settings.mix : 0.0f;
    // Nothing moves while the effect is off: switched on again it starts at
    // its settings, as after a reset.
    if (settings.on < 0.5f)
    {
        depthRamp.reset();
        mixRamp.reset();
    }
    // The block in which the mix falls to 0 still runs: from 0.5 over four samples it takes 0.375,
    // 0.25, 0.125, 0.
    const bool fadedOut = mixTarget == 0.0f && mixRamp.current() == 0.0f;
    if (settings.on < 0.5f || numSamples <= 0 || lines.empty() || fadedOut)
        return;

    const double increment = settings.rateHz / sampleRate;
    const auto depths = depthRamp.next (settings.depth, numSamples);
    const auto mixes = mixRamp.next (mixTarget, numSamples);
    const auto samplesPerMs = static_cast<float> (0.001 * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float sweepMs = 8.0f * depths[i];
        // Maps a sweep of -1..1 to samples: at depth 0.5 and 48 kHz, 336 to 528.
        const auto delaySamples = [&] (double sweep)
        {
            return (7.0f + sweepMs * static_cast<float> (0.5 + 0.5 * sweep)) * samplesPerMs;
        };

        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;

        // sin(2 pi (phase + 0.25)) = cos(2 pi phase): the right side leads by 90 degrees.
        const double angle = 2.0 * std::numbers::pi * phase;
        const float wetLeft = lines.readLeft (delaySamples (std::sin (angle)));
        const float wetRight = lines.readRight (delaySamples (std::cos (angle)));
        // Must precede the mixing below, which overwrites the dry input this needs.
        lines.write (left[i] + settings.feedback * softClip (wetLeft), right[i] + settings.feedback * softClip (wetRight));
        left[i] += mixes[i] * (wetLeft - left[i]);
        right[i] += mixes[i] * (wetRight - right[i]);
    }
}

} // namespace quorvane::engine
