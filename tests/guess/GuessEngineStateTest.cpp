/*
 * Checks the state a GuessEngine carries between questions: history, the indices into it, events,
 * locks, radii, length scales, descriptions and the fitted model. The helpers build engines whose
 * entries can be told apart, and most tests then write engine fields directly to set up a case
 * before calling one operation. Since entries are named by position, the tests on a full history
 * follow each index through a drop. The restore tests take a snapshot, damage parts of it, and
 * check which parts are kept, mended or skipped. Several go on to ask further questions, because a
 * bad value may only show in the next proposal.
 */
#include "GuessEngineFixture.h"

#include <cmath>
#include <limits>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    // The sound stays empty here, so an engine that gets such an entry without a listener holds it
    // as not yet described.
    HistoryEntry entryWith (const std::vector<float>& patch)
    {
        HistoryEntry e;
        e.patch = patch;
        e.features = space().proxyFeatures (patch);
        return e;
    }

    /** Patches far apart from each other, so that the model can tell them apart. */
    std::vector<float> distinctPatch (int k)
    {
        // The archetype repeats after six, so the position value separates entries that share one:
        // k = 3 and k = 9 both use archetype 3, with oscA_pos 0.3 and 0.9.
        auto patch = space().archetype (static_cast<Archetype> (k % 6));
        value (patch, "oscA_pos") = 0.1f * static_cast<float> (k);
        return patch;
    }

    /** An engine whose history holds `count` distinct entries (the start entry first). */
    GuessEngine engineWithEntries (int count, EngineSettings settings = {})
    {
        // The constructor already supplies entry 0, so the loop starts at 1. As long as the limit
        // drops nothing, index k holds distinctPatch (k), which the tests use to work out what
        // they expect.
        GuessEngine engine (1, settings);
        for (int k = 1; k < count; ++k)
            engine.addEntry (entryWith (distinctPatch (k)));
        return engine;
    }

    using Event = GuessEngine::Event;

    /** Full length, and every value a finite number inside its parameter's range. */
    void expectInShape (const std::vector<float>& patch, const std::string& where)
    {
        // ASSERT leaves only this helper, not the calling test. It has to come before the loop,
        // because a longer patch would index the catalogue past its end.
        ASSERT_EQ (patch.size(), params::all().size()) << where;
        for (std::size_t i = 0; i < patch.size(); ++i)
        {
            const auto& entry = params::all()[i];
            EXPECT_TRUE (std::isfinite (patch[i]) && patch[i] >= entry.minValue && patch[i] <= entry.maxValue)
                << where << ": " << entry.id << " = " << patch[i];
        }
    }

    constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
    constexpr float inff = std::numeric_limits<float>::infinity();
}

TEST (GuessEngineState, NewEngineHoldsTheDefaultsAsItsOnlyEntry)
{
    GuessEngine engine;
    ASSERT_EQ (engine.history.size(), 1u);
    EXPECT_EQ (engine.history[0].patch, space().defaults());
    EXPECT_EQ (engine.current, 0);
    // -1 stands for no entry; previous and lastGuess use it the same way after a restore.
    EXPECT_EQ (engine.previous, -1);
    EXPECT_TRUE (engine.history[0].shown);
    EXPECT_FALSE (engine.history[0].sound.isComplete());
    EXPECT_EQ (engine.radius, 0.3);
    EXPECT_EQ (engine.soundRadius, 0.6);
    EXPECT_EQ (engine.lengthScales, std::vector<double> (19, 0.3));
    EXPECT_EQ (engine.locked, std::vector<bool> (13, false));

    CountingDescriber describer;
    // Installing a listener describes the entries that already exist, at once and in one batch.
    engine.setListener (describer);
    EXPECT_EQ (*describer.batches, 1u);
    EXPECT_EQ (engine.history[0].sound, synthetic().describe (space().defaults()));
    // The encoded entry holds its own copy of the description, so a description that arrives late
    // has to be written to both places.
    EXPECT_EQ (engine.encoded[0].descriptor, engine.history[0].sound.values);
    EXPECT_TRUE (engine.dirty);
}

