#pragma once

#include "guess/Draws.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quorvane::guess::bench
{

constexpr double unreached = std::numeric_limits<double>::infinity();

/** The median; infinite values (runs that never got there) sort last, so the median is infinite
    once half the runs or more did not get there. */
inline double medianOf (std::vector<double> values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Interval
{
    double median, low, high;
};

/** The median with a 95 % percentile-bootstrap interval (2000 resamples, fixed seed so a report
    can be reproduced). */
inline Interval bootstrapMedian (const std::vector<double>& values)
{
    Interval result { medianOf (values), result.median, result.median };
    if (values.size() < 2)
        return result;
    MersenneTwister64 g (977);
    constexpr int resamples = 2000;
    std::vector<double> medians;
    std::vector<double> sample (values.size());
    for (int r = 0; r < resamples; ++r)
    {
        for (auto& s : sample)
            s = values[static_cast<std::size_t> (indexDraw (g, static_cast<int> (values.size())))];
        medians.push_back (medianOf (sample));
    }
    std::sort (medians.begin(), medians.end());
    result.low = medians[static_cast<std::size_t> (0.025 * resamples)];
    result.high = medians[static_cast<std::size_t> (0.975 * resamples) - 1];
    return result;
}

/** Paired comparison of a method against a baseline over the same runs (same target, seed, noise):
    how often the method needed fewer, as many or more sounds, the exact two-sided sign-test p-value
    (ties left out), and the median of baseline / method with its bootstrap interval (a run only
    the method completed counts as an infinite ratio, one only the baseline completed as 0, one
    neither completed as 1). */
struct Paired
{
    int fewer = 0, equal = 0, more = 0;
    double signTestP = 1.0;
    Interval ratio { 1.0, 1.0, 1.0 };
};

inline double signTest (int fewer, int more)
{
    const int n = fewer + more;
    if (n == 0)
        return 1.0;
    const int k = std::min (fewer, more);
    double tail = 0.0;
    for (int i = 0; i <= k; ++i)
        tail += std::exp (std::lgamma (n + 1.0) - std::lgamma (i + 1.0) - std::lgamma (n - i + 1.0) - n * std::log (2.0));
    return std::min (1.0, 2.0 * tail);
}

inline Paired pairedComparison (const std::vector<double>& method, const std::vector<double>& baseline)
{
    Paired p;
    std::vector<double> ratios;
    for (std::size_t k = 0; k < method.size() && k < baseline.size(); ++k)
    {
        const double m = method[k], b = baseline[k];
        if (m < b)
            ++p.fewer;
        else if (m > b)
            ++p.more;
        else
            ++p.equal;
        if (std::isinf (m) && std::isinf (b))
            ratios.push_back (1.0);
        else if (std::isinf (m))
            ratios.push_back (0.0);
        else
            ratios.push_back (b / std::max (m, 1.0));
    }
    p.signTestP = signTest (p.fewer, p.more);
    p.ratio = bootstrapMedian (ratios);
    return p;
}

} // namespace quorvane::guess::bench
