#include "plugin/WorkerThreads.h"

#include <algorithm>

namespace quorvane
{
namespace
{
// The stop flag of the pool whose worker this thread is; null on every other thread.
thread_local const std::atomic<bool>* stopFlagOfThisThread = nullptr;
} // namespace

WorkerThreads::WorkerThreads (int threadCount)
{
    const int count = std::max (1, threadCount);
    threads.reserve (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([this] { work(); });
}

WorkerThreads::~WorkerThreads()
{
    stop();
}

void WorkerThreads::add (Job job)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! stopping)
        {
            queue.push_back (std::move (job));
            wake.notify_one();
            return;
        }
    }
    // Stopped: the job is destroyed here, unrun, outside the lock.
}

void WorkerThreads::stop()
{
    std::deque<Job> dropped;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        dropped.swap (queue);
    }
    wake.notify_all();
    dropped.clear(); // outside the lock: a job's destructor may wake a waiting caller

    for (auto& thread : threads)
        if (thread.joinable())
            thread.join(); // no time limit: a worker is never cut off
}

bool WorkerThreads::stopRequested() noexcept
{
    return stopFlagOfThisThread != nullptr && stopFlagOfThisThread->load();
}

void WorkerThreads::work()
{
    stopFlagOfThisThread = &stopping;
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return stopping || ! queue.empty(); });
            if (queue.empty())
                return; // stopping, and stop() has taken the queue
            job = std::move (queue.front());
            queue.pop_front();
        }
        job();
        job = nullptr; // destroyed here, on the worker, before stop() can see the thread end
    }
}

} // namespace quorvane
