/*
 * Feeds ratings, comparisons, edits and recalls to a GuessEngine and checks what they leave
 * behind. A fresh engine holds one entry, the default sound at index 0, and answers become events
 * of the form { type, a, b, value }, where a and b are history indices. The engine turns events
 * into intervals for its preference model; the fitted model then yields the best entry, the length
 * scales and the relevance of the groups. Several tests write history or events directly, and
 * those that then query the model set dirty first, so that the query refits it instead of using an
 * old fit.
 */
#include "GuessEngineFixture.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    using Event = GuessEngine::Event;

    // Two patches made here differ in the cutoff alone, and the same hz gives an equal patch, so
    // tests can compare whole patches exactly.
    std::vector<float> withCutoff (float hz) { return defaultsWith ({ { "flt1_cutoff", hz } }); }

    /** Appends one unanswered entry per cutoff, leaving the current sound where it was. */
    void addEntriesWithCutoffs (GuessEngine& engine, std::initializer_list<float> cutoffsHz)
    {
        for (float hz : cutoffsHz)
        {
            // The entry keeps its default flags, under which it counts as shown: it can become the
            // best entry as soon as an event names it.
            HistoryEntry entry;
            entry.patch = withCutoff (hz);
            engine.addEntry (entry);
        }
    }

    /** An engine that has just made `patch` its current guess from a model proposal. */
    GuessEngine afterModelGuess (const std::vector<float>& patch = withCutoff (900.0f))
    {
        // The accepted guess becomes entry 1 and the current sound, with the default sound, entry
        // 0, as the previous one. A rating therefore compares 1 with 0.
        GuessEngine engine;
        Guess g;
        g.patch = patch;
        engine.acceptGuess (g);
        // Set by hand because this guess did not come out of propose(). Without the flag a rating
        // would leave the trust region alone.
        engine.lastGuessFromModel = true;
        return engine;
    }
}

// At most one edit is pending, and it is held against the current sound: returning to that sound
// leaves nothing to record.
TEST (GuessEngineAnswers, AnEditEqualToTheCurrentSoundWithdrawsThePendingEdit)
{
    GuessEngine engine;
    engine.soundChanged (withCutoff (700.0f));
    ASSERT_TRUE (engine.pendingTweak.has_value());
    engine.soundChanged (space().defaults());
    EXPECT_FALSE (engine.pendingTweak.has_value());
    // A rating records a pending edit as an entry first, so a history still of size 1 shows that
    // the edit is really gone.
    engine.rate (Rating::Warmer);
    EXPECT_EQ (engine.history.size(), 1u);
}

// rate() first turns the pending edit into entry 1 and makes it current, then applies the rating
// to it. Only the last of several edits counts: 700 Hz never reaches the history.
TEST (GuessEngineAnswers, AnEditBecomesAnEntryPreferredOverItsSourceBeforeTheRating)
{
    GuessEngine engine;
    // An edit has no confidence of its own, so its entry takes over this last one.
    engine.lastConfidence = 0.4f;
    engine.soundChanged (withCutoff (700.0f));
    engine.soundChanged (withCutoff (650.0f)); // replaces the first
    engine.rate (Rating::Warmer);

    ASSERT_EQ (engine.history.size(), 2u);
    const auto& edit = engine.history[1];
    EXPECT_EQ (edit.patch, withCutoff (650.0f));
    EXPECT_TRUE (edit.fromTweak);
    EXPECT_TRUE (edit.shown);
    EXPECT_EQ (edit.confidence, 0.4f);
    EXPECT_EQ (edit.rating, Rating::Warmer);
    EXPECT_EQ (engine.current, 1);
    EXPECT_EQ (engine.previous, 0);
    // The order matters: first the edit preferred over its source (type 2, value 1), then the
    // rating of 1 against 0 (type 0, value 4 for Warmer).
    const std::vector<Event> expected { { 2, 1, 0, 1 }, { 0, 1, 0, 4 } };
    EXPECT_EQ (engine.events, expected);
    EXPECT_FALSE (engine.pendingTweak.has_value());
}

