#include "engine/SynthEngine.h"

#include "engine/MasterClip.h"
#include "engine/Rounding.h"
#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace quorvane::engine
{

void SynthEngine::render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const float* plainValues,
                          const Transport& transport) noexcept
{
    render (output, midi, plainValues, transport, unityGain);
}

void SynthEngine::render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const float* plainValues,
                          const Transport& transport, juce::LinearSmoothedValue<float>& gain) noexcept
{
    // Flush-to-zero and denormals-are-zero for this thread until render
    // returns: decaying tails would otherwise slow every voice and effect.
    const juce::ScopedNoDenormals noDenormals;

    if (voiceBuffer.getNumSamples() == 0) // not prepared: nothing to render with
    {
        output.clear();
        return;
    }

    takeSnapshot (plainValues);
    followVoiceMode();
    const int quality = std::clamp (roundHalfAway (values[static_cast<std::size_t> (params.quality)]), 0, 2);
    setVoiceFactor (quality == 2 ? 2 : 1);

    context.sampleRate = voiceFactor * sampleRate;
    context.bpm = std::isfinite (transport.bpm) && transport.bpm > 1.0 ? transport.bpm : 120.0;
    // 32, 16 and 8 output samples for Eco, Standard and High.
    context.controlInterval = voiceFactor << (quality == 0 ? 5 : quality == 1 ? 4 : 3);

    auto event = midi.cbegin();
    const auto end = midi.cend();
    const int length = output.getNumSamples();
    ownerGain = &gain;
    for (int offset = 0; offset < length; offset += maxBlockSize)
        renderSubBlock (output, offset, std::min (maxBlockSize, length - offset), event, end);
    ownerGain = &unityGain;
}

// Values enter the engine here: each is clamped to its parameter's range,
// and NaN takes the default, so that nothing downstream sees a value no
// parameter can hold. Without a pointer the previous snapshot stays.
void SynthEngine::takeSnapshot (const float* plainValues) noexcept
{
    if (plainValues == nullptr)
        return;

    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const auto& definition = definitions[i];
        const float value = plainValues[i];
        values[i] = std::isnan (value) ? definition.defaultValue
                                       : std::clamp (value, definition.minValue, definition.maxValue);
        normalised[i] = quorvane::params::toNormalised (definition, values[i]);
    }
}

void SynthEngine::renderSubBlock (juce::AudioBuffer<float>& output, int offset, int numSamples,
                                  juce::MidiBufferIterator& event, const juce::MidiBufferIterator& end) noexcept
{
    voiceBuffer.clear (0, numSamples);
    newestSounded = nullptr;
    juce::dsp::AudioBlock<float> mix (voiceBuffer.getArrayOfWritePointers(), 2, static_cast<std::size_t> (numSamples));

    // With oversampling the voices write into the up-sampler's buffer of
    // twice the length, which the down-sampler then reads.
    juce::dsp::AudioBlock<float> bus = mix;
    if (voiceFactor == 2)
    {
        bus = voiceOversampler->processSamplesUp (mix);
        bus.clear();
    }
    float* busLeft = bus.getChannelPointer (0);
    float* busRight = bus.getChannelPointer (1);

    // Voices render up to each event's position, so every event is
    // sample-accurate; late or out-of-order events play at the current position.
    int position = 0;
    int timeOrigin = 0; // where the running time restarts after a reset in this sub-block
    for (; event != end; ++event)
    {
        const auto message = *event;
        const int relative = message.samplePosition - offset;
        if (relative >= numSamples)
            break;

        const int at = std::max (relative, position);
        if (at > position)
            renderVoices (busLeft, busRight, position, at);
        position = at;
        if (handleEvent (message.data, message.numBytes))
            timeOrigin = position;
    }
    if (numSamples > position)
        renderVoices (busLeft, busRight, position, numSamples);

    if (voiceFactor == 2)
        voiceOversampler->processSamplesDown (mix);

    holdEffectOffsets();
    runEffects (numSamples);
    writeOutput (output, offset, numSamples);
    context.time += (numSamples - timeOrigin) / sampleRate;
}

void SynthEngine::renderVoices (float* busLeft, float* busRight, int from, int to) noexcept
{
    const int start = from * voiceFactor;
    const int count = (to - from) * voiceFactor;
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        voice.render (context, busLeft + start, busRight + start, count);
        // On equal stamps the lower index, as the voices are visited in index order.
        if (newestSounded == nullptr || voice.order > newestSounded->order)
            newestSounded = &voice;
    }
}

