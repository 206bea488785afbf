#pragma once

#include "engine/WavetableBank.h"

#include <array>

namespace quorvane::engine
{

// Plays one wavetable of the bank at one pitch, with up to 16 detuned unison
// copies spread across the stereo field and one of 12 warp modes that bend
// the read phase.
//
// Once per control block the owner sets the table, frame position and warp
// and calls configureUnison; then it calls process once per sample. To stay
// free of aliasing the oscillator reads the band-limited level of the table
// whose harmonics stay below 0.45 of the output rate at the current pitch,
// widened for warp modes that raise the spectrum. Within a level it
// interpolates linearly between samples and between the two frames around
// the position.
//
// Real-time safe: nothing here allocates, locks or throws, and no input (NaN
// included) makes a read leave the level's frame.
class WavetableOscillator
{
public:
    static constexpr int maxCopies = 16;
    static constexpr int groupSize = 4; // copies computed side by side

    // The values of the oscillators' warp mode parameters.
    enum WarpMode
    {
        warpOff = 0,
        warpSync,
        warpBendUp,
        warpBendDown,
        warpPulseWidth,
        warpAsymUp,
        warpAsymDown,
        warpMirror,
        warpQuantize,
        warpFrequencyModulation,
        warpPhaseModulation,
        warpRingModulation,
        numWarpModes
    };

    // Seeds the 16 copy phases for a new note: copy i starts at
    // frac(phase + randomness * r_i) with r_i in 0..1 drawn from the seed.
    // phase and randomness are in cycles.
    void start (float phase, float randomness, unsigned seed) noexcept;

    // The table to play (nullptr: silence) and the frame position 0..1.
    void setTable (const Wavetable* newTable, float newPosition) noexcept;

    // Warp mode 0..11 (any other value plays the plain wave) and amount 0..1.
    void setWarp (int newMode, float newAmount) noexcept;

    // The voice oversampling factor (1 or 2): increments are per voice sample,
    // and the level choice must still keep harmonics below the output rate.
    void setVoiceFactor (int factor) noexcept;

    // Unison for this control block. count is the copy count (rounded, 1..16);
    // detune 0..1 spreads the copies over up to +-60 cents; blend 0..1 weights
    // the outer copies; width 0..1 spreads them across the stereo field around
    // pan (-1..1); level is the linear output gain, shared out so that the
    // root of the summed squared copy weights equals it.
    void configureUnison (float count, float detune, float blend, float width, float pan, float level) noexcept;

    // Renders one sample. increment is the nominal phase increment in cycles
    // per voice sample; modulation feeds the FM, PM and RM warp modes. The
    // stereo output is added to left and right; the return value is the mono
    // sum of the copies scaled by the unison norm, for the next oscillator's
    // modulation input.
    float process (double increment, float modulation, float& left, float& right) noexcept;

    // The band-limited level (0 richest .. 10) whose top harmonic fits a
    // budget of `harmonics` harmonics.
    static int levelForHarmonics (double harmonics) noexcept;

    // How far a warp mode at amount w raises the highest harmonic it plays.
    static double stretchFor (int mode, float amount) noexcept;

    int getMipLevel() const noexcept { return mipLevel; }
    int getCopies() const noexcept { return voices; }
    float getNorm() const noexcept { return norm; }
    double getCopyRatio (int copy) const noexcept { return ratios[static_cast<size_t> (copy)]; }
    double getCopyPhase (int copy) const noexcept { return phases[static_cast<size_t> (copy)]; }
    float getCopyGainLeft (int copy) const noexcept { return gainsLeft[static_cast<size_t> (copy)]; }
    float getCopyGainRight (int copy) const noexcept { return gainsRight[static_cast<size_t> (copy)]; }

private:
    void chooseLevel (double increment) noexcept;
    void findFrames() noexcept;
    float interpolate (int index, float t) const noexcept;
    float read (double phase) const noexcept;

    template <typename SampleRule>
    float renderCopies (double increment, SampleRule sampleAt, float& left, float& right) noexcept;
    float renderPlainCopy (double increment, float& left, float& right) noexcept;
    float renderPlainCopies (double increment, float& left, float& right) noexcept;
    struct CopySums;
    bool advancesLessThanACycle (double increment) const noexcept;
    void advancePhases (double increment) noexcept;
    void advancePhasesAnyDistance (double increment) noexcept;
    float mixCopies (const std::array<float, maxCopies>& samples, float& left, float& right) const noexcept;

    // Settings of the current control block.
    const Wavetable* table = nullptr;
    float position = 0.0f;
    int warpMode = warpOff;
    float warp = 0.0f;
    int voices = 1;
    float detune = 0.25f, blend = 0.75f, width = 1.0f, pan = 0.0f;
    float level = 0.0f;

    // Per-copy state.
    std::array<double, maxCopies> phases {};
    std::array<double, maxCopies> ratios {};

    // Derived from the settings.
    int unisonVoices = 0;
    float unisonDetune = -1.0f; // forces the first unison set-up to compute the ratios
    std::array<float, maxCopies> gainsLeft {};
    std::array<float, maxCopies> gainsRight {};
    float norm = 0.0f;
    std::array<double, maxCopies> activeRatios {}; // ratios of the copies in use, 0 for the others
    std::array<float, maxCopies> inUse {};         // 1 for the copies in use, 0 for the others
    double fastestRatio = 0.0;
    int lanesUsed = groupSize; // copies rounded up to whole groups
    double stretch = 1.0;   // of the current warp, for the level choice
    double warpShape = 0.0; // the current warp mode's own coefficient

    // Caches of the level choice and of the frames read.
    int mipLevel = 0;
    int voiceFactor = 1;
    double lastIncrement = -1.0;
    const float* frameA = nullptr;
    const float* frameB = nullptr;
    float frameMix = 0.0f;
    int levelSize = 1;
    bool framesReady = false;
};

} // namespace quorvane::engine
