#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane
{

/** A fixed set of std::thread workers taking jobs from one queue, in the order added.

    Why not juce::ThreadPool: its destructor gives each of its threads 500 ms to leave its run loop
    and otherwise kills it with pthread_cancel, which aborts the process (JUCE's thread entry catches
    the cancellation's unwind without rethrowing). Waiting for its jobs does not close that window: it
    marks a job finished before it destroys the job on the pool thread, and a loaded machine may not
    run that thread again within 500 ms. Here stop() joins every worker without a time limit, so
    nothing a worker does for a job - running it, destroying it and whatever that frees, the worker's
    thread_local objects - can still be going on when it returns.

    Stopping drops the jobs not yet started (destroying them on the stopping thread) and waits for
    the running ones to end; a running job sees stopRequested() and may end early. A job must not
    throw. Jobs added after stop() are destroyed at once, unrun. */
class WorkerThreads
{
public:
    using Job = std::function<void()>;

    explicit WorkerThreads (int threadCount);
    ~WorkerThreads();

    WorkerThreads (const WorkerThreads&) = delete;
    WorkerThreads& operator= (const WorkerThreads&) = delete;

    void add (Job job);

    /** Drops the queued jobs, lets the running ones end and joins every worker. Idempotent; must not
        be called from one of this pool's own jobs. */
    void stop();

    int getThreadCount() const noexcept { return static_cast<int> (threads.size()); }

    /** True on a worker of a pool that is stopping; false on any other thread. For long jobs. */
    static bool stopRequested() noexcept;

private:
    void work();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;
};

} // namespace quorvane
