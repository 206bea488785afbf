#include "PreferenceModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::guess
{

namespace
{
    constexpr double sqrtFive = 2.23606797749979;
    constexpr double inverseSqrtTwo = 0.7071067811865476;
    constexpr double inverseSqrtTwoPi = 0.3989422804014327;
    constexpr double kernelDiagonal = 1.000001; // k(x, x) = 1 plus a fixed jitter of 1e-6
    constexpr int maxNewtonIterations = 40;
    constexpr double newtonTolerance = 1e-7;
    constexpr double logSmallestScale = -3.506557897319982; // log smallestLengthScale
    constexpr double logLargestScale = 1.0986122886681098;  // log largestLengthScale

    double normalDensity (double z) noexcept { return std::exp (-0.5 * z * z) * inverseSqrtTwoPi; }
    double normalCdf (double z) noexcept { return 0.5 * std::erfc (-z * inverseSqrtTwo); }
    double clampZ (double z) noexcept { return std::clamp (z, -35.0, 35.0); }

    /** Log-likelihood l of one observation as a function of the difference d, its derivative
        g = dl/dd and its curvature h = max(-d2l/dd2, 0). */
    struct Term
    {
        double logLikelihood = 0.0;
        double gradient = 0.0;
        double curvature = 0.0;
    };

    /** l = log Phi(z): the one-sided bound, with z = (hi - d)/s (sign -1) or (d - lo)/s (sign +1).
        With lambda = phi(z)/Phi(z): g = sign lambda / s, h = lambda (z + lambda) / s^2. */
    Term oneSided (double z, double sign, double s) noexcept
    {
        const double p = std::max (normalCdf (z), 1e-300);
        const double lambda = normalDensity (z) / p;
        return { std::log (p), sign * lambda / s, std::max (lambda * (z + lambda), 0.0) / (s * s) };
    }

    /** l = log (Phi(z_hi) - Phi(z_lo)) with z = (bound - d)/s. The difference of the two tails is
        taken on the side where both are small, so it keeps its precision far from the interval. */
    Term interval (double d, double lo, double hi, double s) noexcept
    {
        const double zLo = clampZ ((lo - d) / s);
        const double zHi = clampZ ((hi - d) / s);
        const double mass = zLo >= 0.0 ? 0.5 * (std::erfc (zLo * inverseSqrtTwo) - std::erfc (zHi * inverseSqrtTwo))
                                       : 0.5 * (std::erfc (-zHi * inverseSqrtTwo) - std::erfc (-zLo * inverseSqrtTwo));

        if (mass > 1e-250)
        {
            const double phiLo = normalDensity (zLo);
            const double phiHi = normalDensity (zHi);
            const double g = (phiLo - phiHi) / (s * mass);
            const double h = std::max (g * g - (zLo * phiLo - zHi * phiHi) / (s * s * mass), 0.0);
            return { std::log (mass), g, h };
        }

        // Far outside the interval only the nearer bound matters.
        if (zHi < 0.0)
            return oneSided (zHi, -1.0, s);
        return oneSided (clampZ ((d - lo) / s), 1.0, s);
    }

    Term observationTerm (double d, const Observation& o) noexcept
    {
        const double s = o.noise;
        const bool hasLo = std::isfinite (o.lo);
        const bool hasHi = std::isfinite (o.hi);

        if ((! hasLo && ! hasHi) || ! (s > 0.0) || ! std::isfinite (s))
            return {};
        if (! hasLo)
            return oneSided (clampZ ((o.hi - d) / s), -1.0, s);
        if (! hasHi)
            return oneSided (clampZ ((d - o.lo) / s), 1.0, s);
        return interval (d, o.lo, o.hi, s);
    }

    /** Matern 5/2 with unit variance at the squared scaled radius r2. */
    double maternFromSquaredRadius (double r2) noexcept
    {
        const double r = std::sqrt (r2);
        return (1.0 + sqrtFive * r + (5.0 / 3.0) * r2) * std::exp (-sqrtFive * r);
    }

    double maxAbsoluteDifference (const std::vector<double>& a, const std::vector<double>& b) noexcept
    {
        double largest = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }
}

PreferenceModel::PreferenceModel (int dimensionCount)
    : dimensions (std::max (dimensionCount, 0)),
      lengthScales (static_cast<std::size_t> (dimensions), initialLengthScale)
{
    refreshInverseSquaredScales();
}

std::unique_ptr<PreferenceModel::Workspace> PreferenceModel::WorkspacePool::take()
{
    {
        const std::scoped_lock guard (lock);
        if (! idle.empty())
        {
            auto workspace = std::move (idle.back());
            idle.pop_back();
            return workspace;
        }
    }
    return std::make_unique<Workspace>();
}

void PreferenceModel::WorkspacePool::giveBack (std::unique_ptr<Workspace> workspace)
{
    const std::scoped_lock guard (lock);
    idle.push_back (std::move (workspace));
}

PreferenceModel::WorkspaceLease::WorkspaceLease (PreferenceModel& modelToServe) : model (modelToServe)
{
    if (model.held.workspace == nullptr)
    {
        model.held.workspace = model.pool->take();
        taken = true;
    }
}

PreferenceModel::WorkspaceLease::~WorkspaceLease()
{
    if (taken)
        model.pool->giveBack (std::move (model.held.workspace));
}

void PreferenceModel::refreshInverseSquaredScales()
{
    inverseSquaredScales.resize (lengthScales.size());
    for (std::size_t c = 0; c < lengthScales.size(); ++c)
        inverseSquaredScales[c] = 1.0 / (lengthScales[c] * lengthScales[c]);
}

void PreferenceModel::setData (PairDistances pairDistances, std::vector<Observation> answers)
{
    const int n = pairDistances.size();
    if (n < count)
        latent.assign (static_cast<std::size_t> (n), 0.0);
    else
        latent.resize (static_cast<std::size_t> (n), 0.0);

    count = n;
    distances = std::move (pairDistances);
    observations = std::move (answers);
    fitted = false;
}

void PreferenceModel::resetLatentValues()
{
    std::fill (latent.begin(), latent.end(), 0.0);
}

void PreferenceModel::setLengthScales (const std::vector<double>& scales)
{
    // Scales may come back from a saved search: anything but a positive finite number would turn
    // every kernel value into NaN, so it takes the starting value instead.
    lengthScales = scales;
    lengthScales.resize (static_cast<std::size_t> (dimensions), initialLengthScale);
    for (auto& scale : lengthScales)
        if (! (scale > 0.0) || ! std::isfinite (scale))
            scale = initialLengthScale;
    refreshInverseSquaredScales();
    fitted = false;
}

double PreferenceModel::kernel (const double* channelDistances) const noexcept
{
    double r2 = 0.0;
    for (int c = 0; c < dimensions; ++c)
        r2 += channelDistances[c] * inverseSquaredScales[static_cast<std::size_t> (c)];
    return maternFromSquaredRadius (r2);
}

std::vector<double> PreferenceModel::kernelVector (const double* query) const
{
    std::vector<double> k (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        k[static_cast<std::size_t> (i)] = kernel (query + static_cast<std::size_t> (i) * static_cast<std::size_t> (dimensions));
    return k;
}

template <typename Visit>
void PreferenceModel::forEachUsableObservation (Visit&& visit) const
{
    // An observation naming a point outside the data carries no information.
    for (std::size_t k = 0; k < observations.size(); ++k)
    {
        const auto& o = observations[k];
        if (o.a >= 0 && o.a < count && o.b < count)
            visit (k, o);
    }
}

double PreferenceModel::logLikelihood (const std::vector<double>& f, std::vector<double>* gradient, std::vector<double>* curvatures) const
{
    if (gradient != nullptr && gradient->size() < f.size())
        gradient->resize (f.size(), 0.0);
    if (curvatures != nullptr)
        curvatures->assign (observations.size(), 0.0);
    if (f.size() < static_cast<std::size_t> (count))
        return 0.0;

    double sum = 0.0;
    forEachUsableObservation ([&] (std::size_t k, const Observation& o)
    {
        const bool paired = o.b >= 0;
        const double d = f[static_cast<std::size_t> (o.a)] - (paired ? f[static_cast<std::size_t> (o.b)] : 0.0);
        const Term t = observationTerm (d, o);
        sum += t.logLikelihood;

        if (gradient != nullptr)
        {
            (*gradient)[static_cast<std::size_t> (o.a)] += t.gradient;
            if (paired)
                (*gradient)[static_cast<std::size_t> (o.b)] -= t.gradient;
        }
        if (curvatures != nullptr)
            (*curvatures)[k] = t.curvature;
    });
    return sum;
}

bool PreferenceModel::dataIsConsistent() const noexcept
{
    return distances.size() == count && distances.channels() == dimensions
        && inverseSquaredScales.size() == static_cast<std::size_t> (dimensions);
}

void PreferenceModel::buildKernel()
{
    // Only the lower triangle: the factorisation reads no more. Eight pairs at a time, so that the
    // eight sums over the channels run side by side instead of each waiting on its own additions;
    // every sum keeps the channel order of kernel().
    const int n = count;
    auto& k = work().scratch;
    if (k.rows != n || k.cols != n)
        k.reshape (n, n);
    const double* scales = inverseSquaredScales.data();
    constexpr int pairsAtOnce = 8;

    for (int i = 0; i < n; ++i)
    {
        double* row = k.rowData (i);
        int j = 0;
        for (; j + pairsAtOnce <= i; j += pairsAtOnce)
        {
            const double* d[pairsAtOnce];
            double r2[pairsAtOnce] = {};
            for (int p = 0; p < pairsAtOnce; ++p)
                d[p] = distances.pair (i, j + p);
            for (int c = 0; c < dimensions; ++c)
                for (int p = 0; p < pairsAtOnce; ++p)
                    r2[p] += d[p][c] * scales[c];
            for (int p = 0; p < pairsAtOnce; ++p)
                row[j + p] = maternFromSquaredRadius (r2[p]);
        }
        for (; j < i; ++j)
            row[j] = kernel (distances.pair (i, j));
        row[i] = kernelDiagonal;
    }
}

void PreferenceModel::buildSystem()
{
    // B = K^-1 + W, lower triangle. W is zero but where the observations put their curvature h:
    // +h at (a, a) and (b, b), -h at (a, b), added in the order of the observations.
    const int n = count;
    auto& system = work().scratch;
    const auto& kernelInverse = work().kernelInverse;
    for (int i = 0; i < n; ++i)
        std::copy (kernelInverse.rowData (i), kernelInverse.rowData (i) + i + 1, system.rowData (i));
    forEachUsableObservation ([&] (std::size_t k, const Observation& o)
    {
        if (o.a == o.b) // a point against itself adds h - h = 0
            return;
        const double h = work().curvatures[k];
        system.at (o.a, o.a) += h;
        if (o.b >= 0)
        {
            system.at (o.b, o.b) += h;
            system.at (std::max (o.a, o.b), std::min (o.a, o.b)) -= h;
        }
    });
}

bool PreferenceModel::fit()
{
    fitted = false;
    if (count <= 0 || observations.empty() || ! dataIsConsistent())
        return false;

    const WorkspaceLease lease (*this);

    const int n = count;
    buildKernel();
    if (! kernelFactor.compute (work().scratch))
        return false;
    const auto& kernelInverse = work().kernelInverse;
    kernelFactor.inverseInto (work().kernelInverse);

    // The Newton system and the objective both use the same explicit K^-1, so that the line search
    // judges exactly the function whose curvature K^-1 + W the step came from.
    // psi(f) = l(f) - f.K^-1 f / 2, the log posterior up to a constant.
    auto logPosterior = [&kernelInverse] (const std::vector<double>& f, double sumOfLogLikelihoods)
    {
        return sumOfLogLikelihoods - 0.5 * dot (f, kernelInverse.multiply (f));
    };

    std::vector<double> f = latent;
    f.resize (static_cast<std::size_t> (n), 0.0);

    auto& gradient = work().gradient;
    double likelihoodAtPoint = 0.0;

    auto factorSystemAt = [&] (const std::vector<double>& point)
    {
        gradient.assign (static_cast<std::size_t> (n), 0.0);
        likelihoodAtPoint = logLikelihood (point, &gradient, &work().curvatures);
        buildSystem();
        return systemFactor.compute (work().scratch);
    };

    // W f + g, from the observations' curvatures: W f gets h (f[a] - f[b]) at a and its negative at b.
    auto newtonRightHandSide = [&] (const std::vector<double>& point)
    {
        std::vector<double> rhs (static_cast<std::size_t> (n), 0.0);
        forEachUsableObservation ([&] (std::size_t k, const Observation& o)
        {
            const auto a = static_cast<std::size_t> (o.a);
            const double d = point[a] - (o.b >= 0 ? point[static_cast<std::size_t> (o.b)] : 0.0);
            rhs[a] += work().curvatures[k] * d;
            if (o.b >= 0)
                rhs[static_cast<std::size_t> (o.b)] -= work().curvatures[k] * d;
        });
        for (std::size_t i = 0; i < rhs.size(); ++i)
            rhs[i] += gradient[i];
        return rhs;
    };

    // psi at f: computed once, then carried over from the line search that accepted f.
    double psiOld = 0.0;
    for (int iteration = 0; iteration < maxNewtonIterations; ++iteration)
    {
        if (! factorSystemAt (f))
            return false;
        if (iteration == 0)
            psiOld = logPosterior (f, likelihoodAtPoint);

        // Newton target: (K^-1 + W) f_new = W f + g.
        const auto target = systemFactor.solve (newtonRightHandSide (f));

        // Halve the step until psi does not fall; below t = 0.001 (t = 1/1024) the step is taken anyway.
        std::vector<double> trial (static_cast<std::size_t> (n));
        for (double t = 1.0;; t *= 0.5)
        {
            for (std::size_t i = 0; i < trial.size(); ++i)
                trial[i] = f[i] + t * (target[i] - f[i]);
            const double psi = logPosterior (trial, logLikelihood (trial, nullptr, nullptr));
            if (psi >= psiOld - 1e-10 || t < 0.001)
            {
                psiOld = psi;
                break;
            }
        }

        const double change = maxAbsoluteDifference (trial, f);
        f = std::move (trial);
        if (change < newtonTolerance)
            break;
    }

    if (! factorSystemAt (f))
        return false;

    latent = f;
    weights = kernelFactor.solve (f);
    logEvidence = likelihoodAtPoint - 0.5 * dot (f, weights) - 0.5 * kernelFactor.logDeterminant() - 0.5 * systemFactor.logDeterminant();
    fitted = true;
    return true;
}

void PreferenceModel::keepAsBest()
{
    // The factors change places with the kept ones, whose storage the next fit then reuses; the
    // latent values are copied, since they are also where the next fit starts from.
    std::swap (kernelFactor, work().bestKernelFactor);
    std::swap (systemFactor, work().bestSystemFactor);
    work().bestLatent = latent;
    work().bestWeights = weights;
}

void PreferenceModel::takeBest()
{
    std::swap (kernelFactor, work().bestKernelFactor);
    std::swap (systemFactor, work().bestSystemFactor);
    latent = work().bestLatent;
    weights = work().bestWeights;
}

double PreferenceModel::objective (const std::vector<double>& logScales, const std::vector<int>& active,
                                   double logBase, double priorSpread)
{
    for (int c : active)
        lengthScales[static_cast<std::size_t> (c)] = std::exp (logScales[static_cast<std::size_t> (c)]);
    refreshInverseSquaredScales();

    if (! fit())
        return -std::numeric_limits<double>::infinity();

    double prior = 0.0;
    for (int c : active)
    {
        const double z = (logScales[static_cast<std::size_t> (c)] - logBase) / priorSpread;
        prior += 0.5 * z * z;
    }
    return logEvidence - prior;
}

void PreferenceModel::fitLengthScales (const std::vector<int>& activeChannels, double baseScale, double priorSpread, int budget)
{
    std::vector<int> active;
    for (int c : activeChannels)
        if (c >= 0 && c < dimensions)
            active.push_back (c);

    if (active.empty() || count <= 2)
    {
        fit();
        return;
    }

    const WorkspaceLease lease (*this);

    // Inactive channels keep their length scales exactly; only the active ones are written back
    // from the logarithms.
    std::vector<double> theta (lengthScales.size());
    for (std::size_t c = 0; c < theta.size(); ++c)
        theta[c] = std::log (lengthScales[c]);

    const double logBase = std::log (baseScale);
    double best = objective (theta, active, logBase, priorSpread);
    int evaluations = 1;
    bool bestFitted = fitted;
    double bestEvidence = logEvidence;
    keepAsBest();

    if (budget >= 2)
    {
        for (double step = 0.5; step > 0.06 && evaluations < budget;)
        {
            bool improved = false;
            for (int c : active)
            {
                auto& value = theta[static_cast<std::size_t> (c)];
                for (double direction : { 1.0, -1.0 })
                {
                    if (evaluations >= budget)
                        break;
                    const double candidate = std::clamp (value + direction * step, logSmallestScale, logLargestScale);
                    if (candidate == value)
                        continue;

                    const double previous = value;
                    value = candidate;
                    const double score = objective (theta, active, logBase, priorSpread);
                    ++evaluations;
                    if (score > best + 1e-9)
                    {
                        best = score;
                        bestFitted = fitted;
                        bestEvidence = logEvidence;
                        keepAsBest();
                        improved = true;
                        break;
                    }
                    value = previous;
                }
            }
            if (! improved)
                step *= 0.5;
        }
    }

    // The model as the fit at the best length scales left it.
    for (int c : active)
        lengthScales[static_cast<std::size_t> (c)] = std::exp (theta[static_cast<std::size_t> (c)]);
    refreshInverseSquaredScales();
    takeBest();
    fitted = bestFitted;
    logEvidence = bestEvidence;
}

PreferenceModel::Prediction PreferenceModel::predict (const double* query) const
{
    if (! fitted)
        return {};

    const auto k = kernelVector (query);
    const auto v = kernelFactor.solve (k);
    const auto u = systemFactor.solve (v);

    const double variance = 1.0 - dot (k, v) + dot (v, u);
    return { dot (k, weights), variance > 1e-9 ? variance : 1e-9 };
}

Matrix PreferenceModel::jointCovariance (int m, const double* queryToData, const double* queryToQuery) const
{
    m = std::max (m, 0);
    Matrix covariance (m, m, 0.0);
    if (! fitted)
        return covariance;

    const auto block = static_cast<std::size_t> (count) * static_cast<std::size_t> (dimensions);
    std::vector<std::vector<double>> kernels, kernelSolves, systemSolves;
    kernels.reserve (static_cast<std::size_t> (m));
    kernelSolves.reserve (static_cast<std::size_t> (m));
    systemSolves.reserve (static_cast<std::size_t> (m));

    for (int q = 0; q < m; ++q)
    {
        kernels.push_back (kernelVector (queryToData + static_cast<std::size_t> (q) * block));
        kernelSolves.push_back (kernelFactor.solve (kernels.back()));
        systemSolves.push_back (systemFactor.solve (kernelSolves.back()));
    }

    // C[k][l] = k(x_k, x_l) - k_k.K^-1 k_l + (K^-1 k_k).(K^-1 + W)^-1 (K^-1 k_l)
    for (int q = 0; q < m; ++q)
        for (int r = q; r < m; ++r)
        {
            const auto pair = (static_cast<std::size_t> (q) * static_cast<std::size_t> (m) + static_cast<std::size_t> (r)) * static_cast<std::size_t> (dimensions);
            const auto qi = static_cast<std::size_t> (q);
            const auto ri = static_cast<std::size_t> (r);
            const double value = kernel (queryToQuery + pair) - dot (kernels[qi], kernelSolves[ri]) + dot (kernelSolves[qi], systemSolves[ri]);
            covariance.at (q, r) = value;
            covariance.at (r, q) = value;
        }
    return covariance;
}

} // namespace quorvane::guess