TEST (GuessEngineState, NewSearchKeepsLocksAndGeneratorAndResetsTheSearch)
{
    GuessEngine engine;
    CountingDescriber describer;
    engine.setListener (describer);
    engine.setLocked (groupIndex ("fx"), true);
    engine.setHint (Archetype::Bass);
    engine.proposeGallery (4); // consumes the hint and draws from the generator
    // These values differ from the starting ones (0.3, 0.6, 0, 0), so a field that newSearch
    // forgot to reset would show below.
    engine.radius = 0.12;
    engine.soundRadius = 1.5;
    engine.successes = 1;
    engine.lastConfidence = 0.7f;
    engine.lengthScales[3] = 0.1;
    engine.singlesWithoutSwitch = 2;
    // Copied after the gallery has drawn from the generator. Equality after newSearch then means
    // that it neither seeded the generator anew nor drew from it.
    const auto generator = engine.rng;

    const auto start = space().archetype (Archetype::Lead);
    engine.newSearch (start);

    ASSERT_EQ (engine.history.size(), 1u);
    EXPECT_EQ (engine.history[0].patch, start);
    EXPECT_EQ (engine.history[0].features, space().proxyFeatures (start));
    EXPECT_TRUE (engine.history[0].sound.isComplete()); // described at once
    EXPECT_EQ (engine.current, 0);
    EXPECT_EQ (engine.previous, -1);
    EXPECT_TRUE (engine.events.empty());
    EXPECT_TRUE (engine.shownArchetypes.empty());
    EXPECT_FALSE (engine.hint.has_value());
    EXPECT_FALSE (engine.openingDone);
    EXPECT_EQ (engine.guessesMade, 0);
    EXPECT_EQ (engine.radius, 0.3);
    EXPECT_EQ (engine.soundRadius, 0.6);
    EXPECT_EQ (engine.successes, 0);
    EXPECT_EQ (engine.lastConfidence, 0.0f);
    EXPECT_EQ (engine.lengthScales, std::vector<double> (19, 0.3));

    EXPECT_TRUE (engine.isLocked (groupIndex ("fx")));
    EXPECT_TRUE (engine.rng == generator);
    // Still the 2 set above: this counter lives across searches, while guessesMade and successes
    // go back to 0.
    EXPECT_EQ (engine.singlesWithoutSwitch, 2);
}

TEST (GuessEngineState, NewSearchFromAPatchOfItsOwnHistory)
{
    auto engine = engineWithEntries (4);
    engine.current = 2;
    engine.newSearch (engine.history[2].patch); // a reference into the history it clears
    ASSERT_EQ (engine.history.size(), 1u);
    // Holds only if newSearch copies the patch before it clears the history; otherwise the
    // reference would point at a destroyed entry.
    EXPECT_EQ (engine.history[0].patch, distinctPatch (2));
}

TEST (GuessEngineState, FullHistoryDropsTheOldestUnprotectedEntryAndRenumbers)
{
    EngineSettings settings;
    settings.maxHistory = 6;
    auto engine = engineWithEntries (6, settings);

    // Entry 2 is preferred over 1, 4 and 5, so it becomes the best; 5 is current, 1 previous,
    // 0 the latest guess: the oldest entry none of these protect is 3.
    engine.events = { { 3, 2, 4, 1 }, { 3, 2, 5, 1 }, { 3, 2, 1, 1 }, { 3, 3, 0, 1 } };
    engine.current = 5;
    engine.previous = 1;
    engine.lastGuess = 0;
    // The events were assigned directly, so the flag has to be set by hand. The drop protects the
    // best entry and must work it out from these events first.
    engine.dirty = true;
    const auto dropped = engine.history[3].patch;
    const auto kept = engine.history[4].patch;

    const int added = engine.addEntry (entryWith (distinctPatch (9)));

    ASSERT_EQ (engine.history.size(), 6u);
    // Six entries less the dropped one leave five, so the new entry lands at index 5.
    EXPECT_EQ (added, 5);
    EXPECT_EQ (engine.history[5].patch, distinctPatch (9));
    EXPECT_EQ (engine.history[3].patch, kept);
    for (const auto& entry : engine.history)
        EXPECT_NE (entry.patch, dropped);

    // Indices below the dropped entry 3 stay as they are (best 2, previous 1, lastGuess 0); those
    // above it move down by one, so current goes from 5 to 4.
    EXPECT_EQ (engine.best, 2);
    EXPECT_EQ (engine.current, 4);
    EXPECT_EQ (engine.previous, 1);
    EXPECT_EQ (engine.lastGuess, 0);
    // The same shift inside the events: 4 becomes 3 and 5 becomes 4. The fourth event named the
    // dropped entry, so it goes too; left in place, its 3 would now mean a different sound.
    const std::vector<Event> expected { { 3, 2, 3, 1 }, { 3, 2, 4, 1 }, { 3, 2, 1, 1 } };
    EXPECT_EQ (engine.events, expected);
    expectConsistent (engine);
}

