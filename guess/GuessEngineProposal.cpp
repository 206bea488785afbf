/*
 * Turns the search state into guesses to play. propose takes the first route that applies: a
 * hinted archetype, the opening archetypes, archetypes and nudges while no model is fitted, or the
 * model. The model route generates candidates, drops those too close to what was heard, has a
 * listener describe them if there is one, predicts each against the history, and lets the
 * acquisition rule pick. Guesses take globals and locked groups from the current sound before
 * their jump flag is computed. The routes share the random generator, the list of shown archetypes
 * and lastGuessFromModel, which later decides whether an answer moves the trust radius.
 */
#include "GuessEngine.h"

#include "Draws.h"
#include "Perception.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvane::guess
{

namespace
{
    constexpr int confidencePoints = 24;   // candidates beside the best entry in the confidence draw
    constexpr int confidenceSamples = 200;
    constexpr std::uint64_t goldenRatio64 = 0x9e3779b97f4a7c15ull;
    // Floor for the described list: sounds beyond the radius are let in only until this many are
    // kept.
    constexpr std::size_t fewestDescribed = 8;

    // Optimistic value of a prediction: mean 0.5 with variance 0.04 and two sds gives 0.5 + 2 *
    // 0.2 = 0.9, so an uncertain point can outrank one with a higher mean.
    double upperBound (const PreferenceModel::Prediction& p, double sds) noexcept
    {
        return p.mean + sds * std::sqrt (p.variance);
    }

    /** Positions 0 ... count-1 ordered by key descending; equal keys keep their order. The first
        `keep` of them are sorted, the rest follow in no particular order. */
    std::vector<std::size_t> orderByDescending (const std::vector<double>& keys, std::size_t keep)
    {
        std::vector<std::size_t> order (keys.size());
        std::iota (order.begin(), order.end(), std::size_t { 0 });
        keep = std::min (keep, order.size());
        // partial_sort is not stable, so the comparator itself breaks ties by position; without
        // that, equal keys could come out in a different order from one library to another.
        std::partial_sort (order.begin(), order.begin() + static_cast<std::ptrdiff_t> (keep), order.end(),
                           [&keys] (std::size_t x, std::size_t y) { return keys[x] > keys[y] || (keys[x] == keys[y] && x < y); });
        return order;
    }

    // Keys stand in the order of scored, so positions returned by orderByDescending index scored
    // directly.
    std::vector<double> upperBounds (const std::vector<GuessEngine::Scored>& scored, double sds)
    {
        std::vector<double> keys;
        keys.reserve (scored.size());
        for (const auto& s : scored)
            keys.push_back (upperBound (s.prediction, sds));
        return keys;
    }

    /** f = mean + L z for one draw z of `count` standard normals, L the lower Cholesky factor. */
    std::vector<double> posteriorSample (const std::vector<double>& mean, const Matrix& lower, MersenneTwister64& generator)
    {
        const auto count = mean.size();
        std::vector<double> z (count);
        for (auto& value : z)
            value = standardNormal (generator);

        std::vector<double> f (count);
        for (std::size_t i = 0; i < count; ++i)
        {
            double sum = mean[i];
            // L is lower triangular, so value i mixes only the first i + 1 normals. With means (0,
            // 1), rows (2) and (1, 3) and z = (1, -1), f is (2, 1 + 1 - 3) = (2, -1): the shared z
            // is what correlates the points.
            for (std::size_t j = 0; j <= i; ++j)
                sum += lower.at (static_cast<int> (i), static_cast<int> (j)) * z[j];
            f[i] = sum;
        }
        return f;
    }
}

// Geometry shared by the scoring -------------------------------------------------------------------------

std::vector<double> GuessEngine::distancesToHistory (const std::vector<const Encoded*>& points) const
{
    // The result is one flat array ordered by point, then history entry, then channel. With 4
    // entries and 2 channels, point 1 against entry 2 starts at (1 * 4 + 2) * 2 = 12. Predictions
    // read one point's block of n * channels values, so the order must stay.
    const auto channels = static_cast<std::size_t> (channelCount());
    const auto n = history.size();
    std::vector<double> out (points.size() * n * channels);
    for (std::size_t k = 0; k < points.size(); ++k)
        for (std::size_t i = 0; i < n; ++i)
            channelDistances (*points[k], encoded[i], out.data() + (k * n + i) * channels);
    return out;
}

std::vector<double> GuessEngine::distancesBetween (const std::vector<const Encoded*>& points) const
{
    const auto channels = static_cast<std::size_t> (channelCount());
    const auto m = points.size();
    // The zero fill supplies the diagonal, a point's distance to itself, which the loops below
    // never write.
    std::vector<double> out (m * m * channels, 0.0);
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t l = 0; l < k; ++l)
        {
            // Each pair is measured once, for l < k, and copied to the mirrored place, so the
            // table is exactly symmetric.
            double* kl = out.data() + (k * m + l) * channels;
            channelDistances (*points[k], *points[l], kl);
            std::copy (kl, kl + channels, out.data() + (l * m + k) * channels);
        }
    return out;
}

