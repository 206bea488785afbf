#include "GuessEngineFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    /** A search past its opening: the first gallery answered with its second tile (the perc). */
    GuessEngine openedEngine (bool described)
    {
        GuessEngine engine;
        if (described)
            engine.setListener (synthetic());
        engine.proposeGallery (4);
        engine.pickFromGallery (1);
        return engine;
    }

    std::map<int, int> countBySource (const std::vector<GuessEngine::Candidate>& candidates)
    {
        std::map<int, int> counts;
        for (const auto& c : candidates)
            ++counts[c.source];
        return counts;
    }

    /** Past the opening with the given settings, without a describer. */
    GuessEngine openedEngineWith (EngineSettings settings)
    {
        GuessEngine engine (1, settings);
        engine.proposeGallery (4);
        engine.pickFromGallery (1);
        return engine;
    }

    /** Settings under which a proposal of many returns every candidate that survived its filters:
        the upper confidence bound gives one answer, and the rest are filled in by mean + sd. */
    EngineSettings everySurvivor()
    {
        EngineSettings settings;
        settings.acquisition = 1;
        return settings;
    }

    std::vector<std::vector<float>> sortedPatches (const std::vector<Guess>& guesses)
    {
        std::vector<std::vector<float>> patches;
        for (const auto& g : guesses)
            patches.push_back (g.patch);
        std::sort (patches.begin(), patches.end());
        return patches;
    }

    GuessEngine::Scored scoredAt (int candidate, double mean, double variance)
    {
        GuessEngine::Scored s;
        s.candidate = candidate;
        s.prediction = { mean, variance };
        s.encoded = space().encode (defaultsWith ({ { "oscA_pos", 0.1f * static_cast<float> (candidate) } }));
        return s;
    }
}

TEST (GuessEngineCandidates, OnlyTheGeneratorCarriesOverBetweenCalls)
{
    // The first call refits the stale model on the way; nothing else may carry over, so a second
    // call from the same generator state makes the same list, and the list follows the generator.
    auto engine = openedEngine (false);
    ASSERT_TRUE (engine.dirty);
    const auto generator = engine.rng;
    const auto first = engine.generateCandidates (engine.current);
    ASSERT_FALSE (engine.dirty);
    const auto after = engine.rng;

    engine.rng = generator;
    const auto second = engine.generateCandidates (engine.current);
    ASSERT_EQ (first.size(), second.size());
    for (std::size_t k = 0; k < first.size(); ++k)
    {
        EXPECT_EQ (first[k].patch, second[k].patch) << k;
        EXPECT_EQ (first[k].source, second[k].source) << k;
        EXPECT_EQ (first[k].origin, second[k].origin) << k;
    }
    EXPECT_TRUE (engine.rng == after);

    const auto third = engine.generateCandidates (engine.current);
    std::size_t same = 0;
    for (std::size_t k = 0; k < std::min (first.size(), third.size()); ++k)
        same += first[k].patch == third[k].patch;
    EXPECT_LT (same, first.size() / 4);
}

TEST (GuessEngineCandidates, CountAndSharesFollowTheDescriber)
{
    for (bool described : { false, true })
    {
        auto engine = openedEngine (described);
        const auto candidates = engine.generateCandidates (engine.current);
        auto counts = countBySource (candidates);
        const int switches = counts[GuessSource::SwitchSection];
        EXPECT_LE (switches, 6);
        EXPECT_EQ (static_cast<int> (candidates.size()) - switches, described ? 96 : 400);

        // The start is the current entry, so there are no nudges of the current sound; the tiles
        // that lost to it form the top list, which gives a direction to shift along.
        EXPECT_EQ (counts[GuessSource::NudgeCurrent], 0);
        EXPECT_GT (counts[GuessSource::Shift], 0);
        EXPECT_GT (counts[GuessSource::Nudge], 0);
        EXPECT_GT (counts[GuessSource::FocusPerturb], 0);
        EXPECT_GT (counts[GuessSource::Jump], 0);
        for (const auto& c : candidates)
            EXPECT_EQ (c.origin, c.source == GuessSource::RandomArchetype ? -1 : engine.current);
    }
}