TEST (GuessEngineState, KeptPairDistancesFollowEveryChangeOfTheHistory)
{
    // Entries arrive, get dropped at the limit and from the middle, are described late and come
    // back through a snapshot: after each, the kept table equals a fresh measurement of all pairs.
    EngineSettings settings;
    settings.maxHistory = 6;
    GuessEngine engine (1, settings);
    // The start entry and the first five additions fill the limit of 6. From k = 6 on each
    // addition also drops an entry, so the table is tested while growing and while rows are being
    // removed.
    for (int k = 1; k < 14; ++k)
    {
        engine.addEntry (entryWith (distinctPatch (k)));
        // Current follows the newest entry; left at 0 it would protect the start entry from being
        // dropped throughout the loop.
        engine.current = static_cast<int> (engine.history.size()) - 1;
        expectPairDistancesMatch (engine, "added " + std::to_string (k));
    }

    // Five of six entries remain, so the next addition finds room and drops nothing.
    engine.removeEntry (2);
    expectPairDistancesMatch (engine, "removed from the middle");
    engine.addEntry (entryWith (distinctPatch (20)));
    expectPairDistancesMatch (engine, "added into a freed place");

    engine.setListener (synthetic()); // every entry so far gets its description now
    ASSERT_TRUE (engine.history[0].sound.isComplete());
    expectPairDistancesMatch (engine, "described late");

    auto copy = engine;
    // Proposals run on copies of the engine, so an addition to the copy must not show in the table
    // of the engine it was taken from. Both are measured for that reason.
    copy.addEntry (entryWith (distinctPatch (21)));
    expectPairDistancesMatch (copy, "copy after adding");
    expectPairDistancesMatch (engine, "original beside a copy that added");

    GuessEngine restored (2, settings);
    restored.restore (engine.snapshot());
    expectPairDistancesMatch (restored, "restored");
    restored.newSearch (restored.history[0].patch);
    expectPairDistancesMatch (restored, "new search");
}

TEST (GuessEngineState, FullHistoryOfProtectedEntriesGrowsInstead)
{
    EngineSettings settings;
    settings.maxHistory = 2;
    auto engine = engineWithEntries (2, settings);
    // Current and previous protect both entries, so there is none to drop. The limit gives way and
    // the history grows to 3, since dropping either would leave an index without its entry.
    engine.current = 1;
    engine.previous = 0;
    engine.addEntry (entryWith (distinctPatch (5)));
    EXPECT_EQ (engine.history.size(), 3u);
}

TEST (GuessEngineState, LockBitsOutsideTheGroupsAreIgnored)
{
    GuessEngine engine;
    // Valid groups are 0 to 12: one index below them, the first one past the end, and one far
    // outside. Both the setter and the query have to check the range before they touch the vector.
    for (int group : { -1, 13, 100 })
    {
        engine.setLocked (group, true);
        EXPECT_FALSE (engine.isLocked (group));
    }
    EXPECT_EQ (engine.locked, std::vector<bool> (13, false));

    // The last and the first valid group, to show that the range check does not cut off either
    // end.
    engine.setLocked (12, true);
    engine.setLocked (0, true);
    EXPECT_TRUE (engine.isLocked (12));
    engine.unlockAll();
    EXPECT_EQ (engine.locked, std::vector<bool> (13, false));
}

