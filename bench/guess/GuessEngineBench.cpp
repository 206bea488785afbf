// Time of one proposal as the controller runs it: copy the live engine, which is stale after the
// last answer, then propose a line on the copy (refit, candidates, change filter, description,
// scoring, Thompson draw). With the tests' synthetic describer, whose own cost is small, and
// without one. The refit alone is measured beside it.

#include "SyntheticDescriber.h"

#include "guess/GuessEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace quorvane::guess;

/** A search of `entries` sounds, each a nudge or a jump from the one before, every one rated. Its
    model was fitted before the last sound, as the proposal that made that sound left it, so a
    refit starts warm from the previous latent values and length scales, as it does in use. */
GuessEngine searchWith (int entries, bool described)
{
    GuessEngine engine;
    if (described)
        engine.setListener (testing::SyntheticDescriber (engine.space));
    engine.openingDone = true;

    MersenneTwister64 g (7);
    const Rating ratings[] = { Rating::Warmer, Rating::Colder, Rating::Same, Rating::Hot, Rating::Colder, Rating::WayOff };
    for (int k = 1; static_cast<int> (engine.history.size()) < entries; ++k)
    {
        if (static_cast<int> (engine.history.size()) == entries - 1)
            engine.updateModel();

        const auto& now = engine.history[static_cast<std::size_t> (engine.current)].patch;
        Guess guess;
        guess.patch = k % 5 == 0 ? engine.space.jump (now, engine.locked, g)
                                 : engine.space.nudge (now, engine.space.movableGroups (now, engine.locked), 0.2, engine.locked, g);
        engine.acceptGuess (guess);
        engine.rate (ratings[k % 6]);
    }
    return engine;
}

void lineProposal (benchmark::State& state)
{
    const auto live = searchWith (static_cast<int> (state.range (0)), state.range (1) != 0);
    for (auto _ : state)
    {
        GuessEngine job = live;
        benchmark::DoNotOptimize (job.proposeLine());
    }
}

void refit (benchmark::State& state)
{
    const auto live = searchWith (static_cast<int> (state.range (0)), state.range (1) != 0);
    // The copy (the model's two factors, about 1 MB at 256 entries; the distance table is shared) is
    // made, and later freed, outside the timed part.
    GuessEngine job = live;
    for (auto _ : state)
    {
        state.PauseTiming();
        job = live;
        state.ResumeTiming();
        job.updateModel();
        benchmark::DoNotOptimize (job.best);
    }
}

// The refit as a proposal meets it: on a fresh copy of the live engine, made (and later freed)
// outside the timed part, as the controller makes one for every proposal.
void refitOfACopy (benchmark::State& state)
{
    const auto live = searchWith (static_cast<int> (state.range (0)), state.range (1) != 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto job = std::make_unique<GuessEngine> (live);
        state.ResumeTiming();
        job->updateModel();
        benchmark::DoNotOptimize (job->best);
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK (lineProposal)->ArgsProduct ({ { 50, 150, 256 }, { 0, 1 } })->ArgNames ({ "entries", "described" })->Unit (benchmark::kMillisecond);
BENCHMARK (refit)->ArgsProduct ({ { 50, 150, 256 }, { 0, 1 } })->ArgNames ({ "entries", "described" })->Unit (benchmark::kMillisecond);
BENCHMARK (refitOfACopy)->ArgsProduct ({ { 256 }, { 0 } })->ArgNames ({ "entries", "described" })->Unit (benchmark::kMillisecond);
