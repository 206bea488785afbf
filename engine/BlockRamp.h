#pragma once

namespace quorvane::engine
{

// A setting that arrives once per block and moves there linearly across the
// block, from the value of the block before, reaching it on the block's last
// sample: a value that changes from block to block then never steps. After
// a reset the next block starts at its own value.
class BlockRamp
{
public:
    // The values of one block: sample i (from 0) gets start + step (i + 1).
    struct Values
    {
        float start = 0.0f;
        float step = 0.0f;

        float operator[] (int i) const noexcept { return start + step * static_cast<float> (i + 1); }

        // The same ramp seen from sample `offset` on.
        Values from (int offset) const noexcept { return { start + step * static_cast<float> (offset), step }; }

        // The same ramp over `factor` times as many samples (an oversampled block).
        Values stretched (int factor) const noexcept { return { start, step / static_cast<float> (factor) }; }
    };

    void reset() noexcept { started = false; }

    // Begins a block of numSamples (at least 1) that ends at target.
    Values next (float target, int numSamples) noexcept
    {
        const float from = started ? value : target;
        value = target;
        started = true;
        return { from, (target - from) / static_cast<float> (numSamples) };
    }

    // Where the last block ended; 0 before the first block after a reset.
    float current() const noexcept { return started ? value : 0.0f; }

private:
    float value = 0.0f;
    bool started = false;
};

} // namespace quorvane::engine