TEST (GuessEngineState, FeaturesAreStoredWithoutMakingTheModelStale)
{
    auto engine = engineWithEntries (3);
    engine.events = { { 3, 1, 0, 1 } };
    // Brings the model up to date and clears the flag, so that a flag set again by setFeatures
    // would be noticed.
    engine.bestIndex();
    ASSERT_FALSE (engine.dirty);

    const SearchSpace::Features measured { 0.9f, 0.1f, 0.2f, 0.3f, 0.4f };
    engine.setFeatures (1, measured, -14.0f);
    EXPECT_EQ (engine.history[1].features, measured);
    EXPECT_EQ (engine.history[1].loudness, -14.0f);
    EXPECT_FALSE (engine.dirty);

    // With three entries, 3 is the first index past the end. Comparing the whole history shows
    // that neither call wrote to some other entry.
    const auto before = engine.history;
    engine.setFeatures (3, measured, 1.0f);
    engine.setFeatures (-1, measured, 1.0f);
    EXPECT_EQ (engine.history, before);
}

TEST (GuessEngineState, ShortDescriberAnswersLeaveTheRestForLater)
{
    auto engine = engineWithEntries (4);
    std::vector<std::size_t> batchSizes;
    engine.setListener ([&batchSizes] (const std::vector<const std::vector<float>*>& batch)
    {
        batchSizes.push_back (batch.size());
        // One description, whatever the size of the batch. Answers belong to the patches by
        // position, so this one is for the first patch and the others stay open.
        return std::vector<Descriptor> { synthetic().describe (*batch.front()) };
    });

    // A short answer is not followed by another request straight away, so a describer that keeps
    // answering short cannot hold the engine in a loop. The three open entries wait for the next
    // describeMissing.
    EXPECT_EQ (batchSizes, std::vector<std::size_t> { 4 });
    EXPECT_TRUE (engine.history[0].sound.isComplete());
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_FALSE (engine.history[i].sound.isComplete());

    engine.describeMissing();
    EXPECT_EQ (batchSizes, (std::vector<std::size_t> { 4, 3 }));
    EXPECT_EQ (engine.history[1].sound, synthetic().describe (engine.history[1].patch));
    EXPECT_EQ (engine.encoded[1].descriptor, engine.history[1].sound.values);
}

TEST (GuessEngineState, SnapshotRestoredElsewhereMakesTheSameNextProposals)
{
    // Also with a history small enough to drop entries on the way, so that the engine's kept pair
    // distances went through removals that the restored engine's never saw.
    EngineSettings small;
    small.maxHistory = 4;
    for (const auto& settings : { EngineSettings {}, small })
    {
        SCOPED_TRACE (settings.maxHistory);
        GuessEngine engine (1, settings);
        engine.setListener (synthetic());
        engine.setLocked (groupIndex ("lfo2"), true);
        engine.proposeGallery (4);
        engine.pickFromGallery (1);
        engine.proposeGallery (4);
        engine.pickFromGallery (0);
        const auto line = engine.proposeLine();
        engine.commitLine (line, 0.6);
        // The nudge draws from the engine's own generator, so the state saved next is not simply
        // the one its seed gives.
        engine.soundChanged (space().nudge (engine.history[static_cast<std::size_t> (engine.current)].patch, { 4 }, 0.2, engine.locked, engine.rng));

        const auto s = engine.snapshot();
        // Another seed than the engine's 1, so equal proposals can only come from the generator
        // state in the snapshot.
        GuessEngine restored (99, settings);
        restored.setListener (synthetic());
        restored.restore (s);
        restored.singlesWithoutSwitch = engine.singlesWithoutSwitch; // the proposal's own counter, not saved
        EXPECT_EQ (restored.snapshot(), s);

        // Each form of question starts from fresh copies, because a proposal draws from the
        // generator and changes its engine. Without them the second comparison would start from
        // whatever the first one left.
        GuessEngine a = engine, b = restored;
        EXPECT_EQ (a.guessNext(), b.guessNext());
        a = engine, b = restored;
        EXPECT_EQ (a.proposeLine(), b.proposeLine());
        a = engine, b = restored;
        EXPECT_EQ (a.proposeGallery (4), b.proposeGallery (4));
        // The proposals may agree while the engines drift apart, so the state left after the last
        // one is compared as well.
        EXPECT_EQ (a.snapshot(), b.snapshot());
    }
}

