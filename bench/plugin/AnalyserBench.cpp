// What describing sounds costs: one analyse (render and every measurement, the preview's level
// included) of a light and of the heaviest single-note patch, the preview's level alone, and a
// 32-patch batch spread over 1 and 3 worker threads, the size of a proposal's candidate set.

#include "plugin/DescriberPool.h"
#include "plugin/SoundAnalyser.h"
#include "tests/plugin/AnalyserPatches.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorvane;

void analyse (benchmark::State& state, const testing::PatchValues& patch)
{
    SoundAnalyser analyser;
    for (auto _ : state)
        benchmark::DoNotOptimize (analyser.analyse (patch));
}

void analyseDefault (benchmark::State& state) { analyse (state, testing::defaultPatch()); }
BENCHMARK (analyseDefault)->Unit (benchmark::kMillisecond);

void analyseFullLoad (benchmark::State& state) { analyse (state, testing::fullLoadPatch()); }
BENCHMARK (analyseFullLoad)->Unit (benchmark::kMillisecond);

// The preview's level alone (its own longer render), part of each analyse above.
void measurePreview (benchmark::State& state, const testing::PatchValues& patch)
{
    SoundAnalyser analyser;
    SoundAnalysis analysis;
    for (auto _ : state)
    {
        analyser.measurePreview (patch, analysis);
        benchmark::DoNotOptimize (analysis);
    }
}

void measurePreviewDefault (benchmark::State& state) { measurePreview (state, testing::defaultPatch()); }
BENCHMARK (measurePreviewDefault)->Unit (benchmark::kMillisecond);

void measurePreviewFullLoad (benchmark::State& state) { measurePreview (state, testing::fullLoadPatch()); }
BENCHMARK (measurePreviewFullLoad)->Unit (benchmark::kMillisecond);

// Argument: worker threads. Wall-clock time, since the caller waits for the workers.
void describeBatchOf32 (benchmark::State& state)
{
    const auto patches = testing::patchSweep (32);
    std::vector<const std::vector<float>*> pointers;
    for (const auto& patch : patches)
        pointers.push_back (&patch);

    DescriberPool pool (static_cast<int> (state.range (0)));
    pool.describe (pointers); // builds the workers' analysers
    for (auto _ : state)
        benchmark::DoNotOptimize (pool.describe (pointers));
}
BENCHMARK (describeBatchOf32)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
