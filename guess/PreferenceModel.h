#pragma once

#include "Cholesky.h"
#include "Matrix.h"

#include <vector>

namespace quorvane::guess
{

/** One answer: the latent liking of point a minus that of point b lies in [lo, hi], seen through
    Gaussian noise of scale `noise`. Likelihood P(lo <= f(a) - f(b) + e <= hi), e ~ N(0, noise^2). */
struct Observation
{
    int a = 0;
    int b = -1;           // negative: the observation concerns f(a) alone (f(b) taken as 0)
    double lo = 0.0;      // may be -infinity
    double hi = 0.0;      // may be +infinity
    double noise = 1.0;   // s > 0; any other value makes the observation carry no information
};

/** A Gaussian-process model of how much the user likes each sound heard so far.

    The data points are known only through their squared per-channel distances (13 parameter-group
    channels and 6 perceptual channels for the guess engine). The kernel is Matern 5/2 with unit
    variance and one length scale l_c per channel:
        r^2 = sum_c D_c / l_c^2,   k = (1 + sqrt5 r + 5/3 r^2) exp(-sqrt5 r).
    The latent values are fitted by a Laplace approximation (Newton iterations on the posterior mode
    of the interval likelihoods), the length scales by maximising the Laplace evidence under a
    log-normal prior.

    Numerical trouble never throws: a kernel or Newton system that cannot be factorised leaves the
    model unfitted, and an unfitted model predicts mean 0, variance 1 and a zero joint covariance.
    A plain value type; the guess engine copies it with itself for every proposal. */
class PreferenceModel
{
public:
    struct Prediction
    {
        double mean = 0.0;
        double variance = 1.0;
    };

    static constexpr double initialLengthScale = 0.3;

    explicit PreferenceModel (int dimensionCount = 0);

    /** Takes over n points' channel distances (index (i n + j) dims + c, symmetric, zero diagonal)
        and the observations. The latent values stay as the warm start of the next fit (padded with
        zeros), unless n shrank, when they restart from zeros. Not fitted afterwards. */
    void setData (int n, std::vector<double> pairDistances, std::vector<Observation> answers);

    /** Copies the length scales, padded with 0.3 or truncated to the channel count; an entry that is
        not a positive finite number becomes 0.3. Not fitted. */
    void setLengthScales (const std::vector<double>& scales);

    /** Kernel values between one query and every data point, from the query's squared channel
        distances to point i at query[i * dims + c]. */
    std::vector<double> kernelVector (const double* query) const;

    /** Kernel value for one block of `dims` squared channel distances. */
    double kernel (const double* channelDistances) const noexcept;

    /** Sum of the observations' log-likelihoods at latent values f; adds each one's gradient
        dl/df into *gradient and its curvature -d2l/df2 (never negative) into *curvature when given. */
    double accumulate (const std::vector<double>& f, std::vector<double>* gradient, Matrix* curvature) const;

    /** Laplace fit with the current length scales. True when it succeeded. */
    bool fit();

    /** Tunes the length scales of the `active` channels by a coordinate search in log space and
        leaves the model fitted at the best ones (unfitted if that final fit fails). The objective is
        the log evidence minus sum over active c of ((log l_c - log l0) / sigma)^2 / 2. At most
        `budget` fits, not counting the final one. */
    void fitLengthScales (const std::vector<int>& active, double baseScale, double priorSpread, int budget);

    /** Posterior mean and variance (at least 1e-9) of one query's latent value. */
    Prediction predict (const double* query) const;

    /** Posterior covariance of m queries' latent values: queryToData holds query k's distances to
        the data at offset k n dims, queryToQuery the pair (k, l) at (k m + l) dims. */
    Matrix jointCovariance (int m, const double* queryToData, const double* queryToQuery) const;

    // The model's state, readable by the engine (which keeps the length scales and reads the latent
    // values to find the best sound). Change it only through the operations above.
    int dimensions = 0;
    int count = 0;
    std::vector<double> distances;
    std::vector<Observation> observations;
    std::vector<double> lengthScales;
    std::vector<double> inverseSquaredScales;
    bool fitted = false;
    Cholesky kernelFactor; // K
    Cholesky systemFactor; // K^-1 + W at the mode
    Matrix kernelInverse;  // K^-1, needed as a matrix to form K^-1 + W
    std::vector<double> latent;  // posterior mode f
    std::vector<double> weights; // K^-1 f
    double logEvidence = 0.0;

private:
    void refreshInverseSquaredScales();
    bool dataIsConsistent() const noexcept;
    double objective (const std::vector<double>& logScales, const std::vector<int>& active,
                      double logBase, double priorSpread);
};

} // namespace quorvane::guess
