#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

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

// A left and a right ring buffer of one size, written at one shared
// position: the lines of the chorus and the delay.
class StereoDelayLines
{
public:
    // Sizes both to the next power of two >= minimumSamples, zeroed.
    void allocate (double minimumSamples)
    {
        const auto size = static_cast<std::size_t> (ringBufferSize (minimumSamples));
        left.assign (size, 0.0f);
        right.assign (size, 0.0f);
        writePos = 0;
    }

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        writePos = 0;
    }

    bool empty() const noexcept { return left.empty(); }
    int size() const noexcept { return static_cast<int> (left.size()); }

    float readLeft (float delaySamples) const noexcept { return readLinear (left.data(), mask(), writePos, delaySamples); }
    float readRight (float delaySamples) const noexcept { return readLinear (right.data(), mask(), writePos, delaySamples); }

    // Stores one sample in each line and moves on to the next position.
    void write (float leftSample, float rightSample) noexcept
    {
        left[static_cast<std::size_t> (writePos)] = leftSample;
        right[static_cast<std::size_t> (writePos)] = rightSample;
        writePos = (writePos + 1) & mask();
    }

private:
    int mask() const noexcept { return size() - 1; }

    std::vector<float> left, right;
    int writePos = 0;
};

} // namespace quorvane::engine
