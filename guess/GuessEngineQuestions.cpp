#include "GuessEngine.h"

#include "Perception.h"
#include "detail/Confidence.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess
{

namespace
{
    // Slider positions at the ends count as keeping that end.
    constexpr double nearAnchor = 0.03;
    constexpr double nearFarEnd = 0.97;
    constexpr double lineSuccess = 0.75;
    constexpr double lineFailure = 0.25;
    constexpr double keptOpening = 0.9;

    bool isValidIndex (int index, std::size_t size) noexcept
    {
        return index >= 0 && static_cast<std::size_t> (index) < size;
    }
}

ProposalKind GuessEngine::nextKind() const
{
    if (pendingTweak)
        return ProposalKind::Single;
    if (isValidIndex (current, history.size()))
    {
        const auto& now = history[static_cast<std::size_t> (current)];
        if (now.fromTweak && ! now.rating)
            return ProposalKind::Single;
    }
    if (hint)
        return ProposalKind::Gallery;
    return openingDone || guessesMade >= settings.openingGuesses ? ProposalKind::Line : ProposalKind::Gallery;
}

HistoryEntry GuessEngine::entryFor (const Guess& g) const
{
    HistoryEntry entry;
    entry.patch = g.patch;
    entry.kind = g.kind;
    entry.confidence = g.confidence;
    entry.features = space.proxyFeatures (g.patch);
    entry.sound = g.sound;
    return entry;
}

int GuessEngine::addGuess (const Guess& g)
{
    return addEntry (entryFor (g));
}

void GuessEngine::makeCurrent (const Guess& g)
{
    previous = current;
    const int index = addGuess (g);
    current = lastGuess = index;
    countGuess();
    lastConfidence = detail::confidenceOf (g.confidence); // a guess handed back may be damaged
    dirty = true;
}

void GuessEngine::addPick (int preferred, int other)
{
    if (preferred >= 0 && other >= 0)
        events.push_back ({ PickEvent, preferred, other, 1 });
}

// Single guesses -----------------------------------------------------------------------------------------

Guess GuessEngine::guessNext()
{
    materialiseTweak();
    pending.clear();

    auto proposals = propose (1);
    Guess g;
    if (proposals.empty())
        g.patch = history[static_cast<std::size_t> (current)].patch; // never happens: every path proposes one
    else
        g = std::move (proposals.front());

    const auto& now = history[static_cast<std::size_t> (current)].patch;
    const auto defaults = space.defaults();
    for (std::size_t i = 0; i < g.patch.size(); ++i)
    {
        const float from = i < now.size() ? now[i] : defaults[i];
        if (! (g.patch[i] == from)) // a NaN counts as a change
            g.changes.push_back ({ static_cast<int> (i), from, g.patch[i] });
    }

    materialiseTweak();
    makeCurrent (g);
    return g;
}

void GuessEngine::acceptGuess (const Guess& g)
{
    materialiseTweak();
    makeCurrent (g);
}

// Lines --------------------------------------------------------------------------------------------------

GuessEngine::Line GuessEngine::proposeLine()
{
    materialiseTweak();
    pending.clear();
    updateModel();

    Line line;
    line.hasBest = best >= 0;
    line.anchor = line.hasBest ? best : current;
    auto proposals = propose (1);
    if (! proposals.empty())
        line.farEnd = std::move (proposals.front());
    return line;
}

GuessEngine::Patch GuessEngine::patchOnLine (int anchor, const Guess& farEnd, double x) const
{
    // The caller holds the line (and may have saved it), so its far end is brought into shape here.
    const auto farPatch = space.conformed (farEnd.patch);
    if (! isValidIndex (anchor, history.size()))
        return farPatch;

    const double t = std::isnan (x) ? 1.0 : std::clamp (x, 0.0, 1.0); // as a kept position reads it
    auto patch = space.morph (history[static_cast<std::size_t> (anchor)].patch, farPatch, t);

    // The anchor is the best sound, whose locked groups may differ from the sound now heard: the
    // search promises to leave locked groups alone, so along the line they keep the current values.
    if (isValidIndex (current, history.size()))
    {
        const auto& now = history[static_cast<std::size_t> (current)].patch;
        for (std::size_t i = 0; i < patch.size() && i < now.size(); ++i)
            if (isLocked (space.groupOf[i]))
                patch[i] = now[i];
    }
    return patch;
}

GuessEngine::Patch GuessEngine::lineAt (const Line& line, double x) const
{
    return patchOnLine (line.anchor, line.farEnd, x);
}

void GuessEngine::commitLine (const Line& line, double x)
{
    if (! isValidIndex (line.anchor, history.size()))
        return;

    // Adding entries to a full history drops old ones and renumbers the rest: the anchor ([0]), the
    // far end ([1]) and the sound kept between them ([2]) are followed through every addition.
    std::vector<int> tracked { line.anchor };
    materialiseTweak (tracked);
    if (tracked[0] < 0)
        return; // the edit's entry took the anchor's place

    x = std::isnan (x) ? 1.0 : std::clamp (x, 0.0, 1.0); // a NaN keeps the far end
    const bool keepsFarEnd = x >= nearFarEnd;
    const bool keepsAnchor = x <= nearAnchor;
    const auto heard = patchOnLine (tracked[0], line.farEnd, x);
    previous = tracked[0];

    // Near its start the line counts as the anchor kept, but it plays the current sound's locked
    // groups and the far end's globals, which may differ from the anchor's own: the sound kept is
    // then the anchor as it was heard, recorded as an entry of its own.
    auto kept = heard;
    if (keepsAnchor)
    {
        kept = history[static_cast<std::size_t> (tracked[0])].patch;
        fix (kept, heard);
    }
    const bool addsKept = ! keepsFarEnd && ! (keepsAnchor && kept == history[static_cast<std::size_t> (tracked[0])].patch);

    auto far = entryFor (line.farEnd);
    far.answer = 1;
    far.kind = 0;
    far.shown = keepsFarEnd;
    tracked.push_back (-1);
    tracked[1] = addEntry (std::move (far), tracked);

    if (addsKept)
    {
        HistoryEntry entry;
        entry.patch = kept;
        entry.confidence = line.farEnd.confidence;
        entry.features = space.proxyFeatures (kept);
        entry.answer = 1;
        tracked.push_back (-1);
        tracked[2] = addEntry (std::move (entry), tracked);
    }

    const int anchor = tracked[0];
    const int farEnd = tracked[1];
    int answered = anchor;
    if (keepsFarEnd)
    {
        addPick (farEnd, anchor);
        answered = farEnd;
    }
    else if (addsKept)
    {
        if (! keepsAnchor)
            addPick (tracked[2], anchor); // the anchor as heard was never compared with the anchor itself
        addPick (tracked[2], farEnd);
        answered = tracked[2];
    }
    else
        addPick (anchor, farEnd);
    if (answered < 0)
        answered = current; // only when the history is too small to hold the whole answer

    if (lastGuessFromModel)
    {
        // The second success (or failure) in a row grows (or shrinks) the trust radius.
        if (x >= lineSuccess)
        {
            failures = 0;
            if (++successes > 1)
            {
                successes = 0;
                setRadius (radius * 1.3);
            }
        }
        else if (x <= lineFailure)
        {
            successes = 0;
            if (++failures > 1)
            {
                failures = 0;
                setRadius (radius * 0.6);
            }
        }
    }
    lastGuessFromModel = false;

    if (x >= keptOpening && line.farEnd.source == GuessSource::Opening && shownArchetypes.size() >= 2)
        openingDone = true;

    current = lastGuess = answered;
    countGuess();
    lastConfidence = detail::confidenceOf (line.farEnd.confidence);
    dirty = true;
}

// Galleries ----------------------------------------------------------------------------------------------

std::vector<Guess> GuessEngine::proposeGallery (int n)
{
    materialiseTweak();
    pending = propose (std::max (n, 1));

    if (listener)
    {
        std::vector<Guess*> undescribed;
        std::vector<const Patch*> batch;
        for (auto& g : pending)
        {
            if (! g.sound.isComplete())
            {
                undescribed.push_back (&g);
                batch.push_back (&g.patch);
            }
        }
        if (! batch.empty())
        {
            auto described = listener (batch);
            for (std::size_t k = 0; k < undescribed.size() && k < described.size(); ++k)
                undescribed[k]->sound = std::move (described[k]);
        }
    }

    for (auto& g : pending)
        g.glyph = Perception::glyph (g.sound);
    return pending;
}

void GuessEngine::pickFromGallery (int tile)
{
    auto tiles = std::move (pending);
    pending.clear();
    if (tiles.empty())
        return;

    const int count = static_cast<int> (tiles.size());
    updateModel();

    // Adding a tile to a full history drops an old entry and renumbers the rest, so every index
    // needed afterwards is followed through the additions: [0] the old current, [1] the best entry
    // before the tiles, then the tiles in order.
    std::vector<int> tracked { current, best };
    for (const auto& g : tiles)
    {
        auto entry = entryFor (g);
        entry.answer = 2;
        entry.kind = 1;
        entry.shown = false;
        tracked.push_back (-1);
        tracked.back() = addEntry (std::move (entry), tracked);
    }
    auto tileIndex = [&tracked] (int k) { return tracked[static_cast<std::size_t> (k) + 2]; };

    // Only a history too small for the whole gallery can have dropped the picked tile again.
    const bool picked = tile >= 0 && tile < count && tileIndex (tile) >= 0;
    if (picked)
    {
        history[static_cast<std::size_t> (tileIndex (tile))].shown = true;
        for (int k = 0; k < count; ++k)
            if (k != tile)
                addPick (tileIndex (tile), tileIndex (k));
    }
    else if (tracked[1] >= 0)
    {
        for (int k = 0; k < count; ++k)
            addPick (tracked[1], tileIndex (k));
    }

    if (lastGuessFromModel)
    {
        updateTrustRegion (picked ? Rating::Warmer : Rating::Colder);
        lastGuessFromModel = false;
    }

    previous = tracked[0];
    if (picked)
    {
        current = tileIndex (tile);
        lastConfidence = tiles[static_cast<std::size_t> (tile)].confidence;
        const bool allOpening = std::all_of (tiles.begin(), tiles.end(), [] (const Guess& g) { return g.source == GuessSource::Opening; });
        if (allOpening && count >= 2)
            openingDone = true;
    }
    lastGuess = current;
    countGuess();
    dirty = true;
}

} // namespace quorvane::guess
