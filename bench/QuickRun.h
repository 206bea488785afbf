#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace quorvane::bench
{

/** Whether this is a quick run of a benchmark program, CI's (QUORVANE_BENCH_QUICK=1 in its
    environment): each benchmark runs once and nothing it times means anything, so that none stops
    working unseen. Read from the environment, as benchmarks register before main sees any flag;
    those that leave their length to Google Benchmark get --benchmark_min_time as well. */
inline bool quickRun()
{
    static const bool quick = [] {
        const char* value = std::getenv ("QUORVANE_BENCH_QUICK");
        return value != nullptr && value[0] == '1';
    }();
    return quick;
}

/** A benchmark's own iteration count, or one in a quick run. */
inline benchmark::IterationCount iterations (benchmark::IterationCount measured) { return quickRun() ? 1 : measured; }

/** A benchmark's own shortest time in seconds, or next to none in a quick run (one iteration). */
inline double minTime (double seconds) { return quickRun() ? 1e-9 : seconds; }

} // namespace quorvane::bench
