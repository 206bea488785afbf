#pragma once

#include <cstddef>

// Counts every heap allocation the calling thread makes while an instance
// lives, malloc and realloc included (JUCE's heap blocks, and so its MIDI
// and audio buffers, allocate with malloc, which the operator new counter
// does not see). It relies on AddressSanitizer's allocation hooks, so it
// counts only in sanitizer builds; elsewhere count() is always 0 and
// `counting` is false.
namespace quorvane::testing
{

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace detail
{
inline thread_local std::size_t heapAllocationsOnThisThread = 0;

inline void countMalloc (const volatile void*, std::size_t) { ++heapAllocationsOnThisThread; }
inline void ignoreFree (const volatile void*) {}

inline bool installHeapHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (countMalloc, ignoreFree) != 0;
    return installed;
}
} // namespace detail

class HeapCounter
{
public:
    HeapCounter() : counting (detail::installHeapHooks()), start (detail::heapAllocationsOnThisThread) {}
    std::size_t count() const { return detail::heapAllocationsOnThisThread - start; }

    const bool counting;

private:
    std::size_t start;
};
#else
class HeapCounter
{
public:
    std::size_t count() const { return 0; }
    const bool counting = false;
};
#endif

} // namespace quorvane::testing
