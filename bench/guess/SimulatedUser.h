#pragma once

#include "guess/Answers.h"
#include "guess/Draws.h"
#include "guess/SearchSpace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::guess::bench
{

/** A listener who knows the sound they want (a hidden target patch) and judges every sound by how
    far it is from it: the square root of the search space's weighted parameter change between the
    two, which counts only what can be heard. The judgements are exact; the user's own generator
    only decides when to edit or compare and what to edit. The same user answers for the guess
    engine and for both baselines. */
class SimulatedUser
{
public:
    SimulatedUser (const SearchSpace& searchSpace, std::vector<float> targetPatch, std::uint64_t seed)
        : space (&searchSpace), target (std::move (targetPatch)), targetEncoded (searchSpace.encode (target)), decisions (seed)
    {
    }

    double distance (const std::vector<float>& patch) const
    {
        return std::sqrt (space->perceptualChange (space->encode (patch), targetEncoded));
    }

    /** A rating of `heard` against `before` by the relative step towards the target. */
    Rating rate (const std::vector<float>& heard, const std::vector<float>& before)
    {
        const double was = distance (before);
        const double now = distance (heard);
        const double gain = (was - now) / std::max (was, 1e-9);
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

    /** The index of the closest patch, or -1 when none sounds closer than `reference`. */
    int pickCloser (const std::vector<std::vector<float>>& choices, const std::vector<float>& reference)
    {
        int picked = -1;
        double closest = distance (reference);
        for (std::size_t k = 0; k < choices.size(); ++k)
        {
            const double d = distance (choices[k]);
            if (d < closest)
            {
                closest = d;
                picked = static_cast<int> (k);
            }
        }
        return picked;
    }

    bool chance (double p) { return uniformDraw (decisions) < p; }
    int index (int count) { return indexDraw (decisions, count); }
    MersenneTwister64& generator() { return decisions; }

    /** The patch with one heard, differing search parameter set halfway to the target's value (in
        normalised units; choices take the target's value). Unchanged when nothing differs. */
    std::vector<float> editTowardsTarget (const std::vector<float>& patch)
    {
        const auto active = space->activity (patch);
        const auto encoded = space->encode (patch);
        std::vector<int> differing;
        for (int d : space->dims)
        {
            const auto p = static_cast<std::size_t> (d);
            if (active[p] != 0 && std::abs (encoded.values[p] - targetEncoded.values[p]) > 0.02f)
                differing.push_back (d);
        }
        if (differing.empty())
            return patch;

        auto edited = patch;
        const auto p = static_cast<std::size_t> (differing[static_cast<std::size_t> (index (static_cast<int> (differing.size())))]);
        const auto& def = params::all()[p];
        if (space->categorical[p] != 0)
            edited[p] = target[p];
        else
            edited[p] = params::fromNormalised (def, 0.5f * (encoded.values[p] + targetEncoded.values[p]));
        return edited;
    }

private:
    const SearchSpace* space;
    std::vector<float> target;
    Encoded targetEncoded;
    MersenneTwister64 decisions;
};

/** Sounds heard until the best sound so far comes within 50 %, 25 % and 10 % of the starting
    distance (-1 for a level not reached), and the best distance after 50, 100, 200 and 300 sounds. */
struct Progress
{
    static constexpr double levels[3] = { 0.5, 0.25, 0.1 };

    explicit Progress (double startingDistance) : start (startingDistance), best (startingDistance) {}

    static constexpr int checkpoints[4] = { 50, 100, 200, 300 };

    void heard (double trueDistance)
    {
        ++soundsHeard;
        best = std::min (best, trueDistance);
        for (int k = 0; k < 3; ++k)
            if (reachedAt[k] < 0 && best <= levels[k] * start)
                reachedAt[k] = soundsHeard;
        for (int k = 0; k < 4; ++k)
            if (soundsHeard <= checkpoints[k])
                bestAt[k] = best; // a run that stops early keeps its last best for the later checkpoints
    }

    bool done (int budget) const { return reachedAt[2] >= 0 || soundsHeard >= budget; }

    double start;
    double best; // the start sound has been heard already
    int soundsHeard = 0;
    int reachedAt[3] = { -1, -1, -1 };
    double bestAt[4] = { -1.0, -1.0, -1.0, -1.0 }; // best distance after each checkpoint's number of sounds
    int edits = 0;       // parameters the user turned towards the target
    int comparisons = 0; // comparisons of the current sound with the best one
};

} // namespace quorvane::guess::bench
