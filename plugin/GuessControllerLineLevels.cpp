// The levels of a shown slider line. Every point between the line's ends plays at the level
// interpolated between theirs, the moment the slider reaches it: no preview can wait for a measurement
// while the thumb moves. So the ends are measured as soon as their levels are missing, on the worker
// pool, and a level that is missing is never taken for one: until both ends are known, the gain stays
// matched to what was heard last.

#include "GuessController.h"
#include "PatchGlobals.h"

#include <utility>

namespace quorvane
{

GuessController::Patch GuessController::lineEndPatch (LineEnd end) const
{
    return end == LineEnd::far ? line->line.farEnd.patch : engine.lineAt (line->line, 0.0);
}

float& GuessController::lineEndLevel (LineEnd end)
{
    return end == LineEnd::far ? line->endLoudness : line->startLoudness;
}

float GuessController::lineLevelAt (double position) const
{
    const float start = line->startLoudness;
    const float end = line->endLoudness;
    if (position <= 0.0)
        return start;
    if (position >= 1.0)
        return end;
    if (! (start > 0.0f && end > 0.0f))
        return 0.0f;
    const auto p = static_cast<float> (position);
    return (1.0f - p) * start + p * end;
}

void GuessController::followLineLevel()
{
    const auto level = [this] { return rateMode ? line->endLoudness : lineLevelAt (line->position); };
    if (! (level() > 0.0f))
        measureLineEndsLater(); // an end may have its level from an earlier line at once
    if (level() > 0.0f)
        setPreviewGain (level());
}

bool GuessController::measureLineEndsLater()
{
    if (! line)
        return false;

    bool underWay = false;
    for (const auto end : { LineEnd::start, LineEnd::far })
    {
        if (lineEndLevel (end) > 0.0f)
            continue;
        auto patch = withGlobals (lineEndPatch (end), levelGlobals);
        auto& asked = lineEndsAsked[static_cast<std::size_t> (end)];
        if (asked && asked->patch == patch)
        {
            // Measured before, for this line or one shown earlier from the same sound (the anchor's level
            // is kept in the line, not in its entry). An end that measured silent is not asked again.
            if (asked->arrived)
                lineEndLevel (end) = asked->level;
            else
                underWay = true;
            continue;
        }
        asked = LineEndMeasurement { patch, false };
        underWay = true;

        auto handBack = [controller = this, stillAlive = alive, end, measured = patch] (SoundAnalysis analysis) {
            juce::MessageManager::callAsync ([controller, stillAlive, end, measured, analysis = std::move (analysis)] {
                if (stillAlive->load())
                    controller->lineEndArrived (end, measured, analysis);
            });
        };
        workers.measureLater (std::move (patch), std::move (handBack));
    }
    return underWay;
}

void GuessController::lineEndArrived (LineEnd end, const Patch& measured, const SoundAnalysis& analysis)
{
    auto& asked = lineEndsAsked[static_cast<std::size_t> (end)];
    if (! asked || asked->patch != measured)
        return; // another line, or other globals, asked since
    asked->arrived = true;
    asked->level = previewLoudnessOf (analysis);

    followLiveGlobals();
    if (line && lineEndLevel (end) <= 0.0f && withGlobals (lineEndPatch (end), levelGlobals) == measured)
    {
        lineEndLevel (end) = asked->level;
        if (! busy) // the stopped preview's tail keeps its gain while the next guess is made
            followLineLevel();
    }
    // A waiting preview starts as soon as what it plays has a level, or when none is to be had here (an
    // end that measures silent): the sound itself is then measured.
    if (previewWhenMeasured && (heldSound().loudness > 0.0f || ! measureLineEndsLater()))
        preview();
    notify();
}

} // namespace quorvane
