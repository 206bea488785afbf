/*
 * Steps an envelope through its stages, turning elapsed time into a fraction of the current stage
 * and that fraction into a level. trigger() and release() only switch stage and note the starting
 * level; the output moves on the following next().
 */
#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>

namespace quorvane::engine
{
namespace
{
// Zero-length stages still take one call instead of dividing by zero.
constexpr float shortestStage = 0.00001f; // seconds
} // namespace

// At x = 0.5 and setting 0.5, k is 4 and the result is about 0.12. Near k = 0 the quotient tends
// to 0 / 0, hence the straight line.
float Envelope::curve (float x, float setting) noexcept
{
    const float k = 8.0f * setting;
    if (std::abs (k) < 0.001f)
        return x;
    return (std::exp (k * x) - 1.0f) / (std::exp (k) - 1.0f);
}

void Envelope::next (const Settings& settings, std::int32_t samples) noexcept
{
    const float elapsed = static_cast<float> (samples) * step;
    const auto advance = [this, elapsed] (float duration)
    {
        // Progress is kept as a fraction, so a changed duration alters the speed without a jump.
        // 64 samples at 48 kHz add about 0.13 to a 10 ms stage.
        stageTime += elapsed / std::max (duration, shortestStage);
        return stageTime >= 1.0f;
    };

    switch (stage)
    {
        case Idle:
            level = 0.0f;
            break;

        case Attack:
            if (advance (settings.attack))
            {
                level = 1.0f;
                // A zero hold is skipped, as entering it would cost one more call at full level.
                stage = settings.hold > 0.0f ? Hold : Decay;
                stageTime = 0.0f;
            }
            else
            {
                level = attackStart + (1.0f - attackStart) * curve (stageTime, settings.attackCurve);
            }
            break;

        case Hold:
            level = 1.0f;
            if (advance (settings.hold))
            {
                stage = Decay;
                stageTime = 0.0f;
            }
            break;

        case Decay:
            if (advance (settings.decay))
            {
                level = settings.sustain;
                stage = Sustain;
            }
            else
            {
                // The curve runs backwards from 1 to 0, so positive settings fall fast first and
                // then level off.
                level = settings.sustain + (1.0f - settings.sustain) * curve (1.0f - stageTime, settings.decayCurve);
            }
            break;

        case Sustain:
            level = settings.sustain;
            break;

        case Release:
            if (advance (settings.release))
            {
                stage = Idle;
                level = 0.0f;
            }
            else
            {
                level = releaseStart * curve (1.0f - stageTime, settings.releaseCurve);
            }
            break;

        default:
            break;
    }
}

void Envelope::trigger() noexcept
{
    stage = Attack;
    stageTime = 0.0f;
    attackStart = level;
}

void Envelope::release() noexcept
{
    // Restarting a running release would stretch the tail.
    if (stage == Idle || stage == Release)
        return;
    stage = Release;
    stageTime = 0.0f;
    releaseStart = level;
}

} // namespace quorvane::engine