TEST (GuessEngineCandidates, WithoutDirectionsThereAreNoShifts)
{
    // Only the start entry is answered (a rating with no sound before it): no direction exists.
    GuessEngine engine;
    engine.rate (Rating::Warmer);
    Guess g;
    g.patch = space().archetype (Archetype::Bass);
    engine.acceptGuess (g);
    const auto candidates = engine.generateCandidates (0);
    auto counts = countBySource (candidates);
    EXPECT_EQ (counts[GuessSource::Shift], 0);
    EXPECT_EQ (counts[GuessSource::BorrowGroup], 0); // no top entry to borrow from
    EXPECT_GT (counts[GuessSource::NudgeCurrent], 0);
    for (const auto& c : candidates)
    {
        if (c.source == GuessSource::NudgeCurrent)
        {
            EXPECT_EQ (c.origin, 1);
        }
    }
}

TEST (GuessEngineCandidates, ShiftsMoveAlongTheLearnedStepsOnly)
{
    // One Warmer rating for closing the filter: the rating's direction closes it further, the
    // direction towards the only other answered entry (the start) opens it again. Nothing else moves.
    GuessEngine engine;
    Guess g;
    g.patch = defaultsWith ({ { "flt1_cutoff", 2000.0f } });
    engine.acceptGuess (g);
    engine.rate (Rating::Warmer);
    const auto& start = engine.history[1].patch;
    const auto cutoff = static_cast<std::size_t> (at ("flt1_cutoff"));

    int closing = 0, opening = 0;
    for (const auto& c : engine.generateCandidates (1))
    {
        if (c.source != GuessSource::Shift)
            continue;
        closing += c.patch[cutoff] < start[cutoff];
        opening += c.patch[cutoff] > start[cutoff];
        for (std::size_t p = 0; p < start.size(); ++p)
        {
            if (p != cutoff)
            {
                EXPECT_EQ (c.patch[p], start[p]) << params::all()[p].id;
            }
        }
    }
    EXPECT_GT (closing, opening); // the newest rating's direction is taken at least half the time
    EXPECT_GT (opening, 0);
}

namespace
{
    /** The first candidate of the main loop, derived from the documented order of draws: after the
        six section switches, one draw picks the move (past the share of shifts, rescaled to the
        rest), then the move takes its own draws in order. For a shift only the source is derived. */
    struct FirstPass
    {
        int source = -1;
        std::vector<float> patch;
        int donorRank = -1; // for a borrowed group: the donor's place in the top list
    };

    /** One group of the list by weight relevance + 0.3. */
    int weightedGroupOf (const std::vector<int>& list, const std::vector<float>& relevance, MersenneTwister64& g)
    {
        double total = 0.0;
        for (int group : list)
            total += static_cast<double> (relevance[static_cast<std::size_t> (group)]) + 0.3;
        double c = uniformDraw (g) * total;
        for (int group : list)
        {
            c -= static_cast<double> (relevance[static_cast<std::size_t> (group)]) + 0.3;
            if (c <= 0.0)
                return group;
        }
        return list.back();
    }

    std::vector<int> groupsOf (const std::vector<int>& list, const std::vector<float>& relevance, MersenneTwister64& g)
    {
        if (list.empty())
            return {};
        std::vector<int> groups { weightedGroupOf (list, relevance, g) };
        if (list.size() >= 2 && uniformDraw (g) < 0.4)
        {
            const int second = weightedGroupOf (list, relevance, g);
            if (second != groups.front())
                groups.push_back (second);
        }
        return groups;
    }

