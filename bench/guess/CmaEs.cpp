/*
 * Searches the unit box by sampling a Gaussian and reshaping it from a ranking of the samples.
 * Each round draws points with ask, and tell then moves the mean towards the best of them,
 * lengthens or shortens the step and stretches the covariance along directions that paid off.
 * Sampling does not read the covariance itself but its eigenvectors and scales, which decompose
 * refreshes from time to time. The points handed to tell must come from the preceding ask, because
 * their steps are measured from the mean and sigma held at that moment.
 */
#include "CmaEs.h"

#include "guess/Draws.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess::bench
{
namespace
{
    /** Diagonalises the symmetric matrix a (n x n, row-major) in place by cyclic Jacobi rotations,
        accumulating the rotations into v. Started from a nearly diagonal matrix it needs few sweeps. */
    void jacobiDiagonalise (std::vector<double>& a, std::vector<double>& v, int n)
    {
        auto at = [n] (std::vector<double>& m, int r, int c) -> double& { return m[static_cast<std::size_t> (r * n + c)]; };
        // The cap bounds the work if rounding keeps the test below from passing; the result is
        // then used as it stands.
        for (int sweep = 0; sweep < 50; ++sweep)
        {
            double offDiagonal = 0.0, diagonal = 0.0;
            for (int r = 0; r < n; ++r)
            {
                diagonal += at (a, r, r) * at (a, r, r);
                for (int c = r + 1; c < n; ++c)
                    offDiagonal += at (a, r, c) * at (a, r, c);
            }
            // Both sums hold squares, so 1e-22 means off-diagonal entries around 1e-11 of the
            // diagonal in size. An all-zero matrix passes at once, as 0 <= 0.
            if (offDiagonal <= 1e-22 * diagonal)
                return;
            for (int p = 0; p < n; ++p)
                for (int q = p + 1; q < n; ++q)
                {
                    // Entries already negligible against their diagonal need no rotation.
                    const double apq = at (a, p, q);
                    // The absolute bound covers a zero diagonal entry, where the relative bound is
                    // zero too, and keeps the division by apq below from overflowing on a
                    // vanishing value.
                    if (std::abs (apq) <= 1e-12 * std::sqrt (std::abs (at (a, p, p) * at (a, q, q))) || std::abs (apq) < 1e-300)
                        continue;
                    const double theta = (at (a, q, q) - at (a, p, p)) / (2.0 * apq);
                    // The smaller root of t * t + 2 * theta * t - 1 = 0, which zeroes entry (p, q)
                    // with a turn of at most 45 degrees. Equal diagonal entries give theta = 0, t
                    // = 1 and c = s = 0.707.
                    const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs (theta) + std::sqrt (theta * theta + 1.0));
                    const double c = 1.0 / std::sqrt (t * t + 1.0);
                    const double s = t * c;
                    for (int k = 0; k < n; ++k)
                    {
                        const double akp = at (a, k, p), akq = at (a, k, q);
                        at (a, k, p) = c * akp - s * akq;
                        at (a, k, q) = s * akp + c * akq;
                    }
                    // The row pass must work on the result of the column pass: together they form
                    // J^T A J, which keeps the matrix symmetric and its eigenvalues unchanged.
                    for (int k = 0; k < n; ++k)
                    {
                        const double apk = at (a, p, k), aqk = at (a, q, k);
                        at (a, p, k) = c * apk - s * aqk;
                        at (a, q, k) = s * apk + c * aqk;
                    }
                    for (int k = 0; k < n; ++k)
                    {
                        const double vkp = at (v, k, p), vkq = at (v, k, q);
                        at (v, k, p) = c * vkp - s * vkq;
                        at (v, k, q) = s * vkp + c * vkq;
                    }
                }
        }
    }
} // namespace