// Copies values from reference for groups numbered below zero and for locked ones. Positions past
// the end of the shorter patch or of groupOf are left as they are.
void GuessEngine::fix (Patch& patch, const Patch& reference) const
{
    // Globals and locked groups always come from the sound that is current.
    for (std::size_t i = 0; i < patch.size() && i < reference.size() && i < space.groupOf.size(); ++i)
    {
        const int group = space.groupOf[i];
        if (group < 0 || isLocked (group))
            patch[i] = reference[i];
    }
}

// Returns 1 as soon as one searched categorical parameter differs from reference, otherwise 0.
// Callers run fix first, so a value that fix puts back does not count as a jump.
int GuessEngine::jumpFlag (const Patch& patch, const Patch& reference) const
{
    for (int d : space.dims)
    {
        const auto p = static_cast<std::size_t> (d);
        if (space.categorical[p] == 0)
            continue;
        // A position missing from either patch counts as a difference, and so does a NaN, because
        // the equality is negated.
        if (p >= patch.size() || p >= reference.size() || ! (patch[p] == reference[p]))
            return 1;
    }
    return 0;
}

bool GuessEngine::appendUnshownArchetype (std::vector<Guess>& result, const Patch& reference)
{
    for (auto kind : SearchSpace::openingOrder())
    {
        if (std::find (shownArchetypes.begin(), shownArchetypes.end(), kind) != shownArchetypes.end())
            continue;
        // The kind is marked as shown when it is proposed, not when it is answered, so a loop over
        // this method gets a different kind each time and ends with false once the order is used
        // up.
        shownArchetypes.push_back (kind);
        result.push_back (archetypeGuess (kind, reference, GuessSource::Opening));
        return true;
    }
    return false;
}

Guess GuessEngine::archetypeGuess (Archetype archetype, const Patch& reference, int source)
{
    Guess g;
    g.patch = varied (space.archetype (archetype));
    // This must come before jumpFlag, which would otherwise judge values the guess will not keep.
    fix (g.patch, reference);
    g.kind = jumpFlag (g.patch, reference);
    g.source = source;
    g.archetype = archetype;
    return g;
}

// The proposal ------------------------------------------------------------------------------------------

std::vector<Guess> GuessEngine::propose (int n)
{
    // current is used as an index without a check, so the history must already hold the current
    // entry.
    const Patch currentPatch = history[static_cast<std::size_t> (current)].patch;

    if (hint)
        return proposeHinted (n, currentPatch);

    // The opening may return fewer than n guesses: with n = 4 and two kinds left, it returns two.
    // Only when no kind is left does control go on to the model.
    if (! openingDone && guessesMade < settings.openingGuesses && n > 0)
    {
        std::vector<Guess> opening;
        while (static_cast<int> (opening.size()) < n)
            if (! appendUnshownArchetype (opening, currentPatch))
                break;
        if (! opening.empty())
        {
            lastGuessFromModel = false;
            return opening;
        }
    }

    // The fit has to be brought up to date before modelFitted is read, and before the model route
    // uses the latent values.
    updateModel();
    if (! modelFitted)
        return proposeUnfitted (n, currentPatch);
    return proposeFromModel (n, currentPatch);
}

