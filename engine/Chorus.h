#pragma once

#include "engine/BlockRamp.h"
#include "engine/RingBuffer.h"

namespace quorvane::engine
{

// A stereo chorus: one modulated delay per side between 7 and 15 ms, the right
// side's sine LFO a quarter cycle ahead of the left, with soft-clipped
// feedback. Depth and mix move linearly across each block from the values of
// the block before; a mix that falls to 0 fades out over one block before
// the chorus stops. Switched on, it starts at its settings.
class Chorus
{
public:
    // One sub-block's parameter values, plain, as the catalogue holds them.
    struct Settings
    {
        float on = 0.0f;       // switch, on at 0.5 and above
        float rateHz = 0.5f;   // LFO rate
        float depth = 0.5f;    // 0..1: the delay sweeps 7 ms .. 7 + 8 depth ms
        float feedback = 0.2f; // 0..0.95
        float mix = 0.5f;      // 0..1; the effect is skipped at 0 or less
    };

    // Sizes the lines for the rate (the next power of two >= 50 ms) and clears them.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Skipped, state untouched, when off, when mix <= 0 and the block before
    // ended at 0 (or there was none since the reset), or before prepare.
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

private:
    double sampleRate = 48000.0;
    StereoDelayLines lines;
    double phase = 0.0; // LFO phase in cycles, 0..1
    BlockRamp depthRamp, mixRamp;
};

} // namespace quorvane::engine
