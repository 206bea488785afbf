#pragma once

#include "Cholesky.h"
#include "Matrix.h"
#include "PairDistances.h"

#include <memory>
#include <mutex>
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
    A value type; the guess engine copies it with itself for every proposal. The distances are a
    shared, immutable table, so a copy does not copy them, and the fit's scratch matrices are not
    copied at all: a model and its copies share a pool of them, so that the fit of a fresh copy
    finds its scratch already allocated and touched. */
class PreferenceModel
{
public:
    struct Prediction
    {
        double mean = 0.0;
        double variance = 1.0;
    };

    static constexpr double initialLengthScale = 0.3;

    // The range the length-scale search keeps every tuned scale in.
    static constexpr double smallestLengthScale = 0.03;
    static constexpr double largestLengthScale = 3.0;

    explicit PreferenceModel (int dimensionCount = 0);

    /** Takes over the points' channel distances (shared, not copied) and the observations. The
        latent values stay as the warm start of the next fit (padded with zeros), unless the number
        of points shrank, when they restart from zeros. Not fitted afterwards. */
    void setData (PairDistances pairDistances, std::vector<Observation> answers);

    /** Sets every latent value to 0, so that the next fit starts from the prior mean instead of
        from where the last one ended. */
    void resetLatentValues();

    /** Copies the length scales, padded with 0.3 or truncated to the channel count; an entry that is
        not a positive finite number becomes 0.3. Not fitted. */
    void setLengthScales (const std::vector<double>& scales);

    /** Kernel values between one query and every data point, from the query's squared channel
        distances to point i at query[i * dims + c]. */
    std::vector<double> kernelVector (const double* query) const;

    /** Kernel value for one block of `dims` squared channel distances. */
    double kernel (const double* channelDistances) const noexcept;

    /** Sum of the observations' log-likelihoods l at latent values f (one per data point). When
        given, adds each observation's gradient dl/df into *gradient, and sets (*curvatures)[k] to
        the curvature h = max(-d2l/dd2, 0) of observation k in its difference d; an observation
        that names no point of the data adds nothing and has h = 0. */
    double logLikelihood (const std::vector<double>& f, std::vector<double>* gradient, std::vector<double>* curvatures) const;

    /** Laplace fit with the current length scales. True when it succeeded. */
    bool fit();

    /** Tunes the length scales of the `active` channels by a coordinate search in log space and
        leaves the model as the fit at the best ones left it (unfitted if that fit failed). The
        objective is the log evidence minus sum over active c of ((log l_c - log l0) / sigma)^2 / 2.
        At most `budget` fits; the best one is kept rather than fitted again. */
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
    PairDistances distances;
    std::vector<Observation> observations;
    std::vector<double> lengthScales;
    std::vector<double> inverseSquaredScales;
    bool fitted = false;
    Cholesky kernelFactor; // K
    Cholesky systemFactor; // K^-1 + W at the mode
    std::vector<double> latent;  // posterior mode f
    std::vector<double> weights; // K^-1 f
    double logEvidence = 0.0;

private:
    /** Matrices and vectors a fit reuses from one call to the next. They hold nothing once a fit
        has returned. */
    struct Workspace
    {
        Matrix kernelInverse; // K^-1, needed as a matrix to form K^-1 + W
        Matrix scratch;       // K, then each K^-1 + W, lower triangles (what the factorisation reads)
        std::vector<double> gradient;
        std::vector<double> curvatures; // h of each observation at the point of the last Newton step

        // The best fit of a length-scale search so far, kept instead of fitted again at the end.
        Cholesky bestKernelFactor, bestSystemFactor;
        std::vector<double> bestLatent, bestWeights;
    };

    /** The idle workspaces of a model and its copies. A fit takes one for as long as it runs (a new
        one when none is idle, so models fitting on different threads never share one) and gives
        it back when it returns. */
    class WorkspacePool
    {
    public:
        std::unique_ptr<Workspace> take();
        void giveBack (std::unique_ptr<Workspace> workspace);

    private:
        std::mutex lock;
        std::vector<std::unique_ptr<Workspace>> idle;
    };

    /** The workspace of the fit in progress; none between fits, and a copy never takes it over. */
    struct HeldWorkspace
    {
        std::unique_ptr<Workspace> workspace;

        HeldWorkspace() = default;
        HeldWorkspace (const HeldWorkspace&) {}
        HeldWorkspace (HeldWorkspace&&) noexcept = default;
        HeldWorkspace& operator= (const HeldWorkspace&) { return *this; }
        HeldWorkspace& operator= (HeldWorkspace&&) noexcept = default;
        ~HeldWorkspace() = default;
    };

    /** Holds a workspace from the pool for the outermost fit in progress (a length-scale search
        keeps one across all its fits). */
    class WorkspaceLease
    {
    public:
        explicit WorkspaceLease (PreferenceModel& model);
        ~WorkspaceLease();
        WorkspaceLease (const WorkspaceLease&) = delete;
        WorkspaceLease& operator= (const WorkspaceLease&) = delete;

    private:
        PreferenceModel& model;
        bool taken = false;
    };

    std::shared_ptr<WorkspacePool> pool = std::make_shared<WorkspacePool>();
    HeldWorkspace held;

    Workspace& work() noexcept { return *held.workspace; }

    void refreshInverseSquaredScales();
    void buildKernel();
    void buildSystem();
    template <typename Visit>
    void forEachUsableObservation (Visit&& visit) const;
    void keepAsBest();
    void takeBest();
    bool dataIsConsistent() const noexcept;
    double objective (const std::vector<double>& logScales, const std::vector<int>& active,
                      double logBase, double priorSpread);
};

} // namespace quorvane::guess
