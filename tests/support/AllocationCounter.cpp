/*
 * Replaces the global operator new and delete so that allocations made through them are tallied
 * per thread before malloc or aligned_alloc supplies the memory. An AllocationCounter notes its
 * thread's tally when built, and count() subtracts that start from the present tally, so nested
 * counters need no shared bookkeeping. Call count() on the thread that built the counter, since
 * another thread would subtract from its own tally.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Allocations made by this thread since it started. Counting every allocation,
// not only those inside a counter's scope, keeps operator new free of branches
// that could themselves be wrong.
thread_local std::size_t allocationsOnThisThread = 0;

void* allocate (std::size_t size)
{
    ++allocationsOnThisThread;
    // malloc may return null for zero bytes, which would look like a failure here, so a zero size
    // asks for one byte.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationsOnThisThread;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc is given a whole multiple of the alignment: 100 bytes at 64 become (100 + 63)
    // / 64 * 64 = 128, and zero bytes become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc (align, rounded))
        return memory;
    throw std::bad_alloc();
}
} // namespace

namespace quorvane::testing
{
AllocationCounter::AllocationCounter() : startCount (allocationsOnThisThread) {}
AllocationCounter::~AllocationCounter() = default;

std::size_t AllocationCounter::count() const
{
    return allocationsOnThisThread - startCount;
}
} // namespace quorvane::testing

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

// free releases memory from both malloc and aligned_alloc, so the sized and aligned forms need no
// path of their own.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
