#include "GuessEngine.h"

#include "Perception.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorvane::guess
{

namespace
{
    bool samePatch (const std::vector<float>& a, const std::vector<float>& b) noexcept
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin());
    }

    // Evaluations of the length-scale search per refit: each is a full O(n^3) fit, so the budget
    // shrinks as the history grows.
    int lengthScaleBudget (int n) noexcept
    {
        return n < 41 ? 60 : n < 101 ? 20 : 6;
    }
}

// Hand edits ---------------------------------------------------------------------------------------------

void GuessEngine::soundChanged (const Patch& patch)
{
    if (current < 0)
        return;
    auto edited = space.conformed (patch);
    if (samePatch (edited, history[static_cast<std::size_t> (current)].patch))
        pendingTweak.reset();
    else
        pendingTweak = std::move (edited);
}

void GuessEngine::materialiseTweak()
{
    std::vector<int> untracked;
    materialiseTweak (untracked);
}

void GuessEngine::materialiseTweak (std::vector<int>& tracked)
{
    if (! pendingTweak)
        return;

    HistoryEntry entry;
    entry.patch = std::move (*pendingTweak);
    pendingTweak.reset();
    entry.confidence = lastConfidence;
    entry.fromTweak = true;
    entry.features = space.proxyFeatures (entry.patch);

    const int i = addEntry (std::move (entry), tracked);
    events.push_back ({ EditEvent, i, current, 1 }); // the edit is preferred over its source
    previous = current;
    current = i;
    dirty = true;
}

// Ratings and the trust region ---------------------------------------------------------------------------

bool GuessEngine::canRate() const
{
    return current >= 0 && (pendingTweak || previous >= 0);
}

void GuessEngine::rate (Rating rating)
{
    // A rating says warmer or colder than the sound before: the first sound of a search has none, and
    // a rating of it would read as an answer that the model never takes in.
    if (! canRate())
        return;
    materialiseTweak();

    std::erase_if (events, [this] (const Event& e) { return e.type == RatingEvent && e.a == current && e.b == previous; });
    events.push_back ({ RatingEvent, current, previous, static_cast<int> (rating) });
    history[static_cast<std::size_t> (current)].rating = rating;

    if (current == lastGuess)
    {
        if (rating == Rating::Hot && (shownArchetypes.size() >= 2 || openingDone || guessesMade >= settings.openingGuesses))
            openingDone = true;
        if (lastGuessFromModel)
        {
            updateTrustRegion (rating);
            lastGuessFromModel = false; // each model guess adapts the radii at most once
        }
    }
    dirty = true;
}

void GuessEngine::clearRating (int index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= history.size())
        return;

    const auto newest = std::find_if (events.rbegin(), events.rend(),
                                      [index] (const Event& e) { return e.type == RatingEvent && e.a == index; });
    if (newest != events.rend())
        events.erase (std::next (newest).base());
    history[static_cast<std::size_t> (index)].rating.reset();
    dirty = true;
}

void GuessEngine::setRadius (double newRadius)
{
    // The perceptual radius follows the parameter radius in proportion.
    const double old = radius;
    radius = std::clamp (newRadius, settings.minRadius, settings.maxRadius);
    soundRadius = std::clamp (soundRadius * radius / std::max (old, 1e-9), settings.minSoundRadius, settings.maxSoundRadius);
}

void GuessEngine::updateTrustRegion (Rating rating)
{
    double next = radius;
    switch (rating)
    {
        case Rating::WayOff:
            next *= 0.5;
            successes = failures = 0;
            break;
        case Rating::Colder:
            // Shrink on the second Colder in a row, then count again.
            successes = 0;
            if (failures >= 1)
            {
                next *= 0.6;
                failures = 0;
            }
            else
                ++failures;
            break;
        case Rating::Same:
            next *= settings.sameRadiusFactor;
            break;
        case Rating::Warmer:
            failures = 0;
            if (successes >= 1)
            {
                next *= 1.3;
                successes = 0;
            }
            else
                ++successes;
            break;
        case Rating::Hot:
            next *= 0.75;
            successes = failures = 0;
            break;
        default:
            return;
    }
    setRadius (next);
}

// Comparison and recall ----------------------------------------------------------------------------------

void GuessEngine::compareWithBest (Comparison comparison)
{
    materialiseTweak();
    updateModel();
    if (current < 0 || best < 0 || current == best)
        return;

    std::erase_if (events, [this] (const Event& e) { return e.type == ComparisonEvent && e.a == current && e.b == best; });
    events.push_back ({ ComparisonEvent, current, best, comparison == Comparison::Warmer ? 1 : 0 });
    history[static_cast<std::size_t> (current)].comparison = comparison;
    dirty = true;
}

void GuessEngine::recall (int index)
{
    // Recording a pending edit in a full history drops an old entry and renumbers the rest, so the
    // entry asked for is followed through it (an index outside the history stays outside).
    const bool valid = index >= 0 && static_cast<std::size_t> (index) < history.size();
    std::vector<int> tracked { valid ? index : -1 };
    materialiseTweak (tracked);
    index = tracked.front();
    if (index >= 0 && index != current)
    {
        previous = current;
        current = index;
    }
}

// Observations and the refit -----------------------------------------------------------------------------