// A second rating of the same two entries replaces the first event instead of adding one, so a
// change of mind does not reach the model as two contradicting answers.
TEST (GuessEngineAnswers, RatingThePairAgainKeepsOnlyTheLatest)
{
    auto engine = afterModelGuess();
    engine.rate (Rating::Colder);
    engine.rate (Rating::Hot);
    const std::vector<Event> expected { { 0, 1, 0, 5 } };
    EXPECT_EQ (engine.events, expected);
    EXPECT_EQ (engine.history[1].rating, Rating::Hot);

    engine.clearRating (1);
    EXPECT_TRUE (engine.events.empty());
    EXPECT_FALSE (engine.history[1].rating.has_value());
}

TEST (GuessEngineAnswers, ClearingARatingRemovesOnlyTheNewestOfThatEntry)
{
    GuessEngine engine;
    engine.addEntry ({});
    engine.addEntry ({});
    // Entry 1 is the rated side (a) of two type 0 events, and the later one, { 0, 1, 2, 4 }, has
    // to go. The type 3 event about entry 1 stays, and so does the last event, where entry 1 is
    // only the sound compared with.
    engine.events = { { 0, 1, 0, 2 }, { 3, 1, 2, 1 }, { 0, 1, 2, 4 }, { 0, 2, 1, 3 } };
    engine.clearRating (1);
    const std::vector<Event> expected { { 0, 1, 0, 2 }, { 3, 1, 2, 1 }, { 0, 2, 1, 3 } };
    EXPECT_EQ (engine.events, expected);

    engine.clearRating (7); // outside the history
    EXPECT_EQ (engine.events, expected);
}

// The first sound of a search has nothing before it to be warmer or colder
// than: its rating is refused. An edit of it has its source before it.
TEST (GuessEngineAnswers, ARatingWithoutAPreviousSoundIsRefused)
{
    GuessEngine engine;
    EXPECT_FALSE (engine.canRate());
    engine.rate (Rating::Hot);
    EXPECT_TRUE (engine.events.empty());
    EXPECT_FALSE (engine.history[0].rating.has_value());

    engine.soundChanged (withCutoff (700.0f));
    // The pending edit is enough to allow a rating although the history still has one entry:
    // rate() will record it as entry 1, with entry 0 before it.
    EXPECT_TRUE (engine.canRate());
    engine.rate (Rating::Hot);
    const std::vector<Event> expected { { 2, 1, 0, 1 }, { 0, 1, 0, 5 } };
    EXPECT_EQ (engine.events, expected);
}

// Such a rating saved before it was refused is restored as it was, and
// still teaches the model nothing.
TEST (GuessEngineAnswers, ARatingWithoutAPreviousSoundSavedBeforeIsKeptButTeachesNothing)
{
    GuessEngine saved;
    // rate() would refuse this rating, so the saved state is made by changing a snapshot. The -1
    // in the event stands for no other entry. Entry 0 then counts as observed, but without a pair
    // there is no observation, and so no best entry.
    auto s = saved.snapshot();
    s.history[0].rating = Rating::Hot;
    s.events = { { 0, 0, -1, 5 } };

    GuessEngine engine;
    engine.restore (s);
    EXPECT_EQ (engine.history[0].rating, Rating::Hot);
    EXPECT_EQ (engine.events, s.events);
    EXPECT_TRUE (engine.observations().empty());
    EXPECT_EQ (engine.observedEntries(), std::vector<int> { 0 });
    EXPECT_EQ (engine.bestIndex(), -1);
}

