#include "GuessController.h"
#include "HistoryIndex.h"
#include "PatchGlobals.h"

#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

using guess::GuessEngine;
using guess::ProposalKind;

/** What the proposal thread makes and the message thread shows. */
struct GuessController::ProposalResult
{
    ProposalKind kind = ProposalKind::Single;
    guess::Guess guess;                // Single
    GuessEngine::Line line;            // Line
    std::vector<guess::Guess> tiles;   // Gallery
    std::vector<float> tileLoudness;   // Gallery: one per tile, tile order
    float startLoudness = 0.0f;        // Line: the stored loudness of the anchor entry
    SoundAnalysis analysis;            // Single: the guess; Line: the far end
    std::vector<float> globals;        // the level globals every loudness here and in the copy was measured with
};

/** Everything a proposal job needs; it never touches the live engine. */
struct GuessController::ProposalRequest
{
    GuessController* controller = nullptr;
    std::shared_ptr<GuessEngine> copy;
    bool handedHintOver = false;
    std::optional<guess::Archetype> hintAtRequest;
    std::optional<GuessEngine::Line> answeredLine;
    double answeredPosition = 1.0;
    std::optional<int> pick; // gallery tile, -1 for none of these
    std::shared_ptr<std::atomic<bool>> alive;
    int epoch = 0;
    std::vector<float> globals; // the level globals at the request: what every sound is measured with
};

namespace
{
    /** A measurement that cannot fail the job: a render that throws leaves everything at 0, which
        reads as "not measured" (gain 1, measured again at the next preview). A sound still growing
        at the end of the held half second has its preview note rendered only when it is previewed. */
    SoundAnalysis measure (SoundAnalyser& analyser, const std::vector<float>& patch, const std::vector<float>& globals)
    {
        try
        {
            return analyser.analyse (withGlobals (patch, globals), SoundAnalyser::PreviewNote::skip);
        }
        catch (const std::exception&)
        {
            return {};
        }
    }

    void measureCurrent (GuessEngine& engine, SoundAnalyser& analyser, const std::vector<float>& globals)
    {
        if (! isIndexInto (engine.current, engine.history.size()))
            return;
        const auto analysis = measure (analyser, engine.history[static_cast<std::size_t> (engine.current)].patch, globals);
        engine.setFeatures (engine.current, analysis.features, GuessController::previewLoudnessOf (analysis));
    }

    std::vector<float> measureTiles (DescriberPool& workers, const std::vector<guess::Guess>& tiles, const std::vector<float>& globals)
    {
        std::vector<GuessController::Patch> played;
        for (const auto& tile : tiles)
            played.push_back (withGlobals (tile.patch, globals));
        std::vector<const std::vector<float>*> patches;
        for (const auto& patch : played)
            patches.push_back (&patch);

        std::vector<float> loudness;
        for (const auto& analysis : workers.measure (patches))
            loudness.push_back (GuessController::previewLoudnessOf (analysis));
        return loudness;
    }
}

// Message thread: the request ------------------------------------------------------------------------

void GuessController::proposeNext (bool noneOfThese)
{
    if (busy)
        return;

    if (comparing)
    {
        comparing = false;
        applyPatch (beforeCompare, glide);
        notify();
    }
    commitGlides();
    syncTweaks();
    followLiveGlobals();
    requestPreviewStop();

    busy = true;
    busySinceMs = clockMs();
    notify();

    ProposalRequest request;
    request.controller = this;
    request.copy = std::make_shared<GuessEngine> (engine);
    request.alive = alive;
    request.epoch = stateEpoch;
    request.hintAtRequest = hint;
    request.globals = levelGlobals;
    if (hint && ! hintApplied)
    {
        request.copy->setHint (hint);
        request.handedHintOver = true;
    }

    if (line && ! rateMode)
    {
        request.answeredLine = line->line;
        request.answeredPosition = line->position;
    }
    else if (gallery)
    {
        request.pick = noneOfThese || gallery->selected < 0 ? -1 : gallery->selected;
    }

    proposalPool.add ([request]() mutable { runProposal (std::move (request)); });
}

// Proposal thread: the job ---------------------------------------------------------------------------

