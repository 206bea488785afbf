/*
 * Makes new patches from old ones by small steps, blends and switches of choice. The moves that
 * return a patch work on a full-length copy, while step and move change one parameter in place and
 * report whether it changed. nudge and perturb take their candidates from eligible and hand them
 * to step and move; jump tries switchSection first and changes a choice itself when that does
 * nothing. The number of draws depends on the values met, so adding, dropping or reordering a draw
 * changes the patches a given generator state leads to.
 */
#include "SearchSpace.h"

#include "Draws.h"
#include "detail/PatchValues.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess
{

using detail::clamp01;
using detail::isOn;
using detail::normalised;
using detail::plain;
using detail::roundedChoice;

namespace
{
    /** Roulette-wheel pick over non-negative weights with a positive total: e = total u, walk the list
        subtracting weights and stop at the first weighted entry that takes e to zero or below. When
        rounding leaves e above zero at the end, the last weighted entry is taken. An entry of weight 0
        is never picked. */
    std::size_t roulettePick (const std::vector<double>& weights, double total, MersenneTwister64& generator)
    {
        // For weights 2, 0, 3 and u = 0.5, e starts at 2.5, falls to 0.5 after the first entry and
        // to -2.5 after the third, so index 2 is picked. The zero entry has to be skipped
        // outright: with u = 0, a leading zero weight would otherwise pass the test e <= 0.
        double e = total * uniformDraw (generator);
        std::size_t lastWeighted = 0;
        for (std::size_t i = 0; i < weights.size(); ++i)
        {
            if (! (weights[i] > 0.0))
                continue;
            lastWeighted = i;
            e -= weights[i];
            if (e <= 0.0)
                return i;
        }
        return lastWeighted;
    }

    double sum (const std::vector<double>& values)
    {
        double total = 0.0;
        for (double v : values)
            total += v;
        return total;
    }

    bool differs (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return true;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (! (a[i] == b[i])) // a NaN counts as different
                return true;
        return false;
    }

    /** Writes w at i when it differs from the value there; returns whether it did. */
    bool write (std::vector<float>& patch, std::size_t i, float w)
    {
        // The comparison is exact, so any change in the stored number counts, however small.
        if (w == patch[i])
            return false;
        patch[i] = w;
        return true;
    }

    /** A choice among `count`: min(floor(count u), count - 1). */
    int choiceDraw (MersenneTwister64& generator, std::size_t count) { return indexDraw (generator, static_cast<int> (count)); }
}

// The patch length is checked as well as the catalogue's because step and move are public and do
// not extend a short patch. The sign test comes first, since -1 (no such parameter) would turn
// into a huge index in the cast.
bool SearchSpace::holds (const Patch& patch, int i) const noexcept
{
    return i >= 0 && static_cast<std::size_t> (i) < std::min (patch.size(), catalogue->size());
}

bool SearchSpace::step (Patch& patch, int i, double scale, MersenneTwister64& generator) const
{
    if (! holds (patch, i))
        return false;

    const auto& entry = def (i);
    const auto at = static_cast<std::size_t> (i);
    const float v = patch[at];
    const double x0 = normalised (entry, v);

    // With scale 0.2 and u = 0.5 the step is 0.65 * 0.2 = 0.13. From 0.95 upwards that would reach
    // 1.08, so it turns round and lands on 0.82.
    double d = (0.3 + 0.7 * uniformDraw (generator)) * scale;
    if (uniformDraw (generator) < 0.5)
        d = -d;
    if (x0 + d > 1.0 || x0 + d < 0.0)
        d = -d; // turn back at the end of the range instead of stopping there

    // The clamp is still needed after turning back: from 0.5 a step of 0.6 overshoots at both
    // ends.
    float w = plain (entry, clamp01 (x0 + d));
    if (entry.integer && w == v)
    {
        // d already has its final sign here, so a parameter at its maximum goes one unit down
        // rather than out of range. If the neighbour does not fit, w stays equal to v and the step
        // reports no change.
        const float c = d > 0.0 ? v + 1.0f : v - 1.0f;
        if (c >= entry.minValue && c <= entry.maxValue)
            w = c;
    }
    return write (patch, at, w);
}

bool SearchSpace::move (Patch& patch, int i, double radius, MersenneTwister64& generator) const
{
    if (! holds (patch, i))
        return false;

    const auto& entry = def (i);
    const auto at = static_cast<std::size_t> (i);
    const float v = patch[at];

    // Unlike step, this stops at the ends instead of turning back: from 0.95 with radius 0.2 and u
    // = 0.9 the target is 0.95 + 0.16, clamped to 1.
    float w = plain (entry, clamp01 (normalised (entry, v) + uniformDraw (generator) * 2.0 * radius - radius));
    if (entry.integer && w == v)
    {
        const float up = v + 1.0f;
        const float down = v - 1.0f;
        const bool upFits = up >= entry.minValue && up <= entry.maxValue;
        const bool downFits = down >= entry.minValue && down <= entry.maxValue;
        // The second draw is made only when both neighbours fit; with one neighbour there is
        // nothing to decide, and with none the value stays.
        if (upFits && downFits)
            w = uniformDraw (generator) < 0.5 ? up : down;
        else if (upFits)
            w = up;
        else if (downFits)
            w = down;
    }
    return write (patch, at, w);
}

std::vector<int> SearchSpace::eligible (const Patch& patch, const std::vector<int>& allowedGroups, const LockBits& locks) const
{
    // Flags per group make repeated entries in allowedGroups harmless, and numbers outside
    // `groups` are ignored.
    std::vector<bool> allowed (groups.size(), false);
    for (int g : allowedGroups)
        if (g >= 0 && static_cast<std::size_t> (g) < groups.size())
            allowed[static_cast<std::size_t> (g)] = true;

    const auto active = activity (patch);
    std::vector<int> candidates;
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        // Never -1 here, because dims leaves out the globals; that is what allows the group to
        // index `allowed` below.
        const int group = groupOf[p];
        if (active[p] != 0 && categorical[p] == 0 && ! isLocked (locks, group) && allowed[static_cast<std::size_t> (group)])
            candidates.push_back (d);
    }
    return candidates;
}