// Hot ends the opening if it rates the latest guess and enough came before. Two shown archetypes
// suffice after one guess, and six guesses suffice with no archetype shown; one guess with one
// archetype does not.
TEST (GuessEngineAnswers, HotEndsTheOpeningOnlyForTheLatestGuessWithEnoughBehindIt)
{
    struct Case
    {
        int guessesMade;
        int archetypesShown;
        bool ratesTheLatestGuess;
        bool endsOpening;
    };
    const Case cases[] = {
        { 1, 0, true, false },
        { 1, 1, true, false },
        { 1, 2, true, true },
        { 6, 0, true, true },
        { 6, 2, false, false },
    };
    for (const auto& c : cases)
    {
        auto engine = afterModelGuess();
        engine.guessesMade = c.guessesMade;
        // The same kind is repeated on purpose: the length of the list counts, not the number of
        // different kinds.
        engine.shownArchetypes.assign (static_cast<std::size_t> (c.archetypesShown), Archetype::Pad);
        // Entry 1 stays the current sound, but it no longer is the guess the engine made last.
        if (! c.ratesTheLatestGuess)
            engine.lastGuess = 0;
        engine.rate (Rating::Hot);
        EXPECT_EQ (engine.openingDone, c.endsOpening) << c.guessesMade << " " << c.archetypesShown;
    }
}

// The factors are 0.5 for WayOff, 0.6 for the second Colder in a row, 1.3 for the second Warmer,
// 1.1 for Same and 0.75 for Hot, with the result held within 0.05 ... 0.6. A count starts again
// after it took effect and is broken by the opposite rating, while Same leaves it: Warmer, Same,
// Warmer gives 0.3 * 1.1 * 1.3 = 0.429.
TEST (GuessEngineAnswers, TrustRegionFollowsTheRatingsOfModelGuesses)
{
    struct Case
    {
        const char* name;
        double startRadius;
        std::vector<Rating> ratings;
        double radius;
    };
    const Case cases[] = {
        { "way off halves", 0.3, { Rating::WayOff }, 0.15 },
        { "one colder waits", 0.3, { Rating::Colder }, 0.3 },
        { "two colder shrink once", 0.3, { Rating::Colder, Rating::Colder }, 0.18 },
        { "and count again", 0.3, { Rating::Colder, Rating::Colder, Rating::Colder }, 0.18 },
        { "two warmer grow", 0.3, { Rating::Warmer, Rating::Warmer }, 0.39 },
        { "warmer colder warmer never grows", 0.3, { Rating::Warmer, Rating::Colder, Rating::Warmer }, 0.3 },
        { "same widens", 0.3, { Rating::Same }, 0.33 },
        { "same keeps the count", 0.3, { Rating::Warmer, Rating::Same, Rating::Warmer }, 0.3 * 1.1 * 1.3 },
        { "hot narrows", 0.3, { Rating::Hot }, 0.225 },
        { "clamped above", 0.6, { Rating::Same }, 0.6 },
        { "clamped below", 0.06, { Rating::WayOff }, 0.05 },
    };

    for (const auto& c : cases)
    {
        GuessEngine engine;
        engine.radius = c.startRadius;
        double expectedSoundRadius = engine.soundRadius;
        for (auto rating : c.ratings)
        {
            // The sound radius follows the change the parameter radius really made, after
            // clamping. From 0.06, WayOff gives 0.05 and not 0.03, so the sound radius shrinks by
            // 0.05 / 0.06; at the upper limit of 0.6 the ratio is 1 and it stays.
            const double old = engine.radius;
            engine.updateTrustRegion (rating);
            expectedSoundRadius = std::clamp (expectedSoundRadius * engine.radius / old, 0.1, 2.0);
        }
        EXPECT_NEAR (engine.radius, c.radius, 1e-12) << c.name;
        EXPECT_NEAR (engine.soundRadius, expectedSoundRadius, 1e-12) << c.name;
    }

    // The loop takes the starting sound radius from the engine itself. This pins its actual value:
    // half of it is 0.3, so it starts at 0.6.
    GuessEngine engine;
    engine.updateTrustRegion (Rating::WayOff);
    EXPECT_DOUBLE_EQ (engine.soundRadius, 0.3);
}

