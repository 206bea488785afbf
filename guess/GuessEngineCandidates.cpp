#include "GuessEngine.h"

#include "Draws.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess
{

namespace
{
    /** A step in normalised parameter space learned from the answers; a move along it goes a factor
        drawn uniformly from [minScale, maxScale] of it. */
    struct Direction
    {
        std::vector<float> delta;
        double minScale = 0.0;
        double maxScale = 0.0;
    };

    constexpr double shiftShare = 0.15;
    constexpr double localShare = 0.7;
    constexpr double localShareFromCurrent = 0.8; // when the start is the current entry, its nudges join the local moves
    constexpr double borrowFrom = 0.975;
    constexpr int sectionSwitches = 6;
    constexpr int maxRatingDirections = 6;
    constexpr std::size_t topListSize = 3;

    /** One lock group of the list, drawn with weight relevance + 0.3 (one draw). */
    int weightedGroup (const std::vector<int>& list, const std::vector<float>& relevance, MersenneTwister64& rng)
    {
        double total = 0.0;
        for (int g : list)
            total += static_cast<double> (relevance[static_cast<std::size_t> (g)]) + 0.3;

        double c = uniformDraw (rng) * total;
        for (int g : list)
        {
            c -= static_cast<double> (relevance[static_cast<std::size_t> (g)]) + 0.3;
            if (c <= 0.0)
                return g;
        }
        return list.back();
    }

    /** One group by relevance, and with chance 0.4 (when the list offers two) a second, different one. */
    std::vector<int> groupDraw (const std::vector<int>& list, const std::vector<float>& relevance, MersenneTwister64& rng)
    {
        if (list.empty())
            return {};

        std::vector<int> result { weightedGroup (list, relevance, rng) };
        if (list.size() >= 2 && uniformDraw (rng) < 0.4)
        {
            const int second = weightedGroup (list, relevance, rng);
            if (second != result.front())
                result.push_back (second);
        }
        return result;
    }

    bool samePatch (const std::vector<float>& a, const std::vector<float>& b) noexcept
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (! (a[i] == b[i])) // a NaN counts as different
                return false;
        return true;
    }
}