SearchSpace::Patch SearchSpace::nudge (const Patch& patch, const std::vector<int>& allowedGroups, double scale,
                                       const LockBits& locks, MersenneTwister64& generator) const
{
    auto result = fullLength (patch);
    const auto candidates = eligible (result, allowedGroups, locks);
    if (candidates.empty())
        return result;

    std::vector<double> pickWeights;
    // At equal importance a whole-number parameter is picked about three times less often than a
    // continuous one.
    for (int p : candidates)
        pickWeights.push_back (static_cast<double> (weights[static_cast<std::size_t> (p)]) * (def (p).integer ? 0.3 : 1.0));

    // How many parameters to change: 1 (40 %), 2 (30 %), 3 (20 %), else 4, 5 or 6.
    const double u = uniformDraw (generator);
    // The last 10 % costs one more draw, which splits it evenly: 0.5 gives floor(1.5) = 1 and so 5
    // changes. The min keeps the result at 6 should the product reach 3.
    const int wanted = u < 0.4 ? 1 : u < 0.7 ? 2 : u < 0.9 ? 3 : 4 + std::min (static_cast<int> (std::floor (3.0 * uniformDraw (generator))), 2);

    int changed = 0;
    // A pick that changes nothing uses up an attempt but does not count, so two wanted changes get
    // at most eight attempts and fewer may come out.
    for (int attempt = 0; attempt < wanted + 6 && changed < wanted; ++attempt)
    {
        // Summed afresh each time, so the total is exactly 0 once the candidates are used up; a
        // running subtraction could leave a rounding remainder and break roulettePick's need for a
        // positive total.
        const double total = sum (pickWeights);
        if (! (total > 0.0))
            break;
        const auto picked = roulettePick (pickWeights, total, generator);
        if (step (result, candidates[picked], scale, generator))
            ++changed;
        pickWeights[picked] = 0.0;
    }
    return result;
}