// The first rating uses up lastGuessFromModel. Rating the same guess again may replace the answer,
// but must not halve the radius a second time.
TEST (GuessEngineAnswers, EachModelGuessAdaptsTheRadiusOnce)
{
    auto engine = afterModelGuess();
    engine.rate (Rating::WayOff);
    EXPECT_DOUBLE_EQ (engine.radius, 0.15);
    EXPECT_FALSE (engine.lastGuessFromModel);
    engine.rate (Rating::WayOff);
    EXPECT_DOUBLE_EQ (engine.radius, 0.15);

    auto notTheLatest = afterModelGuess();
    // After the recall entry 0 is current and entry 1 is previous, so the rating is accepted, but
    // it is not about the latest guess and leaves the radius at 0.3.
    notTheLatest.recall (0);
    notTheLatest.rate (Rating::WayOff);
    EXPECT_DOUBLE_EQ (notTheLatest.radius, 0.3);
}

// An interval bounds how much better a is than b in latent value. Ratings (type 0) split the line
// at -0.9, -0.15, 0.15 and 0.9, and values outside 1 ... 5 are clamped: -4 acts as 1 and 9 as 5.
// Types 1 to 3 only say which side won, each with its own noise. An unknown type such as 8 gets an
// unbounded interval, which says nothing.
TEST (GuessEngineAnswers, ObservationsTurnEventsIntoIntervals)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Event event;
        double lo, hi, noise;
    };
    const Case cases[] = {
        { { 0, 1, 0, 1 }, -inf, -0.9, 0.35 },
        { { 0, 1, 0, -4 }, -inf, -0.9, 0.35 },
        { { 0, 1, 0, 2 }, -0.9, -0.15, 0.35 },
        { { 0, 1, 0, 3 }, -0.15, 0.15, 0.35 },
        { { 0, 1, 0, 4 }, 0.15, 0.9, 0.35 },
        { { 0, 1, 0, 5 }, 0.9, inf, 0.35 },
        { { 0, 1, 0, 9 }, 0.9, inf, 0.35 },
        { { 1, 1, 0, 1 }, 0.0, inf, 0.35 },
        { { 1, 1, 0, 0 }, -inf, 0.0, 0.35 },
        { { 2, 1, 0, 1 }, 0.0, inf, 0.6 },
        { { 3, 1, 0, 1 }, 0.0, inf, 0.3 },
        { { 8, 1, 0, 1 }, -inf, inf, 0.25 },
    };
    for (const auto& c : cases)
    {
        GuessEngine engine;
        engine.events = { c.event, { 3, 1, -1, 1 } }; // the second names no other entry: skipped
        const auto o = engine.observations();
        ASSERT_EQ (o.size(), 1u);
        EXPECT_EQ (o[0].a, 1);
        EXPECT_EQ (o[0].b, 0);
        EXPECT_EQ (o[0].lo, c.lo) << c.event.type << " " << c.event.value;
        EXPECT_EQ (o[0].hi, c.hi) << c.event.type << " " << c.event.value;
        EXPECT_EQ (o[0].noise, c.noise) << c.event.type;
    }
}

