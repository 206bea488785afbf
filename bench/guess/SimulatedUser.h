#pragma once

#include "guess/Answers.h"
#include "guess/Draws.h"
#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace quorvane::guess::bench
{

using Patch = std::vector<float>;

/** How far a patch sounds from the user's hidden target, in the judge's own units. */
using DistanceToTarget = std::function<double (const Patch&)>;

/** The effort a user spends on one search and how close it got. Every sound played counts once: a
    new sound, each slider position judged, each gallery tile auditioned, each replay of a sound
    heard before. A question is one answer given (a rating, a slider position kept, a tile picked or
    none, a comparison, a ranking). The search's incumbent is the sound it would hand back now; the
    levels count as reached when the incumbent first comes within 50, 25 and 10 % of the start
    sound's distance. */
struct Trace
{
    static constexpr double levels[3] = { 0.5, 0.25, 0.1 };

    explicit Trace (double startDistance = 1.0) : start (std::max (startDistance, 1e-12)) {}

    void heard()
    {
        ++sounds;
        curve.push_back (static_cast<float> (incumbentShare));
    }

    void asked() { ++questions; }

    /** The incumbent after an answer, by its true distance to the target. */
    void settle (double incumbentDistance)
    {
        incumbentShare = incumbentDistance / start;
        for (int k = 0; k < 3; ++k)
            if (reachedSounds[k] < 0 && incumbentShare <= levels[k])
            {
                reachedSounds[k] = sounds;
                reachedQuestions[k] = questions;
            }
        if (! curve.empty())
            curve.back() = static_cast<float> (incumbentShare);
    }

    bool done (int budget) const { return reachedSounds[2] >= 0 || sounds >= budget; }

    double start;
    double incumbentShare = 1.0;
    int sounds = 0;
    int questions = 0;
    int edits = 0;
    int reachedSounds[3] = { -1, -1, -1 };
    int reachedQuestions[3] = { -1, -1, -1 };
    std::vector<float> curve; // incumbent distance as a share of the start distance, after each sound
};

/** A listener who knows the sound they want and answers every method the same way. Judgements
    follow Thurstone's model: each time a sound is judged, the user perceives its distance to the
    target plus a fresh normal error whose spread is `noiseShare` times the start sound's distance,
    and answers from the perceived values. The sound the user is on is held in mind; comparing with
    any other sound heard earlier needs a replay, which the methods count. */
class SimulatedUser
{
public:
    SimulatedUser (DistanceToTarget judge, Patch targetPatch, const Patch& start, double noiseShare, std::uint64_t seed)
        : distanceOf (std::move (judge)), target (std::move (targetPatch)), decisions (seed),
          sigma (noiseShare * distanceOf (start))
    {
    }

    double distance (const Patch& patch) const { return distanceOf (patch); }
    double perceived (const Patch& patch) { return distanceOf (patch) + sigma * standardNormal (decisions); }

    /** The index of the choice perceived closest, or -1 when the reference is perceived closer. */
    int pickClosest (const std::vector<Patch>& choices, const Patch* reference)
    {
        int picked = -1;
        double closest = reference != nullptr ? perceived (*reference) : std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < choices.size(); ++k)
        {
            const double d = perceived (choices[k]);
            if (d < closest)
            {
                closest = d;
                picked = static_cast<int> (k);
            }
        }
        return picked;
    }

    /** Indices of the choices, closest perceived first. */
    std::vector<int> rank (const std::vector<Patch>& choices)
    {
        std::vector<double> d;
        for (const auto& c : choices)
            d.push_back (perceived (c));
        std::vector<int> order (choices.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<int> (k);
        std::stable_sort (order.begin(), order.end(), [&d] (int a, int b) { return d[static_cast<std::size_t> (a)] < d[static_cast<std::size_t> (b)]; });
        return order;
    }

    bool closer (const Patch& a, const Patch& b) { return perceived (a) < perceived (b); }

    /** A rating of `heard` against `before` by the perceived relative step towards the target. */
    Rating rate (const Patch& heard, const Patch& before)
    {
        const double was = perceived (before);
        const double now = perceived (heard);
        const double gain = (was - now) / std::max (std::abs (was), 1e-9);
        if (gain >= 0.2)
            return Rating::Hot;
        if (gain >= 0.02)
            return Rating::Warmer;
        if (gain > -0.02)
            return Rating::Same;
        if (gain > -0.2)
            return Rating::Colder;
        return Rating::WayOff;
    }

    /** The user's own edit of the sound they are on: one parameter (any the search may vary) set
        halfway to the target's value in normalised units, a choice to the target's choice, drawn
        among the edits that really bring the sound closer. Unchanged when no such edit exists. The
        same rule serves every method. */
    Patch edited (const Patch& patch)
    {
        const double now = distance (patch);
        std::vector<Patch> closerEdits;
        const auto& defs = params::all();
        for (std::size_t p = 0; p < defs.size(); ++p)
        {
            const auto& def = defs[p];
            if (def.kind == params::Kind::Global)
                continue;
            const float here = params::toNormalised (def, patch[p]);
            const float there = params::toNormalised (def, target[p]);
            if (std::abs (here - there) <= 0.02f)
                continue;
            auto edit = patch;
            edit[p] = def.kind == params::Kind::Choice ? target[p] : params::fromNormalised (def, 0.5f * (here + there));
            if (edit[p] != patch[p] && distance (edit) < now)
                closerEdits.push_back (std::move (edit));
        }
        if (closerEdits.empty())
            return patch;
        return closerEdits[static_cast<std::size_t> (indexDraw (decisions, static_cast<int> (closerEdits.size())))];
    }

private:
    DistanceToTarget distanceOf;
    Patch target;
    MersenneTwister64 decisions;
    double sigma;
};

/** When the user edits: after the first answer that ends at least `every` sounds after the last
    edit (or the start); never when `every` is 0. */
struct EditRule
{
    int every = 0;
    int lastAt = 0;

    bool due (const Trace& trace)
    {
        if (every <= 0 || trace.sounds - lastAt < every)
            return false;
        lastAt = trace.sounds;
        return true;
    }
};

} // namespace quorvane::guess::bench
