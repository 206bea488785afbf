/*
 * Builds the synthesiser's parameter tables and brings voices, oversampler, effects and master
 * gain to a known starting state. The constructor fills the values from the catalogue defaults,
 * prepare sizes everything for a rate and block length and ends in reset, and setVoiceFactor
 * re-prepares the voices alone. The effects run at the engine rate whatever the voice factor, so a
 * change of factor leaves them as they are.
 */
#include "engine/SynthEngine.h"

#include "engine/WavetableBank.h"
#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace quorvane::engine
{

SynthEngine::SynthEngine()
    : params (EngineParams::get()), definitions (quorvane::params::all())
{
    values.resize (definitions.size());
    normalised.assign (definitions.size(), 0.0f);
    effectOffsets.assign (definitions.size(), 0.0f);
    modulatedEffectParams = { params.fxDist.drive,    params.fxDist.mix,    params.fxChorus.depth, params.fxChorus.mix,
                              params.fxDelay.feedback, params.fxDelay.mix, params.fxReverb.decay, params.fxReverb.mix };
    for (std::size_t i = 0; i < definitions.size(); ++i)
        values[i] = definitions[i].defaultValue;

    // The vectors never change size, so the context may point into them from
    // the start: a note released before the first render reads the defaults.
    context.values = values.data();
    context.normalised = normalised.data();
}

SynthEngine::~SynthEngine() = default;

void SynthEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = std::max (maximumBlockSize, 1);
    WavetableBank::factory();

    // Sizing every voice for twice the rate first lets a later switch to the
    // oversampled quality reuse these buffers instead of allocating.
    for (auto& voice : voices)
        voice.prepare (2.0 * sampleRate, 2);
    // No real factor is 0, so the call below gets past its early return and brings the voices back
    // from twice the rate to the engine rate, even if the factor was already 1.
    voiceFactor = 0;
    setVoiceFactor (1);

    voiceBuffer.setSize (2, maxBlockSize);
    // The second argument is an exponent: one halving stage gives 2^1 = 2 times the rate, for two
    // channels.
    voiceOversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    voiceOversampler->initProcessing (static_cast<std::size_t> (maxBlockSize));

    distortion.prepare (sampleRate, maxBlockSize);
    chorus.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);

    // Rounded down to whole samples: 44100 Hz gives 882, 48000 Hz gives 960.
    masterRampLength = static_cast<int> (std::floor (0.02 * sampleRate)); // 20 ms
    masterGain.reset (masterRampLength);
    masterGain.setCurrentAndTargetValue (values[static_cast<std::size_t> (params.masterLevel)]);

    context.sampleRate = sampleRate;
    reset();
}

void SynthEngine::setVoiceFactor (int factor)
{
    if (factor == voiceFactor)
        return;

    voiceFactor = factor;
    for (auto& voice : voices)
        voice.prepare (sampleRate * factor, factor);
    // The oversampler is null until prepare has built it. Its filters hold samples from the
    // silenced voices, which must not ring into the next sound.
    if (voiceOversampler != nullptr)
        voiceOversampler->reset();
}

void SynthEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();

    // The same start as the member's initialiser, so that counting after a reset repeats exactly.
    noteCounter = 12345;
    orderCounter = 0;
    heldNotes.clear();
    hasLastNote = false;
    sustainedNotes.fill (false);
    sustainPedal = false;

    if (voiceOversampler != nullptr)
        voiceOversampler->reset();
    distortion.reset();
    chorus.reset();
    delay.reset();
    reverb.reset();
    std::fill (effectOffsets.begin(), effectOffsets.end(), 0.0f);

    context.bend = 0.0f;
    context.modWheel = 0.0f;
    context.pressure = 0.0f;
    context.time = 0.0;
    masterGainJumps = true;
}

} // namespace quorvane::engine
