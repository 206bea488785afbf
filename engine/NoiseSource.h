#pragma once

#include <cstdint>

namespace quorvane::engine
{

// The voice's noise: white noise from the engine's random generator, tilted
// darker or brighter by two one-pole low-passes (500 Hz and 4 kHz), with an
// exponential fade from the note start.
class NoiseSource
{
public:
    // Computes the two low-passes' coefficients for the voice rate.
    void prepare (double sampleRate) noexcept;

    // Seeds the generator for a new note and restarts the fade at full level.
    void start (std::uint32_t seed) noexcept;

    // Clears the low-passes, so that what follows does not depend on earlier notes.
    void reset() noexcept;

    // The per-sample factor that fades by 60 dB in `seconds` (at least 1 ms).
    static float decayFactor (float seconds, double sampleRate) noexcept;

    // One sample. color -1..1 goes from low-passed through white to
    // high-passed; the fade gain is multiplied by decayPerSample afterwards.
    float next (float color, float level, float decayPerSample) noexcept;

private:
    std::uint32_t seed = 1;
    float low = 0.0f, high = 0.0f;                     // the low-passes' states
    float lowCoeff = 0.1f, highCoeff = 0.5f;           // 1 - e^(-2 pi fc / sr)
    float decayGain = 1.0f;
};

} // namespace quorvane::engine
