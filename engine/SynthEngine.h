#pragma once

#include "engine/BlockContext.h"
#include "engine/Chorus.h"
#include "engine/Delay.h"
#include "engine/Distortion.h"
#include "engine/EngineParams.h"
#include "engine/NoteStack.h"
#include "engine/Reverb.h"
#include "engine/Voice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane::params
{
struct ParamDef;
}

namespace quorvane::engine
{

// The whole synthesiser: 32 voices, the note state that plays them from MIDI,
// optional two-times voice oversampling, the distortion, chorus, delay and
// reverb chain and the master level with a soft clipper.
//
// Usage: construct, prepare with the sample rate and the largest block, then
// render once per block with the block's MIDI and one plain value per
// catalogue parameter. reset silences everything and returns the engine to
// the state right after prepare, so that what is rendered next depends only on
// what comes next: an offline analyser resets before every sound.
//
// One thread at a time. prepare allocates; render and reset allocate, lock and
// throw nothing.
class SynthEngine
{
public:
    static constexpr int numVoices = 32;

    struct Transport
    {
        double bpm = 120.0; // beats per minute; a value not above 1, or not finite, counts as 120
    };

    SynthEngine();
    ~SynthEngine();

    SynthEngine (const SynthEngine&) = delete;
    SynthEngine& operator= (const SynthEngine&) = delete;

    // Sizes every buffer for blocks of up to maximumBlockSize samples (at
    // least 1) at this rate, and resets. Longer blocks are rendered in pieces.
    void prepare (double newSampleRate, int maximumBlockSize);

    // Runs the voices at the engine rate (1) or twice it (2). A change
    // silences every voice at once; the same factor again changes nothing.
    void setVoiceFactor (int factor);

    // Silences every voice and effect tail at once and returns the note state,
    // the controllers, the running time and the master gain to their state
    // after prepare.
    void reset() noexcept;

    // Renders the whole buffer: channels 0 and 1 get the left and right
    // output, a mono buffer their average, and further channels are cleared.
    // MIDI events play at their sample positions (on every channel); events at
    // or beyond the end of the buffer are dropped. plainValues points at one
    // plain value per catalogue parameter, in catalogue order.
    void render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const float* plainValues,
                 const Transport& transport) noexcept;

    // As render, with a gain of the owner's multiplied into the master level ahead of the clipper, so
    // that no gain the owner adds can carry a sample past 0.999. The ramp advances one step per output
    // sample; its ramp length and targets are the owner's.
    void render (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi, const float* plainValues,
                 const Transport& transport, juce::LinearSmoothedValue<float>& ownerGain) noexcept;

    // Releases a note (MIDI note number 0..127), as a note-off message does.
    void noteOff (int noteNumber) noexcept;

    // Read-only views of the state, for tests and tools.
    const Voice& getVoice (int index) const noexcept { return voices[static_cast<std::size_t> (index)]; }
    int getVoiceFactor() const noexcept { return voiceFactor; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    const BlockContext& getContext() const noexcept { return context; }
    int getMasterRampLength() const noexcept { return masterRampLength; }

private:
    enum class VoiceMode
    {
        Poly = 0,
        Mono,
        Legato
    };

    void takeSnapshot (const float* plainValues) noexcept;
    void followVoiceMode() noexcept;
    void renderSubBlock (juce::AudioBuffer<float>& output, int offset, int numSamples,
                         juce::MidiBufferIterator& event, const juce::MidiBufferIterator& end) noexcept;
    void renderVoices (float* busLeft, float* busRight, int from, int to) noexcept;
    void holdEffectOffsets() noexcept;
    void runEffects (int numSamples) noexcept;
    float effectValue (int index) const noexcept;
    void writeOutput (juce::AudioBuffer<float>& output, int offset, int numSamples) noexcept;

    bool handleEvent (const juce::uint8* data, int numBytes) noexcept;
    bool handleController (int controller, int value) noexcept;
    void noteOn (int noteNumber, float noteVelocity) noexcept;
    void startPolyNote (int noteNumber, float noteVelocity, float glideFrom) noexcept;
    void startMonoNote (int noteNumber, float noteVelocity, float glideFrom, bool legatoMode) noexcept;
    void startVoice (Voice& voice, int noteNumber, float noteVelocity, float glideFrom, bool legato) noexcept;
    Voice& voiceToSteal() noexcept;
    void releasePedal() noexcept;
    void allNotesOff() noexcept;
    void pitchBend (int value) noexcept;
    VoiceMode voiceMode() const noexcept;
    bool gliding() const noexcept;

    const EngineParams& params;
    const std::vector<quorvane::params::ParamDef>& definitions;

    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    std::array<Voice, numVoices> voices;

    std::vector<float> values;     // plain values of the current block, catalogue order
    std::vector<float> normalised; // their normalised forms
    BlockContext context;

    std::uint64_t orderCounter = 0;
    std::uint32_t noteCounter = 12345;

    NoteStack heldNotes;                       // keys down, in press order
    std::array<bool, 128> sustainedNotes {};   // released while the pedal was down
    bool sustainPedal = false;
    float lastNote = 60.0f;                    // latest started note
    bool hasLastNote = false;                  // a note has started since the last reset
    std::array<float, 128> noteVelocities {};  // velocity of each note's latest note-on
    VoiceMode playedMode = VoiceMode::Poly;    // the voice mode of the previous render call

    juce::AudioBuffer<float> voiceBuffer; // two channels: voice mix, effects bus and master input
    std::unique_ptr<juce::dsp::Oversampling<float>> voiceOversampler;
    int voiceFactor = 1;

    Distortion distortion;
    Chorus chorus;
    Delay delay;
    Reverb reverb;

    // The matrix offsets of the effect parameters, from the newest sounding
    // voice. They stay when the last voice ends, until another voice starts:
    // a tail whose effects changed the moment its note died would click.
    std::array<int, 8> modulatedEffectParams {};
    std::vector<float> effectOffsets; // one per catalogue parameter, normalised
    const Voice* newestSounded = nullptr; // of the sub-block being rendered

    juce::LinearSmoothedValue<float> masterGain;
    int masterRampLength = 0; // samples
    // Set by reset: nothing sounds, so the next block takes its master level
    // at once instead of ramping from whatever an earlier sound left.
    bool masterGainJumps = true;
    juce::LinearSmoothedValue<float> unityGain { 1.0f };
    juce::LinearSmoothedValue<float>* ownerGain = &unityGain; // of the render call under way
};

} // namespace quorvane::engine
