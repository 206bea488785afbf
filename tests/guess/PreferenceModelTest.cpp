#include "guess/MersenneTwister64.h"
#include "guess/Draws.h"
#include "guess/PreferenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace quorvane::guess
{

namespace
{
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // Squared channel distances of n points, given for the pairs (earlier, later) listed; every
    // other pair is at distance 0.
    PairDistances pairTable (int n, int dims, const std::map<std::pair<int, int>, std::vector<double>>& pairs)
    {
        PairDistances table (dims);
        for (int i = 0; i < n; ++i)
            table.append ([&] (int k, double* out)
            {
                const auto listed = pairs.find ({ k, i });
                for (int c = 0; c < dims; ++c)
                    out[c] = listed != pairs.end() ? listed->second[static_cast<std::size_t> (c)] : 0.0;
            });
        return table;
    }

    PreferenceModel twoPointsHot()
    {
        PreferenceModel model (1);
        model.setData (pairTable (2, 1, { { { 0, 1 }, { 0.09 } } }), { { 0, 1, 0.9, infinity, 0.35 } });
        return model;
    }

    PreferenceModel threePoints()
    {
        PreferenceModel model (2);
        model.setLengthScales ({ 0.3, 0.5 });
        model.setData (pairTable (3, 2, { { { 0, 1 }, { 0.04, 0.10 } }, { { 0, 2 }, { 0.09, 0.02 } }, { { 1, 2 }, { 0.01, 0.16 } } }),
                       {
                           { 1, 0, 0.15, 0.9, 0.35 },    // Warmer
                           { 2, 1, -0.15, 0.15, 0.35 },  // Same
                           { 2, 0, 0.0, infinity, 0.3 }, // a pick
                           { 2, -1, -infinity, 0.5, 0.6 },
                       });
        return model;
    }

    // Query-to-data distances of two queries against the three points, and between the queries.
    const std::vector<double> threePointQueries { 0.02, 0.05, 0.01, 0.03, 0.05, 0.01,
                                                  0.2, 0.3, 0.1, 0.1, 0.3, 0.2 };
    const std::vector<double> threePointQueryPairs { 0, 0, 0.12, 0.08, 0.12, 0.08, 0, 0 };

    double priorTerm (const PreferenceModel& model, const std::vector<int>& active, double base, double spread)
    {
        double sum = 0.0;
        for (int c : active)
        {
            const double z = (std::log (model.lengthScales[static_cast<std::size_t> (c)]) - std::log (base)) / spread;
            sum += 0.5 * z * z;
        }
        return sum;
    }

    // The search's objective at other length scales, on a copy: log evidence minus the prior term.
    double objectiveAt (PreferenceModel model, const std::vector<double>& scales, const std::vector<int>& active)
    {
        model.setLengthScales (scales);
        if (! model.fit())
            return -infinity;
        return model.logEvidence - priorTerm (model, active, 0.3, 0.7);
    }

    // A random problem over points with real coordinates, so that every kernel matrix is positive
    // definite: channel c of a pair is the squared difference of coordinate c.
    PreferenceModel randomProblem (int n, int answerCount, std::uint64_t seed)
    {
        constexpr int dims = 3;
        MersenneTwister64 g (seed);
        std::vector<double> coordinates (static_cast<std::size_t> (n * dims));
        for (auto& x : coordinates)
            x = uniformDraw (g) * 0.6;

        PairDistances table (dims);
        for (int i = 0; i < n; ++i)
            table.append ([&] (int k, double* out)
            {
                for (int c = 0; c < dims; ++c)
                {
                    const double d = coordinates[static_cast<std::size_t> (i * dims + c)] - coordinates[static_cast<std::size_t> (k * dims + c)];
                    out[c] = d * d;
                }
            });

        const double thresholds[6] = { -infinity, -0.9, -0.15, 0.15, 0.9, infinity };
        std::vector<Observation> answers;
        for (int k = 0; k < answerCount; ++k)
        {
            const int a = indexDraw (g, n);
            const int b = indexDraw (g, n);
            if (a == b)
                continue;
            const int rating = indexDraw (g, 5);
            answers.push_back ({ a, b, thresholds[rating], thresholds[rating + 1], 0.35 });
        }

        PreferenceModel model (dims);
        model.setData (std::move (table), std::move (answers));
        return model;
    }
}

TEST (PreferenceModel, WithoutAnswersItDoesNotFit)
{
    PreferenceModel model (1);
    model.setData (pairTable (2, 1, { { { 0, 1 }, { 0.09 } } }), {});
    EXPECT_FALSE (model.fit());

    const double query[2] = { 0.0, 0.09 };
    const auto p = model.predict (query);
    EXPECT_EQ (p.mean, 0.0);
    EXPECT_EQ (p.variance, 1.0);

    const auto covariance = model.jointCovariance (2, threePointQueries.data(), threePointQueryPairs.data());
    EXPECT_EQ (covariance.values, std::vector<double> (4, 0.0));
}

// Reference values: tests/guess/preference_model_reference.py (50-digit arithmetic).
TEST (PreferenceModel, TwoPointsWithAHotAnswer)
{
    auto model = twoPointsHot();
    ASSERT_TRUE (model.fit());
    EXPECT_NEAR (model.latent[0], 0.56981805178711513, 1e-9);
    EXPECT_NEAR (model.latent[1], -0.56981805178711513, 1e-9);
    EXPECT_NEAR (model.logEvidence, -1.7278409492577342, 1e-9);

    const double atPointZero[2] = { 0.0, 0.09 };
    const auto p = model.predict (atPointZero);
    EXPECT_NEAR (p.mean, 0.56981685470769809, 1e-9);
    EXPECT_NEAR (p.variance, 0.8138092348852337, 1e-9);
}

TEST (PreferenceModel, ThreePointsWithIntervalsPairsAndASingleBound)
{
    auto model = threePoints();
    ASSERT_TRUE (model.fit());
    EXPECT_NEAR (model.latent[0], -0.59658994697526899, 1e-9);
    EXPECT_NEAR (model.latent[1], -0.13351445896114085, 1e-9);
    EXPECT_NEAR (model.latent[2], -0.14360838810855791, 1e-9);
    EXPECT_NEAR (model.logEvidence, -4.1780840571948702, 1e-9);

    const auto p0 = model.predict (threePointQueries.data());
    const auto p1 = model.predict (threePointQueries.data() + 6);
    EXPECT_NEAR (p0.mean, -0.30245250845590786, 1e-9);
    EXPECT_NEAR (p0.variance, 0.66315211449386711, 1e-9);
    EXPECT_NEAR (p1.mean, -0.019574724203381491, 1e-9);
    EXPECT_NEAR (p1.variance, 0.87668371314184626, 1e-9);

    const auto c = model.jointCovariance (2, threePointQueries.data(), threePointQueryPairs.data());
    EXPECT_NEAR (c.at (0, 1), 0.22866357140694457, 1e-9);
    EXPECT_EQ (c.at (0, 1), c.at (1, 0));
    EXPECT_NEAR (c.at (0, 0), p0.variance, 1e-12);
    EXPECT_NEAR (c.at (1, 1), p1.variance, 1e-12);
}

TEST (PreferenceModel, GradientAndCurvatureMatchFiniteDifferences)
{
    struct Case
    {
        const char* what;
        Observation o;
        double d;
    };
    const Case cases[] = {
        { "upper bound only", { 0, 1, -infinity, 0.2, 0.35 }, 0.5 },
        { "lower bound only", { 0, 1, 0.9, infinity, 0.35 }, 0.1 },
        { "inside an interval", { 0, 1, -0.15, 0.15, 0.35 }, 0.05 },
        { "below an interval", { 0, 1, 0.15, 0.9, 0.35 }, -1.2 },
        { "above an interval, z_lo >= 0 branch", { 0, 1, -0.9, -0.15, 0.35 }, -1.5 },
        { "far above an interval (fallback)", { 0, 1, 0.0, 0.3, 0.3 }, 0.3 + 34.0 * 0.3 },
        { "far below an interval (fallback)", { 0, 1, 0.0, 0.3, 0.3 }, -34.0 * 0.3 },
        { "a single point", { 0, -1, 0.15, 0.9, 0.6 }, 0.4 },
    };

    for (const auto& c : cases)
    {
        PreferenceModel model (1);
        model.setData (pairTable (2, 1, {}), { c.o });

        auto logLikelihood = [&] (double d) { return model.logLikelihood ({ d, 0.0 }, nullptr, nullptr); };
        std::vector<double> gradient (2, 0.0);
        std::vector<double> curvatures;
        const double l = model.logLikelihood ({ c.d, 0.0 }, &gradient, &curvatures);
        ASSERT_TRUE (std::isfinite (l)) << c.what;
        ASSERT_EQ (curvatures.size(), 1u) << c.what;
        EXPECT_TRUE (std::isfinite (gradient[0]) && std::isfinite (curvatures[0])) << c.what;

        const double h = 1e-4;
        const double numericGradient = (logLikelihood (c.d + h) - logLikelihood (c.d - h)) / (2 * h);
        const double numericCurvature = -(logLikelihood (c.d + h) - 2 * l + logLikelihood (c.d - h)) / (h * h);
        const double scale = std::max (1.0, std::abs (numericCurvature));
        EXPECT_NEAR (gradient[0], numericGradient, 1e-6 * std::max (1.0, std::abs (numericGradient))) << c.what;
        EXPECT_NEAR (curvatures[0], numericCurvature, 1e-4 * scale) << c.what;
        EXPECT_EQ (gradient[1], c.o.b >= 0 ? -gradient[0] : 0.0) << c.what;
    }
}

TEST (PreferenceModel, AnswersWithoutInformationAddNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Observation o : { Observation { 0, 1, -infinity, infinity, 0.35 }, Observation { 0, 1, nan, nan, 0.35 },
                                 Observation { 0, 1, 0.0, infinity, 0.0 }, Observation { 0, 5, 0.0, infinity, 0.3 } })
    {
        PreferenceModel model (1);
        model.setData (pairTable (2, 1, {}), { o });
        std::vector<double> gradient (2, 0.0);
        std::vector<double> curvatures;
        EXPECT_EQ (model.logLikelihood ({ 0.3, -0.2 }, &gradient, &curvatures), 0.0);
        EXPECT_EQ (gradient, std::vector<double> (2, 0.0));
        EXPECT_EQ (curvatures, std::vector<double> (1, 0.0));
    }
}

