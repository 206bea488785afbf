#pragma once

#include "engine/BlockRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace quorvane::engine
{

// The first effect of the chain: a waveshaper with five characters, run
// oversampled by the quality setting, followed by a DC blocker, a tilt tone
// control and a dry/wet mix. Drive and mix move linearly across each block
// from the values of the block before; a mix that falls to 0 fades out over
// one block before the distortion stops. Switched on, it starts at its
// settings.
class Distortion
{
public:
    enum class Type
    {
        Soft = 0,  // soft clip
        Hard = 1,  // clamp to +-1
        Tube = 2,  // asymmetric: the negative half saturates earlier and peaks at 0.75
        Fold = 3,  // sine wavefolder
        Crush = 4  // sample-and-hold bit crusher (never oversampled)
    };

    // One sub-block's parameter values, plain, as the catalogue holds them
    // (defaults are the catalogue's). Choices are rounded half away from zero
    // and clamped here.
    struct Settings
    {
        float on = 0.0f;      // switch, on at 0.5 and above
        float type = 0.0f;    // Type
        float drive = 0.3f;   // 0..1: 0 to 36 dB into the shaper; the crusher's depth and hold
        float tone = 0.0f;    // -1 (low-passed at 1200 Hz) .. 0 (flat) .. 1 (content above 1200 Hz doubled)
        float mix = 1.0f;     // 0..1; the effect is skipped at 0 or less
        float quality = 1.0f; // 0 Eco (no oversampling), 1 Standard (2x), 2 High (4x)
    };

    Distortion();
    ~Distortion();

    // Allocates the oversamplers and the dry buffer for blocks of up to
    // maximumBlockSize samples and clears all state.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // Processes numSamples samples of both channels in place. Skipped, state
    // untouched, when off, when mix <= 0 and the block before ended at 0 (or
    // there was none since the reset), or before prepare.
    void process (float* left, float* right, int numSamples, const Settings& settings) noexcept;

private:
    // The per-sample values of one block's ramped settings.
    struct Ramps
    {
        BlockRamp::Values drive, inputGain, makeUpGain, mix;

        Ramps from (int offset) const noexcept
        {
            return { drive.from (offset), inputGain.from (offset), makeUpGain.from (offset), mix.from (offset) };
        }
    };

    void resetRamps() noexcept;
    void processChunk (float* left, float* right, int numSamples, Type shape, int quality, const Ramps&,
                       float tone) noexcept;
    void crush (float* left, float* right, int numSamples, BlockRamp::Values drive) noexcept;
    void shapeOversampled (float* left, float* right, int numSamples, Type shape, BlockRamp::Values inputGain,
                           int quality) noexcept;
    void toneAndMix (float* left, float* right, int numSamples, BlockRamp::Values makeUpGain, BlockRamp::Values mix,
                     float tone) noexcept;

    double sampleRate = 48000.0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler2x, oversampler4x;
    juce::AudioBuffer<float> dry;

    // Per channel: the 1200 Hz tone low-pass, and the DC blocker's previous
    // input and output.
    std::array<float, 2> lowpass {}, previousInput {}, highpass {};

    std::array<float, 2> held {}; // the crusher's held samples
    int holdCounter = 0;          // samples left to hold them

    float lowpassCoeff = 0.1f; // 1 - e^(-2 pi 1200 / sr)
    float dcCoeff = 0.999f;    // e^(-2 pi 10 / sr)

    // The crusher reads the drive itself; the shapers read the input gain it
    // makes and the gain that takes part of it back out.
    BlockRamp driveRamp, inputGainRamp, makeUpGainRamp, mixRamp;
};

} // namespace quorvane::engine
