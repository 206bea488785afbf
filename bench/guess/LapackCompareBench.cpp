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

// Arguments: size, and 1 to invert after factorising.
void lapackCholesky (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const bool invert = state.range (1) != 0;
    const auto a = quorvane::bench::spdMatrix (n);
    auto work = a.values;
    int info = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = a.values;
        state.ResumeTiming();
        dpotrf_ ("L", &n, work.data(), &n, &info);
        if (invert)
            dpotri_ ("L", &n, work.data(), &n, &info);
        benchmark::DoNotOptimize (work.data());
    }
    if (info != 0)
        state.SkipWithError ("LAPACK failed");
}

} // namespace

BENCHMARK (lapackCholesky)->ArgsProduct ({ { 64, 128, 256 }, { 0, 1 } })->ArgNames ({ "n", "inverse" })->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
