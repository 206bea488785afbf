/*
 * Turns two 50-value descriptions into six weighted squared distances or one overall distance, and
 * a single description into eleven values for a drawing. The overall distance is built on the
 * group distances, so both use the same table of channel ranges and norms. The size of a
 * description is checked before its channels are read, and a wrong size leads to zeros.
 */
#include "Perception.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess
{

namespace
{
    struct Group
    {
        std::size_t first;
        std::size_t count;
        double norm;
    };

    constexpr std::array<Group, Perception::groupCount> groups { {
        { 0, 24, 0.53 },
        { 24, 8, 0.116 },
        { 32, 10, 0.128 },
        { 42, 4, 0.325 },
        { 46, 2, 0.148 },
        { 48, 2, 0.13 },
    } };

    constexpr std::size_t contourFirst = 32;
    constexpr std::size_t contourCount = 10;
    constexpr std::size_t shapeCount = 24;

    bool isComplete (std::span<const float> x) noexcept { return x.size() == Descriptor::channelCount; }
}

void Perception::groupDistances (std::span<const float> x, std::span<const float> y, double* out) noexcept
{
    const bool described = isComplete (x) && isComplete (y);

    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        if (! described)
        {
            out[g] = 0.0;
            continue;
        }

        const auto& group = groups[g];
        double sum = 0.0;
        for (std::size_t c = group.first; c < group.first + group.count; ++c)
        {
            const double difference = static_cast<double> (x[c]) - static_cast<double> (y[c]);
            sum += difference * difference;
        }
        const double mean = sum / static_cast<double> (group.count);
        // The mean keeps a 24-channel group from outweighing a 2-channel one by size alone. A
        // difference of 0.1 in all shape channels gives 0.3 * 0.01 / 0.53, about 0.0057.
        out[g] = 0.3 * mean / group.norm;
    }
}

double Perception::distance (std::span<const float> x, std::span<const float> y) noexcept
{
    std::array<double, groupCount> d {};
    groupDistances (x, y, d.data());
    double sum = 0.0;
    for (double value : d)
        sum += value;
    return std::sqrt (sum);
}

Perception::Glyph Perception::glyph (std::span<const float> x) noexcept
{
    Glyph result {};
    if (! isComplete (x))
        return result;

    for (std::size_t k = 0; k < contourCount; ++k)
    {
        // A contour value of -1 becomes 0, -0.5 becomes 0.5 and 0 becomes 1.
        const float level = 1.0f + x[contourFirst + k];
        result[k] = level > 0.0f ? std::min (level, 1.0f) : 0.0f; // a NaN counts as silence
    }

    // Spectral centroid: band amplitudes relative to the weakest band, w_i = 10^(20 (x_i - m) / 20),
    // since the shape is in units of 20 dB; centroid = sum i w_i / sum w_i, as a fraction of 23.
    double weakest = 1e9;
    // Measuring from the weakest band scales all weights by one factor, which leaves the centroid
    // unchanged; a band 1 above the weakest weighs 10 against its 1.
    for (std::size_t i = 0; i < shapeCount; ++i)
        weakest = std::min (weakest, static_cast<double> (x[i]));

    double total = 0.0;
    double moment = 0.0;
    for (std::size_t i = 0; i < shapeCount; ++i)
    {
        const double w = std::pow (10.0, 20.0 * (static_cast<double> (x[i]) - weakest) / 20.0);
        total += w;
        moment += static_cast<double> (i) * w;
    }

    // A NaN band makes total NaN, so this test fails and entry 10 stays 0.
    if (total > 0.0)
    {
        // Equal bands give 276 / 24 = 11.5, which is 0.5 after the division by 23.
        const double centroid = moment / total / 23.0;
        result[10] = static_cast<float> (centroid < 0.0 ? 0.0 : std::min (centroid, 1.0));
    }
    return result;
}

} // namespace quorvane::guess