TEST (PreferenceModel, FittedModeIsStationary)
{
    // At the posterior mode the likelihood gradient equals K^-1 f.
    auto model = randomProblem (30, 45, 11);
    ASSERT_TRUE (model.fit());
    std::vector<double> gradient (30, 0.0);
    model.logLikelihood (model.latent, &gradient, nullptr);
    for (std::size_t i = 0; i < gradient.size(); ++i)
        EXPECT_NEAR (gradient[i], model.weights[i], 1e-6) << i;
}

TEST (PreferenceModel, AStepThatNoLengthImprovesIsTakenAtTheShortest)
{
    // One point asked to lie 90 noise widths above where it starts: z is clamped at -35, so the
    // likelihood is flat and every Newton step only pays the prior. Each of the 40 iterations halves
    // the step ten times and then takes it at t = 1/1024 regardless. Derived here from the formulas
    // for a 1 x 1 problem: K = 1.000001, lambda = phi(-35) / Phi(-35), g = lambda / s,
    // h = lambda (z + lambda) / s^2, target = (h f + g) / (1 / K + h).
    constexpr double s = 0.01;
    PreferenceModel model (1);
    model.setData (pairTable (1, 1, {}), { { 0, -1, 0.9, infinity, s } });
    ASSERT_TRUE (model.fit());

    const double z = -35.0;
    const double lambda = std::exp (-0.5 * z * z) / std::sqrt (2.0 * std::acos (-1.0)) / (0.5 * std::erfc (-z / std::sqrt (2.0)));
    const double g = lambda / s;
    const double h = lambda * (z + lambda) / (s * s);
    double f = 0.0;
    for (int iteration = 0; iteration < 40; ++iteration)
    {
        const double target = (h * f + g) / (1.0 / 1.000001 + h);
        f += (target - f) / 1024.0;
    }
    ASSERT_LT ((f - 0.9) / s, -35.0); // still where the likelihood is flat
    EXPECT_NEAR (model.latent[0], f, 1e-9);
}

