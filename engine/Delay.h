#pragma once

#include "engine/BlockRamp.h"
#include "engine/RingBuffer.h"

#include <array>

namespace quorvane::engine
{

// The synced delay times in beats, one per value of the delay's sync time:
// 1/64, 1/32, 1/16T, 1/16, 1/16D, 1/8T, 1/8, 3/16, 1/4, 1/4D, 1/2, 1 bar.
inline constexpr std::array<double, 12> delaySyncBeats { 0.0625, 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0,
                                                         0.5,    0.75,  1.0,       1.5,  2.0,   4.0 };

// A stereo feedback delay of up to 4 s, free or synced to the tempo, with a
// low-pass in the feedback path, a 50 ms glide when the time changes, and a
// ping-pong mode whose echoes start on the left and alternate sides. The dry
// signal always passes at full level. Feedback and mix move linearly across
// each block from the values of the block before; a mix that falls to 0 fades
// the echoes out over one block before the delay stops. Switched on, it starts
// at its settings.
class Delay
{
public:
    // One sub-block's parameter values, plain, as the catalogue holds them.
    struct Settings
    {
        float on = 0.0f;        // switch, on at 0.5 and above
        float sync = 1.0f;      // switch: at 0.5 and above the time follows the tempo
        float timeMs = 375.0f;  // free time
        float timeSync = 7.0f;  // index into delaySyncBeats, rounded and clamped
        float feedback = 0.35f; // 0..0.95
        float pingPong = 0.0f;  // switch
        float tone = 0.5f;      // 0..1: the feedback low-pass from 800 Hz to 17.8 kHz
        float mix = 0.25f;      // 0..1; the effect is skipped at 0 or less
        double bpm = 120.0;     // tempo for the synced time
    };

    // Sizes the lines for the rate (the next power of two >= 4.1 s) and clears them.
    void prepare (double sampleRate);
    void reset() noexcept;

    // Skipped, state untouched, when off, when mix <= 0 and the block before
    // ended at 0 (or there was none since the reset), or before prepare.
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

private:
    float targetDelaySamples (const Settings&) const noexcept;

    double sampleRate = 48000.0;
    StereoDelayLines lines;
    float smoothedDelay = -1.0f;     // samples; negative until the first sub-block after a reset
    std::array<float, 2> toneState {}; // the feedback low-pass outputs, which are also the echoes heard
    BlockRamp feedbackRamp, mixRamp;
};

} // namespace quorvane::engine
