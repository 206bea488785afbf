#pragma once

#include <bit>
#include <cmath>

namespace quorvane::engine
{

// The delay lines of the filters and effects are power-of-two ring buffers
// indexed by masking, so that wrapping costs one AND and negative positions
// wrap correctly in two's complement.
inline int ringBufferSize (double minimumSamples) noexcept
{
    return static_cast<int> (std::bit_ceil (static_cast<unsigned> (std::ceil (minimumSamples))));
}

// Reads a ring buffer delaySamples (fractional, >= 0) behind writePos with
// linear interpolation between the two neighbouring samples. The whole and
// fractional parts of the delay are split before subtracting, so the fraction
// keeps full precision however far writePos has run; an integer delay returns
// the stored sample exactly.
inline float readLinear (const float* line, int mask, int writePos, float delaySamples) noexcept
{
    const float whole = std::floor (delaySamples);
    const float fraction = delaySamples - whole;
    const int newer = writePos - static_cast<int> (whole);
    const float newerSample = line[newer & mask];
    const float olderSample = line[(newer - 1) & mask];
    return newerSample + (olderSample - newerSample) * fraction;
}

} // namespace quorvane::engine
