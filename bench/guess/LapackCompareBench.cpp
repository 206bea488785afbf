// The system LAPACK's factor (dpotrf) and inverse (dpotri) on the same matrices as CholeskyBench,
// as the yardstick for the project's own routines. Built only where a LAPACK is installed; the
// product never links it.

#include "SpdMatrix.h"

#include <benchmark/benchmark.h>

extern "C"
{
void dpotrf_ (const char* uplo, const int* n, double* a, const int* lda, int* info);
void dpotri_ (const char* uplo, const int* n, double* a, const int* lda, int* info);
}

namespace
{

void lapackFactorAndInverse (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const auto a = quorvane::bench::spdMatrix (n);
    auto work = a.values;
    int info = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = a.values;
        state.ResumeTiming();
        dpotrf_ ("L", &n, work.data(), &n, &info);
        dpotri_ ("L", &n, work.data(), &n, &info);
        benchmark::DoNotOptimize (work.data());
    }
    if (info != 0)
        state.SkipWithError ("LAPACK failed");
}

void lapackFactorOnly (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const auto a = quorvane::bench::spdMatrix (n);
    auto work = a.values;
    int info = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = a.values;
        state.ResumeTiming();
        dpotrf_ ("L", &n, work.data(), &n, &info);
        benchmark::DoNotOptimize (work.data());
    }
}

} // namespace

BENCHMARK (lapackFactorAndInverse)->Arg (64)->Arg (128)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (lapackFactorOnly)->Arg (64)->Arg (128)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
