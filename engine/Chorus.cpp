#include "engine/Chorus.h"

#include "engine/RingBuffer.h"
#include "engine/SoftClip.h"

#include <cmath>
#include <numbers>

namespace quorvane::engine
{

void Chorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto size = static_cast<std::size_t> (ringBufferSize (0.05 * sampleRate));
    leftLine.assign (size, 0.0f);
    rightLine.assign (size, 0.0f);
    reset();
}

void Chorus::reset() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    writePos = 0;
    phase = 0.0;
}

void Chorus::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    if (settings.on < 0.5f || ! (settings.mix > 0.0f) || leftLine.empty())
        return;

    const int mask = static_cast<int> (leftLine.size()) - 1;
    const double increment = settings.rateHz / sampleRate;
    const float sweepMs = 8.0f * settings.depth;
    const auto samplesPerMs = static_cast<float> (0.001 * sampleRate);

    const auto delayedTap = [&] (std::vector<float>& line, float input, double sweep)
    {
        const float delayMs = 7.0f + sweepMs * static_cast<float> (0.5 + 0.5 * sweep);
        const float wet = readLinear (line.data(), mask, writePos, delayMs * samplesPerMs);
        line[static_cast<std::size_t> (writePos)] = input + settings.feedback * softClip (wet);
        return input + settings.mix * (wet - input);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;

        // sin(2 pi (phase + 0.25)) = cos(2 pi phase): the right side leads by 90 degrees.
        const double angle = 2.0 * std::numbers::pi * phase;
        left[i] = delayedTap (leftLine, left[i], std::sin (angle));
        right[i] = delayedTap (rightLine, right[i], std::cos (angle));
        writePos = (writePos + 1) & mask;
    }
}

} // namespace quorvane::engine