TEST (GuessEngineAnswers, ComparisonNeedsABestThatIsNotTheCurrentSound)
{
    GuessEngine engine;
    engine.compareWithBest (Comparison::Warmer); // no answers, so no best
    EXPECT_TRUE (engine.events.empty());

    Guess g;
    g.patch = withCutoff (900.0f);
    // The guess becomes entry 1, and the Hot rating against entry 0 makes it both the best and the
    // current sound, so there is nothing to compare it with.
    engine.acceptGuess (g);
    engine.rate (Rating::Hot);
    ASSERT_EQ (engine.bestIndex(), 1);
    engine.compareWithBest (Comparison::Colder); // the current sound is the best
    EXPECT_EQ (engine.events.size(), 1u);

    g.patch = withCutoff (2500.0f);
    engine.acceptGuess (g);
    // Both comparisons are between entry 2 and the best entry 1, so the second replaces the first:
    // the rating of entry 1 and one comparison of value 1 remain.
    engine.compareWithBest (Comparison::Colder);
    engine.compareWithBest (Comparison::Warmer);
    EXPECT_EQ (engine.events.back(), (Event { 1, 2, 1, 1 }));
    EXPECT_EQ (engine.events.size(), 2u);
    EXPECT_EQ (engine.history[2].comparison, Comparison::Warmer);
}

// The pending edit is recorded as entry 2 before the jump, so the previous sound after the recall
// is the edit and not entry 1, from which it was made.
TEST (GuessEngineAnswers, RecallMovesTheCurrentSoundWithoutAnAnswer)
{
    auto engine = afterModelGuess();
    engine.bestIndex();
    engine.soundChanged (withCutoff (1200.0f));
    engine.recall (0);
    ASSERT_EQ (engine.history.size(), 3u); // the edit was recorded first
    EXPECT_EQ (engine.current, 0);
    EXPECT_EQ (engine.previous, 2);

    const auto events = engine.events;
    // Recalling the current entry or an index outside the three entries does nothing; above all it
    // must not overwrite the previous entry, on which the next rating depends.
    for (int index : { 0, -1, 3 })
    {
        engine.recall (index);
        EXPECT_EQ (engine.current, 0);
        EXPECT_EQ (engine.previous, 2);
    }
    EXPECT_EQ (engine.events, events);
}

TEST (GuessEngineAnswers, RecallAtAFullHistoryNamesTheEntryAskedFor)
{
    // Recording the pending edit drops entry 1 (the oldest that is not current) and renumbers the
    // rest: entry 3 is then at 2, and entry 1 is gone, so recalling it leaves the edit current.
    EngineSettings settings;
    settings.maxHistory = 6;
    struct Case
    {
        int asked;
        float expectedCutoffHz;
    };
    // Entry k has a cutoff of 100 * k Hz, so the cutoff tells which sound was reached. Using index
    // 3 unchanged after the renumbering would give 400 Hz, and index 5 would give the edit itself.
    for (const Case c : { Case { 3, 300.0f }, Case { 5, 500.0f }, Case { 1, 999.0f } })
    {
        GuessEngine engine (1, settings);
        addEntriesWithCutoffs (engine, { 100.0f, 200.0f, 300.0f, 400.0f, 500.0f });
        engine.soundChanged (withCutoff (999.0f));
        engine.recall (c.asked);

        ASSERT_EQ (engine.history.size(), 6u);
        EXPECT_EQ (value (engine.history[static_cast<std::size_t> (engine.current)].patch, "flt1_cutoff"), c.expectedCutoffHz) << c.asked;
    }
}

TEST (GuessEngineAnswers, BestIsTheMostPreferredShownEntryAndNeedsAnswers)
{
    auto engine = afterModelGuess();
    EXPECT_EQ (engine.bestIndex(), -1);
    // There is one relevance value for each of the 13 lock groups, all 0 as long as no answer
    // exists.
    EXPECT_EQ (engine.relevance(), std::vector<float> (13, 0.0f));

    Guess g;
    g.patch = space().archetype (Archetype::Lead);
    engine.acceptGuess (g);
    // The answers rank the entries 2, 1, 0. Written directly, they do not mark the model as stale,
    // so dirty has to be set as well.
    engine.events = { { 3, 2, 1, 1 }, { 3, 2, 0, 1 }, { 0, 1, 0, 5 } };
    engine.dirty = true;
    EXPECT_EQ (engine.bestIndex(), 2);

    engine.history[2].shown = false; // a tile that was not picked is never best
    engine.dirty = true;
    EXPECT_EQ (engine.bestIndex(), 1);

    for (float r : engine.relevance())
    {
        EXPECT_GE (r, 0.0f);
        EXPECT_LE (r, 1.0f);
    }
}

