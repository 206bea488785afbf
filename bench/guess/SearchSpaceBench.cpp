// Cost of the search-space work a refit and a proposal do besides the model: the 13 group distances
// between every pair of a full history (a refit at the history limit), and encoding plus the weighted
// change against the current sound for the 400 candidates of a proposal without a describer.

#include "guess/Draws.h"
#include "guess/SearchSpace.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorvane::guess;

std::vector<Encoded> randomEncodings (const SearchSpace& space, int count, MersenneTwister64& g)
{
    std::vector<Encoded> encodings;
    const auto base = space.defaults();
    std::vector<int> groups (space.groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k)
        groups[k] = static_cast<int> (k);
    const SearchSpace::LockBits unlocked (space.groups.size(), false);

    for (int i = 0; i < count; ++i)
        encodings.push_back (space.encode (space.perturb (space.jump (base, unlocked, g), groups, 0.3, 0.3, unlocked, g)));
    return encodings;
}

void historyPairDistances (benchmark::State& state)
{
    const SearchSpace space;
    MersenneTwister64 g (1);
    const auto n = static_cast<int> (state.range (0));
    const auto history = randomEncodings (space, n, g);
    std::vector<double> out (space.groups.size());

    for (auto _ : state)
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j)
            {
                space.groupDistances (history[static_cast<std::size_t> (i)], history[static_cast<std::size_t> (j)], out.data());
                benchmark::DoNotOptimize (out.data());
            }
}

void candidateChangeFilter (benchmark::State& state)
{
    const SearchSpace space;
    MersenneTwister64 g (1);
    const auto current = space.encode (space.archetype (Archetype::Lead));
    const std::vector<int> groups { 0, 4, 6, 8, 11 };
    const SearchSpace::LockBits unlocked (space.groups.size(), false);
    std::vector<SearchSpace::Patch> candidates;
    for (int i = 0; i < 400; ++i)
        candidates.push_back (space.nudge (space.archetype (Archetype::Lead), groups, 0.3, unlocked, g));

    for (auto _ : state)
        for (const auto& patch : candidates)
            benchmark::DoNotOptimize (space.perceptualChange (space.encode (patch), current));
}

} // namespace

BENCHMARK (historyPairDistances)->Arg (40)->Arg (100)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (candidateChangeFilter)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN(); // one main for every benchmark of guess_bench