TEST (GuessEngineState, RestoredSearchFitsTheSameModelBitForBit)
{
    // The live engine has fitted its model after every answer; the restored one fits it for the
    // first time. Newton stops within about 1e-7 of the mode, so a fit that started from the last
    // one's mode would end on other bits than one started from zero, enough to turn a near tie
    // between two sounds.
    GuessEngine engine (1);
    engine.setListener (synthetic());
    engine.proposeGallery (4);
    engine.pickFromGallery (2);
    const Rating ratings[] = { Rating::Warmer, Rating::Colder, Rating::Hot, Rating::Same, Rating::WayOff };
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        engine.guessNext();
        engine.rate (ratings[round]);
        engine.updateModel();
        // Without a fitted model on the live side, the exact comparisons below would say nothing
        // about the fit.
        ASSERT_TRUE (engine.modelFitted);

        GuessEngine restored (99);
        restored.setListener (synthetic());
        restored.restore (engine.snapshot());
        restored.updateModel();
        EXPECT_EQ (restored.model.latent, engine.model.latent);
        EXPECT_EQ (restored.model.logEvidence, engine.model.logEvidence);
        EXPECT_EQ (restored.lengthScales, engine.lengthScales);
    }
}

TEST (GuessEngineState, RestoreIgnoresAnEmptySnapshot)
{
    auto engine = engineWithEntries (3);
    const auto before = engine.snapshot();
    GuessEngine::Snapshot empty;
    // A radius and a generator text are filled in so that a partial restore would show. With no
    // history to point into, the whole snapshot has to be refused, not only its entries.
    empty.radius = 0.1;
    empty.rng = "1 2 3";
    engine.restore (empty);
    EXPECT_EQ (engine.snapshot(), before);
}

TEST (GuessEngineState, RestoreClampsAndDropsIndices)
{
    struct Case
    {
        int current, previous, lastGuess;
        int expectedCurrent, expectedPrevious, expectedLastGuess;
    };
    // The source has entries 0 to 9. Current must name an entry, so it is clamped: 300 becomes 9
    // and -5 becomes 0. Previous and lastGuess may be absent, so out-of-range values become -1: 12
    // and -7 are dropped, while 9 is kept.
    const Case cases[] = {
        { 300, 12, 12, 9, -1, -1 },
        { -5, 3, 9, 0, 3, 9 },
        { 4, -7, -2, 4, -1, -1 },
    };

    const auto source = engineWithEntries (10).snapshot();
    for (const auto& c : cases)
    {
        auto s = source;
        s.current = c.current;
        s.previous = c.previous;
        s.lastGuess = c.lastGuess;
        // An event that names a missing entry is dropped whole: 10 is one past the end, and -1 in
        // second place names none. The event { 0, 5, -1, 3 } stays, since an event whose first
        // value is 0 may have -1 in third place.
        s.events = { { 0, 2, 1, 4 }, { 3, 10, 1, 1 }, { 3, -1, 1, 1 }, { 2, 1, 10, 1 }, { 0, 5, -1, 3 }, { 3, 9, 0, 1 } };

        GuessEngine engine;
        engine.restore (s);
        EXPECT_EQ (engine.current, c.expectedCurrent);
        EXPECT_EQ (engine.previous, c.expectedPrevious);
        EXPECT_EQ (engine.lastGuess, c.expectedLastGuess);
        const std::vector<GuessEngine::Event> kept { { 0, 2, 1, 4 }, { 0, 5, -1, 3 }, { 3, 9, 0, 1 } };
        EXPECT_EQ (engine.events, kept);
        // The best entry follows from the model, so it is not taken over: it is unknown until the
        // next refit, which the dirty flag asks for.
        EXPECT_EQ (engine.best, -1);
        EXPECT_TRUE (engine.dirty);
    }
}

TEST (GuessEngineState, RestoreSkipsMismatchedLocksScalesAndGeneratorText)
{
    GuessEngine engine;
    engine.setLocked (2, true);
    // Differs from the starting 0.3 and from the 0.5 in the snapshot, so it is clear whose value
    // survived.
    engine.lengthScales[0] = 0.2;
    const auto generator = engine.rng;
    const auto scales = engine.lengthScales;

    auto s = engineWithEntries (2).snapshot();
    s.locked = std::vector<bool> (12, true);
    s.lengthScales = std::vector<double> (18, 0.5);
    // The first two numbers can be read and the third cannot. The engine's generator must not
    // change until the whole text has been read, or it would end up half replaced.
    s.rng = "12 13 not-a-number";
    engine.restore (s);

    EXPECT_TRUE (engine.isLocked (2));
    EXPECT_FALSE (engine.isLocked (0));
    EXPECT_EQ (engine.lengthScales, scales);
    EXPECT_TRUE (engine.rng == generator);
    // The fields that do not fit are skipped one by one; the rest of the snapshot is still taken
    // over.
    EXPECT_EQ (engine.history.size(), 2u);
}