SearchSpace::Patch SearchSpace::perturb (const Patch& patch, const std::vector<int>& allowedGroups, double radius, double probability,
                                         const LockBits& locks, MersenneTwister64& generator) const
{
    auto result = fullLength (patch);
    const auto candidates = eligible (result, allowedGroups, locks);
    if (candidates.empty())
        return result;

    bool changed = false;
    for (int p : candidates)
    {
        const double chance = def (p).integer ? 0.3 * probability : probability;
        // move has to stand before `changed`: the other way round, the short circuit would skip
        // every move after the first success.
        if (uniformDraw (generator) < chance)
            changed = move (result, p, radius, generator) || changed;
    }

    // Reached when no candidate was drawn or none of the moves altered a value. The limit of eight
    // ends the loop even if the candidates cannot move.
    for (int attempt = 0; attempt < 8 && ! changed; ++attempt)
        changed = move (result, candidates[static_cast<std::size_t> (choiceDraw (generator, candidates.size()))], radius, generator);
    return result;
}

SearchSpace::Patch SearchSpace::shifted (const Patch& patch, const std::vector<float>& direction, double factor, const LockBits& locks) const
{
    auto result = fullLength (patch);
    const auto active = activity (result);
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        // The length test must precede direction[p]; a direction shorter than the catalogue counts
        // as zero beyond its end.
        if (categorical[p] != 0 || active[p] == 0 || p >= direction.size() || direction[p] == 0.0f || isLocked (locks, groupOf[p]))
            continue;
        // A value at 0.4 with direction 0.5 and factor 0.2 goes to 0.5.
        result[p] = plain (def (d), clamp01 (normalised (def (d), result[p]) + static_cast<double> (direction[p]) * factor));
    }
    return result;
}

// Corrects morph's blend for a section that is on at one end only. When both ends agree on the
// switch, or the section has no level to fade, morph's values are left as they are.
void SearchSpace::reconcileSection (Patch& result, const Patch& a, const Patch& b, const Section& s, double t) const
{
    const auto on = static_cast<std::size_t> (s.on);
    const bool onInA = isOn (a[on]);
    if (onInA == isOn (b[on]))
        return;

    const auto level = std::find_if (s.params.begin(), s.params.end(), [this] (int p) { return detail::isLevelId (def (p).id); });
    if (level == s.params.end())
        return;

    const Patch& heard = onInA ? a : b;
    // Replaces the blended values, so the silent end's settings do not colour the section while it
    // fades.
    for (int p : s.params)
        result[static_cast<std::size_t> (p)] = heard[static_cast<std::size_t> (p)];
    result[on] = 1.0f;

    // k is the heard end's share. For a section on only in a, with its level at 0.8 normalised, t
    // = 0.25 gives 0.75 * 0.8 = 0.6.
    const double k = onInA ? 1.0 - t : t;
    const auto levelIndex = static_cast<std::size_t> (*level);
    result[levelIndex] = plain (def (*level), k * normalised (def (*level), heard[levelIndex]));
}

SearchSpace::Patch SearchSpace::morph (const Patch& a, const Patch& b, double t) const
{
    const auto from = fullLength (a);
    const auto to = fullLength (b);
    // Starting from b brings its globals along, and lets the loop read result[p] as b's value
    // until it is overwritten.
    auto result = to;

    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        const auto& entry = def (d);
        if (categorical[p] != 0 || ! entry.choices.empty() || entry.integer)
            result[p] = t < 0.5 ? from[p] : result[p];
        else
            result[p] = plain (entry, clamp01 (normalised (entry, from[p]) * (1.0 - t) + normalised (entry, result[p]) * t));
    }

    // The ends are left out so that they keep their own switches; at t = 0 a section on only in b
    // would otherwise be switched on at zero level.
    if (t > 0.0 && t < 1.0)
    {
        for (const auto& o : oscillators)
            reconcileSection (result, from, to, { o.on, o.params }, t);
        for (const auto* s : { &sub, &noise })
            reconcileSection (result, from, to, *s, t);
        for (const auto& s : filters)
            reconcileSection (result, from, to, s, t);
        for (const auto& s : effects)
            reconcileSection (result, from, to, s, t);
    }
    return result;
}

