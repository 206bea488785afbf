#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace quorvane
{

/** Sets the calling thread's floating-point mode to one fixed state for its lifetime and restores the
    previous mode after: round to nearest, denormal results flushed to zero, denormal inputs read as
    zero, every exception masked. Threads start with whatever mode their creator left (the audio and
    message threads flush denormals, pool threads may not), so code whose results must be bit-identical
    on every thread runs inside one of these. */
class ScopedFloatMode
{
public:
#if defined(__x86_64__) || defined(_M_X64)
    ScopedFloatMode() noexcept : saved (_mm_getcsr()) { _mm_setcsr (fixedMode); }
    ~ScopedFloatMode() { _mm_setcsr (saved); }

private:
    // MXCSR: all six exception masks (0x1f80), flush-to-zero (0x8000), denormals-are-zero (0x0040),
    // rounding bits clear (to nearest), exception flags clear.
    static constexpr unsigned fixedMode = 0x1f80u | 0x8000u | 0x0040u;
    unsigned saved;
#elif defined(__aarch64__)
    ScopedFloatMode() noexcept : saved (read())
    {
        // FPCR: flush-to-zero (bit 24) on, rounding (bits 22-23) to nearest, default NaN and the
        // exception traps (bits 8-15, 25) off.
        constexpr std::uint64_t cleared = (3ull << 22) | (1ull << 25) | (0xffull << 8);
        write ((saved & ~cleared) | (1ull << 24));
    }
    ~ScopedFloatMode() { write (saved); }

private:
    static std::uint64_t read() noexcept
    {
        std::uint64_t value;
        asm volatile ("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write (std::uint64_t value) noexcept { asm volatile ("msr fpcr, %0" : : "r"(value)); }
    std::uint64_t saved;
#else
private:
    juce::ScopedNoDenormals noDenormals;
#endif

public:
    ScopedFloatMode (const ScopedFloatMode&) = delete;
    ScopedFloatMode& operator= (const ScopedFloatMode&) = delete;
};

} // namespace quorvane
