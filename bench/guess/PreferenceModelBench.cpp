// Cost of the preference model at the history sizes where the engine's length-scale budget changes
// (40, 100) and at the history limit (256): one Laplace fit, one length-scale search with the
// engine's budget for that size, predictions for a batch of 400 candidates (the candidate count
// without a describer) and the joint covariance of a Thompson pool of 120.

#include "guess/Draws.h"
#include "guess/MersenneTwister64.h"
#include "guess/PreferenceModel.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace
{
using namespace quorvane::guess;

constexpr int channels = 19;

struct Points
{
    int count = 0;
    std::vector<double> coordinates; // count x channels, one coordinate per channel

    Points (int n, MersenneTwister64& g) : count (n), coordinates (static_cast<std::size_t> (n * channels))
    {
        for (auto& x : coordinates)
            x = 0.25 * uniformDraw (g);
    }

    double coordinate (int i, int c) const { return coordinates[static_cast<std::size_t> (i * channels + c)]; }
};

// Squared per-channel differences between every point of `from` and every point of `to`.
std::vector<double> distancesBetween (const Points& from, const Points& to)
{
    std::vector<double> table;
    table.reserve (static_cast<std::size_t> (from.count * to.count * channels));
    for (int i = 0; i < from.count; ++i)
        for (int j = 0; j < to.count; ++j)
            for (int c = 0; c < channels; ++c)
            {
                const double d = from.coordinate (i, c) - to.coordinate (j, c);
                table.push_back (d * d);
            }
    return table;
}

// A history of n answered sounds: each entry rated against the one before, as a search makes them.
PreferenceModel historyModel (int n, const Points& history, MersenneTwister64& g)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double bounds[6] = { -infinity, -0.9, -0.15, 0.15, 0.9, infinity };
    std::vector<Observation> answers;
    for (int i = 1; i < n; ++i)
    {
        const int rating = indexDraw (g, 5);
        answers.push_back ({ i, i - 1, bounds[rating], bounds[rating + 1], 0.35 });
    }

    PairDistances table (channels);
    for (int i = 0; i < n; ++i)
        table.append ([&] (int k, double* out)
        {
            for (int c = 0; c < channels; ++c)
            {
                const double d = history.coordinate (i, c) - history.coordinate (k, c);
                out[c] = d * d;
            }
        });

    PreferenceModel model (channels);
    model.setData (std::move (table), std::move (answers));
    return model;
}

// A fitted model over a history of n points, and the points, for the prediction benchmarks.
struct FittedHistory
{
    MersenneTwister64 generator { 1 };
    Points history;
    PreferenceModel model;

    explicit FittedHistory (int n) : history (n, generator), model (historyModel (n, history, generator)) { model.fit(); }
};

int engineBudget (int n) { return n < 41 ? 60 : (n < 101 ? 20 : 6); }

std::vector<int> allChannels()
{
    std::vector<int> active (channels);
    for (int c = 0; c < channels; ++c)
        active[static_cast<std::size_t> (c)] = c;
    return active;
}

void fit (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    MersenneTwister64 g (1);
    const Points history (n, g);
    auto model = historyModel (n, history, g);

    // Resetting the latent values is all a cold start needs; the model keeps its workspace between
    // fits, as the engine's does within a refit.
    for (auto _ : state)
    {
        model.resetLatentValues();
        benchmark::DoNotOptimize (model.fit());
    }
}

void lengthScaleSearch (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    MersenneTwister64 g (1);
    const Points history (n, g);
    auto model = historyModel (n, history, g);
    const auto startingScales = model.lengthScales;
    const auto active = allChannels();

    for (auto _ : state)
    {
        model.setLengthScales (startingScales); // every search starts afresh, without a model copy
        model.resetLatentValues();
        model.fitLengthScales (active, 0.3, 0.7, engineBudget (n));
        benchmark::DoNotOptimize (model.fitted);
    }
    state.counters["budget"] = engineBudget (n);
}

void predictBatch (benchmark::State& state)
{
    const auto n = static_cast<int> (state.range (0));
    constexpr int candidates = 400;
    FittedHistory fixture (n);
    const auto queries = distancesBetween (Points (candidates, fixture.generator), fixture.history);
    const auto block = static_cast<std::size_t> (n * channels);

    for (auto _ : state)
        for (int k = 0; k < candidates; ++k)
            benchmark::DoNotOptimize (fixture.model.predict (queries.data() + static_cast<std::size_t> (k) * block));
}

void thompsonCovariance (benchmark::State& state)
{
    constexpr int pool = 120;
    FittedHistory fixture (static_cast<int> (state.range (0)));
    const Points candidates (pool, fixture.generator);
    const auto toHistory = distancesBetween (candidates, fixture.history);
    const auto between = distancesBetween (candidates, candidates);

    for (auto _ : state)
        benchmark::DoNotOptimize (fixture.model.jointCovariance (pool, toHistory.data(), between.data()));
}

} // namespace

BENCHMARK (fit)->Arg (40)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (lengthScaleSearch)->Arg (40)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (predictBatch)->Arg (40)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (thompsonCovariance)->Arg (40)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);

