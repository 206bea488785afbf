#pragma once

#include "guess/MersenneTwister64.h"

#include <vector>

namespace quorvane::guess::bench
{

/** The covariance matrix adaptation evolution strategy, (mu/mu_w, lambda) with rank-one and rank-mu
    updates and cumulative step-size adaptation, with the default parameters of Hansen's tutorial
    ("The CMA Evolution Strategy: A Tutorial", 2016). It works in the unit box: samples are clipped
    to [0, 1] in every coordinate and the update uses the clipped points, so the search learns from
    what was actually heard. Only the ranking of the samples is needed, which is what a listener
    can give. */
class CmaEs
{
public:
    CmaEs (std::vector<double> startMean, double startSigma);

    int populationSize() const noexcept { return lambda; }

    /** lambda new points, clipped to the unit box. */
    std::vector<std::vector<double>> ask (MersenneTwister64& generator);

    /** Updates the distribution from the points of the last `ask`, `ranking` listing their indices
        best first (at least mu of them). */
    void tell (const std::vector<std::vector<double>>& points, const std::vector<int>& ranking);

    /** Moves the mean to a point chosen outside the strategy (a user's edit); the paths and the
        covariance stay. */
    void moveMean (const std::vector<double>& point) { mean = point; }

    const std::vector<double>& centre() const noexcept { return mean; }
    double stepSize() const noexcept { return sigma; }

private:
    void decompose();
    std::vector<double> timesInverseSqrt (const std::vector<double>& v) const; // C^(-1/2) v

    int n;
    int lambda;
    int mu;
    std::vector<double> weights;
    double muEff, cSigma, dSigma, cC, c1, cMu, chiN;
    int generation = 0;
    int decomposedAt = 0;

    std::vector<double> mean;
    double sigma;
    std::vector<double> pathSigma, pathC;
    std::vector<double> covariance;   // n x n, row-major
    std::vector<double> eigenvectors; // n x n, columns are eigenvectors
    std::vector<double> scales;       // square roots of the eigenvalues
};

} // namespace quorvane::guess::bench
