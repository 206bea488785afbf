// What the guess controller costs the user: the wait from a guess request to the result applied on
// the message thread (the real pipeline: engine copy, candidates described by offline renders on the
// worker pool, the proposed sounds measured, the continuation), at several history sizes and worker
// pool sizes, in a default search and in a search for a pad (slow attacks throughout); and one
// notification, which rebuilds the processor's saved "Session" tree; the message thread's share of a
// glide's start towards a sound whose level is not known; the tick while a macro moves.
//
// Run pinned to two cores for the figure that matters: taskset -c 0,1 plugin_controller_bench

#include "bench/QuickRun.h"
#include "plugin/GuessController.h"
#include "plugin/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using namespace quorvane;

/** A processor whose controller has the given worker pool size, hooked up as the processor does. */
struct Rig
{
    explicit Rig (int workerCount)
    {
        processor.controller->onSessionChange = nullptr;
        processor.controller = std::make_unique<GuessController> (processor.parameters, processor.player, workerCount);
        processor.controller->onSessionChange = [this] { processor.refreshSavedSession(); };
        controller().glide = false;
        controller().autoPreview = false;
    }

    GuessController& controller() { return *processor.controller; }

    QuorvaneProcessor processor;
};

/** A search of `entries` heard sounds, each a variation of the one before and rated, described by
    real renders, started from the knobs' defaults or from an archetype. Built once per size and start:
    growing 256 entries costs seconds. */
const guess::GuessEngine::Snapshot& searchOf (int entries, std::optional<guess::Archetype> start = std::nullopt)
{
    static std::map<std::pair<int, int>, guess::GuessEngine::Snapshot> made;
    const std::pair key { entries, start ? static_cast<int> (*start) : -1 };
    if (const auto found = made.find (key); found != made.end())
        return found->second;

    Rig rig (3);
    auto& engine = rig.controller().engine;
    if (start)
        engine.newSearch (engine.space.archetype (*start));
    for (int k = 1; k < entries; ++k)
    {
        guess::Guess g;
        g.patch = engine.varied (engine.history[static_cast<std::size_t> (engine.current)].patch);
        engine.acceptGuess (g);
        engine.rate (static_cast<guess::Rating> (1 + k % 5));
    }
    auto snapshot = engine.snapshot();
    snapshot.rng.clear(); // each restore keeps the generator running, so every proposal differs
    return made.emplace (key, std::move (snapshot)).first->second;
}

/** The history of the benchmarks at a full history: 256 entries, or a few in a quick run, where
    growing 256 would take most of its time. */
int fullHistory() { return quorvane::bench::quickRun() ? 8 : 256; }

double percentile (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    const auto index = static_cast<std::size_t> (share * static_cast<double> (values.size() - 1) + 0.5);
    return values[std::min (index, values.size() - 1)];
}

// Arguments: history entries, worker threads. With a hint, every request carries it, as the user's
// first request after choosing a kind does. With the automatic preview (and no glide) the wait lasts
// until the new sound's preview starts, its level measured (on a worker, after the result is applied,
// when the proposal thread could not tell it).
void measureGuessLatency (benchmark::State& state, std::optional<guess::Archetype> hint, bool untilPreview = false)
{
    const auto& search = searchOf (static_cast<int> (state.range (0)), hint);
    Rig rig (static_cast<int> (state.range (1)));
    auto& controller = rig.controller();
    controller.autoPreview = untilPreview;
    auto* messages = juce::MessageManager::getInstance();

    std::vector<double> latenciesMs;
    std::map<int, int> kinds;
    for (auto _ : state)
    {
        controller.engine.restore (search);
        controller.searchReplaced (true);
        controller.applyPatch (controller.engine.history[static_cast<std::size_t> (controller.engine.current)].patch, false);
        controller.hint = hint;
        controller.hintApplied = false;

        const double start = juce::Time::getMillisecondCounterHiRes();
        controller.proposeNext (false);
        while (controller.busy || (untilPreview && ! rig.processor.player.startRequest.load()))
            messages->runDispatchLoopUntil (1);
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

        state.SetIterationTime (elapsedMs / 1000.0);
        latenciesMs.push_back (elapsedMs);
        kinds[controller.line ? 1 : controller.gallery ? 0 : 2] += 1;
    }
    state.counters["median_ms"] = percentile (latenciesMs, 0.5);
    state.counters["p95_ms"] = percentile (latenciesMs, 0.95);
    state.counters["galleries"] = kinds[0];
    state.counters["lines"] = kinds[1];
    state.counters["singles"] = kinds[2];
}

void guessLatency (benchmark::State& state)
{
    measureGuessLatency (state, std::nullopt);
}
BENCHMARK (guessLatency)
    ->ArgsProduct ({ { 1, 64, 256 }, { 1, 3 } })
    ->ArgNames ({ "history", "workers" })
    ->Iterations (quorvane::bench::iterations (20))
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);