    /** Expects a start entry with answered entries besides it, so that directions exist. */
    FirstPass expectedFirstPass (const GuessEngine& engine, int start, MersenneTwister64 g)
    {
        const auto& locks = engine.locked;
        const auto& startPatch = engine.history[static_cast<std::size_t> (start)].patch;
        const auto& currentPatch = engine.history[static_cast<std::size_t> (engine.current)].patch;
        const auto relevance = engine.relevance();
        for (int k = 0; k < 6; ++k)
            space().switchSection (startPatch, locks, g);

        auto top = engine.observedEntries();
        std::erase (top, start);
        std::stable_sort (top.begin(), top.end(), [&engine] (int x, int y)
                          { return engine.model.latent[static_cast<std::size_t> (x)] > engine.model.latent[static_cast<std::size_t> (y)]; });
        top.resize (std::min<std::size_t> (top.size(), 3));

        const bool described = static_cast<bool> (engine.listener);
        const auto& settings = engine.settings;
        auto scale = [&]
        {
            return described ? settings.minRadius * std::pow (settings.maxRadius / settings.minRadius, uniformDraw (g)) : engine.radius;
        };

        FirstPass pass;
        double u = uniformDraw (g);
        if (u < 0.15)
        {
            pass.source = GuessSource::Shift;
            return pass;
        }
        u = (u - 0.15) / 0.85;

        const auto movable = space().movableGroups (startPatch, locks);
        if (u < 0.7 || (start == engine.current && u < 0.8))
        {
            if (uniformDraw (g) >= settings.focusProbability)
            {
                const auto groups = groupsOf (movable, relevance, g);
                const double s = scale();
                pass = { GuessSource::Nudge, space().nudge (startPatch, groups, s, locks, g) };
            }
            else
            {
                auto groups = groupsOf (movable, relevance, g);
                if (movable.size() >= 3 && uniformDraw (g) < 0.5)
                    groups.push_back (movable[static_cast<std::size_t> (indexDraw (g, static_cast<int> (movable.size())))]);
                const double r = 0.1 + 0.4 * uniformDraw (g);
                pass = { GuessSource::FocusPerturb, space().perturb (startPatch, groups, r, 0.5, locks, g) };
            }
        }
        else if (u >= 0.8 && u < 0.95)
        {
            auto jumped = space().jump (startPatch, locks, g);
            if (uniformDraw (g) < 0.5)
                jumped = space().nudge (jumped, groupsOf (space().movableGroups (jumped, locks), relevance, g), 0.5 * engine.radius, locks, g);
            pass = { GuessSource::Jump, jumped };
        }
        else if (u >= 0.975 && ! top.empty())
        {
            pass = { GuessSource::BorrowGroup, startPatch };
            pass.donorRank = indexDraw (g, static_cast<int> (top.size()));
            const auto& donor = engine.history[static_cast<std::size_t> (top[static_cast<std::size_t> (pass.donorRank)])].patch;
            const int group = indexDraw (g, static_cast<int> (space().groups.size()));
            for (int d : space().dims)
                if (space().groupOf[static_cast<std::size_t> (d)] == group && ! locks[static_cast<std::size_t> (group)])
                    pass.patch[static_cast<std::size_t> (d)] = donor[static_cast<std::size_t> (d)];
        }
        else if (u >= 0.95)
        {
            const auto kind = SearchSpace::openingOrder()[static_cast<std::size_t> (indexDraw (g, 6))];
            const auto archetype = space().archetype (kind);
            pass = { GuessSource::RandomArchetype, space().perturb (archetype, space().movableGroups (archetype, noLocks()), 0.08, 0.15, noLocks(), g) };
        }
        else
        {
            const auto groups = groupsOf (space().movableGroups (currentPatch, locks), relevance, g);
            const double s = scale();
            pass = { GuessSource::NudgeCurrent, space().nudge (currentPatch, groups, s, locks, g) };
        }
        return pass;
    }
}