std::vector<Guess> GuessEngine::proposeHinted (int n, const Patch& currentPatch)
{
    // A hint outside the six kinds (from a damaged saved search) asks for the pad.
    const auto number = static_cast<int> (*hint);
    const Archetype asked = number >= 0 && number < 6 ? *hint : Archetype::Pad;
    // The hint serves one proposal. It is cleared after its value has been taken, so the next call
    // goes back to the usual routes.
    hint.reset();
    // Whether a kind was shown and whether two were shown is all that is asked of the list: a kind
    // hinted again is kept only to make up two, so that the list stays short however often it is asked.
    const bool listed = std::find (shownArchetypes.begin(), shownArchetypes.end(), asked) != shownArchetypes.end();
    // With Pad alone in the list and Pad asked again, the list becomes Pad, Pad; a third request
    // adds nothing.
    if (! listed || shownArchetypes.size() < 2)
        shownArchetypes.push_back (asked);
    openingDone = true;
    lastGuessFromModel = false;

    // No model is consulted here, so the last figure is reused. A NaN fails the comparison and
    // becomes 0, and values above 1 are cut to 1.
    const float confidence = lastConfidence > 0.0f ? std::min (lastConfidence, 1.0f) : 0.0f;
    std::vector<Guess> result;
    for (int k = 0; k < n; ++k)
    {
        result.push_back (archetypeGuess (asked, currentPatch, GuessSource::Hint));
        result.back().confidence = confidence;
    }
    return result;
}

std::vector<Guess> GuessEngine::proposeUnfitted (int n, const Patch& currentPatch)
{
    // Nothing to learn from yet: the archetypes not heard so far, then small steps from here.
    lastGuessFromModel = false;
    std::vector<Guess> result;
    while (static_cast<int> (result.size()) < n)
    {
        if (appendUnshownArchetype (result, currentPatch))
        {
            // The guess keeps its Opening source but drops its archetype label.
            result.back().archetype.reset();
            continue;
        }
        Guess g;
        // Reached once no unshown archetype is left. Each pass adds exactly one guess by one
        // branch or the other, so the loop ends with n of them.
        g.patch = space.nudge (currentPatch, space.movableGroups (currentPatch, locked), radius, locked, rng);
        fix (g.patch, currentPatch);
        g.kind = jumpFlag (g.patch, currentPatch);
        g.source = GuessSource::FallbackNudge;
        result.push_back (std::move (g));
    }
    return result;
}

std::vector<GuessEngine::Survivor> GuessEngine::changeFilter (std::vector<Candidate>& candidates, const Patch& currentPatch) const
{
    // The candidate must change the sound enough and must not repeat a heard patch.
    std::vector<Survivor> survivors;
    const auto& currentEncoded = encoded[static_cast<std::size_t> (current)];
    // With a listener this is only a coarse first pass at a tenth of the usual threshold, since
    // describeSurvivors tests the described sounds against minDescribedChange afterwards. A
    // minChange of 0.05 becomes 0.005 here.
    const double threshold = listener ? settings.minChange * 0.1 : settings.minChange;
    std::vector<double> groupDistance (space.groups.size());
    for (std::size_t c = 0; c < candidates.size(); ++c)
    {
        // The candidate is changed in place before encoding, so that what is measured is what
        // would be played; a move made only in a locked group vanishes here and then fails the
        // change test.
        fix (candidates[c].patch, currentPatch);
        auto e = space.encode (candidates[c].patch);
        // Written as a negated comparison so that a NaN change is rejected too.
        if (! (space.perceptualChange (e, currentEncoded) >= threshold))
            continue;

        const bool repeats = std::any_of (encoded.begin(), encoded.end(), [&] (const Encoded& heard)
        {
            space.groupDistances (e, heard, groupDistance.data());
            // A NaN total counts as a repeat, which discards the candidate. Candidates are
            // compared with the history but not with each other.
            return ! (std::accumulate (groupDistance.begin(), groupDistance.end(), 0.0) >= 1e-9);
        });
        // The index c ties the survivor to its candidate, so candidates must keep its order from
        // here until the picks are turned into guesses.
        if (! repeats)
            survivors.push_back ({ c, std::move (e) });
    }
    return survivors;
}

