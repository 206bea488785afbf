#pragma once

#include "engine/BlockContext.h"
#include "engine/EngineParams.h"
#include "engine/Envelope.h"
#include "engine/Filter.h"
#include "engine/Lfo.h"
#include "engine/NoiseSource.h"
#include "engine/SubOscillator.h"
#include "engine/WavetableOscillator.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::params
{
struct ParamDef;
}

namespace quorvane::engine
{

// One note: three wavetable oscillators that modulate each other in a ring
// (A hears B, B hears C, C hears A, one sample late), a sub oscillator and
// noise, placed on four stereo route buses (filter 1, filter 2, both, direct)
// that feed two filters in series or in parallel; an amp, a mod and a pitch
// envelope, two LFOs and an eight-slot modulation matrix.
//
// Work is split by rate. Once per control block (the context's control
// interval) the voice reads its parameters, runs the matrix, glides, and sets
// up oscillators and filters; per sample it runs the amp envelope, the
// sources and the filters. Pitch changes are spread over the control block by
// interpolating each oscillator's phase increment.
//
// Real-time safe after prepare: start, release, cut and render allocate,
// lock and throw nothing.
class Voice
{
public:
    static constexpr int numOscillators = 3;
    static constexpr int numSlots = 8;
    static constexpr int numRoutes = 4; // filter 1, filter 2, both, direct

    // Destination map entries that are no catalogue index.
    static constexpr std::int32_t noDestination = -1;
    static constexpr std::int32_t allPitchDestination = -2;  // every oscillator's and the sub's pitch
    static constexpr std::int32_t voiceGainDestination = -3; // the voice's output gain

    Voice();

    // Sets the voice rate (the engine rate times voiceFactor, 1 or 2) and
    // silences the voice. Sizing the filters allocates, but only when this
    // rate needs longer delay lines than any rate seen before.
    void prepare (double voiceRate, int voiceFactor);

    // Starts `newNote` (MIDI note number) at `newVelocity` (0..1). glideFrom is
    // the note to glide from, NaN for none. A legato start on a sounding voice
    // whose amp envelope is not releasing only retunes it. seed drives every
    // random start value; newOrder is the engine's allocation stamp.
    void start (int newNote, float newVelocity, float glideFrom, bool legato, std::uint32_t seed,
                std::uint64_t newOrder, const BlockContext& context) noexcept;

    // Sends the three envelopes into their release; the voice stops by
    // itself when the amp envelope has finished.
    void release() noexcept;

    // Silences the voice at once, without a fade.
    void cut() noexcept;

    // Cuts the voice and clears the state that otherwise carries from one
    // note to the next, so that what it plays next depends only on what it
    // is given from now on.
    void reset() noexcept;

    // Renders numSamples voice-rate samples and adds them to left and right.
    void render (const BlockContext& context, float* left, float* right, int numSamples) noexcept;

    // For each matrix destination choice: a catalogue index, or one of the
    // three targets above. Built once, on first use, and shared.
    static const std::vector<std::int32_t>& destinationMap();

    // What the engine reads and writes directly.
    bool active = false;
    int note = 60;
    float velocity = 1.0f;
    float pressure = 0.0f;        // polyphonic key pressure 0..1
    std::uint64_t order = 0;      // allocation stamp, for stealing the oldest
    double glideNote = 60.0;      // current pitch in MIDI note units
    Envelope ampEnv, modEnv, pitchEnv;
    std::vector<float> modOffsets; // normalised offset per catalogue parameter

private:
    void configureBlock (const BlockContext& context, int length) noexcept;
    void readEnvelopeSettings (const BlockContext& context) noexcept;
    void advanceLfos (const BlockContext& context, double dt) noexcept;
    void evaluateMatrix (const BlockContext& context) noexcept;
    void configureOscillator (const BlockContext& context, int index, double basePitch) noexcept;
    void configureSub (const BlockContext& context, double basePitch) noexcept;
    void configureNoise (const BlockContext& context) noexcept;
    void configureFilters (const BlockContext& context) noexcept;
    void renderSamples (float* left, float* right, int length) noexcept;
    void filterStage (int index, float& left, float& right) noexcept;

    float modulated (const BlockContext& context, int index) const noexcept;
    double lfoRate (const BlockContext& context, int index, bool modulatedRate) const noexcept;
    double incrementFor (int cacheSlot, double pitch) noexcept;

    const EngineParams& params;
    const std::vector<quorvane::params::ParamDef>& definitions;
    const std::vector<std::int32_t>& destinations;

    double sampleRate = 48000.0;
    float random = 0.0f; // per-note random value -1..1
    double targetNote = 60.0;

    std::array<WavetableOscillator, numOscillators> oscillators;
    SubOscillator sub;
    NoiseSource noise;
    std::array<Filter, 2> filters;

    std::array<Envelope::Settings, 3> envSettings;
    std::array<Lfo, 2> lfos;
    std::array<float, 2> lfoValues {};

    // The catalogue indices whose offset the last control block made
    // non-zero, so that the next one clears only those.
    std::array<std::int32_t, numSlots> touchedOffsets {};
    int numTouched = 0;
    float allPitch = 0.0f;    // semitones
    float levelOffset = 0.0f; // added to the voice gain of 1

    // Settings of the current control block.
    std::array<bool, numOscillators> oscOn {};
    std::array<int, numOscillators> oscRoute {};
    std::array<double, numOscillators> incStart {}, incEnd {}; // cycles per voice sample
    std::array<float, numOscillators> lastOut {};              // previous sample, for the modulation ring
    std::array<double, numOscillators + 1> cachedPitch {};     // A, B, C, sub
    std::array<double, numOscillators + 1> cachedInc {};

    bool subOn = false;
    int subRoute = 3;
    float subShape = 0.0f, subLevel = 0.0f;
    std::array<float, 2> subPanGains { 1.0f, 1.0f };

    bool noiseOn = false;
    int noiseRoute = 0;
    float noiseColor = 0.0f, noiseLevel = 0.0f;
    float noiseDecayFactor = 1.0f;
    std::array<float, 2> noisePanGains { 1.0f, 1.0f };

    std::array<bool, 2> filterOn {};
    std::array<float, 2> filterMix {};
    bool parallel = false;

    float voiceGain = 1.0f;
    bool firstBlock = true;
};

} // namespace quorvane::engine
