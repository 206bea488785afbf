/*
 * Checks that the counter sees plain, array, container and over-aligned allocations, ignores work
 * that allocates nothing, and keeps threads apart.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using quorvane::testing::AllocationCounter;

TEST (AllocationCounter, SeesEveryFormOfNew)
{
    AllocationCounter counter;
    auto single = std::make_unique<int> (1);
    auto array = std::make_unique<float[]> (16);
    std::vector<double> vector (8);
    struct alignas (64) Wide { float lanes[16]; };
    auto aligned = std::make_unique<Wide>();
    // One each for the int, the float array, the vector's storage and the 64-byte aligned struct.
    EXPECT_EQ (counter.count(), 4u);
}

TEST (AllocationCounter, IgnoresWorkWithoutAllocation)
{
    std::vector<float> buffer (256);
    // Built after the vector, so the vector's own allocation is not counted.
    AllocationCounter counter;
    for (auto& sample : buffer)
        sample *= 0.5f;
    // Clearing keeps the vector's capacity, so no storage is requested.
    buffer.clear();
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    AllocationCounter counter;
    std::thread other;
    const auto beforeThread = counter.count();
    other = std::thread ([] { auto elsewhere = std::make_unique<int[]> (1024); });
    other.join();
    // Starting a thread allocates its state on this thread; the allocation
    // inside the thread's body does not count here.
    EXPECT_LE (counter.count() - beforeThread, 1u);
}