TEST (GuessEngineCandidates, EveryMoveTakesItsDrawsInTheDocumentedOrder)
{
    // Five distinct sounds; the bass is best, the others answered, the defaults current. Over many
    // generator states the first candidate after the section switches must be exactly the derived one.
    EngineSettings settings;
    settings.describedCandidates = 1; // three candidates per call: only the first is derived
    GuessEngine base (1, settings);
    for (auto kind : { Archetype::Pad, Archetype::Bass, Archetype::Lead, Archetype::Fx })
    {
        HistoryEntry entry;
        entry.patch = space().archetype (kind);
        base.addEntry (entry);
    }
    base.events = { { 3, 2, 1, 1 }, { 3, 2, 3, 1 }, { 3, 2, 4, 1 }, { 3, 2, 0, 1 }, { 0, 3, 1, 4 }, { 0, 4, 3, 2 } };
    base.setListener (synthetic());
    base.setLocked (groupIndex ("lfo2"), true);
    ASSERT_EQ (base.bestIndex(), 2);

    for (int current : { 0, 2 })
    {
        SCOPED_TRACE (current);
        base.current = current;
        std::map<int, int> checked;
        std::set<int> donorRanks;
        for (std::uint64_t seed = 1; seed <= 300 && ! HasFailure(); ++seed)
        {
            auto engine = base;
            engine.rng.seed (seed);
            const auto expected = expectedFirstPass (engine, 2, engine.rng);
            const auto candidates = engine.generateCandidates (2);
            const auto& first = candidates[candidates.size() - 3];
            ASSERT_EQ (first.source, expected.source) << "seed " << seed;
            if (expected.source != GuessSource::Shift)
            {
                EXPECT_EQ (first.patch, expected.patch) << "seed " << seed << " source " << first.source;
            }
            ++checked[expected.source];
            if (expected.source == GuessSource::BorrowGroup)
                donorRanks.insert (expected.donorRank);
        }
        for (int source : { GuessSource::Shift, GuessSource::Nudge, GuessSource::FocusPerturb, GuessSource::Jump,
                            GuessSource::BorrowGroup, GuessSource::RandomArchetype })
            EXPECT_GT (checked[source], 0) << "no case of source " << source;
        EXPECT_EQ (checked[GuessSource::NudgeCurrent] > 0, current != 2);
        EXPECT_GT (donorRanks.size(), 1u);
    }
}

TEST (GuessEngineCandidates, MovesLeaveLockedGroupsAlone)
{
    auto engine = openedEngine (false);
    for (const char* id : { "oscA", "filter1", "ampEnv", "fx" })
        engine.setLocked (groupIndex (id), true);

    const auto& start = engine.history[static_cast<std::size_t> (engine.current)].patch;
    for (const auto& c : engine.generateCandidates (engine.current))
    {
        if (c.source == GuessSource::RandomArchetype)
            continue; // the proposal puts locked groups back on these
        for (const char* id : { "oscA", "filter1", "ampEnv", "fx" })
            EXPECT_EQ (groupValues (c.patch, groupIndex (id)), groupValues (start, groupIndex (id))) << c.source << " " << id;
    }
}

TEST (GuessEngineProposal, HintGuessesAreVariedArchetypesAndUseTheHintUp)
{
    GuessEngine engine;
    engine.setLocked (groupIndex ("fx"), true);
    engine.setHint (Archetype::Bass);
    const auto guesses = engine.propose (3);

    ASSERT_EQ (guesses.size(), 3u);
    const auto bass = space().archetype (Archetype::Bass);
    for (const auto& g : guesses)
    {
        EXPECT_EQ (g.source, GuessSource::Hint);
        EXPECT_EQ (g.archetype, Archetype::Bass);
        EXPECT_EQ (groupValues (g.patch, groupIndex ("fx")), groupValues (space().defaults(), groupIndex ("fx")));
        EXPECT_EQ (value (g.patch, "flt1_type"), value (bass, "flt1_type")); // variations leave choices alone
        EXPECT_EQ (g.kind, 1); // the bass changes oscillator and filter choices
    }
    EXPECT_NE (guesses[0].patch, guesses[1].patch);
    EXPECT_FALSE (engine.hint.has_value());
    EXPECT_TRUE (engine.openingDone);
    EXPECT_EQ (engine.shownArchetypes, std::vector<Archetype> { Archetype::Bass });

    // A hint outside the six archetypes asks for the pad.
    engine.setHint (static_cast<Archetype> (9));
    const auto pad = engine.propose (1);
    EXPECT_EQ (pad[0].source, GuessSource::Hint);
    EXPECT_EQ (pad[0].archetype, Archetype::Pad);
    EXPECT_EQ (engine.shownArchetypes.back(), Archetype::Pad);
}