TEST (PreferenceModel, SharpAnswersThatDisagreeStillReachTheMode)
{
    // One point asked to lie in [0.1, 0.6] (noise 0.01) and at least at 2 (noise 0.05). The first
    // Newton step from 0 gains about 50 in psi; from there a full step jumps to about 1.9, into the
    // steep wall of the first answer, and lowers psi again. Only a step judged against the psi of
    // the point it leaves is halved back towards the mode; judged against anything lower it is
    // taken, and the 40 iterations end near 1.5, far from the mode. Reference: the root of psi'
    // found by bisection in tests/guess/preference_model_reference.py.
    PreferenceModel model (1);
    model.setData (pairTable (1, 1, {}), { { 0, -1, 0.1, 0.6, 0.01 }, { 0, -1, 2.0, infinity, 0.05 } });
    ASSERT_TRUE (model.fit());
    EXPECT_NEAR (model.latent[0], 0.65212584246916078, 1e-9);

    std::vector<double> gradient (1, 0.0);
    model.logLikelihood (model.latent, &gradient, nullptr);
    EXPECT_NEAR (gradient[0], model.weights[0], 1e-6); // stationary: the likelihood's pull equals K^-1 f
}

TEST (PreferenceModel, UnfactorisableKernelLeavesTheModelUnfitted)
{
    PreferenceModel model (1);
    model.setData (pairTable (2, 1, { { { 0, 1 }, { std::numeric_limits<double>::quiet_NaN() } } }), { { 0, 1, 0.9, infinity, 0.35 } });
    EXPECT_FALSE (model.fit());
    EXPECT_FALSE (model.fitted);
    const double query[2] = { 0.0, 0.09 };
    EXPECT_EQ (model.predict (query).variance, 1.0);
}