TEST (GuessEngineState, RestoreReplacesDamagedRadiiAndLengthScalesWithStartingValues)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double radius, soundRadius, scale;
        double expectedRadius, expectedSoundRadius, expectedScale;
    };
    // Values outside the limits go back to the starting value and are not clamped: a radius of 7.0
    // gives 0.3, not the upper limit 0.6. NaN compares false with both limits, so a test for too
    // small or too large alone would let it through.
    const Case cases[] = {
        { 0.12, 1.7, 0.5, 0.12, 1.7, 0.5 },    // sound values stay
        { 0.05, 0.1, 0.03, 0.05, 0.1, 0.03 },  // the limits themselves are fine
        { 0.6, 2.0, 3.0, 0.6, 2.0, 3.0 },
        { nan, nan, nan, 0.3, 0.6, 0.3 },
        { 0.0, 0.0, 0.0, 0.3, 0.6, 0.3 },
        { -0.2, inf, -1.0, 0.3, 0.6, 0.3 },
        { 7.0, 40.0, 1e9, 0.3, 0.6, 0.3 },
    };

    for (const auto& c : cases)
    {
        auto s = engineWithEntries (2).snapshot();
        s.radius = c.radius;
        s.soundRadius = c.soundRadius;
        s.lengthScales = std::vector<double> (19, 0.4);
        s.lengthScales[5] = c.scale;

        GuessEngine engine;
        engine.restore (s);
        EXPECT_EQ (engine.radius, c.expectedRadius) << c.radius;
        EXPECT_EQ (engine.soundRadius, c.expectedSoundRadius) << c.soundRadius;
        EXPECT_EQ (engine.lengthScales[5], c.expectedScale) << c.scale;
        // Only scale 5 was damaged; its neighbour keeps the saved 0.4, so scales are replaced one
        // at a time and not as a set.
        EXPECT_EQ (engine.lengthScales[4], 0.4);
    }
}

TEST (GuessEngineState, RestoreDescribesAndReencodesEveryEntry)
{
    auto s = engineWithEntries (3).snapshot();
    s.history[1].sound = synthetic().describe (space().defaults()); // a stale description is kept as it is
    CountingDescriber describer;
    GuessEngine engine;
    engine.setListener (describer);
    engine.restore (s);

    EXPECT_EQ (*describer.batches, 2u); // the start entry at installation, then the restored missing ones
    // Two patches in the restore, not three: entries 0 and 2 lack a description, while entry 1
    // brings its own.
    EXPECT_EQ (*describer.patches, 1u + 2u);
    EXPECT_EQ (engine.history[1].sound, s.history[1].sound);
    EXPECT_TRUE (engine.history[2].sound.isComplete());
    expectConsistent (engine);
}

