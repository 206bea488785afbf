#include "plugin/DescriberPool.h"

#include "plugin/SoundAnalyser.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#if defined(__GLIBCXX__)
 #include <cxxabi.h>
#endif

namespace quorvane
{
namespace
{
// Built on each rendering thread at its first use and kept until the thread ends.
SoundAnalyser& analyserOfThisThread()
{
    thread_local SoundAnalyser analyser;
    return analyser;
}

// One render with this thread's analyser; a render that fails leaves `result` at its defaults.
template <typename Result, typename Work>
void renderInto (Result& result, const Work& work, const std::vector<float>& patch)
{
    try
    {
        result = work (analyserOfThisThread(), patch);
    }
#if defined(__GLIBCXX__)
    catch (const abi::__forced_unwind&)
    {
        throw; // the thread is being cancelled: let it unwind
    }
#endif
    catch (...)
    {
        result = {};
    }
}
} // namespace

// Everything a batch's jobs touch. The caller and every job hold it, so it lives until the last of
// them lets go, whichever that is.
template <typename Result>
struct DescriberPool::Batch
{
    using Work = std::function<Result (SoundAnalyser&, const std::vector<float>& patch)>;

    Batch (const std::vector<const std::vector<float>*>& patchPointers, Work workToDo)
        : render (std::move (workToDo)), results (patchPointers.size())
    {
        patches.reserve (patchPointers.size());
        for (const auto* patch : patchPointers)
            patches.push_back (patch != nullptr ? *patch : std::vector<float>());
    }

    int size() const noexcept { return static_cast<int> (patches.size()); }

    // Describes patch `index` on the calling thread; a render that fails leaves the slot empty.
    void describe (int index)
    {
        renderInto (results[(std::size_t) index], render, patches[(std::size_t) index]);
    }

    // One holder lets go; the last one wakes the caller.
    void release()
    {
        if (holders.fetch_sub (1, std::memory_order_acq_rel) == 1)
            done.signal();
    }

    Work render;
    std::vector<std::vector<float>> patches; // copies: the caller's may go away
    std::vector<Result> results;
    std::atomic<int> next { 0 };    // the next patch index to take
    std::atomic<int> holders { 1 }; // the caller until its jobs are queued, plus every job not yet destroyed
    juce::WaitableEvent done;
};

// One job per worker thread: takes patches from the shared counter until none is left. It counts
// itself finished when destroyed, so a job that the pool drops unrun still counts.
template <typename Result>
class DescriberPool::Job final
{
public:
    explicit Job (std::shared_ptr<Batch<Result>> batchToRun) : batch (std::move (batchToRun))
    {
        batch->holders.fetch_add (1, std::memory_order_relaxed);
    }

    ~Job() { batch->release(); }

    Job (const Job&) = delete;
    Job& operator= (const Job&) = delete;

    void run()
    {
        while (! WorkerThreads::stopRequested())
        {
            const int index = batch->next.fetch_add (1, std::memory_order_relaxed);
            if (index >= batch->size())
                break;
            batch->describe (index);
        }
    }

private:
    std::shared_ptr<Batch<Result>> batch;
};

int DescriberPool::workerCountFor (unsigned hardwareThreads) noexcept
{
    if (hardwareThreads < 2)
        return 1;
    return static_cast<int> (std::min (hardwareThreads, 4u)) - 1;
}

int DescriberPool::defaultWorkerCount() noexcept
{
    return workerCountFor (std::thread::hardware_concurrency());
}

guess::Descriptor DescriberPool::renderAndDescribe (SoundAnalyser& analyser, const std::vector<float>& patch)
{
    analyser.render (patch);
    return analyser.descriptor();
}

DescriberPool::DescriberPool (int workerCount, RenderFunction renderFunction)
    : render (std::move (renderFunction)), workers (std::max (1, workerCount))
{
}

DescriberPool::~DescriberPool()
{
    // Queued jobs are dropped, running ones stop after their current render; the workers are joined
    // without a time limit, so none is cut off in a render, in a job's destruction or in the
    // destruction of its thread-local analyser.
    workers.stop();
}

int DescriberPool::getWorkerCount() const noexcept
{
    return workers.getThreadCount();
}

std::vector<guess::Descriptor> DescriberPool::describe (const std::vector<const std::vector<float>*>& patches)
{
    return run<guess::Descriptor> (patches, render);
}

SoundAnalysis DescriberPool::measureWithoutPreviewNote (SoundAnalyser& analyser, const std::vector<float>& patch)
{
    return analyser.analyse (patch, SoundAnalyser::PreviewNote::skip);
}

std::vector<SoundAnalysis> DescriberPool::measure (const std::vector<const std::vector<float>*>& patches)
{
    return run<SoundAnalysis> (patches, measureWithoutPreviewNote);
}

void DescriberPool::measureLater (std::vector<float> patch, std::function<void (SoundAnalysis)> done)
{
    ++laterMeasurements;
    workers.add ([this, patch = std::move (patch), done = std::move (done)] {
        SoundAnalysis analysis;
        renderInto (analysis, [] (SoundAnalyser& analyser, const std::vector<float>& p) { return analyser.analyse (p); }, patch);
        done (std::move (analysis));
        --laterMeasurements;
    });
}

template <typename Result, typename Work>
std::vector<Result> DescriberPool::run (const std::vector<const std::vector<float>*>& patches, const Work& work)
{
    if (patches.empty())
        return {};

    const auto batch = std::make_shared<Batch<Result>> (patches, work);
    if (batch->size() == 1)
    {
        batch->describe (0);
        return std::move (batch->results);
    }

    // Once its jobs are queued the caller touches only the batch, so the pool may be destroyed while
    // it waits.
    const int jobCount = workers.getThreadCount();
    for (int job = 0; job < jobCount; ++job)
        workers.add ([newJob = std::make_shared<Job<Result>> (batch)] { newJob->run(); });
    batch->release();
    batch->done.wait();
    // Every job has let go of the batch: the results are the caller's alone.
    return std::move (batch->results);
}

} // namespace quorvane
