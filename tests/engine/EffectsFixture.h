/*
 * Gives effect tests a two-channel signal, a way to run it through an effect in place, and a
 * search for the first sample that is not exactly zero.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorvane::engine::testing
{

struct StereoSignal
{
    explicit StereoSignal (std::size_t length) : left (length, 0.0f), right (length, 0.0f) {}

    static StereoSignal impulse (std::size_t length, float leftAmplitude = 1.0f, float rightAmplitude = 1.0f)
    {
        StereoSignal signal (length);
        // Both sides are written at sample 0, so length must be at least 1.
        signal.left[0] = leftAmplitude;
        signal.right[0] = rightAmplitude;
        return signal;
    }

    std::vector<float> left, right;
};

// Runs an effect over the whole signal in place, in sub-blocks as the engine
// does, with the same settings for every sub-block.
template <typename Effect, typename Settings>
void processInBlocks (Effect& effect, StereoSignal& signal, const Settings& settings, int blockSize = 512)
{
    const auto length = static_cast<int> (signal.left.size());
    // The last sub-block takes what is left: 1200 samples at 512 go out as 512, 512 and 176.
    for (int start = 0; start < length; start += blockSize)
        effect.process (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, length - start),
                        settings);
}

inline std::size_t firstNonZero (const std::vector<float>& samples, std::size_t from = 0)
{
    // If nothing non-zero follows, the result is samples.size(); from must not exceed that size.
    const auto found = std::find_if (samples.begin() + static_cast<std::ptrdiff_t> (from), samples.end(),
                                     [] (float x) { return x != 0.0f; });
    return static_cast<std::size_t> (found - samples.begin());
}

} // namespace quorvane::engine::testing
