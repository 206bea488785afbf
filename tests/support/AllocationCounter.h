#pragma once

#include <cstddef>

namespace quorvane::testing
{

// Counts the heap allocations made by the calling thread while an instance
// lives. The test executable's operator new reports to it, so a test can
// assert that a real-time path allocates nothing:
//
//     AllocationCounter counter;
//     engine.render (...);
//     EXPECT_EQ (counter.count(), 0u);
//
// Counters nest; each sees every allocation made during its own lifetime.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t startCount;
};

} // namespace quorvane::testing