// The list answers whether a kind was shown and whether two were: a kind hinted
// again counts towards two, and hinting for ever keeps the list short.
TEST (GuessEngineProposal, HintedKindsAreListedOnceBeyondTheSecond)
{
    GuessEngine engine;
    for (int round = 0; round < 50; ++round)
    {
        engine.setHint (Archetype::Bass);
        engine.propose (1);
    }
    EXPECT_EQ (engine.shownArchetypes, (std::vector<Archetype> { Archetype::Bass, Archetype::Bass }));

    engine.setHint (Archetype::Lead);
    engine.propose (1);
    engine.setHint (Archetype::Lead);
    engine.propose (1);
    EXPECT_EQ (engine.shownArchetypes, (std::vector<Archetype> { Archetype::Bass, Archetype::Bass, Archetype::Lead }));
}

TEST (GuessEngineProposal, UnfittedModelOffersTheArchetypesLeftThenNudgesTheCurrentSound)
{
    GuessEngine engine;
    engine.openingDone = true;
    engine.shownArchetypes = { Archetype::Pad, Archetype::Perc, Archetype::Bass, Archetype::Lead };
    const auto guesses = engine.propose (4);

    ASSERT_EQ (guesses.size(), 4u);
    EXPECT_EQ (guesses[0].source, GuessSource::Opening);
    EXPECT_EQ (guesses[1].source, GuessSource::Opening);
    EXPECT_FALSE (guesses[0].archetype.has_value());
    EXPECT_EQ (guesses[2].source, GuessSource::FallbackNudge);
    EXPECT_EQ (guesses[3].source, GuessSource::FallbackNudge);
    EXPECT_EQ (engine.shownArchetypes.size(), 6u);
    EXPECT_FALSE (engine.lastGuessFromModel);
    EXPECT_EQ (guesses[2].kind, 0); // a nudge never changes a choice
    EXPECT_NE (guesses[2].patch, space().defaults());
}

TEST (GuessEngineProposal, OpeningWithEveryArchetypeShownGoesOnToTheModel)
{
    auto engine = openedEngine (false);
    engine.openingDone = false;
    engine.shownArchetypes = SearchSpace::openingOrder();
    const auto guesses = engine.propose (1);
    ASSERT_EQ (guesses.size(), 1u);
    EXPECT_NE (guesses[0].source, GuessSource::Opening);
    EXPECT_TRUE (engine.lastGuessFromModel);
}

TEST (GuessEngineProposal, ModelGuessesChangeTheSoundAndCarryDescriptionsOnlyWithADescriber)
{
    for (bool described : { false, true })
    {
        auto engine = openedEngine (described);
        const auto current = engine.encoded[static_cast<std::size_t> (engine.current)];
        const auto guesses = engine.propose (4);
        ASSERT_EQ (guesses.size(), 4u);
        std::set<std::vector<float>> distinct;
        for (const auto& g : guesses)
        {
            distinct.insert (g.patch);
            EXPECT_EQ (g.sound.isComplete(), described);
            if (described)
            {
                EXPECT_EQ (g.sound, synthetic().describe (g.patch));
                EXPECT_GE (Perception::distance (g.sound, engine.history[static_cast<std::size_t> (engine.current)].sound), 0.08);
            }
            EXPECT_GE (space().perceptualChange (space().encode (g.patch), current), described ? 0.0008 : 0.008);
            EXPECT_GE (g.confidence, 0.0f);
            EXPECT_LE (g.confidence, 1.0f);
        }
        EXPECT_EQ (distinct.size(), 4u);
        EXPECT_TRUE (engine.lastGuessFromModel);
    }
}

