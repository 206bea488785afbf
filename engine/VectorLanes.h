#pragma once

#include <cstdint>
#include <cstring>

namespace quorvane::engine::lanes
{

// Small fixed-width vectors in the compiler's portable vector types (SSE2 on
// x86-64, NEON on ARM; GCC and Clang both provide them), for loops that
// compute several unison copies side by side. Loads and stores go through
// memcpy, so no alignment is assumed.
using Doubles2 = double __attribute__ ((vector_size (2 * sizeof (double))));
using Bits2 = std::uint64_t __attribute__ ((vector_size (2 * sizeof (std::uint64_t))));
using Floats4 = float __attribute__ ((vector_size (4 * sizeof (float))));

inline Doubles2 loadDoubles2 (const double* source) noexcept
{
    Doubles2 values;
    std::memcpy (&values, source, sizeof (values));
    return values;
}

inline void storeDoubles2 (double* destination, Doubles2 values) noexcept
{
    std::memcpy (destination, &values, sizeof (values));
}

inline Floats4 loadFloats4 (const float* source) noexcept
{
    Floats4 values;
    std::memcpy (&values, source, sizeof (values));
    return values;
}

// Two neighbouring floats, table[i] and table[i + 1], in one 64-bit load.
inline std::uint64_t floatPair (const float* table, int index) noexcept
{
    std::uint64_t pair;
    std::memcpy (&pair, table + index, sizeof (pair));
    return pair;
}

inline float sumOfLanes (Floats4 values) noexcept
{
    const Floats4 pairs = values + __builtin_shufflevector (values, values, 2, 3, 0, 1);
    return pairs[0] + pairs[1];
}

} // namespace quorvane::engine::lanes
