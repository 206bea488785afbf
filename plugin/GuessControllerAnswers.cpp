#include "GuessController.h"
#include "HistoryIndex.h"
#include "PatchGlobals.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane
{

// Shared steps ----------------------------------------------------------------------------------------

const guess::HistoryEntry* GuessController::currentEntry() const
{
    if (! isIndexInto (engine.current, engine.history.size()))
        return nullptr;
    return &engine.history[static_cast<std::size_t> (engine.current)];
}

void GuessController::setPreviewGain (float loudness)
{
    previewGain.exchange (previewGainFor (loudness));
}

void GuessController::requestPreviewStop()
{
    previewWhenMeasured = false;
    player.stop();
}

void GuessController::previewWhenSettled()
{
    previewAfterGlide = ! glides.empty();
    if (glides.empty())
        preview();
    else if (! (heldSound().loudness > 0.0f))
        measureHeldSoundLater(); // now, so that the preview can start as the glides end and not a render later
}

void GuessController::leaveCompare()
{
    comparing = false;
    applyPatch (beforeCompare, glide);
    const auto* entry = currentEntry();
    setPreviewGain (entry != nullptr ? entry->loudness : 0.0f);
}

// Rating and comparing -------------------------------------------------------------------------------

void GuessController::rate (guess::Rating rating)
{
    if (busy || comparing)
        return;

    commitGlides();
    syncTweaks();

    if (line)
    {
        if (! rateMode)
            return; // a line in slide mode is answered by its slider
        // The far end becomes a guess of its own, with everything measured of it.
        auto farEnd = line->line.farEnd;
        farEnd.patch = withLiveGlobals (std::move (farEnd.patch));
        engine.acceptGuess (farEnd);
        engine.setFeatures (engine.current, line->endFeatures, line->endLoudness);
        line.reset();
    }
    else if (gallery)
    {
        return; // a gallery is answered by its pick
    }

    // A second click on the same rating takes it back, but with an edit pending the click is about
    // the edit, which becomes a new entry as it is rated.
    const auto* entry = currentEntry();
    if (! engine.pendingTweak && entry != nullptr && entry->rating == rating)
        engine.clearRating (engine.current);
    else if (engine.canRate())
        engine.rate (rating);
    else
        return; // the first sound of a search: nothing before it to be warmer or colder than

    changedParams.clear();
    notify();
}

void GuessController::startCompare()
{
    const int best = engine.bestIndex();
    if (busy || line || gallery || best < 0 || best == engine.current || comparing)
        return;

    syncTweaks();
    beforeCompare = currentParameters();
    comparing = true;

    const int bestNow = engine.bestIndex();
    if (isIndexInto (bestNow, engine.history.size()))
    {
        const auto& bestEntry = engine.history[static_cast<std::size_t> (bestNow)];
        setPreviewGain (bestEntry.loudness);
        applyPatch (bestEntry.patch, glide);
    }
    if (autoPreview)
        previewWhenSettled();
    notify();
}

void GuessController::answerCompare (guess::Comparison comparison)
{
    if (! comparing)
        return;
    comparing = false;
    engine.compareWithBest (comparison);
    leaveCompare();
    notify();
}

void GuessController::cancelCompare()
{
    if (! comparing)
        return;
    leaveCompare();
    notify();
}

// Lines and galleries --------------------------------------------------------------------------------

void GuessController::setLinePosition (double position)
{
    if (! line || rateMode || busy)
        return;

    commitGlides();
    line->position = std::isnan (position) ? 1.0 : std::clamp (position, 0.0, 1.0);
    followLineLevel();
    applyPatch (engine.lineAt (line->line, line->position), false);
    notify();
}

void GuessController::setRateMode (bool rateFarEnd)
{
    if (rateMode == rateFarEnd)
        return;

    rateMode = rateFarEnd;
    if (line && ! busy)
    {
        line->position = 1.0;
        followLineLevel();
        applyPatch (line->line.farEnd.patch, glide);
    }
    notify();
}

void GuessController::auditionTile (int tile)
{
    if (! gallery || ! isIndexInto (tile, gallery->tiles.size()) || busy)
        return;

    gallery->selected = tile;
    const auto k = static_cast<std::size_t> (tile);
    setPreviewGain (k < gallery->loudness.size() ? gallery->loudness[k] : 0.0f);
    applyPatch (gallery->tiles[k].patch, glide);
    if (autoPreview)
        previewWhenSettled();
    notify();
}

// History and locks ----------------------------------------------------------------------------------

void GuessController::recall (int historyIndex)
{
    if (busy)
        return;

    if (comparing)
    {
        leaveCompare();
        notify();
    }
    if (! isIndexInto (historyIndex, engine.history.size()))
        return;

    // Accepting an edited line or tile adds an entry, which at a full history drops an old one and
    // renumbers the rest: follow the asked-for entry through that step.
    const auto asked = engine.history[static_cast<std::size_t> (historyIndex)];
    syncTweaks();
    if (! isIndexInto (historyIndex, engine.history.size()) || engine.history[static_cast<std::size_t> (historyIndex)] != asked)
    {
        const auto found = std::find (engine.history.begin(), engine.history.end(), asked);
        if (found == engine.history.end())
            return;
        historyIndex = static_cast<int> (found - engine.history.begin());
    }
    line.reset();
    gallery.reset();

    engine.recall (historyIndex);
    changedParams.clear();
    if (const auto* entry = currentEntry())
    {
        setPreviewGain (entry->loudness);
        applyPatch (entry->patch, glide);
    }
    notify();
}

void GuessController::reapplyLinePoint()
{
    // Along a line, locked groups keep the current sound's values: after a lock change the point
    // shown is another sound, and the knobs must hold it, or the next tick takes the difference for
    // an edit.
    if (line && ! rateMode)
        applyPatch (engine.lineAt (line->line, line->position), false);
}

void GuessController::setLocked (int group, bool isLocked)
{
    if (busy)
        return;
    engine.setLocked (group, isLocked);
    reapplyLinePoint();
    notify();
}

void GuessController::unlockAll()
{
    if (busy)
        return;
    engine.unlockAll();
    reapplyLinePoint();
    notify();
}

// Preview --------------------------------------------------------------------------------------------

// A sound whose level is not known yet waits for it: started at unity gain, an unmatched preview can
// play 12 dB louder than the one before it. A known level sets the gain as the preview starts: the gain
// standing may belong to no sound at all (the unity gain a restored session starts with, its sounds'
// levels known from the run that saved it).
void GuessController::preview()
{
    followLiveGlobals();
    measureLineEndsLater(); // an end may have its level from an earlier line at once
    const float level = heldSound().loudness;
    previewWhenMeasured = ! (level > 0.0f); // a NaN counts as unmeasured
    if (previewWhenMeasured)
    {
        measureHeldSoundLater();
    }
    else
    {
        setPreviewGain (level);
        player.start (previewSettings);
    }
    notify();
}

// What the knobs are meant to hold and where its level is kept: the best entry while comparing, the
// line's far end or its anchor (a point between them has the two ends' levels interpolated, and no
// level of its own), the auditioned tile, else the current entry.
GuessController::HeldSound GuessController::heldSound()
{
    HeldSound held;
    const auto entrySound = [&] (int index) {
        if (! isIndexInto (index, engine.history.size()))
            return;
        held.entry = index;
        held.patch = engine.history[static_cast<std::size_t> (index)].patch;
        held.loudness = engine.history[static_cast<std::size_t> (index)].loudness;
    };

    if (comparing)
    {
        entrySound (engine.bestIndex());
    }
    else if (line)
    {
        const bool atFarEnd = rateMode || line->position >= 1.0;
        if (atFarEnd || line->position <= 0.0)
        {
            held.level = atFarEnd ? &line->endLoudness : &line->startLoudness;
            held.patch = atFarEnd ? line->line.farEnd.patch : engine.lineAt (line->line, 0.0);
            held.loudness = *held.level;
        }
        else
        {
            held.loudness = lineLevelAt (line->position);
        }
    }
    else if (gallery)
    {
        const auto tile = static_cast<std::size_t> (gallery->selected);
        if (isIndexInto (gallery->selected, gallery->tiles.size()) && tile < gallery->loudness.size())
        {
            held.level = &gallery->loudness[tile];
            held.patch = gallery->tiles[tile].patch;
            held.loudness = *held.level;
        }
    }
    else
    {
        entrySound (engine.current);
    }
    return held;
}

// The level is kept only when the knobs hold the held sound's own values, or glide to them: an edit not
// yet reported is another sound.
GuessController::SoundToMeasure GuessController::soundToMeasure (const HeldSound& held) const
{
    const auto heard = currentParameters();
    const bool ownValues = held.patch && (! glides.empty() || ! differsFrom (heard, *held.patch));
    return { withGlobals (ownValues ? *held.patch : heard, levelGlobals), ownValues };
}

// Hands the held sound to a worker. The job holds the liveness flag: a result that finds the
// controller gone is dropped on the message thread, where the flag is cleared.
void GuessController::measureHeldSoundLater()
{
    followLiveGlobals();
    if (measureLineEndsLater())
        return; // along a line every point takes its level from the ends'
    auto patch = soundToMeasure (heldSound()).patch;
    if (levelInMeasurement == patch)
        return; // already on its way
    levelInMeasurement = patch;

    auto handBack = [controller = this, stillAlive = alive, measured = patch] (SoundAnalysis analysis) {
        juce::MessageManager::callAsync ([controller, stillAlive, measured, analysis = std::move (analysis)] {
            if (stillAlive->load())
                controller->levelArrived (measured, analysis);
        });
    };
    workers.measureLater (std::move (patch), std::move (handBack));
}

// A level arrives for the sound it was measured for, or the knobs have moved on meanwhile: it is then
// dropped, and a preview still waiting asks for the sound they hold now. A failed render arrives as no
// level at all, and the preview then starts at unity gain rather than never.
void GuessController::levelArrived (const Patch& measured, const SoundAnalysis& analysis)
{
    if (levelInMeasurement == measured)
        levelInMeasurement.reset();
    const bool forgotLevels = followLiveGlobals();
    const auto held = heldSound();
    const auto wanted = soundToMeasure (held);
    if (held.loudness > 0.0f || wanted.patch != measured)
    {
        if (previewWhenMeasured && ! levelInMeasurement)
            preview();
        else if (forgotLevels)
            notify();
        return;
    }

    const float loudness = previewLoudnessOf (analysis);
    setPreviewGain (loudness);
    if (wanted.ownValues && held.entry >= 0)
        engine.setFeatures (held.entry, analysis.features, loudness);
    else if (wanted.ownValues && held.level != nullptr)
        *held.level = loudness;

    if (std::exchange (previewWhenMeasured, false))
        player.start (previewSettings);
    notify();
}

void GuessController::togglePreview()
{
    if (player.isPlaying())
        requestPreviewStop();
    else
        preview();
    notify();
}

} // namespace quorvane