TEST (GuessEngineState, RestoreBringsDamagedPatchesToTheCatalogueAndItsRanges)
{
    auto s = engineWithEntries (3).snapshot();
    s.history[0].patch.resize (500, 7.0f);    // the current sound
    s.history[1].patch.resize (100);
    auto& damaged = s.history[2].patch;
    value (damaged, "master_level") = nanf;
    value (damaged, "voice_glide") = 1e30f;
    value (damaged, "flt1_cutoff") = -inff;
    value (damaged, "oscA_pos") = -4.0f;
    // Too short and without a usable value: the NaNs and the missing tail are both filled from the
    // defaults, so the whole tweak becomes the default sound.
    s.pendingTweak = std::vector<float> (30, nanf);
    s.current = 0;

    GuessEngine engine;
    engine.restore (s);

    const auto defaults = space().defaults();
    EXPECT_EQ (engine.history[0].patch, defaults);
    // The first 100 values survive from the saved patch and the lost tail comes from the defaults.
    auto expected = distinctPatch (1);
    std::copy (defaults.begin() + 100, defaults.end(), expected.begin() + 100);
    EXPECT_EQ (engine.history[1].patch, expected);
    const auto& mended = engine.history[2].patch;
    // A value that is not finite becomes the default, even -infinity, which is not taken as the
    // minimum. Finite values outside the range are clamped instead: 1e30 to the maximum, -4 to 0.
    EXPECT_EQ (value (mended, "master_level"), value (defaults, "master_level"));
    EXPECT_EQ (value (mended, "voice_glide"), params::all()[static_cast<std::size_t> (at ("voice_glide"))].maxValue);
    EXPECT_EQ (value (mended, "flt1_cutoff"), value (defaults, "flt1_cutoff"));
    EXPECT_EQ (value (mended, "oscA_pos"), 0.0f);
    EXPECT_EQ (value (mended, "oscA_table"), value (distinctPatch (2), "oscA_table"));
    ASSERT_TRUE (engine.pendingTweak.has_value());
    EXPECT_EQ (*engine.pendingTweak, defaults);
    expectConsistent (engine);

    // Every question of the search and every patch it proposes or plays keeps the shape.
    engine.openingDone = true;
    engine.materialiseTweak();
    engine.rate (Rating::Warmer);
    const auto line = engine.proposeLine();
    expectInShape (line.farEnd.patch, "far end");
    for (double x : { 0.0, 0.5, 1.0 })
        expectInShape (engine.lineAt (line, x), "line");
    engine.commitLine (line, 0.5);
    expectInShape (engine.guessNext().patch, "single");
    for (const auto& tile : engine.proposeGallery (4))
        expectInShape (tile.patch, "tile");
    for (const auto& entry : engine.history)
        expectInShape (entry.patch, "history");
}

TEST (GuessEngineState, WholeNumberParametersComeBackWhole)
{
    struct Case
    {
        const char* id;
        float value;
        float conformed;
    };
    const Case cases[] = {
        { "voice_mode", 0.5f, 1.0f },   // a choice: half way rounds up, as the host rounds
        { "oscA_on", 0.5f, 1.0f },      // a switch
        { "oscA_on", 0.49f, 0.0f },
        { "oscA_oct", -1.5f, -2.0f },   // a step: away from zero
        { "oscA_oct", 2.2f, 2.0f },
        { "voice_poly", 3.5f, 4.0f },   // a whole number without choices
        { "oscA_pos", 0.55f, 0.55f },   // continuous values stay as they are
    };
    for (const auto& c : cases)
    {
        auto patch = space().defaults();
        value (patch, c.id) = c.value;
        EXPECT_EQ (value (space().conformed (patch), c.id), c.conformed) << c.id << " " << c.value;
    }

    // A pending edit restored from a damaged saved search reaches the next guess whole.
    auto s = engineWithEntries (3).snapshot();
    auto tweak = space().defaults();
    value (tweak, "voice_mode") = 0.5f;
    value (tweak, "oscA_on") = 0.5f;
    s.pendingTweak = tweak;
    GuessEngine engine;
    engine.restore (s);
    ASSERT_TRUE (engine.pendingTweak.has_value());
    EXPECT_EQ (value (*engine.pendingTweak, "voice_mode"), 1.0f);
    EXPECT_EQ (value (*engine.pendingTweak, "oscA_on"), 1.0f);
    const auto next = engine.guessNext();
    // Parameters not marked as integer pass at once; the others must equal their own rounding.
    for (std::size_t i = 0; i < next.patch.size(); ++i)
        EXPECT_TRUE (! params::all()[i].integer || next.patch[i] == std::round (next.patch[i])) << params::all()[i].id;
}