TEST (GuessEngineAnswers, OfEquallyLikedEntriesTheLaterIsBest)
{
    // Answers that carry no information leave every latent value at the prior's 0: all observed
    // entries tie, and the one with the highest index wins.
    GuessEngine engine;
    addEntriesWithCutoffs (engine, { 400.0f, 1600.0f, 6000.0f });
    // Type 8 gives unbounded intervals. Entry 3 appears in no event, so it is not observed and
    // cannot win the tie although its index is the highest.
    engine.events = { { 8, 2, 0, 1 }, { 8, 1, 0, 1 } };
    engine.dirty = true;
    ASSERT_EQ (engine.bestIndex(), 2);
    ASSERT_TRUE (engine.modelFitted);
    EXPECT_EQ (engine.model.latent[0], engine.model.latent[2]);

    engine.history[2].shown = false;
    engine.dirty = true;
    EXPECT_EQ (engine.bestIndex(), 1);
}

TEST (GuessEngineAnswers, LengthScaleSearchSpendsLessAsTheHistoryGrows)
{
    // The refit's length scales are those of the model's own search with the budget of its size:
    // 60 fits up to 40 entries, 20 up to 100, 6 beyond.
    struct Case
    {
        int entries;
        int budget;
        int otherBudget;
    };
    for (const Case c : { Case { 40, 60, 20 }, Case { 41, 20, 60 }, Case { 101, 6, 20 } })
    {
        SCOPED_TRACE (c.entries);
        // The user likes a darker filter and cares nothing for the wavetable position.
        GuessEngine engine;
        MersenneTwister64 g (7);
        float cutoffHz = 1000.0f;
        // Starts at 1 because the default sound already is entry 0; the history then has exactly
        // c.entries entries, on either side of a budget limit.
        for (int k = 1; k < c.entries; ++k)
        {
            HistoryEntry entry;
            entry.patch = withCutoff (200.0f + 4000.0f * static_cast<float> (uniformDraw (g)));
            value (entry.patch, "oscA_pos") = static_cast<float> (uniformDraw (g));
            engine.addEntry (entry);
            const float nowHz = value (entry.patch, "flt1_cutoff");
            // Each entry is rated against the one before it: Warmer (4) for a lower cutoff,
            // otherwise Colder (2). The random wavetable position never affects the answer.
            engine.events.push_back ({ 0, k, k - 1, nowHz < cutoffHz ? 4 : 2 });
            cutoffHz = nowHz;
        }
        engine.dirty = true;
        engine.updateModel();
        ASSERT_TRUE (engine.modelFitted);

        const auto observed = engine.observedEntries();
        std::vector<int> active;
        for (std::size_t ch = 0; ch < 19; ++ch)
        {
            // A channel takes part in the search only if some two observed entries differ in it;
            // in any other channel the answers cannot tell one length scale from another.
            bool differs = false;
            for (int i : observed)
                for (int j : observed)
                    differs = differs || (i != j && engine.pairDistances.pair (i, j)[ch] > 1e-9);
            if (differs)
                active.push_back (static_cast<int> (ch));
        }
        // Repeats the search on a new model with the engine's own distances and observations. The
        // results are compared exactly, so the search has to be deterministic.
        auto searched = [&] (int budget)
        {
            PreferenceModel model (19);
            model.setData (engine.pairDistances, engine.observations());
            model.fitLengthScales (active, 0.3, 0.7, budget);
            return model.lengthScales;
        };
        EXPECT_EQ (engine.lengthScales, searched (c.budget));
        EXPECT_NE (engine.lengthScales, searched (c.otherBudget)); // the budget makes a difference here
    }
}