SearchSpace::Patch SearchSpace::switchSection (const Patch& patch, const LockBits& locks, MersenneTwister64& generator) const
{
    auto result = fullLength (patch);

    struct Option
    {
        const std::vector<int>* members;
        int on;
        bool isSource;
    };
    std::vector<Option> all;
    for (const auto& o : oscillators)
        all.push_back ({ &o.params, o.on, true });
    all.push_back ({ &sub.params, sub.on, true });
    all.push_back ({ &noise.params, noise.on, true });
    for (const auto& s : filters)
        all.push_back ({ &s.params, s.on, false });
    for (const auto& s : effects)
        all.push_back ({ &s.params, s.on, false });

    // Every source that sounds counts, locked or not: only the last one heard must stay on.
    int sourcesOn = 0;
    for (const auto& option : all)
        if (option.isSource && isOn (result[static_cast<std::size_t> (option.on)]))
            ++sourcesOn;

    // Kept in step with optionWeights: the index roulettePick returns is used on both.
    std::vector<Option> options;
    std::vector<double> optionWeights;
    for (const auto& option : all)
    {
        if (isLocked (locks, groupOf[static_cast<std::size_t> (option.on)]))
            continue;
        const bool on = isOn (result[static_cast<std::size_t> (option.on)]);
        options.push_back (option);
        // With only oscillator A on and nothing locked, the four silent sources weigh 12, the two
        // filters and four effects 6, and A itself 0, so two picks in three bring in a new source.
        optionWeights.push_back (option.isSource ? (on ? (sourcesOn >= 2 ? 1.0 : 0.0) : 3.0) : 1.0);
    }

    const double total = sum (optionWeights);
    // The total is 0 when the last sounding source is the only unlocked switch; the patch then
    // comes back unchanged and no draw is made.
    if (options.empty() || ! (total > 0.0))
        return result;

    const auto& picked = options[roulettePick (optionWeights, total, generator)];
    const auto on = static_cast<std::size_t> (picked.on);
    if (isOn (result[on]))
    {
        result[on] = 0.0f;
        return result;
    }

    // Switched on: vary some of its settings, keep its routing, and make a source heard.
    result[on] = 1.0f;
    for (int member : *picked.members)
    {
        const auto p = static_cast<std::size_t> (member);
        const auto& entry = def (member);
        // The section's own switch must be passed over, since as a choice it could be drawn back
        // to off.
        if (p == on || groupOf[p] < 0 || entry.id.find ("_route") != std::string::npos)
            continue;

        if (categorical[p] != 0)
        {
            // The draw may repeat the present value: with four choices the setting really changes
            // in 0.6 * 3/4 = 45 % of cases.
            if (entry.choices.size() >= 2 && uniformDraw (generator) < 0.6)
                result[p] = static_cast<float> (choiceDraw (generator, entry.choices.size()));
        }
        else if (uniformDraw (generator) < 0.6)
            step (result, member, entry.integer ? 0.3 : 0.5, generator);

        // Checked after the step above, which may itself have lowered the level. A draw of 0.5
        // sets 0.35 + 0.225 = 0.575.
        constexpr double quietest = 0.35;
        if (entry.id.size() >= 7 && detail::endsWith (entry.id, "_level") && normalised (entry, result[p]) < quietest)
            result[p] = plain (entry, quietest + 0.45000000000000007 * uniformDraw (generator)); // 0.35 ... 0.8
    }
    return result;
}