TEST (GuessEngineProposal, UndescribedCurrentSoundLeavesOnlyNudgesOfTheBest)
{
    // The describer fails for small batches, so entries and tiles stay undescribed while candidates
    // are described: every described change is then 0 and no candidate survives.
    GuessEngine engine;
    engine.setListener ([] (const std::vector<const std::vector<float>*>& batch)
    {
        return batch.size() < 5 ? std::vector<Descriptor> {} : synthetic() (batch);
    });
    engine.proposeGallery (4);
    engine.pickFromGallery (2);
    ASSERT_FALSE (engine.history[static_cast<std::size_t> (engine.current)].sound.isComplete());

    const int bestEntry = engine.bestIndex();
    const auto guesses = engine.propose (2);
    ASSERT_EQ (guesses.size(), 2u);
    for (const auto& g : guesses)
    {
        EXPECT_EQ (g.source, GuessSource::Nudge);
        EXPECT_FALSE (g.sound.isComplete());
        EXPECT_EQ (g.kind, 0);
        EXPECT_NE (g.patch, engine.history[static_cast<std::size_t> (bestEntry)].patch);
    }
}

TEST (GuessEngineProposal, ThirdModelSingleInARowSwitchesASection)
{
    auto engine = openedEngine (true);
    engine.singlesWithoutSwitch = 2;
    const auto g = engine.propose (1);
    ASSERT_EQ (g.size(), 1u);
    EXPECT_EQ (g[0].source, GuessSource::SwitchSection);
    EXPECT_EQ (engine.singlesWithoutSwitch, 0);
}

TEST (GuessEngineProposal, ChooseSeveralListsDistinctCandidatesAndFillsByUpperBound)
{
    auto engine = openedEngine (false);
    const std::vector<GuessEngine::Scored> two { scoredAt (7, 0.1, 0.01), scoredAt (3, 0.5, 0.01) };
    const auto picks = engine.chooseSeveral (two, 0.0, 4);
    ASSERT_EQ (picks.size(), 2u);
    EXPECT_NE (picks[0], picks[1]);

    // Upper confidence bound always gives the same answer; the rest follow mean + sd, highest first.
    EngineSettings ucb;
    ucb.acquisition = 1;
    GuessEngine byBound (1, ucb);
    const std::vector<GuessEngine::Scored> four { scoredAt (0, 0.0, 1.0), scoredAt (1, 0.9, 0.04), scoredAt (2, 0.5, 0.25), scoredAt (3, 1.05, 0.0001) };
    EXPECT_EQ (byBound.choose (four, 0.0), 1); // 0.9 + 0.2 beats 1.06, 1.0 and 1.0
    EXPECT_EQ (byBound.chooseSeveral (four, 0.0, 3), (std::vector<int> { 1, 3, 0 })); // the earlier of two equal bounds

    // Expected improvement over fBest + 0.01.
    EngineSettings ei;
    ei.acquisition = 0;
    GuessEngine byImprovement (1, ei);
    EXPECT_EQ (byImprovement.choose (four, 1.0), 0); // only a wide posterior can still improve much on 1.01
    EXPECT_EQ (byImprovement.choose ({ scoredAt (4, 2.0, 1e-30), scoredAt (5, 1.0, 0.01) }, 0.0), 4);
}

TEST (GuessEngineProposal, ConfidenceDependsOnTheHistoryNotOnTheGenerator)
{
    auto engine = openedEngine (false);
    engine.updateModel();
    const int bestEntry = engine.best;
    ASSERT_GE (bestEntry, 0);

    std::vector<Encoded> points;
    std::vector<PreferenceModel::Prediction> predictions;
    MersenneTwister64 g (3);
    for (int k = 0; k < 30; ++k)
    {
        auto p = space().nudge (engine.history[static_cast<std::size_t> (bestEntry)].patch, { 0, 4, 6 }, 0.3, engine.locked, g);
        points.push_back (space().encode (p));
    }
    std::vector<const Encoded*> pointers;
    for (auto& e : points)
    {
        pointers.push_back (&e);
        predictions.push_back ({ 0.0, 0.5 });
    }

    const float first = engine.estimateConfidence (bestEntry, pointers, predictions);
    engine.rng.seed (12345);
    const float second = engine.estimateConfidence (bestEntry, pointers, predictions);
    EXPECT_EQ (first, second);
    EXPECT_GE (first, 0.0f);
    EXPECT_LE (first, 1.0f);

    // 0.65 times the best entry's gain over the start (half the latent difference, at most 1) plus
    // 0.35 times the share of 200 posterior draws that the best entry wins.
    const auto& latent = engine.model.latent;
    const double gain = std::clamp ((latent[static_cast<std::size_t> (bestEntry)] - latent[0]) * 0.5, 0.0, 1.0);
    const double wins = (first - 0.65 * gain) / 0.35 * 200.0;
    EXPECT_GE (wins, -1e-3);
    EXPECT_LE (wins, 200.0 + 1e-3);
    EXPECT_NEAR (wins, std::round (wins), 1e-3);

    // Measured from the start entry itself there is no gain, so only the sampled share counts.
    const float fromStart = engine.estimateConfidence (0, pointers, predictions);
    EXPECT_LE (fromStart, 0.35f);

    engine.lastConfidence = 0.42f;
    EXPECT_EQ (engine.estimateConfidence (bestEntry, {}, {}), 0.42f);
}