TEST (PreferenceModel, LatentValuesWarmStartUnlessThePointsShrink)
{
    auto model = threePoints();
    ASSERT_TRUE (model.fit());
    const auto fitted = model.latent;

    model.setData (pairTable (4, 2, {}), {});
    EXPECT_EQ (model.latent, (std::vector<double> { fitted[0], fitted[1], fitted[2], 0.0 }));
    EXPECT_FALSE (model.fitted);

    model.setData (pairTable (2, 2, {}), {});
    EXPECT_EQ (model.latent, (std::vector<double> { 0.0, 0.0 }));

    model = threePoints();
    ASSERT_TRUE (model.fit());
    model.resetLatentValues();
    EXPECT_EQ (model.latent, std::vector<double> (3, 0.0));
}

TEST (PreferenceModel, LengthScalesArePaddedAndKeptValid)
{
    PreferenceModel model (3);
    model.setLengthScales ({ 0.5, -1.0 });
    EXPECT_EQ (model.lengthScales, (std::vector<double> { 0.5, 0.3, 0.3 }));
    EXPECT_DOUBLE_EQ (model.inverseSquaredScales[0], 4.0);
    model.setLengthScales ({ 1, 2, 3, 4 });
    EXPECT_EQ (model.lengthScales.size(), 3u);
}

TEST (PreferenceModel, LengthScaleSearchOnlyFitsSmallOrInactiveProblems)
{
    auto two = twoPointsHot();
    two.fitLengthScales ({ 0 }, 0.3, 0.7, 60);
    EXPECT_TRUE (two.fitted);
    EXPECT_EQ (two.lengthScales, std::vector<double> { 0.3 });

    auto three = threePoints();
    three.fitLengthScales ({}, 0.3, 0.7, 60);
    EXPECT_TRUE (three.fitted);
    EXPECT_EQ (three.lengthScales, (std::vector<double> { 0.3, 0.5 }));

    three.fitLengthScales ({ 0, 1 }, 0.3, 0.7, 1);
    EXPECT_TRUE (three.fitted);
    EXPECT_EQ (three.lengthScales, (std::vector<double> { 0.3, 0.5 }));
}