SearchSpace::Patch SearchSpace::jump (const Patch& patch, const LockBits& locks, MersenneTwister64& generator) const
{
    auto result = fullLength (patch);

    if (uniformDraw (generator) < 0.5)
    {
        // An unchanged patch falls through to the choice change below, with the draws already
        // spent.
        auto switched = switchSection (result, locks, generator);
        if (differs (switched, result))
            return switched;
    }

    const auto active = activity (result);
    std::vector<int> candidates;
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        // Source switches are left to switchSection, which keeps the last sounding source on and
        // raises a new one's level; a bare flip here could silence the patch.
        const bool sourceSwitch = d == sub.on || d == noise.on
                               || std::any_of (oscillators.begin(), oscillators.end(), [d] (const Oscillator& o) { return o.on == d; });
        if (categorical[p] != 0 && active[p] != 0 && ! sourceSwitch && ! isLocked (locks, groupOf[p]))
            candidates.push_back (d);
    }
    if (candidates.empty())
        return result;

    const int m = candidates[static_cast<std::size_t> (choiceDraw (generator, candidates.size()))];
    const auto at = static_cast<std::size_t> (m);
    const int before = roundedChoice (result[at]);
    const auto choiceCount = static_cast<int> (def (m).choices.size());
    if (choiceCount < 2)
        return result; // nothing else to choose

    const bool isMatrixSource = std::any_of (slots.begin(), slots.end(), [m] (const Slot& s) { return s.src == m; });
    constexpr int modWheel = 8, randomSource = 10;
    auto unwanted = [&] (int c) { return c == before || (isMatrixSource && c >= modWheel && c != randomSource); };

    // A uniform choice among the other choiceCount - 1, drawn again (at most 16 draws in all) while it
    // lands on a performance control or a macro, which a search cannot hear.
    int chosen = before;
    // `chosen` starts at the old value, which counts as unwanted, so at least one draw is made.
    for (int drawsMade = 0; drawsMade < 16 && unwanted (chosen); ++drawsMade)
    {
        const int x = std::min (static_cast<int> (std::floor (uniformDraw (generator) * (choiceCount - 1))), choiceCount - 2);
        // Closes the gap left by the old value: with five choices and before = 2, x runs from 0 to
        // 3, where 0 and 1 stand and 2 and 3 become 3 and 4.
        chosen = x >= before ? x + 1 : x;
    }
    if (chosen == before)
        return result;

    result[at] = static_cast<float> (chosen);
    for (const auto& slot : slots)
    {
        if (slot.src != m && slot.dst != m)
            continue;
        const auto src = static_cast<std::size_t> (slot.src);
        const auto dst = static_cast<std::size_t> (slot.dst);
        const auto amt = static_cast<std::size_t> (slot.amt);

        const auto destinationCount = def (slot.dst).choices.size();
        // This also applies when the jump itself set the destination to None: while the slot has a
        // source, another destination is drawn.
        if (isOn (result[src]) && ! isOn (result[dst]) && destinationCount >= 2)
            result[dst] = static_cast<float> (1 + choiceDraw (generator, destinationCount - 1)); // any but None

        // Written as a negated comparison so that a NaN amount is replaced too; an amount of 0.05
        // or more either way is kept. A magnitude draw of 0.5 gives 0.45.
        if (! (std::abs (result[amt]) >= 0.05f))
        {
            const bool negative = uniformDraw (generator) < 0.5;
            const double magnitude = 0.2 + 0.49999999999999994 * uniformDraw (generator); // 0.2 ... 0.7
            result[amt] = static_cast<float> (negative ? -magnitude : magnitude);
        }
    }
    return result;
}

// Uses the same tests as eligible, so with the same patch and locks a group returned here gives
// nudge and perturb at least one candidate.
std::vector<int> SearchSpace::movableGroups (const Patch& patch, const LockBits& locks) const
{
    const auto active = activity (patch);
    std::vector<bool> movable (groups.size(), false);
    for (int d : dims)
    {
        const auto p = static_cast<std::size_t> (d);
        if (active[p] != 0 && categorical[p] == 0)
            movable[static_cast<std::size_t> (groupOf[p])] = true;
    }

    std::vector<int> result;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (movable[g] && ! isLocked (locks, static_cast<int> (g)))
            result.push_back (static_cast<int> (g));
    return result;
}

} // namespace quorvane::guess