void GuessEngine::describeSurvivors (std::vector<Survivor>& survivors, const std::vector<Candidate>& candidates) const
{
    const auto describedCount = static_cast<std::size_t> (std::max (settings.describedCandidates, 0));
    // The cut is made from the end, so the order in which candidates were generated decides which
    // ones get described.
    if (survivors.size() > describedCount)
        survivors.resize (describedCount);

    // The batch points into candidates, which therefore must not be resized before the listener
    // has returned.
    std::vector<const Patch*> batch;
    for (const auto& s : survivors)
        batch.push_back (&candidates[s.candidate].patch);
    auto described = listener (batch);
    // The listener may return fewer descriptions than asked; the remaining survivors keep the
    // descriptor that encode gave them.
    for (std::size_t k = 0; k < survivors.size() && k < described.size(); ++k)
        survivors[k].encoded.descriptor = std::move (described[k].values);

    // Perceptual distances to the current sound and to where each move started.
    struct Measured
    {
        std::size_t survivor;
        double change;
        double fromOrigin;
    };
    const auto& currentSound = history[static_cast<std::size_t> (current)].sound.values;
    std::vector<Measured> measured;
    for (std::size_t k = 0; k < survivors.size(); ++k)
    {
        const auto& sound = survivors[k].encoded.descriptor;
        const int origin = candidates[survivors[k].candidate].origin;
        // A candidate without an origin gets distance 0 and so is not held back for distance.
        const double fromOrigin = origin >= 0 ? Perception::distance (sound, history[static_cast<std::size_t> (origin)].sound.values) : 0.0;
        measured.push_back ({ k, Perception::distance (sound, currentSound), fromOrigin });
    }

    // Keep what changes the sound enough without going beyond the perceptual radius (a section
    // switch may); with fewer than eight of those, add the nearest ones beyond it, nearest first.
    auto isSwitch = [&] (const Measured& m) { return candidates[survivors[m.survivor].candidate].source == GuessSource::SwitchSection; };
    std::vector<std::size_t> kept;
    std::vector<Measured> beyond;
    for (const auto& m : measured)
    {
        // This test comes before the exemption for section switches: a switch may go beyond the
        // radius, but it still has to change the sound enough.
        if (! (m.change >= settings.minDescribedChange))
            continue;
        if (m.fromOrigin <= soundRadius || isSwitch (m))
            kept.push_back (m.survivor);
        else if (! survivors[m.survivor].encoded.descriptor.empty())
            beyond.push_back (m);
    }
    std::stable_sort (beyond.begin(), beyond.end(), [] (const Measured& x, const Measured& y) { return x.fromOrigin < y.fromOrigin; });
    // With five kept and six beyond, the nearest three are added; with eight or more kept, none
    // are.
    for (std::size_t k = 0; k < beyond.size() && kept.size() < fewestDescribed; ++k)
        kept.push_back (beyond[k].survivor);

    std::vector<Survivor> remaining;
    // Each survivor was put in at most one of the two lists, so none is moved from twice. Those
    // added from beyond the radius now stand last.
    for (auto k : kept)
        remaining.push_back (std::move (survivors[k]));
    survivors = std::move (remaining);
}