std::vector<GuessEngine::Candidate> GuessEngine::generateCandidates (int start)
{
    const int count = listener ? 3 * settings.describedCandidates : settings.candidateCount;
    std::vector<Candidate> candidates;
    candidates.reserve (static_cast<std::size_t> (std::max (count, 0)));

    // Full length and in range even if the history was written from outside: borrowing a group
    // copies the start patch as it is.
    const Patch startPatch = space.conformed (history[static_cast<std::size_t> (start)].patch);
    const Patch currentPatch = space.conformed (history[static_cast<std::size_t> (current)].patch);
    const bool startIsCurrent = start == current;

    const auto rel = relevance();
    const auto movableFromStart = space.movableGroups (startPatch, locked);
    const auto movableFromCurrent = space.movableGroups (currentPatch, locked);

    for (int k = 0; k < sectionSwitches; ++k)
    {
        auto switched = space.switchSection (startPatch, locked, rng);
        if (! samePatch (switched, startPatch))
            candidates.push_back ({ std::move (switched), GuessSource::SwitchSection, start });
    }

    // The three best-liked answered entries besides the start.
    auto top = observedEntries();
    std::erase (top, start);
    auto latentOf = [this] (int i) // 0 for an entry the model has not seen fitted yet
    {
        return static_cast<std::size_t> (i) < model.latent.size() ? model.latent[static_cast<std::size_t> (i)] : 0.0;
    };
    std::stable_sort (top.begin(), top.end(), [&latentOf] (int x, int y) { return latentOf (x) > latentOf (y); });
    if (top.size() > topListSize)
        top.resize (topListSize);

    // Directions from the newest ratings: the step that made a sound warmer, or half the step back
    // from one that made it colder, over the continuous search dimensions.
    const auto patchSize = encoded[static_cast<std::size_t> (start)].values.size();
    auto stepBetween = [&] (int to, int from, double sign)
    {
        std::vector<float> delta (patchSize, 0.0f);
        const auto& a = encoded[static_cast<std::size_t> (to)].values;
        const auto& b = encoded[static_cast<std::size_t> (from)].values;
        for (int d : space.dims)
        {
            const auto p = static_cast<std::size_t> (d);
            if (space.categorical[p] == 0)
                delta[p] = static_cast<float> (sign * (static_cast<double> (a[p]) - static_cast<double> (b[p])));
        }
        return delta;
    };

    std::vector<Direction> directions;
    const int n = static_cast<int> (history.size());
    for (auto e = events.rbegin(); e != events.rend() && directions.size() < maxRatingDirections; ++e)
    {
        if (e->type != RatingEvent || e->b < 0 || e->b >= n || e->a < 0 || e->a >= n || e->value == 3)
            continue;
        auto delta = stepBetween (e->a, e->b, e->value > 3 ? 1.0 : -0.5);
        double size = 0.0;
        for (float v : delta)
            size += static_cast<double> (v) * static_cast<double> (v);
        if (size > 1e-6)
            directions.push_back ({ std::move (delta), 0.4, 1.3 });
    }
    if (! top.empty())
        directions.push_back ({ stepBetween (top.front(), start, 1.0), 0.25, 0.75 });

    auto nudgeScale = [&]
    {
        if (! listener)
            return radius;
        // Log-uniform over [minRadius, maxRadius]: described candidates are filtered by how they
        // sound, so their parameter steps may range widely.
        return settings.minRadius * std::pow (settings.maxRadius / settings.minRadius, uniformDraw (rng));
    };

    for (int k = 0; k < count; ++k)
    {
        double u = uniformDraw (rng);

        if (! directions.empty())
        {
            if (u < shiftShare)
            {
                const int which = uniformDraw (rng) < 0.5 ? 0 : indexDraw (rng, static_cast<int> (directions.size()));
                const auto& direction = directions[static_cast<std::size_t> (which)];
                const double t = direction.minScale + uniformDraw (rng) * (direction.maxScale - direction.minScale);
                candidates.push_back ({ space.shifted (startPatch, direction.delta, t, locked), GuessSource::Shift, start });
                continue;
            }
            u = (u - shiftShare) / (1.0 - shiftShare);
        }

        if (u < localShare || (startIsCurrent && u < localShareFromCurrent))
        {
            if (uniformDraw (rng) >= settings.focusProbability)
            {
                const auto groups = groupDraw (movableFromStart, rel, rng);
                const double scale = nudgeScale();
                candidates.push_back ({ space.nudge (startPatch, groups, scale, locked, rng), GuessSource::Nudge, start });
            }
            else
            {
                auto groups = groupDraw (movableFromStart, rel, rng);
                if (movableFromStart.size() >= 3 && uniformDraw (rng) < 0.5)
                    groups.push_back (movableFromStart[static_cast<std::size_t> (indexDraw (rng, static_cast<int> (movableFromStart.size())))]);
                const double focusRadius = 0.1 + 0.4 * uniformDraw (rng);
                candidates.push_back ({ space.perturb (startPatch, groups, focusRadius, 0.5, locked, rng), GuessSource::FocusPerturb, start });
            }
        }
        else if (u >= localShareFromCurrent)
        {
            if (u < localShareFromCurrent + settings.jumpProbability)
            {
                auto jumped = space.jump (startPatch, locked, rng);
                if (uniformDraw (rng) < 0.5)
                {
                    const auto groups = groupDraw (space.movableGroups (jumped, locked), rel, rng);
                    jumped = space.nudge (jumped, groups, radius * 0.5, locked, rng);
                }
                candidates.push_back ({ std::move (jumped), GuessSource::Jump, start });
            }
            else if (u >= borrowFrom && ! top.empty())
            {
                auto borrowed = startPatch;
                const int donor = top[static_cast<std::size_t> (indexDraw (rng, static_cast<int> (top.size())))];
                const int group = indexDraw (rng, static_cast<int> (space.groups.size()));
                if (! isLocked (group))
                {
                    const auto& donorPatch = history[static_cast<std::size_t> (donor)].patch;
                    for (int d : space.dims)
                    {
                        const auto p = static_cast<std::size_t> (d);
                        if (space.groupOf[p] == group && p < borrowed.size() && p < donorPatch.size())
                            borrowed[p] = donorPatch[p];
                    }
                }
                candidates.push_back ({ std::move (borrowed), GuessSource::BorrowGroup, start });
            }
            else
            {
                const auto& order = SearchSpace::openingOrder();
                const auto kind = order[static_cast<std::size_t> (indexDraw (rng, static_cast<int> (order.size())))];
                // Locks are put back by the proposal, which fixes every candidate from the current sound.
                candidates.push_back ({ varied (space.archetype (kind)), GuessSource::RandomArchetype, -1 });
            }
        }
        else
        {
            const auto groups = groupDraw (movableFromCurrent, rel, rng);
            const double scale = nudgeScale();
            candidates.push_back ({ space.nudge (currentPatch, groups, scale, locked, rng), GuessSource::NudgeCurrent, current });
        }
    }
    return candidates;
}

} // namespace quorvane::guess
