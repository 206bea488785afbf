/*
 * Moves host parameters to a patch's values, at once or as timed glides, with each move inside a
 * change gesture. applyPatch first finishes the glides still running, then sets stepped parameters
 * directly and queues the rest if a glide was asked for. advanceGlides carries the queue to the
 * given time, while the commit and abandon methods end glides early. A queued glide keeps its
 * gesture open, so whatever removes it must also end that gesture.
 */
#include "GuessController.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
    // Normalised differences below this are no change at all: no gesture, no glide.
    constexpr float unchangedNormalised = 0.000001f;

    // The slope is zero at both ends, so a glide starts and stops gently: 0.25 gives about 0.104,
    // 0.5 gives 0.5.
    float smootherstep (float t) noexcept
    {
        return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
    }

    bool jumps (const params::ParamDef& def) noexcept
    {
        return ! def.choices.empty() || def.integer;
    }
}

void GuessController::setHostValue (int param, float normalised)
{
    hostParams[static_cast<std::size_t> (param)]->setValueNotifyingHost (normalised);
}

void GuessController::commitGlides()
{
    // Whoever commits the glides takes over the sound: a preview promised for their end is void.
    previewAfterGlide = false;
    for (const auto& g : glides)
    {
        setHostValue (g.param, g.to);
        hostParams[static_cast<std::size_t> (g.param)]->endChangeGesture();
    }
    glides.clear();
}

void GuessController::commitGlide (int param)
{
    const auto found = std::find_if (glides.begin(), glides.end(), [param] (const Glide& g) { return g.param == param; });
    if (found == glides.end())
        return;

    setHostValue (found->param, found->to);
    hostParams[static_cast<std::size_t> (found->param)]->endChangeGesture();
    glides.erase (found);
    // The promised preview stands while other glides still run.
    if (glides.empty())
        previewAfterGlide = false;
}

// Leaves each knob where its glide had got to, while commitGlides jumps it to the target.
void GuessController::abandonGlides()
{
    previewAfterGlide = false;
    for (const auto& g : glides)
        hostParams[static_cast<std::size_t> (g.param)]->endChangeGesture();
    glides.clear();
}

void GuessController::applyPatch (const Patch& patch, bool withGlide)
{
    // Must come before the loop, so that getValue reads landed values and no parameter has two
    // glides. It also voids a promised preview, so callers ask for theirs after applyPatch.
    commitGlides();
    restoredSound.reset();

    const double now = clockMs();
    const auto& defs = params::all();
    const auto count = std::min (hostParams.size(), patch.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        if (! std::isfinite (patch[i]))
            continue; // a damaged value must not reach the sound
        if (defs[i].kind == params::Kind::Global)
            continue; // the user's performance settings, whatever sound they were recorded with

        auto* host = hostParams[i];
        const float from = host->getValue();
        const float to = host->convertTo0to1 (patch[i]);
        if (std::abs (to - from) < unchangedNormalised)
            continue;

        const auto param = static_cast<int> (i);
        host->beginChangeGesture();
        if (! withGlide || jumps (defs[i]))
        {
            setHostValue (param, to);
            host->endChangeGesture();
            continue;
        }
        glides.push_back ({ param, from, to, now + staggerFor (defs[i].lockGroup), glideDurationMs (to - from) });
    }
}

void GuessController::advanceGlides (double nowMs)
{
    for (auto g = glides.begin(); g != glides.end();)
    {
        const double t = (nowMs - g->startMs) / g->durationMs;
        if (t < 0.0)
        {
            ++g; // its staggered start still lies ahead
            continue;
        }
        if (t >= 1.0)
        {
            // Lands on the exact target, however late the tick comes.
            setHostValue (g->param, g->to);
            hostParams[static_cast<std::size_t> (g->param)]->endChangeGesture();
            g = glides.erase (g);
            continue;
        }
        const float s = smootherstep (static_cast<float> (t));
        setHostValue (g->param, g->from + (g->to - g->from) * s);
        ++g;
    }
}

} // namespace quorvane
