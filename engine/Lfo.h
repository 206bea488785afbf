#pragma once

#include <array>
#include <cstdint>

namespace quorvane::engine
{

// Cycle length in beats of each tempo-synced LFO rate, indexed by the value of
// the LFOs' sync rate parameter (1/64 .. 8 bars). A synced LFO runs at
// bpm / 60 / lfoSyncBeats[i] Hz.
inline constexpr std::array<double, 16> lfoSyncBeats {
    0.0625, 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5, 0.75,
    2.0 / 3.0, 1.0, 1.5, 2.0, 4.0, 8.0, 16.0, 32.0,
};

// A low-frequency oscillator with seven shapes, three modes, a fade-in (rise)
// and a phase offset. It holds no parameters: the owner passes them on every
// advance. Real-time safe.
class Lfo
{
public:
    enum class Shape : std::int32_t
    {
        Sine = 0,
        Triangle,
        SawUp,
        SawDown,
        Square,
        SampleAndHold,
        SmoothRandom
    };

    enum class Mode : std::int32_t
    {
        Retrigger = 0, // every note starts at phase 0
        Free,          // every note starts where a free-running LFO would be
        OneShot        // one cycle, then holds its last value
    };

    // Starts a note at `startPhase` cycles. The random values derive from
    // `randomState`: its own value becomes the previous one, one generator
    // step later the current one.
    void start (double startPhase, std::uint32_t randomState) noexcept;

    // Advances by dt seconds at rateHz and returns the output, -1..1 times the
    // rise gain. rise is the fade-in time in seconds (0: none); phaseOffset is
    // in cycles.
    float advance (double dt, double rateHz, Shape shape, Mode mode, float rise, float phaseOffset) noexcept;

    double phase = 0.0; // cycles since the note started, not wrapped
    double time = 0.0;  // seconds since the note started
    bool done = false;  // a one-shot has finished its cycle
    std::uint32_t seed = 1;
    float previous = 0.0f; // random value of the previous cycle, -1..1
    float current = 0.0f;  // random value of this cycle, -1..1

private:
    double shapeValue (Shape shape, double position, double cycles) const noexcept;
};

} // namespace quorvane::engine
