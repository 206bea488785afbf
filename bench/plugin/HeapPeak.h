#pragma once

#include <cstddef>

namespace quorvane::bench
{

/** The process's heap in use at its highest, counted by the allocator itself: this program's own
    malloc, free and their kin stand in for the C library's, so that libraries in C (expat) are
    counted as well as C++'s operator new. Not available where AddressSanitizer owns the allocator. */
struct HeapPeak
{
    static bool available() noexcept;

    /** Starts a new peak at the heap in use now. */
    static void restart() noexcept;

    /** How far the heap in use rose above its level at the last restart. */
    static std::size_t bytesAboveRestart() noexcept;
};

} // namespace quorvane::bench