TEST (GuessEngineAnswers, RelevanceGrowsAsALengthScaleShrinksBelowTheBase)
{
    auto engine = afterModelGuess();
    engine.rate (Rating::Warmer);
    engine.updateModel();
    ASSERT_TRUE (engine.modelFitted);

    // With q = 0.3 / l the relevance is (q^2 - 1) / 3 within 0 ... 1: nothing at the base length
    // scale or above, everything at half of it or below.
    const std::pair<double, float> scalesAndRelevance[] = {
        { 0.3, 0.0f }, { 0.6, 0.0f }, { 3.0, 0.0f }, { 0.25, 0.44f / 3.0f }, { 0.2, 1.25f / 3.0f }, { 0.15, 1.0f }, { 0.03, 1.0f },
    };
    for (std::size_t g = 0; g < std::size (scalesAndRelevance); ++g)
        engine.lengthScales[g] = scalesAndRelevance[g].first; // the model is fitted, so no refit replaces them

    // At 0.25, q is 1.2 and the relevance (1.44 - 1) / 3 = 0.147; at 0.15, q is 2 and it reaches
    // 1. At 0.03 the formula gives 33, which is cut to 1, and at 0.6 it is negative, which becomes
    // 0.
    const auto relevance = engine.relevance();
    for (std::size_t g = 0; g < std::size (scalesAndRelevance); ++g)
        EXPECT_NEAR (relevance[g], scalesAndRelevance[g].second, 1e-6f) << "length scale " << scalesAndRelevance[g].first;
}

TEST (GuessEngineAnswers, OnlyChannelsThatSeparateAnsweredEntriesAreTuned)
{
    // Every answered pair differs in the filter group alone: no other channel can be learned.
    GuessEngine engine;
    for (float hz : { 400.0f, 1600.0f, 6000.0f })
    {
        Guess g;
        g.patch = withCutoff (hz);
        engine.acceptGuess (g);
    }
    // This entry differs from the others in more than the filter, but no event names it, so its
    // differences must not open further channels to the search.
    HistoryEntry unanswered;
    unanswered.patch = space().archetype (Archetype::Fx);
    engine.addEntry (unanswered);
    engine.events = { { 0, 1, 0, 4 }, { 0, 2, 1, 5 }, { 0, 3, 2, 1 } };
    engine.dirty = true;
    engine.updateModel();
    ASSERT_TRUE (engine.modelFitted);

    const int filter = groupIndex ("filter1");
    // The channels are the lock groups followed by the perception groups. Those left out of the
    // search keep the base length scale exactly, hence the comparison without a tolerance.
    for (int c = 0; c < 19; ++c)
    {
        if (c == filter)
            continue;
        EXPECT_EQ (engine.lengthScales[static_cast<std::size_t> (c)], 0.3) << "channel " << c;
    }
    EXPECT_NE (engine.lengthScales[static_cast<std::size_t> (filter)], 0.3);
}

TEST (GuessEngineAnswers, VariedChangesOnlyAFewMovableParameters)
{
    GuessEngine engine;
    engine.setLocked (groupIndex ("oscA"), true); // ignored: the callers put locked groups back
    const auto pad = space().archetype (Archetype::Pad);
    int changedOscA = 0;
    // Each call draws anew and may leave oscA alone, so a change of the locked group is only
    // expected somewhere in the 40 calls. Every call has to change something, but never a global
    // parameter.
    for (int k = 0; k < 40; ++k)
    {
        const auto v = engine.varied (pad);
        ASSERT_EQ (v.size(), pad.size());
        EXPECT_EQ (globalValues (v), globalValues (pad));
        EXPECT_NE (v, pad);
        changedOscA += groupValues (v, groupIndex ("oscA")) != groupValues (pad, groupIndex ("oscA"));
    }
    EXPECT_GT (changedOscA, 0);
}

} // namespace quorvane::guess
