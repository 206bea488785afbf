#include "engine/NoiseSource.h"

#include "engine/Lcg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
float onePoleCoefficient (double cutoffHz, double sampleRate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * cutoffHz / sampleRate));
}
} // namespace

void NoiseSource::prepare (double sampleRate) noexcept
{
    lowCoeff = onePoleCoefficient (500.0, sampleRate);
    highCoeff = onePoleCoefficient (4000.0, sampleRate);
}

void NoiseSource::start (std::uint32_t noteSeed) noexcept
{
    seed = (noteSeed & ~1u) ^ 2654435769u;
    decayGain = 1.0f;
}

void NoiseSource::reset() noexcept
{
    low = 0.0f;
    high = 0.0f;
}

float NoiseSource::decayFactor (float seconds, double sampleRate) noexcept
{
    // 10^(-3 / samples): -60 dB after `seconds` worth of samples.
    return static_cast<float> (std::pow (10.0, -3.0 / (std::max (seconds, 0.001f) * sampleRate)));
}

float NoiseSource::next (float color, float level, float decayPerSample) noexcept
{
    seed = lcgNext (seed);
    const float white = lcgBipolar (seed);
    low += lowCoeff * (white - low);
    high += highCoeff * (white - high);

    // Negative colours lean towards the 500 Hz low-pass (lifted by 2.5 to keep
    // the level), positive ones towards the part above 4 kHz.
    const float tilted = color < 0.0f ? white - color * (2.5f * low - white)
                                      : white + color * (1.6f * (white - high) - white);
    const float sample = tilted * level * decayGain * 0.5f;
    decayGain *= decayPerSample;
    return sample;
}

} // namespace quorvane::engine