TEST (GuessEngineProposal, ThompsonSamplingFollowsTheDrawNotTheMean)
{
    // Two distant candidates whose means differ by far less than their spread: a joint posterior draw
    // picks either, while the higher mean alone would always pick the second.
    auto engine = openedEngine (false);
    engine.updateModel(); // the posterior the draw comes from
    const std::vector<GuessEngine::Scored> close { scoredAt (1, 0.0, 0.5), scoredAt (9, 0.001, 0.5) };
    std::map<int, int> picks;
    for (int k = 0; k < 40; ++k)
        ++picks[engine.choose (close, 0.0)];
    EXPECT_GT (picks[1], 5);
    EXPECT_GT (picks[9], 5);
}

TEST (GuessEngineProposal, ThompsonPoolHoldsTheHighestUpperBoundsUpToItsLimit)
{
    // With a pool of two, only the two candidates with the highest mean + 2 sd take part in the
    // draw, although three others have far higher means.
    EngineSettings settings;
    settings.thompsonPool = 2;
    auto engine = openedEngineWith (settings);
    engine.updateModel();
    const std::vector<GuessEngine::Scored> scored {
        scoredAt (2, 0.0, 0.0), scoredAt (5, -3.0, 4.0), scoredAt (3, 0.0, 0.0), scoredAt (6, -3.0, 4.0), scoredAt (4, 0.0, 0.0),
    };
    for (int k = 0; k < 20; ++k)
    {
        const int pick = engine.choose (scored, 0.0);
        EXPECT_TRUE (pick == 5 || pick == 6) << pick;
    }
}

TEST (GuessEngineProposal, ConfidenceCountsARivalWithinTheSameMarginAsAWin)
{
    // Rivals that are the best sound but for a trace of one parameter: their draws follow the best
    // entry's within far less than the 0.15 of a "Same", so every draw is a win.
    auto engine = openedEngine (false);
    const int bestEntry = engine.bestIndex();
    ASSERT_GE (bestEntry, 0);
    std::vector<Encoded> rivals;
    for (float shift : { 1e-4f, 2e-4f, 3e-4f })
    {
        auto patch = engine.history[static_cast<std::size_t> (bestEntry)].patch;
        value (patch, "oscA_pos") += shift;
        rivals.push_back (space().encode (patch));
    }
    std::vector<const Encoded*> points;
    for (const auto& e : rivals)
        points.push_back (&e);
    const std::vector<PreferenceModel::Prediction> predictions (3, PreferenceModel::Prediction { 0.0, 1.0 });

    const auto& latent = engine.model.latent;
    const double gain = std::clamp ((latent[static_cast<std::size_t> (bestEntry)] - latent[0]) * 0.5, 0.0, 1.0);
    EXPECT_NEAR (engine.estimateConfidence (bestEntry, points, predictions), 0.65 * gain + 0.35, 1e-6);
}

