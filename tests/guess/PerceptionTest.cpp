/*
 * Checks how two sound descriptions are compared and how one is reduced to an 11-value glyph. The
 * distance is the square root of six group terms, each a weighted mean square over its own range
 * of channels. The glyph holds ten contour values followed by a spectral centroid. A description
 * of the wrong length yields zeros in both.
 */
#include "guess/Perception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::guess
{

namespace
{
    Descriptor filled (float value)
    {
        return Descriptor { std::vector<float> (Descriptor::channelCount, value) };
    }

    std::array<double, 6> distancesOf (const Descriptor& x, const Descriptor& y)
    {
        std::array<double, 6> d {};
        // No valid term is negative, so a group left unwritten stands out as -1.
        d.fill (-1.0);
        Perception::groupDistances (x, y, d.data());
        return d;
    }
}

TEST (Perception, IdenticalDescriptionsAreZeroApart)
{
    auto x = filled (0.0f);
    for (std::size_t c = 0; c < x.values.size(); ++c)
        x.values[c] = 0.01f * static_cast<float> (c) - 0.3f;
    for (double d : distancesOf (x, x))
        EXPECT_EQ (d, 0.0);
    EXPECT_EQ (Perception::distance (x, x), 0.0);
}

TEST (Perception, MissingDescriptionGivesZeros)
{
    const auto complete = filled (0.5f);
    const Descriptor empty;
    const Descriptor short49 { std::vector<float> (49, 0.0f) };
    const Descriptor long51 { std::vector<float> (51, 0.0f) };

    // One channel too few or too many counts as missing, just like none at all, and on either side
    // of the comparison.
    for (const auto* other : { &empty, &short49, &long51 })
    {
        for (double d : distancesOf (complete, *other))
            EXPECT_EQ (d, 0.0);
        for (double d : distancesOf (*other, complete))
            EXPECT_EQ (d, 0.0);
        EXPECT_EQ (Perception::distance (complete, *other), 0.0);
    }
}

TEST (Perception, GroupDistancesAreNormalisedMeanSquares)
{
    // One difference per group: 0.5 across the shape, 0.25 across the attack, 0.1 across the
    // contour, 1 across the movement, 0.2 on stereo width only, 0.3 on both flatness channels.
    auto y = filled (0.0f);
    for (int c = 0; c < 24; ++c) y.values[static_cast<std::size_t> (c)] = 0.5f;
    for (int c = 24; c < 32; ++c) y.values[static_cast<std::size_t> (c)] = 0.25f;
    for (int c = 32; c < 42; ++c) y.values[static_cast<std::size_t> (c)] = -0.1f;
    for (int c = 42; c < 46; ++c) y.values[static_cast<std::size_t> (c)] = 1.0f;
    // Channel 47, the other half of this group, stays 0, so the mean square is halved in the
    // expected value.
    y.values[46] = 0.2f;
    y.values[48] = y.values[49] = 0.3f;

    // The float 0.1f differs from the double 0.1 by about 1.5e-9, far more than the 1e-15
    // tolerance, so the expected values start from the same floats.
    const double contour = static_cast<double> (0.1f) * static_cast<double> (0.1f);
    const double width = static_cast<double> (0.2f) * static_cast<double> (0.2f);
    const double flatness = static_cast<double> (0.3f) * static_cast<double> (0.3f);
    const std::array<double, 6> expected {
        0.3 * 0.25 / 0.53,
        0.3 * 0.0625 / 0.116,
        0.3 * contour / 0.128,
        0.3 * 1.0 / 0.325,
        0.3 * (width / 2) / 0.148,
        0.3 * flatness / 0.13,
    };

    const auto d = distancesOf (filled (0.0f), y);
    double sum = 0.0;
    for (std::size_t g = 0; g < 6; ++g)
    {
        EXPECT_NEAR (d[g], expected[g], 1e-15) << "group " << g;
        sum += expected[g];
    }
    // The arguments are swapped here compared with the group call, so this also checks that the
    // distance is symmetric.
    EXPECT_NEAR (Perception::distance (y, filled (0.0f)), std::sqrt (sum), 1e-15);
}

TEST (Perception, GlyphMapsTheContourToZeroOne)
{
    auto x = filled (0.0f);
    const float contour[10] = { -1.0f, 0.0f, -0.25f, -2.0f, 0.5f, -0.5f, -0.75f, -0.1f, -0.9f, -0.001f };
    // Each value is 1 + contour, clamped to [0, 1]: -0.25 gives 0.75, while -2 stops at 0 and 0.5
    // stops at 1.
    const float expected[10] = { 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, 0.5f, 0.25f, 0.9f, 0.1f, 0.999f };
    for (int k = 0; k < 10; ++k)
        x.values[static_cast<std::size_t> (32 + k)] = contour[k];

    const auto glyph = Perception::glyph (x);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR (glyph[static_cast<std::size_t> (k)], expected[k], 1e-6f) << k;
    EXPECT_FLOAT_EQ (glyph[10], 0.5f); // equal bands: centroid 11.5 / 23
}

TEST (Perception, GlyphCentroidFollowsTheLoudestBand)
{
    auto top = filled (0.0f);
    auto bottom = filled (0.0f);
    for (int c = 0; c < 24; ++c)
    {
        // Six units are 120 dB, an amplitude ratio of a million, so even weighted by amplitude the
        // 23 quiet bands together move the centroid by less than 0.0001.
        top.values[static_cast<std::size_t> (c)] = c == 23 ? 3.0f : -3.0f;
        bottom.values[static_cast<std::size_t> (c)] = c == 0 ? 3.0f : -3.0f;
    }
    EXPECT_GT (Perception::glyph (top)[10], 0.9999f);
    EXPECT_LT (Perception::glyph (bottom)[10], 0.0001f);

    // Between bands 5 and 6 with equal weight, everything else 120 dB down: (5.5 / 23).
    auto pair = filled (0.0f);
    for (int c = 0; c < 24; ++c)
        pair.values[static_cast<std::size_t> (c)] = (c == 5 || c == 6) ? 3.0f : -3.0f;
    EXPECT_NEAR (Perception::glyph (pair)[10], 5.5f / 23.0f, 1e-4f);
}

TEST (Perception, GlyphOfAMissingDescriptionIsZero)
{
    for (float value : Perception::glyph (Descriptor {}))
        EXPECT_EQ (value, 0.0f);
    // With 49 channels the contour range is present and would map to 0.5, so zeros here prove that
    // the length is checked first.
    for (float value : Perception::glyph (Descriptor { std::vector<float> (49, -0.5f) }))
        EXPECT_EQ (value, 0.0f);
}

} // namespace quorvane::guess