// The voice that sounded last in the sub-block keeps its offsets even when it
// ended inside it: its final offsets are the ones the tail has to keep, and
// they must not depend on where the host's blocks happen to end.
void SynthEngine::holdEffectOffsets() noexcept
{
    if (newestSounded != nullptr)
        for (const int index : modulatedEffectParams)
            effectOffsets[static_cast<std::size_t> (index)] = newestSounded->modOffsets[static_cast<std::size_t> (index)];
}

// An effect parameter that the matrix can reach takes the held offset, the
// others their plain value.
float SynthEngine::effectValue (int index) const noexcept
{
    const auto i = static_cast<std::size_t> (index);
    const float offset = effectOffsets[i];
    if (offset == 0.0f)
        return values[i];
    return quorvane::params::fromNormalised (definitions[i], std::clamp (normalised[i] + offset, 0.0f, 1.0f));
}

// The effects ramp their modulatable settings across each sub-block, so the
// once-per-sub-block values never step.
void SynthEngine::runEffects (int numSamples) noexcept
{
    const auto value = [this] (int index) { return values[static_cast<std::size_t> (index)]; };
    float* left = voiceBuffer.getWritePointer (0);
    float* right = voiceBuffer.getWritePointer (1);

    Distortion::Settings distortionSettings;
    distortionSettings.on = value (params.fxDist.on);
    distortionSettings.type = value (params.fxDist.type);
    distortionSettings.drive = effectValue (params.fxDist.drive);
    distortionSettings.tone = value (params.fxDist.tone);
    distortionSettings.mix = effectValue (params.fxDist.mix);
    distortionSettings.quality = value (params.quality);
    distortion.process (left, right, numSamples, distortionSettings);

    Chorus::Settings chorusSettings;
    chorusSettings.on = value (params.fxChorus.on);
    chorusSettings.rateHz = value (params.fxChorus.rate);
    chorusSettings.depth = effectValue (params.fxChorus.depth);
    chorusSettings.feedback = value (params.fxChorus.feedback);
    chorusSettings.mix = effectValue (params.fxChorus.mix);
    chorus.process (left, right, numSamples, chorusSettings);

    Delay::Settings delaySettings;
    delaySettings.on = value (params.fxDelay.on);
    delaySettings.sync = value (params.fxDelay.sync);
    delaySettings.timeMs = value (params.fxDelay.timeMs);
    delaySettings.timeSync = value (params.fxDelay.timeSync);
    delaySettings.feedback = effectValue (params.fxDelay.feedback);
    delaySettings.pingPong = value (params.fxDelay.pingPong);
    delaySettings.tone = value (params.fxDelay.tone);
    delaySettings.mix = effectValue (params.fxDelay.mix);
    delaySettings.bpm = context.bpm;
    delay.process (left, right, numSamples, delaySettings);

    Reverb::Settings reverbSettings;
    reverbSettings.on = value (params.fxReverb.on);
    reverbSettings.size = value (params.fxReverb.size);
    reverbSettings.decaySeconds = effectValue (params.fxReverb.decay);
    reverbSettings.predelayMs = value (params.fxReverb.predelay);
    reverbSettings.damping = value (params.fxReverb.damping);
    reverbSettings.width = value (params.fxReverb.width);
    reverbSettings.mix = effectValue (params.fxReverb.mix);
    reverb.process (left, right, numSamples, reverbSettings);
}

// Master gain, ramped linearly over 20 ms to each new level, times the owner's gain, then the clipper,
// the last stage; the result goes to the caller's channels (mono: the average of left and right).
void SynthEngine::writeOutput (juce::AudioBuffer<float>& output, int offset, int numSamples) noexcept
{
    const float level = values[static_cast<std::size_t> (params.masterLevel)];
    if (masterGainJumps)
        masterGain.setCurrentAndTargetValue (level);
    else
        masterGain.setTargetValue (level);
    masterGainJumps = false;

    float* left = voiceBuffer.getWritePointer (0);
    float* right = voiceBuffer.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = masterGain.getNextValue() * ownerGain->getNextValue();
        left[i] = masterClip (left[i] * gain);
        right[i] = masterClip (right[i] * gain);
    }

    const int channels = output.getNumChannels();
    if (channels == 1)
    {
        float* mono = output.getWritePointer (0, offset);
        juce::FloatVectorOperations::copy (mono, left, numSamples);
        juce::FloatVectorOperations::add (mono, right, numSamples);
        juce::FloatVectorOperations::multiply (mono, 0.5f, numSamples);
        return;
    }
    if (channels >= 2)
    {
        output.copyFrom (0, offset, left, numSamples);
        output.copyFrom (1, offset, right, numSamples);
    }
    for (int channel = 2; channel < channels; ++channel)
        output.clear (channel, offset, numSamples);
}

} // namespace quorvane::engine