std::vector<Guess> GuessEngine::proposeFromModel (int n, const Patch& currentPatch)
{
    // A fitted model whose answers name no shown entry has no best: search around the current sound.
    const int start = best >= 0 ? best : current;
    const double fBest = model.latent[static_cast<std::size_t> (start)];
    auto candidates = generateCandidates (start);

    auto survivors = changeFilter (candidates, currentPatch);
    if (listener && ! survivors.empty())
        describeSurvivors (survivors, candidates);

    std::vector<Scored> scored;
    scored.reserve (survivors.size());
    for (auto& s : survivors)
    {
        const auto block = distancesToHistory ({ &s.encoded });
        // The distances were computed on the line before because the encoding is moved away here;
        // scored owns it from now on.
        scored.push_back ({ static_cast<int> (s.candidate), model.predict (block.data()), std::move (s.encoded) });
    }
    // Set even if nothing survived and plain nudges are returned below, so the answer to those
    // also counts towards the trust radius.
    lastGuessFromModel = true;

    // These pointers refer to encodings inside scored, so scored must not grow or lose elements
    // until estimateConfidence has used them. The erase further down comes after that.
    std::vector<const Encoded*> nudges;
    std::vector<PreferenceModel::Prediction> nudgePredictions;
    for (const auto& s : scored)
    {
        if (candidates[static_cast<std::size_t> (s.candidate)].source == GuessSource::Nudge)
        {
            nudges.push_back (&s.encoded);
            nudgePredictions.push_back (s.prediction);
        }
    }
    // Computed once from the nudges alone and given to each guess of this proposal. Without any
    // nudges the last confidence comes back, hence the clamp.
    const float confidence = std::clamp (estimateConfidence (start, nudges, nudgePredictions), 0.0f, 1.0f);

    auto guessFrom = [&] (Patch patch, int source)
    {
        Guess g;
        g.patch = std::move (patch);
        fix (g.patch, currentPatch);
        g.kind = jumpFlag (g.patch, currentPatch);
        g.source = source;
        g.confidence = confidence;
        return g;
    };

    std::vector<Guess> result;
    if (scored.empty())
    {
        const auto& startPatch = history[static_cast<std::size_t> (start)].patch;
        // These nudges start from the best entry, which may differ from the current sound, and
        // guessFrom then restores the current globals and locked groups. They do not pass through
        // the change filter again.
        for (int k = 0; k < n; ++k)
            result.push_back (guessFrom (space.nudge (startPatch, space.movableGroups (startPatch, locked), radius, locked, rng), GuessSource::Nudge));
        return result;
    }

    // After two model singles in a row that kept the same sections, a section switch gets its turn.
    auto sourceOf = [&] (int candidate) { return candidates[static_cast<std::size_t> (candidate)].source; };
    // The any_of test ensures that the erase leaves at least one entry, so chooseSeveral still has
    // something to pick.
    if (n == 1 && singlesWithoutSwitch > 1
        && std::any_of (scored.begin(), scored.end(), [&] (const Scored& s) { return sourceOf (s.candidate) == GuessSource::SwitchSection; }))
        std::erase_if (scored, [&] (const Scored& s) { return sourceOf (s.candidate) != GuessSource::SwitchSection; });

    for (int pick : chooseSeveral (scored, fBest, n))
    {
        const int source = sourceOf (pick);
        // Only single proposals move this counter; a gallery leaves it as it was.
        if (n == 1)
            singlesWithoutSwitch = source == GuessSource::SwitchSection ? 0 : singlesWithoutSwitch + 1;

        auto g = guessFrom (candidates[static_cast<std::size_t> (pick)].patch, source);
        // pick is an index into candidates, not a position in scored, so the entry has to be
        // looked up. Its descriptor goes along with the guess, and proposeGallery asks the
        // listener only about guesses whose sound is incomplete.
        const auto chosen = std::find_if (scored.begin(), scored.end(), [pick] (const Scored& s) { return s.candidate == pick; });
        if (chosen != scored.end())
            g.sound.values = chosen->encoded.descriptor;
        result.push_back (std::move (g));
    }
    return result;
}

