#include "CmaEs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvane::guess::bench
{
namespace
{
    /** Runs CMA-ES on f until f falls below `goal` or the evaluations run out; returns the
        evaluations used (or the limit). */
    template <typename Function>
    int evaluationsToReach (Function f, int dims, double goal, int limit, double& reached)
    {
        CmaEs strategy (std::vector<double> (static_cast<std::size_t> (dims), 0.5), 0.2);
        MersenneTwister64 g (5);
        int used = 0;
        reached = INFINITY;
        while (used < limit)
        {
            const auto points = strategy.ask (g);
            std::vector<double> values;
            for (const auto& x : points)
            {
                values.push_back (f (x));
                reached = std::min (reached, values.back());
            }
            used += static_cast<int> (points.size());
            if (reached < goal)
                return used;
            std::vector<int> ranking (points.size());
            std::iota (ranking.begin(), ranking.end(), 0);
            std::sort (ranking.begin(), ranking.end(), [&values] (int a, int b) { return values[static_cast<std::size_t> (a)] < values[static_cast<std::size_t> (b)]; });
            strategy.tell (points, ranking);
        }
        return limit;
    }

    /** An ellipsoid with axis scales from 1 to 1000, rotated so that no coordinate is an axis: only
        a learned covariance gets it down quickly. Minimum 0 at 0.3 + 0.04 i. */
    double rotatedEllipsoid (const std::vector<double>& x)
    {
        const auto n = x.size();
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            // A rotation by sums of neighbours: y_i mixes x_i and x_{i+1} at 45 degrees.
            const std::size_t j = (i + 1) % n;
            const double y = ((x[i] - 0.3 - 0.04 * i) + (x[j] - 0.3 - 0.04 * j)) / std::sqrt (2.0);
            const double scale = std::pow (1000.0, static_cast<double> (i) / (n - 1));
            sum += scale * scale * y * y;
        }
        return sum;
    }
} // namespace

TEST (CmaEs, DefaultPopulationFollowsTheDimension)
{
    EXPECT_EQ (CmaEs (std::vector<double> (10, 0.5), 0.1).populationSize(), 10);
    EXPECT_EQ (CmaEs (std::vector<double> (171, 0.5), 0.1).populationSize(), 19);
}

TEST (CmaEs, SolvesAnIllConditionedRotatedEllipsoid)
{
    // Hansen's reference CMA-ES needs some 6000 evaluations for 1e-10 on a 10-dimensional
    // ellipsoid of condition 1e6; an isotropic strategy needs orders of magnitude more.
    double reached = 0.0;
    const int used = evaluationsToReach (rotatedEllipsoid, 9, 1e-10, 20000, reached);
    EXPECT_LT (used, 12000) << "best value " << reached;
}

TEST (CmaEs, StepSizeShrinksNearTheOptimumAndPointsStayInTheBox)
{
    CmaEs strategy (std::vector<double> (5, 0.9), 0.3);
    MersenneTwister64 g (3);
    for (int generation = 0; generation < 200; ++generation)
    {
        const auto points = strategy.ask (g);
        for (const auto& x : points)
            for (double v : x)
                ASSERT_TRUE (v >= 0.0 && v <= 1.0);
        std::vector<double> values;
        for (const auto& x : points)
            values.push_back (std::inner_product (x.begin(), x.end(), x.begin(), 0.0, std::plus<>(), [] (double a, double b) { return (a - 0.2) * (b - 0.2); }));
        std::vector<int> ranking (points.size());
        std::iota (ranking.begin(), ranking.end(), 0);
        std::sort (ranking.begin(), ranking.end(), [&values] (int a, int b) { return values[static_cast<std::size_t> (a)] < values[static_cast<std::size_t> (b)]; });
        strategy.tell (points, ranking);
    }
    EXPECT_LT (strategy.stepSize(), 1e-4);
    for (double m : strategy.centre())
        EXPECT_NEAR (m, 0.2, 1e-4);
}

} // namespace quorvane::guess::bench
