#pragma once

#include "engine/FilterType.h"

#include <array>
#include <vector>

namespace quorvane::engine
{

// The synthesiser's stereo multi-mode filter: eight characters (FilterType)
// sharing one set of controls. One object filters a left and a right sample in
// place, both channels with the same coefficients.
//
// Most types are zero-delay-feedback (trapezoidal) designs. The ladders and
// the saturating two-poles linearise their non-linear elements around the
// previous sample's values, so every sample is solved in closed form without
// iteration, using rational functions only.
//
// Usage: prepare (allocates the comb lines), then configure once per control
// block and process once per sample. configure returns at once when its
// arguments did not change; a change of type clears the state, other changes
// keep it so that sweeps do not click. The output depends only on the sample
// rate, the settings and the input since the last reset, so two fresh filters
// given the same impulse answer bit for bit alike.
class Filter
{
public:
    // Stores the rate, grows the comb delay lines when this rate needs longer
    // ones (they never shrink, so re-preparing at a rate already seen
    // allocates nothing) and clears all state.
    void prepare (double newSampleRate);

    // cutoffHz is clamped to [20, 0.45 * sample rate] (20 wins when the rate
    // is so low that the range is empty); resonance, drive and morph are
    // normalised 0..1 and clamped there. NaN settings read as their lower
    // limits. A type outside the enumeration makes process pass the signal.
    void configure (FilterType newType, float cutoffHz, float newResonance, float newDrive, float newMorph);

    void process (float& left, float& right) noexcept;

    // Clears both channels' state and zeroes the comb lines, keeping their
    // length and the configuration.
    void reset() noexcept;

private:
    struct Channel
    {
        std::array<float, 4> ladder {};
        float ladderInput = 0.0f;

        std::array<float, 4> diode {};
        std::array<float, 4> diodeOut {};
        float diodeFeedback = 0.0f;

        std::array<float, 2> svf {};
        float svfBand = 0.0f;

        std::array<std::array<float, 2>, 3> formant {};

        std::vector<float> delay;
        int writeIndex = 0;
    };

    template <float (Filter::*channelStep) (float, Channel&) noexcept>
    void processBoth (float& left, float& right) noexcept
    {
        left = (this->*channelStep) (left, channels[0]);
        right = (this->*channelStep) (right, channels[1]);
    }

    void computeFormantBands();

    float inputStageA (float x) const noexcept;
    float inputStageB (float x) const noexcept;
    float outputStage (float y) const noexcept;

    float cleanChannel (float input, Channel&) noexcept;
    float notchChannel (float input, Channel&) noexcept;
    float formantChannel (float input, Channel&) noexcept;
    template <FilterType saturatingType>
    float twoPoleChannel (float input, Channel&) noexcept;
    float ladderChannel (float input, Channel&) noexcept;
    float diodeChannel (float input, Channel&) noexcept;
    float combChannel (float input, Channel&) noexcept;

    float transistorLadder (float input, Channel&) const noexcept;
    float diodeLadder (float input, Channel&) const noexcept;

    double sampleRate = 48000.0;
    FilterType type = FilterType::Clean;

    // The clamped settings in use.
    float cutoff = 1000.0f; // Hz
    float resonance = 0.0f;
    float drive = 0.0f;
    float morph = 0.0f;

    float g = 0.0f; // tan(pi * fc / sampleRate), the integrators' gain
    float k = 0.0f; // the type's resonance (feedback or damping) coefficient
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f; // state-variable coefficients (Clean, Notch)
    float drivePre = 1.0f;  // 1 + 6 * drive
    float drivePost = 1.0f; // 1 / (1 + 2 * drive)
    float diodeOutputGain = 1.0f; // resonance compensation of the diode ladder's tap

    std::array<float, 3> formantA1 {}, formantA2 {}, formantA3 {};
    std::array<float, 3> formantGain {};
    float formantK = 1.0f; // damping of the formant bands

    float combDelay = 1.0f; // samples
    float combFeedback = 0.0f;

    std::array<Channel, 2> channels;

    // The unclamped arguments of the last configure, for its cache.
    float lastCutoff = 0.0f, lastResonance = 0.0f, lastDrive = 0.0f, lastMorph = 0.0f;
    bool configured = false;
};

} // namespace quorvane::engine
