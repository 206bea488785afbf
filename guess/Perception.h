#pragma once

#include "Descriptor.h"

#include <array>
#include <span>

namespace quorvane::guess
{

/** Numbers the guess engine reasons with, made from perceptual descriptions. Stateless.

    The six perceptual groups, in the order of the preference model's channels 13 to 18:
        0 spectral shape (channels 0-23), 1 attack spectrum (24-31), 2 level contour (32-41),
        3 spectral movement (42-45), 4 stereo (46-47), 5 flatness (48-49).
    A description that does not hold exactly 50 values counts as missing. The span overloads serve
    callers that keep a description's values without the Descriptor around them. */
struct Perception
{
    static constexpr int groupCount = 6;
    static constexpr std::size_t glyphSize = 11;
    using Glyph = std::array<float, glyphSize>;

    /** Squared distance per group: d_g = 0.3 * mean over the group's channels of (x_c - y_c)^2 / norm_g,
        with the norms 0.53, 0.116, 0.128, 0.325, 0.148, 0.13 that bring typical sounds to similar
        scales. All six are 0 when either description is missing. */
    static void groupDistances (std::span<const float> x, std::span<const float> y, double* out) noexcept;
    static void groupDistances (const Descriptor& x, const Descriptor& y, double* out) noexcept
    {
        groupDistances (std::span<const float> (x.values), std::span<const float> (y.values), out);
    }

    /** sqrt of the sum of the six group distances; 0 when either description is missing. */
    static double distance (std::span<const float> x, std::span<const float> y) noexcept;
    static double distance (const Descriptor& x, const Descriptor& y) noexcept
    {
        return distance (std::span<const float> (x.values), std::span<const float> (y.values));
    }

    /** A tile's drawing of a sound, eleven values in [0, 1]: entries 0-9 the level contour mapped from
        -60 dB ... 0 dB to 0 ... 1, entry 10 the spectral centroid of the 24 shape bands as a band
        position / 23. All zero for a missing description. */
    static Glyph glyph (std::span<const float> x) noexcept;
    static Glyph glyph (const Descriptor& x) noexcept { return glyph (std::span<const float> (x.values)); }
};

} // namespace quorvane::guess