// A full history of heard sounds, 1 and 3 workers.
void atAFullHistory (benchmark::internal::Benchmark* b)
{
    b->ArgsProduct ({ { fullHistory() }, { 1, 3 } })
        ->ArgNames ({ "history", "workers" })
        ->Iterations (quorvane::bench::iterations (20))
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}

// A search started from the pad, asked for pads: galleries of four slow-attack sounds.
void guessLatencyPad (benchmark::State& state)
{
    measureGuessLatency (state, guess::Archetype::Pad);
}
BENCHMARK (guessLatencyPad)->Apply (atAFullHistory);

// From the request to the start of the new sound's preview.
void guessToPreview (benchmark::State& state)
{
    measureGuessLatency (state, std::nullopt, true);
}
BENCHMARK (guessToPreview)->Apply (atAFullHistory);

void guessToPreviewPad (benchmark::State& state)
{
    measureGuessLatency (state, guess::Archetype::Pad, true);
}
BENCHMARK (guessToPreviewPad)->Apply (atAFullHistory);

// One notification at a full history: the view's dirty mark and the processor's "Session" refresh.
void notifyAtFullHistory (benchmark::State& state)
{
    Rig rig (1);
    auto& controller = rig.controller();
    controller.engine.restore (searchOf (fullHistory()));
    controller.onChange = [] {};
    for (auto _ : state)
    {
        controller.onChange();
        controller.onSessionChange();
    }
}
BENCHMARK (notifyAtFullHistory)->Unit (benchmark::kMillisecond);

// The message thread's share of a glide's start towards a sound whose preview level is not known yet:
// a pad still growing when the descriptor's half second ends, auditioned as a gallery tile with glide
// and the automatic preview on (a proposal's result starts its glide the same way). Between starts the
// previous measurement lands and the glides are committed, outside the timed part.
void glideStartToAnUnmeasuredSound (benchmark::State& state)
{
    Rig rig (1);
    auto& controller = rig.controller();
    controller.glide = true;
    controller.autoPreview = true;
    auto& engine = controller.engine;
    engine.newSearch (engine.space.archetype (guess::Archetype::Pad));

    GuessController::ActiveGallery pads;
    auto patch = engine.history[static_cast<std::size_t> (engine.current)].patch;
    for (int k = 0; k < 4; ++k)
    {
        guess::Guess tile;
        tile.patch = patch = engine.varied (patch);
        pads.tiles.push_back (tile);
        pads.loudness.push_back (0.0f);
    }
    pads.selected = -1;
    controller.gallery = pads;
    auto* messages = juce::MessageManager::getInstance();

    std::vector<double> startsMs;
    int tile = 0;
    for (auto _ : state)
    {
        tile = (tile + 1) % 4;
        controller.gallery->loudness[static_cast<std::size_t> (tile)] = 0.0f;

        const double start = juce::Time::getMillisecondCounterHiRes();
        controller.auditionTile (tile);
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime (elapsedMs / 1000.0);
        startsMs.push_back (elapsedMs);

        while (! (controller.gallery->loudness[static_cast<std::size_t> (tile)] > 0.0f))
            messages->runDispatchLoopUntil (1);
        controller.commitGlides();
        rig.processor.player.stop();
    }
    state.counters["median_ms"] = percentile (startsMs, 0.5);
    state.counters["p95_ms"] = percentile (startsMs, 0.95);
}
BENCHMARK (glideStartToAnUnmeasuredSound)->Iterations (quorvane::bench::iterations (40))->UseManualTime()->Unit (benchmark::kMillisecond);

// The tick while the user drags a macro at a full history whose levels are measured: five seconds of
// ticks, the macro a step further at each. The first tick of the drag counts with the rest.
void tickWhileAMacroMoves (benchmark::State& state)
{
    Rig rig (1);
    auto& controller = rig.controller();
    controller.stopOwnTick();
    controller.engine.restore (searchOf (fullHistory()));
    controller.searchReplaced (true);
    controller.applyPatch (controller.engine.history[static_cast<std::size_t> (controller.engine.current)].patch, false);
    for (std::size_t i = 0; i < controller.engine.history.size(); ++i)
        controller.engine.setFeatures (static_cast<int> (i), controller.engine.history[i].features, 0.05f);
    controller.onChange = [] {};
    controller.tick();

    auto* macro = rig.processor.parameters.getParameter ("macro1");
    macro->beginChangeGesture();
    std::vector<double> ticksMs;
    int step = 0;
    for (auto _ : state)
    {
        macro->setValueNotifyingHost (static_cast<float> (++step % 100) / 100.0f);
        const double start = juce::Time::getMillisecondCounterHiRes();
        controller.tick();
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime (elapsedMs / 1000.0);
        ticksMs.push_back (elapsedMs);
    }
    macro->endChangeGesture();
    state.counters["first_tick_ms"] = ticksMs.front();
    state.counters["median_ms"] = percentile (ticksMs, 0.5);
    state.counters["max_ms"] = percentile (ticksMs, 1.0);
}
BENCHMARK (tickWhileAMacroMoves)->Iterations (quorvane::bench::iterations (300))->UseManualTime()->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