std::vector<Observation> GuessEngine::observations() const
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto& t = settings.ratingThresholds;
    const double bounds[] = { -infinity, t[0], t[1], t[2], t[3], infinity };

    std::vector<Observation> result;
    result.reserve (events.size());
    for (const auto& e : events)
    {
        if (e.b < 0)
            continue;

        // The interval holds f(a) - f(b).
        Observation o { e.a, e.b, -infinity, infinity, 0.25 };
        switch (e.type)
        {
            case RatingEvent:
            {
                const int k = std::clamp (e.value, 1, 5) - 1;
                o.lo = bounds[k];
                o.hi = bounds[k + 1];
                o.noise = settings.ratingNoise;
                break;
            }
            case ComparisonEvent:
                (e.value == 1 ? o.lo : o.hi) = 0.0;
                o.noise = settings.ratingNoise;
                break;
            case EditEvent:
                o.lo = 0.0;
                o.noise = settings.editNoise;
                break;
            case PickEvent:
                o.lo = 0.0;
                o.noise = settings.pickNoise;
                break;
            default:
                break; // no information
        }
        result.push_back (o);
    }
    return result;
}

std::vector<int> GuessEngine::observedEntries() const
{
    std::vector<int> entries;
    for (const auto& e : events)
        for (int index : { e.a, e.b })
            if (index >= 0)
                entries.push_back (index);
    std::sort (entries.begin(), entries.end());
    entries.erase (std::unique (entries.begin(), entries.end()), entries.end());
    return entries;
}

void GuessEngine::updateModel() const
{
    if (! dirty)
        return;
    dirty = false;
    modelFitted = false;
    best = -1;

    auto answers = observations();
    if (answers.empty())
        return;

    // Every entry is a data point; the pair distances were kept up to date as entries came and went.
    const int n = static_cast<int> (history.size());
    const auto channels = static_cast<std::size_t> (channelCount());

    // Only channels on which the answered entries differ can be learned from. One pass over the
    // pairs finds them all: it ends early once every channel differs somewhere.
    const auto observed = observedEntries();
    std::vector<char> differs (channels, 0);
    std::size_t differing = 0;
    for (std::size_t x = 0; x < observed.size() && differing < channels; ++x)
        for (std::size_t y = 0; y < x && differing < channels; ++y)
        {
            const double* d = pairDistances.pair (observed[x], observed[y]);
            for (std::size_t c = 0; c < channels; ++c)
                if (! differs[c] && d[c] > 1e-9)
                {
                    differs[c] = 1;
                    ++differing;
                }
        }
    std::vector<int> active;
    for (std::size_t c = 0; c < channels; ++c)
        if (differs[c])
            active.push_back (static_cast<int> (c));

    // Every refit starts the latent values from zero rather than from the previous fit, so that the
    // fit depends on the search alone: a restored snapshot then proposes exactly what the engine it
    // was taken from would have proposed.
    model.setData (pairDistances, std::move (answers));
    model.resetLatentValues();
    model.setLengthScales (lengthScales);
    model.fitLengthScales (active, settings.baseLengthScale, settings.lengthScalePriorSd, lengthScaleBudget (n));
    lengthScales = model.lengthScales;
    modelFitted = model.fitted;
    if (! modelFitted)
        return;

    // The best sound: the shown, answered entry with the largest latent value, the later on a tie.
    double largest = -std::numeric_limits<double>::infinity();
    for (int i : observed)
    {
        if (i >= n || ! history[static_cast<std::size_t> (i)].shown)
            continue;
        const double f = model.latent[static_cast<std::size_t> (i)];
        if (f >= largest)
        {
            largest = f;
            best = i;
        }
    }
}

int GuessEngine::bestIndex() const
{
    updateModel();
    return best;
}

std::vector<float> GuessEngine::relevance() const
{
    updateModel();
    std::vector<float> result (space.groups.size(), 0.0f);
    if (! modelFitted)
        return result;

    // q = l0 / l_g: a group whose length scale shrank to half the base or less matters fully.
    for (std::size_t g = 0; g < result.size(); ++g)
    {
        const double q = settings.baseLengthScale / lengthScales[g];
        result[g] = static_cast<float> (std::clamp ((q * q - 1.0) / 3.0, 0.0, 1.0));
    }
    return result;
}

GuessEngine::Patch GuessEngine::varied (const Patch& patch)
{
    const SearchSpace::LockBits none (space.groups.size(), false);
    return space.perturb (patch, space.movableGroups (patch, none), 0.08, 0.15, none, rng);
}

void GuessEngine::channelDistances (const Encoded& a, const Encoded& b, double* out) const
{
    space.groupDistances (a, b, out);
    Perception::groupDistances (a.descriptor, b.descriptor, out + space.groups.size());
}

void GuessEngine::appendPairDistances()
{
    // The new entry is the last of `encoded`; the table has a row for every entry before it.
    const auto& added = encoded.back();
    pairDistances.append ([&] (int k, double* out) { channelDistances (added, encoded[static_cast<std::size_t> (k)], out); });
}

void GuessEngine::rebuildPairDistances()
{
    pairDistances = PairDistances (channelCount());
    for (std::size_t i = 0; i < encoded.size(); ++i)
        pairDistances.append ([&] (int k, double* out) { channelDistances (encoded[i], encoded[static_cast<std::size_t> (k)], out); });
}

} // namespace quorvane::guess
