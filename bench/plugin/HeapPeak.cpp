/*
 * Replaces the C library's allocation functions with wrappers that forward to its __libc_ entry
 * points and keep a shared atomic count of usable bytes. Allocations raise the count and may lift
 * the recorded peak; releases lower only the count. Under AddressSanitizer the wrappers are left
 * out and the counters stay at zero.
 */
#include "HeapPeak.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <malloc.h>

#if ! defined(__SANITIZE_ADDRESS__)

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
    std::atomic<std::int64_t> inUse { 0 };
    std::atomic<std::int64_t> highest { 0 };
    std::atomic<std::int64_t> startLevel { 0 };

    [[maybe_unused]] void added (void* block) noexcept
    {
        if (block == nullptr)
            return;
        // The usable size can exceed the size requested; removed() asks for the same figure, so
        // the two cancel out.
        const auto size = static_cast<std::int64_t> (malloc_usable_size (block));
        const auto now = inUse.fetch_add (size) + size;
        auto seen = highest.load();
        // A failed exchange reloads seen, so the loop ends once this level is stored or another
        // thread has recorded one at least as high.
        while (now > seen && ! highest.compare_exchange_weak (seen, now))
        {
        }
    }

    [[maybe_unused]] void removed (void* block) noexcept
    {
        if (block != nullptr)
            inUse.fetch_sub (static_cast<std::int64_t> (malloc_usable_size (block)));
    }
}

#if ! defined(__SANITIZE_ADDRESS__)
extern "C"
{
    void* malloc (std::size_t size)
    {
        void* block = __libc_malloc (size);
        added (block);
        return block;
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        void* block = __libc_calloc (count, size);
        added (block);
        return block;
    }

    void* realloc (void* old, std::size_t size)
    {
        // The old size must be read before the library call, which may free the block.
        removed (old);
        void* block = __libc_realloc (old, size);
        // A failed resize leaves the old block allocated, so it is counted again.
        added (block != nullptr ? block : (size == 0 ? nullptr : old));
        return block;
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        void* block = __libc_memalign (alignment, size);
        added (block);
        return block;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) { return memalign (alignment, size); }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        *out = memalign (alignment, size);
        return *out != nullptr ? 0 : 12; // ENOMEM
    }

    void free (void* block)
    {
        removed (block);
        __libc_free (block);
    }
}
#endif

namespace quorvane::bench
{

bool HeapPeak::available() noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

void HeapPeak::restart() noexcept
{
    startLevel = inUse.load();
    highest = startLevel.load();
}

std::size_t HeapPeak::bytesAboveRestart() noexcept
{
    // From a start of 100, a rise to 150 and a fall to 120 gives 50.
    return static_cast<std::size_t> (std::max<std::int64_t> (0, highest.load() - startLevel.load()));
}

} // namespace quorvane::bench