// Confidence ---------------------------------------------------------------------------------------------

float GuessEngine::estimateConfidence (int bestEntry, const std::vector<const Encoded*>& points,
                                       const std::vector<PreferenceModel::Prediction>& predictions) const
{
    // Where no figure can be worked out, the last one is kept rather than dropping to zero. points
    // and predictions run in parallel, one prediction for each point.
    if (points.empty() || ! modelFitted || bestEntry < 0 || static_cast<std::size_t> (bestEntry) >= history.size())
        return lastConfidence;

    std::vector<double> keys;
    for (std::size_t k = 0; k < points.size() && k < predictions.size(); ++k)
        keys.push_back (upperBound (predictions[k], 2.0));
    const auto rivals = std::min (keys.size(), static_cast<std::size_t> (confidencePoints));
    const auto order = orderByDescending (keys, rivals);

    // The best entry must stand first: the draws below compare f[0] with the maximum of the rest.
    std::vector<const Encoded*> all { &encoded[static_cast<std::size_t> (bestEntry)] };
    for (std::size_t k = 0; k < rivals; ++k)
        all.push_back (points[order[k]]);

    const auto toHistory = distancesToHistory (all);
    const auto between = distancesBetween (all);
    const auto block = history.size() * static_cast<std::size_t> (channelCount());
    std::vector<double> mean;
    for (std::size_t k = 0; k < all.size(); ++k)
        mean.push_back (model.predict (toHistory.data() + k * block).mean);

    Cholesky factor;
    // The covariance may fail to factor, for instance when points nearly coincide; no joint draw
    // is possible then.
    if (! factor.compute (model.jointCovariance (static_cast<int> (all.size()), toHistory.data(), between.data())))
        return lastConfidence;

    // A generator of its own, so that the figure neither uses nor moves the engine's draws and equal
    // histories give equal figures.
    MersenneTwister64 local { static_cast<std::uint64_t> (history.size()) ^ goldenRatio64 };
    const double margin = settings.ratingThresholds[2]; // within this the user would still say "Same"
    int wins = 0;
    for (int s = 0; s < confidenceSamples; ++s)
    {
        const auto f = posteriorSample (mean, factor.lower, local);
        // A skipped draw still counts in the divisor, so NaN draws lower the confidence.
        if (std::any_of (f.begin(), f.end(), [] (double v) { return std::isnan (v); }))
            continue; // no win
        const double rival = *std::max_element (f.begin() + 1, f.end());
        if (f[0] >= rival - margin)
            ++wins;
    }

    // conf = 0.65 clamp((f_best - f_start) / 2, 0, 1) + 0.35 wins / samples
    const auto& latent = model.latent;
    // Half the latent gain over the first history entry, limited to 0 ... 1. With latents 1.4 and
    // 0.4 the gain is 0.5, and with 120 wins of 200 the result is 0.65 * 0.5 + 0.35 * 0.6 = 0.535.
    const double gain = std::clamp ((latent[static_cast<std::size_t> (bestEntry)] - latent[0]) * 0.5, 0.0, 1.0);
    return static_cast<float> (0.65 * gain + 0.35 * static_cast<double> (wins) / confidenceSamples);
}

// Acquisition --------------------------------------------------------------------------------------------

