#include "engine/Delay.h"

#include "engine/Rounding.h"
#include "engine/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{

void Delay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lines.allocate (4.1 * sampleRate);
    reset();
}

void Delay::reset() noexcept
{
    lines.clear();
    smoothedDelay = -1.0f;
    toneState = {};
    feedbackRamp.reset();
    mixRamp.reset();
}

// The delay in samples, kept between 1 and the line's length less the
// interpolation's reach: synced times longer than the line (slow tempi) are
// shortened. A non-finite time (a tempo of 0) ends at a limit, not as NaN.
float Delay::targetDelaySamples (const Settings& settings) const noexcept
{
    double seconds = settings.timeMs / 1000.0;
    if (settings.sync >= 0.5f)
    {
        const auto index = static_cast<std::size_t> (std::clamp (roundHalfAway (settings.timeSync), 0, 11));
        seconds = 60.0 / settings.bpm * delaySyncBeats[index];
    }
    const double longest = static_cast<double> (lines.size()) - 4.0;
    return static_cast<float> (std::max (1.0, std::min (sampleRate * seconds, longest)));
}

void Delay::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    const float mixTarget = settings.mix > 0.0f ? settings.mix : 0.0f;
    // Nothing moves while the effect is off: switched on again it starts at
    // its settings, as after a reset.
    if (settings.on < 0.5f)
    {
        feedbackRamp.reset();
        mixRamp.reset();
    }
    const bool fadedOut = mixTarget == 0.0f && mixRamp.current() == 0.0f;
    if (settings.on < 0.5f || numSamples <= 0 || lines.empty() || fadedOut)
        return;

    const float target = targetDelaySamples (settings);
    if (smoothedDelay < 0.0f)
        smoothedDelay = target;

    const auto glide = static_cast<float> (1.0 - std::exp (-1.0 / (0.05 * sampleRate)));
    const double toneHz = 800.0 + 17000.0 * settings.tone * settings.tone;
    const auto toneCoeff = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * toneHz / sampleRate));
    const bool pingPong = settings.pingPong >= 0.5f;
    const auto feedbacks = feedbackRamp.next (settings.feedback, numSamples);
    const auto mixes = mixRamp.next (mixTarget, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float feedback = feedbacks[i];
        smoothedDelay += glide * (target - smoothedDelay);
        toneState[0] += toneCoeff * (lines.readLeft (smoothedDelay) - toneState[0]);
        toneState[1] += toneCoeff * (lines.readRight (smoothedDelay) - toneState[1]);
        const float wetLeft = toneState[0];
        const float wetRight = toneState[1];

        // Ping-pong: the input enters the left line as a mono sum and each
        // echo crosses to the other line, so the echoes alternate sides.
        if (pingPong)
            lines.write (0.5f * (left[i] + right[i]) + feedback * softClip (wetRight), feedback * softClip (wetLeft));
        else
            lines.write (left[i] + feedback * softClip (wetLeft), right[i] + feedback * softClip (wetRight));

        left[i] += mixes[i] * wetLeft;
        right[i] += mixes[i] * wetRight;
    }
}

} // namespace quorvane::engine
