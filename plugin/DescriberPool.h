#pragma once

#include "guess/Descriptor.h"
#include "plugin/WorkerThreads.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

namespace quorvane
{

class SoundAnalyser;
struct SoundAnalysis;

/** Renders patches offline and measures them, for the guess engine and the guess controller: describe
    returns one descriptor per patch and measure one whole analysis per patch, in the order given;
    measureLater measures one patch on a worker without making its caller wait.

    In describe and measure a single patch is handled on the calling thread; a batch of two or more is
    spread over the pool's worker threads while the calling thread waits. Every thread that renders
    keeps its own thread-local analyser, built at its first use and destroyed when the thread ends, so
    nothing is built per call and no analyser is shared.

    The GuessController owns one pool, constructed with workerCountFor (hardware threads), and installs
    [this] (const auto& patches) { return describer.describe (patches); } as its engine's describer.

    Threads: describe may be called from any number of threads at once (the live engine on the message
    thread, a proposal's engine copy on the proposal thread); each batch has its own jobs and counters
    and each caller waits only for its own. A batch's shared state - copies of the patches, the results
    and the counters - is owned jointly by the caller and the batch's jobs, so a caller that goes away
    mid-batch leaves nothing for the workers to write into. A render that throws leaves that patch's
    descriptor empty (undescribed) and the rest of the batch goes on.

    Destruction stops the workers: jobs not yet started are dropped (a measureLater among them never
    calls back), running ones end after their current render, and a caller already waiting then
    returns with the patches not described left empty. The destructor waits, without a time limit,
    until every worker thread has ended (see WorkerThreads). The owner still makes sure no thread is
    starting a describe call when it destroys the pool (the controller ends its proposal thread
    first). */
class DescriberPool
{
public:
    /** Renders one patch with the given analyser and measures it. Runs on a worker or the caller. */
    using RenderFunction = std::function<guess::Descriptor (SoundAnalyser&, const std::vector<float>& patch)>;

    /** The pool size for a machine with this many hardware threads (0 when unknown): 1 below 2,
        else min(hardwareThreads, 4) - 1, leaving a core for the audio and message threads. */
    static int workerCountFor (unsigned hardwareThreads) noexcept;

    /** The worker count for this machine (std::thread::hardware_concurrency). */
    static int defaultWorkerCount() noexcept;

    /** The analyser's render of the patch followed by its descriptor. */
    static guess::Descriptor renderAndDescribe (SoundAnalyser& analyser, const std::vector<float>& patch);

    /** Starts workerCount threads (at least 1). `render` replaces renderAndDescribe (tests inject
        renders that fail or are slow). */
    explicit DescriberPool (int workerCount, RenderFunction render = renderAndDescribe);
    ~DescriberPool();

    DescriberPool (const DescriberPool&) = delete;
    DescriberPool& operator= (const DescriberPool&) = delete;

    /** One descriptor per patch, in the order of the patches; an empty list gives an empty result and
        starts no job. Blocks until the batch is done. Never throws for a failed render: that patch's
        descriptor is left empty. */
    std::vector<guess::Descriptor> describe (const std::vector<const std::vector<float>*>& patches);

    /** The analyser's whole measurement of each patch (SoundAnalyser::analyse), spread over the pool as
        describe does, without the preview note of a sound still growing. A failed render leaves that
        patch's analysis at its defaults: not measured. */
    std::vector<SoundAnalysis> measure (const std::vector<const std::vector<float>*>& patches);

    /** Measures one patch on a worker (SoundAnalyser::analyse, the preview note of a sound still
        growing included) and hands the analysis to `done` on that worker; returns at once. A failed
        render hands over an analysis at its defaults. `done` must not throw, and must not wait for
        this pool. */
    void measureLater (std::vector<float> patch, std::function<void (SoundAnalysis)> done);

    int getWorkerCount() const noexcept;

    /** How many measureLater measurements have not been handed over yet: queued, rendering, or in
        their `done`. */
    int measurementsUnderWay() const noexcept { return laterMeasurements.load(); }

private:
    template <typename Result>
    struct Batch;
    template <typename Result>
    class Job;

    static SoundAnalysis measureWithoutPreviewNote (SoundAnalyser& analyser, const std::vector<float>& patch);

    template <typename Result, typename Work>
    std::vector<Result> run (const std::vector<const std::vector<float>*>& patches, const Work& work);

    RenderFunction render;
    std::atomic<int> laterMeasurements { 0 };
    WorkerThreads workers; // last: stopped before anything its jobs refer to goes
};

} // namespace quorvane