void GuessController::runProposal (ProposalRequest request)
{
    auto& copy = *request.copy;
    auto& analyser = request.controller->jobAnalyser;
    const auto stillWanted = [&request] { return request.alive->load(); };

    // The answer to what was shown, and a measurement of the sound answered with.
    if (request.answeredLine)
        copy.commitLine (*request.answeredLine, request.answeredPosition);
    else if (request.pick)
        copy.pickFromGallery (*request.pick);
    if (request.answeredLine || (request.pick && *request.pick >= 0))
        measureCurrent (copy, analyser, request.globals);
    if (! stillWanted())
        return;

    auto result = std::make_shared<ProposalResult>();
    result->kind = copy.nextKind();
    switch (result->kind)
    {
        case ProposalKind::Line:
            result->line = copy.proposeLine();
            if (! stillWanted())
                return;
            result->analysis = measure (analyser, result->line.farEnd.patch, request.globals);
            if (isIndexInto (result->line.anchor, copy.history.size()))
                result->startLoudness = copy.history[static_cast<std::size_t> (result->line.anchor)].loudness;
            break;

        case ProposalKind::Gallery:
            result->tiles = copy.proposeGallery (4);
            if (! stillWanted())
                return;
            result->tileLoudness = measureTiles (request.controller->workers, result->tiles, request.globals);
            break;

        case ProposalKind::Single:
        default:
            result->kind = ProposalKind::Single;
            result->guess = copy.guessNext();
            if (! stillWanted())
                return;
            result->analysis = measure (analyser, result->guess.patch, request.globals);
            copy.setFeatures (copy.current, result->analysis.features, previewLoudnessOf (result->analysis));
            break;
    }
    if (! stillWanted())
        return;

    // Without a message loop (the application is quitting) the call is dropped with the copy.
    result->globals = std::move (request.globals);
    juce::MessageManager::callAsync ([controller = request.controller, alive = request.alive, copy = request.copy,
                                      result, handed = request.handedHintOver, hintAtRequest = request.hintAtRequest,
                                      epoch = request.epoch]() mutable {
        if (alive->load())
            controller->applyProposal (std::move (copy), std::move (result), handed, hintAtRequest, epoch);
    });
}

// Message thread: the continuation -------------------------------------------------------------------

void GuessController::applyProposal (std::shared_ptr<GuessEngine> copy, std::shared_ptr<ProposalResult> result,
                                     bool handedHintOver, std::optional<guess::Archetype> hintAtRequest, int epoch)
{
    if (epoch != stateEpoch)
    {
        // The search was restored or undone meanwhile: the copy started from a state that no longer
        // exists, and moving it back would overwrite the restored search.
        busy = false;
        notify();
        return;
    }

    engine = std::move (*copy);
    busy = false;
    if (handedHintOver && hint == hintAtRequest)
        hintApplied = true; // a hint chosen meanwhile waits for the next proposal

    line.reset();
    gallery.reset();
    ++generation;

    const auto before = currentParameters();
    std::optional<Patch> next;
    switch (result->kind)
    {
        case ProposalKind::Line:
            line = ActiveLine { result->line, 1.0, result->startLoudness, previewLoudnessOf (result->analysis),
                                result->analysis.features };
            next = result->line.farEnd.patch;
            break;

        case ProposalKind::Gallery:
            if (result->tiles.empty())
                break; // nothing to show: the sound stays as it is
            gallery = ActiveGallery { result->tiles, result->tileLoudness, std::nullopt, 0 };
            if (std::all_of (result->tiles.begin(), result->tiles.end(),
                             [] (const guess::Guess& g) { return g.source == guess::GuessSource::Hint; }))
                gallery->archetype = result->tiles.front().archetype;
            next = result->tiles.front().patch;
            break;

        case ProposalKind::Single:
        default:
            next = result->guess.patch;
            break;
    }

    // A global changed while the job measured: its levels are forgotten as the stored ones were.
    if (result->globals != levelGlobals)
        forgetLevels();
    measureLineEndsLater(); // a level measured for an earlier line from the same sound is taken at once
    setPreviewGain (next ? heldSound().loudness : 0.0f);
    changedParams.clear();
    if (next)
    {
        markChanged (*next, before);
        applyPatch (*next, glide);
        if (autoPreview)
            previewWhenSettled();
    }
    notify();
}

void GuessController::markChanged (const Patch& next, const Patch& before)
{
    // The same relative threshold as the edit detection: the host's normalised round trip moves an
    // unchanged skewed value by float rounding, which must not mark its knob.
    const auto& defs = params::all();
    for (std::size_t i = 0; i < next.size() && i < before.size() && i < defs.size(); ++i)
    {
        const auto param = static_cast<int> (i);
        if (defs[i].kind != params::Kind::Global && std::abs (next[i] - before[i]) > thresholdOf (param))
            changedParams.insert (param);
    }
}

} // namespace quorvane
