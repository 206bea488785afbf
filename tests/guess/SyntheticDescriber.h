#pragma once

#include "guess/Descriptor.h"
#include "guess/Draws.h"
#include "guess/SearchSpace.h"

#include <cmath>
#include <vector>

namespace quorvane::guess::testing
{

/** A stand-in for the sound analyser: a fixed, deterministic map from a patch's encoding to 50
    descriptor channels in the analyser's ranges. Each channel is a squashed random projection of
    the heard parameters' normalised values, weighted by their importance, so that patches that are
    close in the search space also sound close, and silent parameters change nothing. */
class SyntheticDescriber
{
public:
    explicit SyntheticDescriber (const SearchSpace& searchSpace) : space (&searchSpace)
    {
        MersenneTwister64 g (20240611);
        const auto size = searchSpace.weights.size();
        projection.resize (Descriptor::channelCount * size);
        for (std::size_t c = 0; c < Descriptor::channelCount; ++c)
            for (std::size_t p = 0; p < size; ++p)
                projection[c * size + p] = static_cast<float> (standardNormal (g) * searchSpace.weights[p]);
    }

    Descriptor describe (const std::vector<float>& patch) const
    {
        const auto e = space->encode (patch);
        const auto size = space->weights.size();
        Descriptor d;
        d.values.resize (Descriptor::channelCount);
        for (std::size_t c = 0; c < Descriptor::channelCount; ++c)
        {
            double sum = 0.0;
            for (std::size_t p = 0; p < size; ++p)
                if (e.active[p] != 0)
                    sum += static_cast<double> (projection[c * size + p]) * (static_cast<double> (e.values[p]) - 0.5);
            const double squashed = std::tanh (0.5 * sum); // -1 ... 1
            d.values[c] = static_cast<float> (rangeOf (c, squashed));
        }
        return d;
    }

    /** The describer the engine calls: one Descriptor per patch, in order. */
    std::vector<Descriptor> operator() (const std::vector<const std::vector<float>*>& patches) const
    {
        ++calls;
        std::vector<Descriptor> result;
        result.reserve (patches.size());
        for (const auto* patch : patches)
            result.push_back (describe (*patch));
        described += patches.size();
        return result;
    }

    mutable std::size_t calls = 0;     // batches asked for
    mutable std::size_t described = 0; // patches described

private:
    static double rangeOf (std::size_t channel, double s) noexcept
    {
        if (channel < 24)
            return 1.5 * s;              // spectral shape, units of 20 dB
        if (channel < 32)
            return 0.75 * s;             // attack spectrum
        if (channel < 42)
            return -0.5 * (1.0 - s);     // level contour, -1 ... 0
        if (channel < 46)
            return 1.0 + s;              // spectral movement, 0 ... 2
        return 0.5 + 0.5 * s;            // width, decorrelation, flatness
    }

    const SearchSpace* space;
    std::vector<float> projection; // channel-major, one row of parameter weights per channel
};

} // namespace quorvane::guess::testing
