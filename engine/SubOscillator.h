#pragma once

namespace quorvane::engine
{

// The voice's sub oscillator: one band-limited wave that morphs from sine
// through triangle and saw to square. The voice sets the increments and the
// shape once per control block; next() runs once per voice sample.
class SubOscillator
{
public:
    // The wave at phase t (cycles, 0..1) for a shape of 0 (sine), 1/3
    // (triangle), 2/3 (saw) or 1 (square), blending linearly in between. The
    // saw's and square's jumps are smoothed by a polynomial band-limited step
    // two increments c (cycles per sample) wide, which keeps them from
    // aliasing.
    static float wave (double t, double c, float shape) noexcept;

    // Starts the next note at phase 0.
    void start() noexcept { phase = 0.0; }

    // The increment of the current control block: it moves linearly from
    // `from` at the block start to `to` at its end.
    void setIncrements (double from, double to) noexcept
    {
        incrementStart = from;
        incrementEnd = to;
    }

    // One sample at fraction f (0..1] of the control block, scaled by 0.8 x level.
    float next (double f, float shape, float level) noexcept;

    double getIncrementEnd() const noexcept { return incrementEnd; }

private:
    double phase = 0.0; // cycles, 0..1
    double incrementStart = 0.0, incrementEnd = 0.0;
};

} // namespace quorvane::engine
