#include "engine/Distortion.h"

#include "engine/Rounding.h"
#include "engine/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::engine
{
namespace
{
template <typename Shape>
void shapeInPlace (float* samples, int numSamples, BlockRamp::Values inputGain, Shape shape) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = shape (samples[i] * inputGain[i]);
}

// The shape loops are branch-free per sample (the type is chosen outside), so
// the compiler can run them several samples at a time.
void shapeBlock (float* samples, int numSamples, Distortion::Type shape, BlockRamp::Values inputGain) noexcept
{
    switch (shape)
    {
        case Distortion::Type::Soft:
            shapeInPlace (samples, numSamples, inputGain, [] (float x) { return softClip (x); });
            break;
        case Distortion::Type::Hard:
            shapeInPlace (samples, numSamples, inputGain, [] (float x) { return std::clamp (x, -1.0f, 1.0f); });
            break;
        case Distortion::Type::Tube:
            shapeInPlace (samples, numSamples, inputGain,
                          [] (float x) { return x >= 0.0f ? softClip (x) : 0.75f * softClip (1.4f * x); });
            break;
        case Distortion::Type::Fold:
            shapeInPlace (samples, numSamples, inputGain, [] (float x) { return std::sin (1.5707963f * x); });
            break;
        case Distortion::Type::Crush:
            break;
    }
}

// x rounded to the nearest multiple of 1 / steps, halves away from zero.
float quantise (float x, float steps) noexcept
{
    const float scaled = x * steps;
    return std::trunc (scaled + (scaled < 0.0f ? -0.49999997f : 0.49999997f)) / steps;
}
} // namespace

Distortion::Distortion() = default;
Distortion::~Distortion() = default;

void Distortion::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto blockSize = static_cast<std::size_t> (std::max (1, maximumBlockSize));

    // One and two stages of polyphase IIR half-bands; not the maximum-quality
    // design, whose steeper filters cost more than a distortion needs.
    const auto makeOversampler = [blockSize] (std::size_t stages)
    {
        auto oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
        oversampler->initProcessing (blockSize);
        return oversampler;
    };
    oversampler2x = makeOversampler (1);
    oversampler4x = makeOversampler (2);

    dry.setSize (2, static_cast<int> (blockSize));
    lowpassCoeff = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * 1200.0 / sampleRate));
    dcCoeff = static_cast<float> (std::exp (-2.0 * std::numbers::pi * 10.0 / sampleRate));
    reset();
}

void Distortion::reset() noexcept
{
    if (oversampler2x != nullptr)
        oversampler2x->reset();
    if (oversampler4x != nullptr)
        oversampler4x->reset();
    lowpass = {};
    previousInput = {};
    highpass = {};
    held = {};
    holdCounter = 0;
    resetRamps();
}

void Distortion::resetRamps() noexcept
{
    for (auto* ramp : { &driveRamp, &inputGainRamp, &makeUpGainRamp, &mixRamp })
        ramp->reset();
}

void Distortion::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    const float mixTarget = settings.mix > 0.0f ? settings.mix : 0.0f;
    // Nothing moves while the effect is off: switched on again it starts at
    // its settings, as after a reset.
    if (settings.on < 0.5f)
        resetRamps();
    const bool fadedOut = mixTarget == 0.0f && mixRamp.current() == 0.0f;
    if (settings.on < 0.5f || numSamples <= 0 || oversampler2x == nullptr || fadedOut)
        return;

    const auto shape = static_cast<Type> (std::clamp (roundHalfAway (settings.type), 0, 4));
    const int quality = std::clamp (roundHalfAway (settings.quality), 0, 2);

    // 0 to 36 dB in, and 0.4 of it taken back out so that more drive sounds
    // denser rather than only louder.
    const float inputGain = std::pow (10.0f, settings.drive * 36.0f / 20.0f);
    const Ramps ramps { driveRamp.next (settings.drive, numSamples), inputGainRamp.next (inputGain, numSamples),
                        makeUpGainRamp.next (std::pow (inputGain, -0.4f), numSamples),
                        mixRamp.next (mixTarget, numSamples) };

    // The oversamplers and the dry copy hold one prepared block; longer
    // blocks run in chunks of that size.
    const int chunkSize = dry.getNumSamples();
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right + start, std::min (chunkSize, numSamples - start), shape, quality,
                      ramps.from (start), settings.tone);
}

