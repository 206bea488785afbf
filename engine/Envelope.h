#pragma once

#include <cstdint>

namespace quorvane::engine
{

// A six-stage envelope (idle, attack, hold, decay, sustain, release) with a
// curve control for attack, decay and release. It holds no parameters: the
// owner passes the settings on every call, so a changed sustain or stage time
// acts at once. Real-time safe.
class Envelope
{
public:
    enum Stage : std::int32_t
    {
        Idle = 0,
        Attack,
        Hold,
        Decay,
        Sustain,
        Release
    };

    struct Settings
    {
        float attack = 0.0f;  // seconds
        float hold = 0.0f;    // seconds
        float decay = 0.0f;   // seconds
        float sustain = 0.0f; // level 0..1
        float release = 0.0f; // seconds
        float attackCurve = 0.0f;  // -1..1, 0 linear
        float decayCurve = 0.0f;   // -1..1, 0 linear
        float releaseCurve = 0.0f; // -1..1, 0 linear
    };

    // Advances by `samples` samples at once and updates `level`. A stage
    // boundary reached within the call ends the stage; the time left over is
    // not carried into the next one, which starts on the next call.
    void next (const Settings& settings, std::int32_t samples) noexcept;

    // Starts the attack from the current level, so a retrigger does not jump.
    void trigger() noexcept;

    // Enters the release from the current level, unless idle or releasing already.
    void release() noexcept;

    // Curve shape over a stage fraction x in 0..1 for a setting c in -1..1:
    // (e^(kx) - 1) / (e^k - 1) with k = 8c, a straight line when |k| < 0.001.
    // Positive settings start slowly and finish fast.
    static float curve (float x, float setting) noexcept;

    Stage stage = Idle;
    float level = 0.0f;        // current output 0..1
    float attackStart = 0.0f;  // level at which the current attack began
    float releaseStart = 0.0f; // level at which the current release began
    float stageTime = 0.0f;    // progress through the current stage, 0..1
    float step = 1.0f / 48000.0f; // seconds per sample
};

} // namespace quorvane::engine