// Needs at least one dimension, since the logarithm of zero below has no integer value. For n =
// 10, 3 ln 10 = 6.9 gives lambda = 10 and mu = 5.
CmaEs::CmaEs (std::vector<double> startMean, double startSigma)
    : n (static_cast<int> (startMean.size())), mean (std::move (startMean)), sigma (startSigma)
{
    const double dims = n;
    lambda = 4 + static_cast<int> (std::floor (3.0 * std::log (dims)));
    mu = lambda / 2;
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < mu; ++i)
    {
        // Positive for each i below mu and falling with rank. For mu = 5 the normalised weights
        // run from about 0.456 down to 0.026, which makes muEff about 3.2.
        weights.push_back (std::log (mu + 0.5) - std::log (i + 1.0));
        sum += weights.back();
    }
    for (auto& w : weights)
    {
        w /= sum;
        sumSquares += w * w;
    }
    muEff = 1.0 / sumSquares;
    cSigma = (muEff + 2.0) / (dims + muEff + 5.0);
    dSigma = 1.0 + 2.0 * std::max (0.0, std::sqrt ((muEff - 1.0) / (dims + 1.0)) - 1.0) + cSigma;
    cC = (4.0 + muEff / dims) / (dims + 4.0 + 2.0 * muEff / dims);
    c1 = 2.0 / ((dims + 1.3) * (dims + 1.3) + muEff);
    // The cap keeps c1 + cMu at or below 1, so the old covariance never gets a negative weight in
    // tell.
    cMu = std::min (1.0 - c1, 2.0 * (muEff - 2.0 + 1.0 / muEff) / ((dims + 2.0) * (dims + 2.0) + muEff));
    // Approximates the expected length of a standard normal vector in n dimensions, about 3.08 for
    // n = 10; tell compares the length of pathSigma with it.
    chiN = std::sqrt (dims) * (1.0 - 1.0 / (4.0 * dims) + 1.0 / (21.0 * dims * dims));

    const auto size = static_cast<std::size_t> (n);
    pathSigma.assign (size, 0.0);
    pathC.assign (size, 0.0);
    covariance.assign (size * size, 0.0);
    eigenvectors.assign (size * size, 0.0);
    scales.assign (size, 1.0);
    for (std::size_t i = 0; i < size; ++i)
        covariance[i * size + i] = eigenvectors[i * size + i] = 1.0;
}

std::vector<std::vector<double>> CmaEs::ask (MersenneTwister64& generator)
{
    const auto size = static_cast<std::size_t> (n);
    std::vector<std::vector<double>> points (static_cast<std::size_t> (lambda), std::vector<double> (size));
    std::vector<double> z (size);
    for (auto& x : points)
    {
        for (auto& zi : z)
            zi = standardNormal (generator);
        for (std::size_t r = 0; r < size; ++r)
        {
            // y = B D z has the covariance of the last decomposition, as z has independent unit
            // components.
            double y = 0.0;
            for (std::size_t c = 0; c < size; ++c)
                y += eigenvectors[r * size + c] * scales[c] * z[c];
            x[r] = std::clamp (mean[r] + sigma * y, 0.0, 1.0);
        }
    }
    return points;
}

// Computes B D^-1 B^T v: rotate into the eigenbasis, divide by the scales, rotate back. It relies
// on the lower bound decompose puts on the scales, and it reflects the last decomposition rather
// than the newest covariance.
std::vector<double> CmaEs::timesInverseSqrt (const std::vector<double>& v) const
{
    const auto size = static_cast<std::size_t> (n);
    std::vector<double> inBasis (size, 0.0), result (size, 0.0);
    for (std::size_t c = 0; c < size; ++c)
    {
        for (std::size_t r = 0; r < size; ++r)
            inBasis[c] += eigenvectors[r * size + c] * v[r];
        inBasis[c] /= scales[c];
    }
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t c = 0; c < size; ++c)
            result[r] += eigenvectors[r * size + c] * inBasis[c];
    return result;
}