void Distortion::processChunk (float* left, float* right, int numSamples, Type shape, int quality,
                               const Ramps& ramps, float tone) noexcept
{
    dry.copyFrom (0, 0, left, numSamples);
    dry.copyFrom (1, 0, right, numSamples);

    if (shape == Type::Crush)
    {
        crush (left, right, numSamples, ramps.drive);
        toneAndMix (left, right, numSamples, BlockRamp::Values { 1.0f, 0.0f }, ramps.mix, tone);
        return;
    }

    shapeOversampled (left, right, numSamples, shape, ramps.inputGain, quality);
    toneAndMix (left, right, numSamples, ramps.makeUpGain, ramps.mix, tone);
}

// Q = 2^(16 - 13 drive) steps per unit, each value held for int(15 drive) + 1
// samples at the engine rate; the hold carries over between sub-blocks. Both
// follow the drive where a new value is taken.
void Distortion::crush (float* left, float* right, int numSamples, BlockRamp::Values drive) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (holdCounter <= 0)
        {
            const float driveNow = drive[i];
            const float steps = std::exp2 (16.0f - 13.0f * driveNow);
            held[0] = quantise (left[i], steps);
            held[1] = quantise (right[i], steps);
            holdCounter = static_cast<int> (driveNow * 15.0f);
        }
        else
        {
            --holdCounter;
        }
        left[i] = held[0];
        right[i] = held[1];
    }
}

void Distortion::shapeOversampled (float* left, float* right, int numSamples, Type shape,
                                   BlockRamp::Values inputGain, int quality) noexcept
{
    if (quality == 0)
    {
        shapeBlock (left, numSamples, shape, inputGain);
        shapeBlock (right, numSamples, shape, inputGain);
        return;
    }

    auto& oversampler = quality == 1 ? *oversampler2x : *oversampler4x;
    float* channelPointers[] = { left, right };
    juce::dsp::AudioBlock<float> block (channelPointers, 2, static_cast<std::size_t> (numSamples));
    auto oversampled = oversampler.processSamplesUp (block);
    const auto oversampledLength = static_cast<int> (oversampled.getNumSamples());
    const auto oversampledGain = inputGain.stretched (oversampledLength / numSamples);
    for (std::size_t channel = 0; channel < 2; ++channel)
        shapeBlock (oversampled.getChannelPointer (channel), oversampledLength, shape, oversampledGain);
    oversampler.processSamplesDown (block);
}

void Distortion::toneAndMix (float* left, float* right, int numSamples, BlockRamp::Values makeUpGain,
                             BlockRamp::Values mix, float tone) noexcept
{
    float* const outputs[] = { left, right };

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        float* samples = outputs[channel];
        const float* drySamples = dry.getReadPointer (static_cast<int> (channel));
        float low = lowpass[channel];
        float lastInput = previousInput[channel];
        float high = highpass[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const float v = samples[i] * makeUpGain[i];
            high = v - lastInput + dcCoeff * high; // 10 Hz DC blocker
            lastInput = v;
            low += lowpassCoeff * (high - low);    // one-pole low-pass at 1200 Hz
            const float toned = tone < 0.0f ? high + (low - high) * -tone : high + (high - low) * tone;
            samples[i] = drySamples[i] + mix[i] * (toned - drySamples[i]);
        }

        lowpass[channel] = low;
        previousInput[channel] = lastInput;
        highpass[channel] = high;
    }
}

} // namespace quorvane::engine
