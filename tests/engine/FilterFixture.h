#pragma once

#include "engine/Filter.h"

#include <vector>

namespace quorvane::engine::testing
{

struct FilterSettings
{
    FilterType type = FilterType::Clean;
    float cutoffHz = 1000.0f;
    float resonance = 0.0f;
    float drive = 0.0f;
    float morph = 0.0f;
};

inline Filter preparedFilter (const FilterSettings& settings, double sampleRate = 48000.0)
{
    Filter filter;
    filter.prepare (sampleRate);
    filter.configure (settings.type, settings.cutoffHz, settings.resonance, settings.drive, settings.morph);
    return filter;
}

// Runs input through both channels (the right one fed the same) and returns
// the left output.
inline std::vector<float> filterSignal (Filter& filter, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        float left = input[n];
        float right = input[n];
        filter.process (left, right);
        output[n] = left;
    }
    return output;
}

// The response to an impulse of amplitude 0.05 (small enough that the
// saturating types stay close to linear), divided by 0.05: the way the filter
// display measures a filter.
inline std::vector<float> impulseResponse (const FilterSettings& settings, std::size_t length = 16384,
                                           double sampleRate = 48000.0)
{
    constexpr float amplitude = 0.05f;
    auto filter = preparedFilter (settings, sampleRate);
    std::vector<float> impulse (length, 0.0f);
    impulse[0] = amplitude;
    auto response = filterSignal (filter, impulse);
    for (auto& sample : response)
        sample /= amplitude;
    return response;
}

} // namespace quorvane::engine::testing
