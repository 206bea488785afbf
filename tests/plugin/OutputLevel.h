#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quorvane::testing
{

/** What a stretch of the output played, measured as the preview gain matches sounds: the RMS of the
    mono mix over its loudest half second, and the peak of either channel. */
struct OutputLevel
{
    float loudestHalfSecondRms = 0.0f;
    float peak = 0.0f;
};

inline float decibels (float ratio)
{
    return 20.0f * std::log10 (std::max (ratio, 1e-9f));
}

/** A stretch shorter than half a second is measured with silence after it, as the analyser does. */
inline OutputLevel measureOutput (const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    OutputLevel level;
    const auto window = static_cast<std::size_t> (0.5 * sampleRate);
    const auto mono = [&] (std::size_t n) { return 0.5 * (static_cast<double> (left[n]) + right[n]); };
    double sum = 0.0;
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        level.peak = std::max ({ level.peak, std::abs (left[n]), std::abs (right[n]) });
        sum += mono (n) * mono (n);
        if (n >= window)
            sum -= mono (n - window) * mono (n - window);
        if (n + 1 >= window || n + 1 == left.size())
            level.loudestHalfSecondRms = std::max (level.loudestHalfSecondRms,
                                                   static_cast<float> (std::sqrt (std::max (0.0, sum) / static_cast<double> (window))));
    }
    return level;
}

} // namespace quorvane::testing