TEST (GuessEngineState, RestoreKeepsDamagedNumbersOutOfTheSearch)
{
    auto s = engineWithEntries (3).snapshot();
    s.history[1].confidence = nanf;
    s.history[1].loudness = inff;
    // One bad number is enough to have all features of the entry computed again from its patch.
    s.history[1].features[2] = nanf;
    s.history[1].sound = synthetic().describe (s.history[1].patch);
    // The description has its full length but holds a NaN, so checking the length alone would
    // accept it.
    s.history[1].sound.values[3] = nanf;
    s.history[2].confidence = 4.0f;
    s.history[2].sound = synthetic().describe (s.history[2].patch);
    // Counting on from the largest int would overflow, which is undefined for signed integers, so
    // restore has to bound the counts.
    s.guessesMade = std::numeric_limits<int>::max();
    s.successes = std::numeric_limits<int>::max();
    s.failures = std::numeric_limits<int>::min();
    s.lastConfidence = -inff;

    GuessEngine engine;
    engine.setListener (synthetic());
    engine.restore (s);

    const auto& entry = engine.history[1];
    EXPECT_EQ (entry.confidence, 0.0f);
    EXPECT_EQ (entry.loudness, 0.0f);
    EXPECT_EQ (entry.features, space().proxyFeatures (entry.patch));
    EXPECT_EQ (entry.sound, synthetic().describe (entry.patch)); // described again
    EXPECT_EQ (engine.history[2].confidence, 1.0f);
    EXPECT_EQ (engine.history[2].sound, s.history[2].sound);
    EXPECT_EQ (engine.lastConfidence, 0.0f);
    // Bounded at 1, one short of a full run, so the next success can still complete it.
    EXPECT_EQ (engine.successes, 1);
    EXPECT_EQ (engine.failures, 0);

    // The next answers count under the bound the count was read with, so that saving and restoring
    // give the same count; and a run of successes still grows the radius.
    const int guesses = engine.guessesMade;
    const double radius = engine.radius;
    GuessEngine::Line line;
    line.anchor = 0;
    line.farEnd.patch = distinctPatch (7);
    engine.lastGuessFromModel = true;
    engine.commitLine (line, 1.0);
    EXPECT_EQ (engine.guessesMade, guesses);
    GuessEngine restored;
    restored.restore (engine.snapshot());
    EXPECT_EQ (restored.guessesMade, engine.guessesMade);
    // Successes came back as 1, so this answer completes the run and the radius grows from 0.3 to
    // 0.39.
    EXPECT_NEAR (engine.radius, radius * 1.3, 1e-12);
    engine.updateTrustRegion (Rating::Colder);
    engine.updateTrustRegion (Rating::Colder);
    // The two Colder answers shrink the radius once, not twice: 0.39 * 0.6 = 0.234. Failures had
    // to come back as 0 for the count to start properly.
    EXPECT_NEAR (engine.radius, radius * 1.3 * 0.6, 1e-12);
}

TEST (GuessEngineState, EditsLinesAndCandidatesHaveTheCatalogueShape)
{
    GuessEngine engine;
    auto longer = space().defaults();
    longer.resize (500, 3.0f);
    engine.soundChanged (longer); // the catalogue's values are the current sound's
    EXPECT_FALSE (engine.pendingTweak.has_value());

    std::vector<float> shortAndDamaged (40, nanf);
    shortAndDamaged[5] = 1e9f;
    engine.soundChanged (shortAndDamaged);
    ASSERT_TRUE (engine.pendingTweak.has_value());
    expectInShape (*engine.pendingTweak, "edit");

    // A line is held by the caller, which may have saved it with the search.
    GuessEngine::Line line;
    line.anchor = 0;
    line.farEnd.patch = shortAndDamaged;
    for (double x : { 0.5, 1.0 })
        expectInShape (engine.lineAt (line, x), "line at " + std::to_string (x));
    // An anchor of -1 names no entry, so lineAt must not index the history with it and still owes
    // the caller a full patch.
    line.anchor = -1;
    expectInShape (engine.lineAt (line, 0.5), "line without its anchor");

    // A history written from outside the engine's operations: every move still makes full patches.
    auto opened = engineWithEntries (4);
    opened.events = { { 3, 1, 0, 1 }, { 3, 2, 1, 1 }, { 0, 3, 2, 4 } };
    opened.current = 3;
    opened.dirty = true;
    opened.history[1].patch.resize (500, 0.5f);
    opened.history[3].patch.resize (90);
    ASSERT_GE (opened.bestIndex(), 0);
    int borrowed = 0;
    // Entries 1 and 3 are the two whose patches were made too long and too short, so candidates
    // are built from each kind of damage.
    for (int start : { 1, 3 })
    {
        for (const auto& c : opened.generateCandidates (start))
        {
            borrowed += c.source == GuessSource::BorrowGroup;
            EXPECT_EQ (c.patch.size(), params::all().size()) << "source " << c.source;
        }
    }
    // Makes sure that borrowing candidates were among those checked; without one, the size check
    // would say nothing about that source.
    EXPECT_GT (borrowed, 0);
}

} // namespace quorvane::guess