void CmaEs::tell (const std::vector<std::vector<double>>& points, const std::vector<int>& ranking)
{
    const auto size = static_cast<std::size_t> (n);
    // Counted before use: at generation 0 the correction below would be zero and the division by
    // it would fail.
    ++generation;

    // Steps of the selected points from the old mean, in units of sigma.
    std::vector<std::vector<double>> steps;
    std::vector<double> meanStep (size, 0.0);
    for (int i = 0; i < mu; ++i)
    {
        const auto& x = points[static_cast<std::size_t> (ranking[static_cast<std::size_t> (i)])];
        std::vector<double> y (size);
        for (std::size_t k = 0; k < size; ++k)
        {
            y[k] = (x[k] - mean[k]) / sigma;
            meanStep[k] += weights[static_cast<std::size_t> (i)] * y[k];
        }
        steps.push_back (std::move (y));
    }
    // The weights sum to 1, so the new mean is the weighted average of the selected points and
    // stays in the box when they do. This must follow the loop above, which measures each step
    // from the old mean.
    for (std::size_t k = 0; k < size; ++k)
        mean[k] += sigma * meanStep[k];

    const auto whitened = timesInverseSqrt (meanStep);
    // Chosen so that (1 - cSigma)^2 + cSigma * (2 - cSigma) = 1: under random ranking the path
    // keeps unit variance, which makes chiN a fair yardstick.
    const double sigmaRate = std::sqrt (cSigma * (2.0 - cSigma) * muEff);
    double pathSigmaNorm = 0.0;
    for (std::size_t k = 0; k < size; ++k)
    {
        pathSigma[k] = (1.0 - cSigma) * pathSigma[k] + sigmaRate * whitened[k];
        pathSigmaNorm += pathSigma[k] * pathSigma[k];
    }
    pathSigmaNorm = std::sqrt (pathSigmaNorm);
    // The path starts at zero and is too short at first; this factor makes up for it. With cSigma
    // = 0.3 it is 0.71 in generation 1 and tends to 1.
    const double correction = std::sqrt (1.0 - std::pow (1.0 - cSigma, 2.0 * generation));
    // True when the path is unusually long, as while sigma is still growing fast. pathC then only
    // decays, so the covariance is not stretched too quickly along that direction.
    const bool stalled = pathSigmaNorm / correction >= (1.4 + 2.0 / (n + 1.0)) * chiN;
    const double hSigma = stalled ? 0.0 : 1.0;

    const double cRate = std::sqrt (cC * (2.0 - cC) * muEff);
    for (std::size_t k = 0; k < size; ++k)
        pathC[k] = (1.0 - cC) * pathC[k] + hSigma * cRate * meanStep[k];

    // When pathC skipped its new term, the last part gives back the variance that the rank-one
    // update would otherwise lose.
    const double keep = 1.0 - c1 - cMu + (1.0 - hSigma) * c1 * cC * (2.0 - cC);
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t c = 0; c <= r; ++c)
        {
            double rankMu = 0.0;
            for (int i = 0; i < mu; ++i)
                rankMu += weights[static_cast<std::size_t> (i)] * steps[static_cast<std::size_t> (i)][r] * steps[static_cast<std::size_t> (i)][c];
            const double value = keep * covariance[r * size + c] + c1 * pathC[r] * pathC[c] + cMu * rankMu;
            // Computing one triangle and mirroring it keeps the matrix exactly symmetric, as the
            // Jacobi rotations require.
            covariance[r * size + c] = covariance[c * size + r] = value;
        }

    // A path longer than chiN means successive steps agree, so sigma grows; a shorter one means
    // they cancel, so it shrinks. It comes last because the steps above are in units of the old
    // sigma.
    sigma *= std::exp ((cSigma / dSigma) * (pathSigmaNorm / chiN - 1.0));

    // The covariance changes by c1 + cMu a generation, so the eigenbasis may lag a few generations.
    if (generation - decomposedAt > 1.0 / (10.0 * n * (c1 + cMu)))
        decompose();
}

void CmaEs::decompose()
{
    // Diagonalise B^T C B, which is nearly diagonal since C changes little between decompositions.
    const auto size = static_cast<std::size_t> (n);
    std::vector<double> cb (size * size, 0.0), rotated (size * size, 0.0);
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t k = 0; k < size; ++k)
        {
            const double crk = covariance[r * size + k];
            for (std::size_t c = 0; c < size; ++c)
                cb[r * size + c] += crk * eigenvectors[k * size + c];
        }
    for (std::size_t k = 0; k < size; ++k)
        for (std::size_t r = 0; r < size; ++r)
        {
            const double bkr = eigenvectors[k * size + r];
            for (std::size_t c = 0; c < size; ++c)
                rotated[r * size + c] += bkr * cb[k * size + c];
        }
    std::vector<double> v (size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i)
        v[i * size + i] = 1.0;
    jacobiDiagonalise (rotated, v, n);

    // The columns of v are expressed in the old eigenbasis, so B v turns them into eigenvectors of
    // the covariance itself.
    std::vector<double> basis (size * size, 0.0);
    for (std::size_t r = 0; r < size; ++r)
        for (std::size_t k = 0; k < size; ++k)
        {
            const double brk = eigenvectors[r * size + k];
            for (std::size_t c = 0; c < size; ++c)
                basis[r * size + c] += brk * v[k * size + c];
        }
    eigenvectors = std::move (basis);
    // Rounding can leave an eigenvalue at or below zero. The floor keeps the root real and each
    // scale at least 1e-10, so timesInverseSqrt can divide by it.
    for (std::size_t i = 0; i < size; ++i)
        scales[i] = std::sqrt (std::max (rotated[i * size + i], 1e-20));
    decomposedAt = generation;
}

} // namespace quorvane::guess::bench