TEST (GuessEngineProposal, NoProposalRepeatsAHeardSound)
{
    // The best sound A and a liked sound B differ in the filter alone, so a borrowed group copies
    // either A or B back: every such candidate repeats a heard patch and must be dropped.
    GuessEngine engine (1, everySurvivor());
    const auto a = space().archetype (Archetype::Lead);
    auto b = a;
    value (b, "flt1_cutoff") = 500.0f;
    for (const auto& patch : { a, b })
    {
        HistoryEntry entry;
        entry.patch = patch;
        engine.addEntry (entry);
    }
    engine.events = { { 3, 1, 2, 1 }, { 3, 1, 0, 1 }, { 3, 2, 0, 1 } };
    engine.openingDone = true;
    ASSERT_EQ (engine.bestIndex(), 1);
    ASSERT_EQ (engine.current, 0);

    const auto guesses = engine.propose (400);
    ASSERT_GT (guesses.size(), 100u);
    for (const auto& g : guesses)
        for (const auto& heard : engine.history)
            EXPECT_NE (g.patch, heard.patch) << "source " << g.source;
}

TEST (GuessEngineProposal, DescribedCandidatesStayWithinTheSoundRadiusOrAreTheNearestBeyondIt)
{
    // A first proposal with an unlimited sound radius shows every described candidate that changes
    // the sound enough; the same state with a smaller radius must show those within it (and every
    // section switch), topped up to eight with the nearest ones beyond it.
    auto base = openedEngineWith (everySurvivor());
    base.setListener (synthetic());
    base.updateModel();
    ASSERT_EQ (base.best, base.current);
    const auto& startSound = base.history[static_cast<std::size_t> (base.current)].sound;

    auto unlimited = base;
    unlimited.soundRadius = 1e9;
    const auto all = unlimited.propose (64);
    struct Shown
    {
        std::vector<float> patch;
        double fromOrigin;
        bool isSwitch;
    };
    std::vector<Shown> shown;
    std::vector<double> distances;
    for (const auto& g : all)
    {
        const bool isSwitch = g.source == GuessSource::SwitchSection;
        const double d = g.source == GuessSource::RandomArchetype ? 0.0 : Perception::distance (g.sound, startSound);
        shown.push_back ({ g.patch, d, isSwitch });
        if (! isSwitch)
            distances.push_back (d);
    }
    std::sort (distances.begin(), distances.end());
    ASSERT_GE (distances.size(), 16u);

    for (double radius : { distances[12] + 1e-9, 0.5 * distances[0] })
    {
        const bool toppedUp = radius < distances[0]; // only the section switches lie within it
        SCOPED_TRACE (radius);
        std::vector<std::vector<float>> expected;
        std::vector<const Shown*> beyond;
        for (const auto& s : shown)
        {
            if (s.isSwitch || s.fromOrigin <= radius)
                expected.push_back (s.patch);
            else
                beyond.push_back (&s);
        }
        ASSERT_EQ (expected.size() < 8, toppedUp) << "a radius that holds fewer than eight";
        std::sort (beyond.begin(), beyond.end(), [] (const Shown* x, const Shown* y) { return x->fromOrigin < y->fromOrigin; });
        for (std::size_t k = 0; k < beyond.size() && expected.size() < 8; ++k)
            expected.push_back (beyond[k]->patch);
        std::sort (expected.begin(), expected.end());

        auto limited = base;
        limited.soundRadius = radius;
        EXPECT_EQ (sortedPatches (limited.propose (64)), expected);
    }
}

TEST (GuessEngineProposal, ADescriberLowersTheParameterChangeThresholdTenfold)
{
    // With a describer the parameter filter only weeds out what cannot sound different (a tenth of
    // minChange); how much a candidate changes the sound is then judged from its description.
    auto settings = everySurvivor();
    settings.minChange = 0.5;
    settings.minDescribedChange = 0.0;
    auto engine = openedEngineWith (settings);
    engine.setListener (synthetic());
    engine.soundRadius = 1e9;
    const auto current = engine.encoded[static_cast<std::size_t> (engine.current)];

    int belowUndescribedThreshold = 0;
    for (const auto& g : engine.propose (64))
    {
        const double change = space().perceptualChange (space().encode (g.patch), current);
        EXPECT_GE (change, 0.05);
        belowUndescribedThreshold += change < 0.5;
    }
    EXPECT_GT (belowUndescribedThreshold, 0);
}

} // namespace quorvane::guess