int GuessEngine::choose (const std::vector<Scored>& scored, double fBest)
{
    if (scored.empty())
        return -1;

    // Setting 3 ignores the predictions and draws one of the scored candidates at random.
    if (settings.acquisition == 3)
        return scored[static_cast<std::size_t> (indexDraw (rng, static_cast<int> (scored.size())))].candidate;

    if (settings.acquisition == 0 || settings.acquisition == 1)
    {
        // 0: expected improvement over fBest + 0.01; 1: mean + beta sd. The first strictly largest wins.
        auto score = [&] (const PreferenceModel::Prediction& p)
        {
            const double sd = std::sqrt (p.variance);
            if (settings.acquisition == 1)
                return p.mean + settings.ucbBeta * sd;
            // With mean 0.51, fBest 0.30 and sd 0.2, o is 0.2 and z is 1, so the score is about
            // 0.2 * 0.841 + 0.2 * 0.242 = 0.217. The second term rewards uncertainty even where o
            // is negative.
            const double o = p.mean - fBest - 0.01;
            // With almost no spread the improvement is certain, and dividing by sd could give 0 /
            // 0.
            if (sd < 1e-12)
                return std::max (o, 0.0);
            const double z = o / sd;
            const double cdf = 0.5 * std::erfc (-z / std::sqrt (2.0));
            const double pdf = std::exp (-0.5 * z * z) * 0.3989422804014327;
            return o * cdf + sd * pdf;
        };
        std::size_t winner = 0;
        double top = score (scored.front().prediction);
        for (std::size_t k = 1; k < scored.size(); ++k)
        {
            const double s = score (scored[k].prediction);
            if (s > top)
            {
                top = s;
                winner = k;
            }
        }
        return scored[winner].candidate;
    }

    // Thompson sampling: one joint draw from the posterior over the most promising candidates.
    const auto pool = std::min (scored.size(), static_cast<std::size_t> (std::max (1, settings.thompsonPool)));
    const auto order = orderByDescending (upperBounds (scored, 2.0), pool);

    std::vector<const Encoded*> points;
    std::vector<double> mean;
    for (std::size_t k = 0; k < pool; ++k)
    {
        points.push_back (&scored[order[k]].encoded);
        mean.push_back (scored[order[k]].prediction.mean);
    }
    const auto toHistory = distancesToHistory (points);
    const auto between = distancesBetween (points);
    Cholesky factor;
    if (! factor.compute (model.jointCovariance (static_cast<int> (pool), toHistory.data(), between.data())))
        return scored[order.front()].candidate;

    const auto f = posteriorSample (mean, factor.lower, rng);
    std::size_t winner = 0;
    // A NaN never displaces a number, and a NaN in the lead gives way to the next value.
    for (std::size_t k = 1; k < f.size(); ++k)
        if (f[k] > f[winner] || std::isnan (f[winner]))
            winner = k; // strictly larger: the earlier one wins a tie
    // winner is a position in the pool, order maps it to scored, and scored holds the candidate
    // index that callers expect.
    return scored[order[winner]].candidate;
}

std::vector<int> GuessEngine::chooseSeveral (const std::vector<Scored>& scored, double fBest, int n)
{
    if (n < 2 || scored.size() <= 1)
    {
        const int one = choose (scored, fBest);
        return one >= 0 ? std::vector<int> { one } : std::vector<int> {};
    }

    std::vector<int> picks;
    auto listed = [&picks] (int candidate) { return std::find (picks.begin(), picks.end(), candidate) != picks.end(); };
    // Settings 0 and 1 return the same candidate at each call and the sampling ones can repeat
    // themselves, so the number of tries is limited: 16 for n = 4.
    const int attempts = std::max (1, 4 * n);
    for (int k = 0; k < attempts && static_cast<int> (picks.size()) < n; ++k)
    {
        const int pick = choose (scored, fBest);
        if (! listed (pick))
            picks.push_back (pick);
    }

    // Still short: the most promising by mean + sd.
    const auto order = orderByDescending (upperBounds (scored, 1.0), scored.size());
    // Fills the places that repeated picks left open. With three scored candidates and n = 4 the
    // result has three entries, so callers must accept fewer than n.
    for (std::size_t k = 0; k < order.size() && static_cast<int> (picks.size()) < n; ++k)
        if (! listed (scored[order[k]].candidate))
            picks.push_back (scored[order[k]].candidate);
    return picks;
}

} // namespace quorvane::guess
