#include "GuessEngine.h"

#include "Perception.h"
#include "detail/Confidence.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane::guess
{

namespace
{
    /** The index rule of a removal: the removed index becomes -1 ("none"), later ones move down. */
    void shiftPast (int& index, int removed) noexcept
    {
        if (index == removed)
            index = -1;
        else if (index > removed)
            --index;
    }

    bool isValidIndex (int index, std::size_t size) noexcept
    {
        return index >= 0 && static_cast<std::size_t> (index) < size;
    }

    // Counters a saved search may carry, read and counted under these bounds, so that the next
    // answer cannot overflow them and a restored search counts as the saved one did. In use,
    // successes and failures never exceed 1: the second in a row resets them.
    constexpr int mostGuesses = 1 << 30;
    constexpr int longestRun = 1;

    /** value when it is a finite number in [lowest, highest], else the fallback. */
    double withinOr (double value, double lowest, double highest, double fallback) noexcept
    {
        return std::isfinite (value) && value >= lowest && value <= highest ? value : fallback;
    }
}

GuessEngine::GuessEngine (std::uint64_t seed, EngineSettings engineSettings)
    : settings (engineSettings),
      rng (seed),
      locked (space.groups.size(), false),
      radius (settings.initialRadius),
      soundRadius (settings.initialSoundRadius),
      model (channelCount()),
      lengthScales (static_cast<std::size_t> (channelCount()), settings.baseLengthScale),
      pairDistances (channelCount())
{
    newSearch (space.defaults());
}

int GuessEngine::channelCount() const noexcept
{
    return static_cast<int> (space.groups.size()) + Perception::groupCount;
}

void GuessEngine::countGuess() noexcept
{
    guessesMade = std::min (guessesMade, mostGuesses - 1) + 1;
}

void GuessEngine::newSearch (const Patch& patch)
{
    HistoryEntry start;
    start.patch = patch; // copied first: the patch may be an entry of the history cleared below
    start.features = space.proxyFeatures (patch);

    history.clear();
    encoded.clear();
    pairDistances.clear();
    events.clear();
    pendingTweak.reset();
    pending.clear(); // a pick from the old search's gallery must not add its tiles to this one
    hint.reset();
    shownArchetypes.clear();

    guessesMade = 0;
    lastGuess = -1;
    lastGuessFromModel = false;
    openingDone = false;
    radius = settings.initialRadius;
    soundRadius = settings.initialSoundRadius;
    successes = failures = 0;
    lastConfidence = 0.0f;
    lengthScales.assign (static_cast<std::size_t> (channelCount()), settings.baseLengthScale);
    dirty = true;
    best = -1;
    current = previous = -1;

    current = addEntry (std::move (start));
}

Encoded GuessEngine::encodeEntry (const HistoryEntry& entry) const
{
    auto e = space.encode (entry.patch);
    e.descriptor = entry.sound.values;
    return e;
}

int GuessEngine::addEntry (HistoryEntry entry)
{
    std::vector<int> untracked;
    return addEntry (std::move (entry), untracked);
}

void GuessEngine::conform (HistoryEntry& entry) const
{
    entry.patch = space.conformed (entry.patch);
    entry.confidence = detail::confidenceOf (entry.confidence);
    if (! std::isfinite (entry.loudness))
        entry.loudness = 0.0f; // unmeasured
    if (! std::all_of (entry.features.begin(), entry.features.end(), [] (float f) { return std::isfinite (f); }))
        entry.features = space.proxyFeatures (entry.patch);
    for (auto& f : entry.features)
        f = std::clamp (f, 0.0f, 1.0f);
    if (! std::all_of (entry.sound.values.begin(), entry.sound.values.end(), [] (float v) { return std::isfinite (v); }))
        entry.sound.values.clear(); // described again when a describer is installed
}

int GuessEngine::addEntry (HistoryEntry entry, std::vector<int>& tracked)
{
    conform (entry);

    if (! history.empty() && history.size() >= static_cast<std::size_t> (std::max (settings.maxHistory, 0)))
    {
        updateModel(); // the best entry must be known before anything is dropped
        for (int i = 0; i < static_cast<int> (history.size()); ++i)
        {
            if (i != current && i != previous && i != lastGuess && i != best)
            {
                removeEntry (i, tracked);
                break;
            }
        }
    }

    if (listener && ! entry.sound.isComplete())
    {
        const std::vector<const Patch*> batch { &entry.patch };
        auto described = listener (batch);
        if (! described.empty())
            entry.sound = std::move (described.front());
    }

    encoded.push_back (encodeEntry (entry));
    appendPairDistances();
    history.push_back (std::move (entry));
    dirty = true;
    return static_cast<int> (history.size()) - 1;
}

void GuessEngine::removeEntry (int index)
{
    std::vector<int> untracked;
    removeEntry (index, untracked);
}

void GuessEngine::removeEntry (int index, std::vector<int>& tracked)
{
    if (! isValidIndex (index, history.size()))
        return;

    history.erase (history.begin() + index);
    encoded.erase (encoded.begin() + index);
    pairDistances.remove (index);

    std::erase_if (events, [index] (const Event& e) { return e.a == index || e.b == index; });
    for (auto& e : events)
    {
        if (e.a > index)
            --e.a;
        if (e.b > index)
            --e.b;
    }

    for (int* member : { &current, &previous, &lastGuess, &best })
        shiftPast (*member, index);
    for (auto& t : tracked)
        shiftPast (t, index);
    dirty = true;
}

void GuessEngine::setHint (std::optional<Archetype> archetype)
{
    hint = archetype;
}

void GuessEngine::setLocked (int group, bool isLockedNow)
{
    if (isValidIndex (group, locked.size()))
        locked[static_cast<std::size_t> (group)] = isLockedNow;
}

bool GuessEngine::isLocked (int group) const noexcept
{
    return isValidIndex (group, locked.size()) && locked[static_cast<std::size_t> (group)];
}

void GuessEngine::unlockAll()
{
    std::fill (locked.begin(), locked.end(), false);
}

void GuessEngine::setListener (Describer describer)
{
    listener = std::move (describer);
    describeMissing();
    dirty = true;
}

void GuessEngine::describeMissing()
{
    if (! listener)
        return;

    std::vector<std::size_t> missing;
    std::vector<const Patch*> batch;
    for (std::size_t i = 0; i < history.size(); ++i)
    {
        if (! history[i].sound.isComplete())
        {
            missing.push_back (i);
            batch.push_back (&history[i].patch);
        }
    }
    if (batch.empty())
        return;

    auto described = listener (batch);
    const auto count = std::min (described.size(), missing.size());
    for (std::size_t j = 0; j < count; ++j)
    {
        encoded[missing[j]].descriptor = described[j].values;
        history[missing[j]].sound = std::move (described[j]);
    }
    if (count > 0)
        rebuildPairDistances();
    dirty = true;
}

void GuessEngine::setFeatures (int index, const SearchSpace::Features& measured, float measuredLoudness)
{
    if (! isValidIndex (index, history.size()))
        return;
    auto& entry = history[static_cast<std::size_t> (index)];
    entry.features = measured;
    entry.loudness = measuredLoudness;
}

GuessEngine::Snapshot GuessEngine::snapshot() const
{
    Snapshot s;
    s.history = history;
    s.events = events;
    s.current = current;
    s.previous = previous;
    s.pendingTweak = pendingTweak;
    s.locked = locked;
    s.hint = hint;
    s.shownArchetypes = shownArchetypes;
    s.guessesMade = guessesMade;
    s.lastGuess = lastGuess;
    s.lastGuessFromModel = lastGuessFromModel;
    s.openingDone = openingDone;
    s.radius = radius;
    s.soundRadius = soundRadius;
    s.successes = successes;
    s.failures = failures;
    s.lastConfidence = lastConfidence;
    s.lengthScales = lengthScales;
    s.rng = rng.toText();
    return s;
}

void GuessEngine::restore (const Snapshot& s)
{
    if (s.history.empty())
        return;

    history = s.history;
    pending.clear(); // the tiles belong to the search being replaced
    encoded.clear();
    encoded.reserve (history.size());
    for (auto& entry : history)
    {
        conform (entry);
        encoded.push_back (encodeEntry (entry));
    }
    rebuildPairDistances();
    events = s.events;

    const int n = static_cast<int> (history.size());
    current = std::clamp (s.current, 0, n - 1);
    // Any negative index means "none"; -1 is the one the rest of the engine tests for.
    previous = isValidIndex (s.previous, history.size()) ? s.previous : -1;
    lastGuess = isValidIndex (s.lastGuess, history.size()) ? s.lastGuess : -1;

    pendingTweak.reset();
    if (s.pendingTweak)
        pendingTweak = space.conformed (*s.pendingTweak);
    hint = s.hint;
    shownArchetypes = s.shownArchetypes;
    guessesMade = std::clamp (s.guessesMade, 0, mostGuesses);
    lastGuessFromModel = s.lastGuessFromModel;
    openingDone = s.openingDone;
    successes = std::clamp (s.successes, 0, longestRun);
    failures = std::clamp (s.failures, 0, longestRun);
    lastConfidence = detail::confidenceOf (s.lastConfidence);

    // A damaged saved search must not disable the model: a radius of 0 or NaN would stop every
    // local move, a length scale of 0 or infinity would make every kernel value NaN or constant.
    radius = withinOr (s.radius, settings.minRadius, settings.maxRadius, settings.initialRadius);
    soundRadius = withinOr (s.soundRadius, settings.minSoundRadius, settings.maxSoundRadius, settings.initialSoundRadius);

    if (s.locked.size() == locked.size())
        locked = s.locked;

    if (s.lengthScales.size() == static_cast<std::size_t> (channelCount()))
    {
        lengthScales = s.lengthScales;
        for (auto& scale : lengthScales)
            scale = withinOr (scale, PreferenceModel::smallestLengthScale, PreferenceModel::largestLengthScale,
                              settings.baseLengthScale);
    }

    if (! s.rng.empty())
        rng.fromText (s.rng); // unreadable text leaves the generator as it was

    std::erase_if (events, [n] (const Event& e) { return e.a < 0 || e.a >= n || e.b >= n; });

    describeMissing();
    dirty = true;
    best = -1;
}

} // namespace quorvane::guess