TEST (PreferenceModel, LengthScaleSearchImprovesTheObjectiveWithinBounds)
{
    for (std::uint64_t seed : { 3u, 4u, 5u })
    {
        auto model = randomProblem (20, 30, seed);
        const std::vector<int> active { 0, 2 };
        ASSERT_TRUE (model.fit());
        const double before = model.logEvidence - priorTerm (model, active, 0.3, 0.7);

        model.fitLengthScales (active, 0.3, 0.7, 60);
        ASSERT_TRUE (model.fitted);
        const double after = model.logEvidence - priorTerm (model, active, 0.3, 0.7);
        EXPECT_GE (after, before);
        for (double scale : model.lengthScales)
        {
            EXPECT_GE (scale, 0.03 * (1 - 1e-12));
            EXPECT_LE (scale, 3.0 * (1 + 1e-12));
        }
        EXPECT_EQ (model.lengthScales[1], 0.3); // inactive: untouched, bit for bit

        // The search ends only after a pass of its finest step, 0.0625 in log scale, found nothing
        // better: no such step of one active scale may improve the objective.
        for (int c : active)
            for (double direction : { 1.0, -1.0 })
            {
                auto scales = model.lengthScales;
                auto& scale = scales[static_cast<std::size_t> (c)];
                scale = std::exp (std::clamp (std::log (scale) + direction * 0.0625, std::log (0.03), std::log (3.0)));
                EXPECT_LE (objectiveAt (model, scales, active), after + 1e-7) << "seed " << seed << ", channel " << c << ", " << direction;
            }
    }
}

TEST (PreferenceModel, LengthScaleSearchLeavesTheFitAtTheScalesItKept)
{
    // After the search the model must be the fit at the length scales it settled on, not the one
    // its last (rejected) trial left behind: a fit afterwards at the same scales, starting from the
    // kept mode, finds the same mode, evidence and predictions.
    for (std::uint64_t seed : { 3u, 4u, 5u })
    {
        auto model = randomProblem (20, 30, seed);
        model.fitLengthScales ({ 0, 2 }, 0.3, 0.7, 60);
        ASSERT_TRUE (model.fitted);

        auto refitted = model;
        ASSERT_TRUE (refitted.fit());
        EXPECT_NEAR (model.logEvidence, refitted.logEvidence, 1e-9) << "seed " << seed;
        for (std::size_t i = 0; i < model.latent.size(); ++i)
        {
            EXPECT_NEAR (model.latent[i], refitted.latent[i], 1e-6) << "seed " << seed << ", point " << i;
            EXPECT_NEAR (model.weights[i], refitted.weights[i], 1e-6) << "seed " << seed << ", point " << i;
        }

        // A query at the place of point 0.
        std::vector<double> query (static_cast<std::size_t> (model.count * model.dimensions), 0.0);
        for (int i = 1; i < model.count; ++i)
            std::copy_n (model.distances.pair (0, i), model.dimensions, query.begin() + i * model.dimensions);
        const auto kept = model.predict (query.data());
        const auto fresh = refitted.predict (query.data());
        EXPECT_NEAR (kept.mean, fresh.mean, 1e-6) << "seed " << seed;
        EXPECT_NEAR (kept.variance, fresh.variance, 1e-6) << "seed " << seed;
    }
}

TEST (PreferenceModel, CopiesFitOnTwoThreadsAtOnceAsEachWouldAlone)
{
    // A model and its copies share their idle scratch; two fits running at once must each have
    // their own.
    const auto model = randomProblem (40, 60, 21);
    auto alone = model;
    alone.fitLengthScales ({ 0, 1, 2 }, 0.3, 0.7, 12);
    ASSERT_TRUE (alone.fitted);

    for (int round = 0; round < 3; ++round)
    {
        auto first = model;
        auto second = model;
        std::thread other ([&second] { second.fitLengthScales ({ 0, 1, 2 }, 0.3, 0.7, 12); });
        first.fitLengthScales ({ 0, 1, 2 }, 0.3, 0.7, 12);
        other.join();
        for (const auto* copy : { &first, &second })
        {
            EXPECT_EQ (copy->latent, alone.latent) << "round " << round;
            EXPECT_EQ (copy->lengthScales, alone.lengthScales) << "round " << round;
            EXPECT_EQ (copy->logEvidence, alone.logEvidence) << "round " << round;
        }
    }
}

TEST (PreferenceModel, ScaleAtTheTopIsOnlyTriedSmaller)
{
    // At 3 the prior pulls hard towards 0.3, so the step down improves the objective. With a budget
    // of 2 that step is the only trial: the upward one, clamped back to 3, must not spend it.
    auto model = threePoints();
    model.setLengthScales ({ 3.0, 0.5 });
    model.fitLengthScales ({ 0 }, 0.3, 0.7, 2);
    ASSERT_TRUE (model.fitted);
    EXPECT_NEAR (model.lengthScales[0], 3.0 * std::exp (-0.5), 1e-12);
    EXPECT_EQ (model.lengthScales[1], 0.5);
}

} // namespace quorvane::guess
