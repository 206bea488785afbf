#pragma once

#include "guess/Draws.h"
#include "guess/Matrix.h"
#include "guess/MersenneTwister64.h"

#include <cmath>

namespace quorvane::bench
{

/** A Matern-like kernel matrix of n random points in 19 dimensions with the model's diagonal
    jitter: positive definite, about as well conditioned as the fits meet. */
inline guess::Matrix spdMatrix (int n)
{
    constexpr int dimensions = 19;
    guess::MersenneTwister64 g (3);
    std::vector<double> points (static_cast<std::size_t> (n * dimensions));
    for (auto& x : points)
        x = 0.25 * guess::uniformDraw (g);

    guess::Matrix a (n, n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            double r2 = 0.0;
            for (int c = 0; c < dimensions; ++c)
            {
                const double d = points[static_cast<std::size_t> (i * dimensions + c)] - points[static_cast<std::size_t> (j * dimensions + c)];
                r2 += d * d / 0.09;
            }
            const double r = std::sqrt (r2);
            a.at (i, j) = (1.0 + std::sqrt (5.0) * r + 5.0 / 3.0 * r2) * std::exp (-std::sqrt (5.0) * r) + (i == j ? 1e-6 : 0.0);
        }
    return a;
}

} // namespace quorvane::bench
