// Factor plus explicit inverse of a kernel-like matrix, the pair the preference model's fit needs,
// at the history limit and below it.

#include "SpdMatrix.h"

#include "guess/Cholesky.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorvane::guess;

void factorAndInverse (benchmark::State& state)
{
    const auto a = quorvane::bench::spdMatrix (static_cast<int> (state.range (0)));
    Cholesky factor;
    Matrix inverse;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (factor.compute (a));
        factor.inverseInto (inverse);
        benchmark::DoNotOptimize (inverse.values.data());
    }
}

void factorOnly (benchmark::State& state)
{
    const auto a = quorvane::bench::spdMatrix (static_cast<int> (state.range (0)));
    Cholesky factor;
    for (auto _ : state)
        benchmark::DoNotOptimize (factor.compute (a));
}

} // namespace

BENCHMARK (factorAndInverse)->Arg (64)->Arg (128)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (factorOnly)->Arg (64)->Arg (128)->Arg (256)->Unit (benchmark::kMillisecond);
