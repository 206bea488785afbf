#include "plugin/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{

// What a job leaves behind on its worker after it has run: state captured by the job that takes a
// while to destroy (it lets go only once the pool is stopping, as a slow free under load would), and
// a thread-local object of the worker. The pool's owner must not get back from stop() while either
// is still being destroyed: that is the window in which a pool with a time limit kills its thread.
struct Leftovers
{
    std::atomic<bool> jobRan { false };
    std::atomic<bool> capturedStateDestroyed { false };
    std::atomic<int> threadLocalsAlive { 0 };
};

struct SlowToDestroy
{
    explicit SlowToDestroy (Leftovers& l) : leftovers (l) {}
    Leftovers& leftovers;

    ~SlowToDestroy()
    {
        while (! WorkerThreads::stopRequested())
            std::this_thread::yield();
        leftovers.capturedStateDestroyed = true;
    }
};

struct ThreadLocalTracker
{
    Leftovers* leftovers = nullptr;

    void track (Leftovers& l)
    {
        if (leftovers == nullptr)
        {
            leftovers = &l;
            ++l.threadLocalsAlive;
        }
    }

    ~ThreadLocalTracker()
    {
        if (leftovers == nullptr)
            return;
        while (! WorkerThreads::stopRequested())
            std::this_thread::yield();
        --leftovers->threadLocalsAlive;
    }
};

TEST (WorkerThreads, StopReturnsOnlyAfterTheWorkerHasDestroyedTheJobAndItsThreadLocals)
{
    Leftovers leftovers;
    WorkerThreads pool (1);
    pool.add ([state = std::make_shared<SlowToDestroy> (leftovers), &leftovers] {
        thread_local ThreadLocalTracker tracker;
        tracker.track (leftovers);
        leftovers.jobRan = true;
    });
    while (! leftovers.jobRan)
        std::this_thread::yield();

    pool.stop();

    EXPECT_TRUE (leftovers.capturedStateDestroyed) << "the job was still being destroyed";
    EXPECT_EQ (leftovers.threadLocalsAlive.load(), 0) << "the worker's thread-locals were still alive";
}

TEST (WorkerThreads, StoppingDropsQueuedJobsAndLetsTheRunningOneFinish)
{
    std::atomic<bool> started { false };
    std::atomic<int> ran { 0 };
    std::atomic<int> destroyed { 0 };
    struct CountsDestruction
    {
        explicit CountsDestruction (std::atomic<int>& d) : destroyed (d) {}
        std::atomic<int>& destroyed;
        ~CountsDestruction() { ++destroyed; }
    };

    WorkerThreads pool (1);
    pool.add ([&] {
        started = true;
        while (! WorkerThreads::stopRequested())
            std::this_thread::yield();
        ++ran;
    });
    for (int i = 0; i < 3; ++i)
        pool.add ([&, counter = std::make_shared<CountsDestruction> (destroyed)] { ++ran; });
    while (! started)
        std::this_thread::yield();

    pool.stop();

    EXPECT_EQ (ran.load(), 1) << "only the running job ran";
    EXPECT_EQ (destroyed.load(), 3) << "the queued jobs were destroyed unrun";

    pool.add ([&, counter = std::make_shared<CountsDestruction> (destroyed)] { ++ran; });
    EXPECT_EQ (ran.load(), 1) << "a stopped pool runs nothing";
    EXPECT_EQ (destroyed.load(), 4);
}

TEST (WorkerThreads, JobsRunInTheOrderAddedOnOneThread)
{
    WorkerThreads pool (1);
    std::vector<int> order;
    std::atomic<int> done { 0 };
    for (int i = 0; i < 20; ++i)
        pool.add ([&, i] {
            order.push_back (i);
            ++done;
        });
    while (done < 20)
        std::this_thread::yield();
    pool.stop();

    ASSERT_EQ (order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (order[(std::size_t) i], i);
    EXPECT_FALSE (WorkerThreads::stopRequested()) << "not a worker";
}

} // namespace
} // namespace quorvane
