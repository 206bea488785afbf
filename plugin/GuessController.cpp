#include "GuessController.h"
#include "HistoryIndex.h"
#include "PatchGlobals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace quorvane
{

namespace
{
    constexpr int tickRateHz = 60;

    // Edits smaller than this share of a parameter's range are float rounding of the host's
    // normalised round trip (about 6e-5 of the range for a skewed value near 1 kHz), not the user.
    constexpr float editThresholdOfRange = 0.0001f;
}

// Rules ---------------------------------------------------------------------------------------------

float GuessController::previewGainFor (float loudness) noexcept
{
    // A damaged or unmeasured loudness must never reach the output as a NaN or infinite gain.
    if (! std::isfinite (loudness) || loudness < 0.0001f)
        return 1.0f;
    return std::clamp (0.1f / loudness, 0.25f, 4.0f);
}

float GuessController::previewLoudnessOf (const SoundAnalysis& analysis) noexcept
{
    constexpr float matchedRms = 0.1f;     // what previewGainFor aims at
    constexpr float peakCeiling = 0.8913f; // -1 dBFS
    // The analyser renders at 24 kHz; at the device's rate the same sound shows peaks between those
    // samples. The analyser's render passes the engine's clipper at unity gain: no peak it measures
    // passes 0.999.
    constexpr float interSampleMargin = 1.26f; // 2 dB
    if (! analysis.previewLevelKnown)
        return 0.0f;
    const float peak = std::min (analysis.previewPeak * interSampleMargin, 0.999f);
    return std::max (analysis.previewRms, peak * matchedRms / peakCeiling);
}

double GuessController::staggerFor (const std::string& lockGroupId)
{
    static const std::map<std::string, double> delaysMs {
        { "oscA", 0.0 },    { "oscB", 13.0 },    { "oscC", 26.0 },     { "subNoise", 40.0 },
        { "filter1", 0.0 }, { "filter2", 13.0 }, { "ampEnv", 26.0 },   { "modEnv", 26.0 },
        { "pitchEnv", 26.0 }, { "lfo1", 0.0 },   { "lfo2", 13.0 },     { "matrix", 26.0 },
        { "fx", 0.0 },
    };
    const auto found = delaysMs.find (lockGroupId);
    return found == delaysMs.end() ? 0.0 : found->second;
}

double GuessController::glideDurationMs (float normalisedDistance) noexcept
{
    return 250.0 + 250.0 * std::min (1.0, 2.0 * static_cast<double> (std::abs (normalisedDistance)));
}

guess::EngineSettings GuessController::engineSettings()
{
    guess::EngineSettings s;
    s.candidateCount = 400;
    s.openingGuesses = 6;
    s.acquisition = 2;
    s.ucbBeta = 1.0;
    s.thompsonPool = 120;
    s.jumpProbability = 0.15;
    s.focusProbability = 0.25;
    s.minChange = 0.008;
    s.initialRadius = 0.3;
    s.minRadius = 0.05;
    s.maxRadius = 0.6;
    s.sameRadiusFactor = 1.1;
    s.baseLengthScale = 0.3;
    s.lengthScalePriorSd = 0.7;
    s.ratingThresholds = { -0.9, -0.15, 0.15, 0.9 };
    s.ratingNoise = 0.35;
    s.editNoise = 0.6;
    s.pickNoise = 0.3;
    s.maxHistory = 256;
    s.describedCandidates = 32;
    s.minDescribedChange = 0.08;
    s.initialSoundRadius = 0.6;
    s.minSoundRadius = 0.1;
    s.maxSoundRadius = 2.0;
    return s;
}

// Life cycle ----------------------------------------------------------------------------------------

GuessController::GuessController (juce::AudioProcessorValueTreeState& parameterState, PreviewPlayer& previewPlayer,
                                  int workerCount)
    : parameters (parameterState),
      player (previewPlayer),
      workers (workerCount),
      engine (1, engineSettings()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    for (const auto& def : params::all())
    {
        auto* host = parameters.getParameter (def.id);
        if (host == nullptr)
            throw std::logic_error ("GuessController: no host parameter for catalogue id " + def.id);
        hostParams.push_back (host);
    }
    searchedParams = engine.space.dims;
    savedSearchLimits = { static_cast<int> (hostParams.size()), engine.settings.maxHistory, engine.locked.size(),
                          engine.lengthScales.size() };

    engine.setListener ([this] (const std::vector<const std::vector<float>*>& patches) { return listen (patches); });
    engine.newSearch (currentParameters());
    levelGlobals = globalsToMeasureWith();
    startTimerHz (tickRateHz);
}

GuessController::~GuessController()
{
    stopTimer();
    alive->exchange (false);

    // A running job reads this controller's analysers and worker pool, so it must end before
    // they go. It checks `alive` between its phases, so the wait is one phase at most. stop() drops
    // a queued job and joins the proposal thread without a time limit: the thread has then also
    // destroyed the job and its thread-local analyser.
    proposalPool.stop();
}

void GuessController::notify()
{
    if (onChange)
        onChange();
    if (onSessionChange)
        onSessionChange();
}

GuessController::Patch GuessController::currentParameters() const
{
    Patch values;
    values.reserve (hostParams.size());
    for (auto* host : hostParams)
        values.push_back (host->convertFrom0to1 (host->getValue()));
    return values;
}

GuessController::Patch GuessController::withLiveGlobals (Patch patch) const
{
    return withGlobals (std::move (patch), liveGlobals());
}

std::vector<float> GuessController::liveGlobals() const
{
    std::vector<float> values;
    for (const auto i : globalParameterIndices())
        if (i < hostParams.size())
            values.push_back (hostParams[i]->convertFrom0to1 (hostParams[i]->getValue()));
    return values;
}

float GuessController::levelMeasuringMaster()
{
    static const float master = params::all()[static_cast<std::size_t> (params::indexOf ("master_level"))].defaultValue;
    return master;
}

std::vector<float> GuessController::globalsToMeasureWith() const
{
    auto globals = liveGlobals();
    if (masterAmongGlobals() < globals.size())
        globals[masterAmongGlobals()] = levelMeasuringMaster();
    return globals;
}

// Stored loudness values ------------------------------------------------------------------------------

bool GuessController::followLiveGlobals()
{
    auto now = globalsToMeasureWith();
    if (now == levelGlobals)
        return false;
    levelGlobals = std::move (now);
    return forgetLevels();
}

// A loudness of 0 stands for "not measured": that is what a sound whose globals changed is.
bool GuessController::forgetLevels()
{
    return scaleLevels (0.0f);
}

// A level that is not a number is no measurement either: it too becomes 0.
bool GuessController::scaleLevels (float factor)
{
    bool changed = false;
    const auto scaled = [factor, &changed] (float level) {
        const float product = level * factor;
        const float result = std::isfinite (product) ? product : 0.0f;
        changed = changed || ! (result == level);
        return result;
    };
    for (std::size_t i = 0; i < engine.history.size(); ++i)
    {
        const auto& entry = engine.history[i];
        const float level = scaled (entry.loudness);
        if (! (level == entry.loudness))
            engine.setFeatures (static_cast<int> (i), entry.features, level);
    }
    if (line)
    {
        line->startLoudness = scaled (line->startLoudness);
        line->endLoudness = scaled (line->endLoudness);
    }
    if (gallery)
        for (auto& loudness : gallery->loudness)
            loudness = scaled (loudness);
    return changed;
}

std::vector<guess::Descriptor> GuessController::listen (const std::vector<const std::vector<float>*>& patches)
{
    return workers.describe (patches);
}

// The tick ------------------------------------------------------------------------------------------

void GuessController::timerCallback()
{
    tick();
}

void GuessController::stopOwnTick()
{
    stopTimer();
}

void GuessController::startOwnTick()
{
    startTimerHz (tickRateHz);
}

bool GuessController::ticksItself() const
{
    return isTimerRunning();
}

void GuessController::tick()
{
    const double now = clockMs();
    const bool wasGliding = ! glides.empty();

    advanceGlides (now);
    if (wasGliding && glides.empty() && previewAfterGlide)
    {
        previewAfterGlide = false;
        preview();
    }

    syncTweaks();
    const bool levelsChanged = followLiveGlobals();

    if (undo && now > undo->expiresMs)
    {
        undo.reset();
        notify();
    }
    else if (wasGliding || busy || levelsChanged)
    {
        notify();
    }
}

// The user's own edits ------------------------------------------------------------------------------

float GuessController::thresholdOf (int param) const noexcept
{
    const auto& def = params::all()[static_cast<std::size_t> (param)];
    return (def.maxValue - def.minValue) * editThresholdOfRange;
}

bool GuessController::differsFrom (const Patch& values, const Patch& reference) const
{
    for (const int j : searchedParams)
    {
        const auto i = static_cast<std::size_t> (j);
        if (i >= values.size() || i >= reference.size())
            continue;
        if (std::abs (values[i] - reference[i]) > thresholdOf (j))
            return true;
    }
    return false;
}

std::optional<GuessController::Patch> GuessController::shownCandidate() const
{
    if (line)
        return rateMode ? line->line.farEnd.patch : engine.lineAt (line->line, line->position);
    if (gallery && isIndexInto (gallery->selected, gallery->tiles.size()))
        return gallery->tiles[static_cast<std::size_t> (gallery->selected)].patch;
    return std::nullopt;
}

void GuessController::acceptShownCandidate (const Patch& candidate)
{
    guess::Guess accepted = line ? line->line.farEnd : gallery->tiles[static_cast<std::size_t> (gallery->selected)];
    accepted.patch = withLiveGlobals (candidate);

    // The far end's description does not describe a point inside the line; the engine describes
    // the accepted entry anew when it lacks one.
    if (line && ! rateMode && line->position < 0.999)
        accepted.sound = {};

    engine.acceptGuess (accepted);
    line.reset();
    gallery.reset();
}

void GuessController::syncTweaks()
{
    if (busy || comparing || ! glides.empty())
        return;

    const auto now = currentParameters();
    if (restoredSound)
    {
        if (! differsFrom (now, *restoredSound))
            return;
        restoredSound.reset(); // the user's edit of what the restore left playing
    }
    if (const auto candidate = shownCandidate())
    {
        if (! differsFrom (now, *candidate))
            return;
        acceptShownCandidate (*candidate);
    }

    if (! isIndexInto (engine.current, engine.history.size()))
        return;
    const auto entryPatch = engine.history[static_cast<std::size_t> (engine.current)].patch;

    if (! differsFrom (now, entryPatch))
    {
        engine.soundChanged (entryPatch); // the knobs are back where they were: no edit
        return;
    }

    engine.soundChanged (now);
    std::erase_if (changedParams, [&] (int i) {
        const auto k = static_cast<std::size_t> (i);
        return k < now.size() && k < entryPatch.size() && std::abs (now[k] - entryPatch[k]) > thresholdOf (i);
    });
}

void GuessController::undoNewSearch()
{
    if (! undo || ! (clockMs() < undo->expiresMs) || busy)
        return;

    engine.restore (undo->snapshot);
    search = undo->search;
    searchReplaced (true);

    // The knobs still hold what the new search played; left there, the next tick would record that
    // sound as an edit of the restored search. An edit that was pending when the new search began
    // is the sound the user left, so it returns too.
    if (const auto* entry = currentEntry())
    {
        setPreviewGain (entry->loudness);
        applyPatch (engine.pendingTweak ? *engine.pendingTweak : entry->patch, glide);
    }
    notify();
}

void GuessController::searchReplaced (bool dropUndo)
{
    line.reset();
    gallery.reset();
    comparing = false;
    beforeCompare.clear();
    changedParams.clear();
    restoredSound.reset();
    if (dropUndo)
        undo.reset();
    ++stateEpoch;
}

} // namespace quorvane
