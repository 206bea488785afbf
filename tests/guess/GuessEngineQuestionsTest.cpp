/*
 * Tests which question the engine asks next and what each answer leaves behind in its state. A
 * question is a gallery of tiles, a line between a best sound and a proposed far end, or a single
 * guess; proposing one and answering it are separate calls, apart from singles, which are taken
 * over at once and rated afterwards. Answers turn into history entries and into preference events
 * that name those entries by index, so most checks compare the history size, the indices and the
 * newest events. The helpers bring an engine to a known stage first: fresh, past the opening, or
 * with a full history.
 */
#include "GuessEngineFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    using Event = GuessEngine::Event;

    // The engine returned holds one history entry, index 0, the starting sound. Tests count from
    // there: the first tile of the first answered gallery becomes entry 1.
    GuessEngine describedEngine (EngineSettings settings = {})
    {
        GuessEngine engine (1, settings);
        engine.setListener (synthetic());
        return engine;
    }

    /** Past the opening: the first gallery answered with its second tile (the perc). */
    GuessEngine openedEngine (EngineSettings settings = {})
    {
        // Answering adds all four tiles after entry 0, so the history holds five entries and the
        // picked tile, index 1 in the gallery, is entry 2 and the current sound.
        auto engine = describedEngine (settings);
        engine.proposeGallery (4);
        engine.pickFromGallery (1);
        return engine;
    }

    // Returns a reference into the history, good only while that entry stays where it is. Tests
    // that go on to change the engine copy the patch first with plain auto.
    const std::vector<float>& patchOf (const GuessEngine& engine, int index)
    {
        return engine.history[static_cast<std::size_t> (index)].patch;
    }

    std::vector<Archetype> archetypesOf (const std::vector<Guess>& tiles)
    {
        std::vector<Archetype> kinds;
        // A tile without an archetype still takes its place in the list, as -1, so a missing one
        // shows up as a mismatch at its own position instead of shifting the rest.
        for (const auto& g : tiles)
            kinds.push_back (g.archetype.value_or (static_cast<Archetype> (-1)));
        return kinds;
    }

    /** An engine at its history limit (12 here, so that the test stays quick), past the opening,
        with answers spread over the history. */
    GuessEngine fullEngine()
    {
        EngineSettings settings;
        settings.maxHistory = 12;
        auto engine = openedEngine (settings);
        // An interior position adds two entries, the far end and the mixed sound; the far end
        // itself adds one. From five entries the sizes run 5, 6, 8, 10, 12: the odd start takes
        // one step of 1.0 and the even sizes after it take 0.6, so the loop lands exactly on the
        // limit.
        while (engine.history.size() < 12)
        {
            const auto line = engine.proposeLine();
            engine.commitLine (line, engine.history.size() % 2 == 0 ? 0.6 : 1.0);
        }
        return engine;
    }

    // Compares exactly, without tolerance, because a locked value has to be carried over and not
    // recomputed. The global parameters are checked as well, although they belong to no group and
    // no caller lists them.
    void expectLockedGroupsOf (const std::vector<float>& reference, const std::vector<float>& patch,
                               const std::vector<int>& groups, const std::string& where)
    {
        for (int g : groups)
            EXPECT_EQ (groupValues (patch, g), groupValues (reference, g)) << where << ": group " << space().groups[static_cast<std::size_t> (g)];
        EXPECT_EQ (globalValues (patch), globalValues (reference)) << where;
    }
}

TEST (GuessEngineQuestions, OpeningGalleriesComeInTheirOrder)
{
    auto engine = describedEngine();
    ASSERT_EQ (engine.nextKind(), ProposalKind::Gallery);

    // Runs the whole opening: four tiles refused, then the two remaining archetypes with one
    // picked. The history grows from 1 to 5 to 7 entries, with the second gallery at 5 and 6.
    const auto first = engine.proposeGallery (4);
    EXPECT_EQ (archetypesOf (first), (std::vector<Archetype> { Archetype::Pad, Archetype::Perc, Archetype::Bass, Archetype::Lead }));
    for (const auto& tile : first)
    {
        // Opening tiles are archetypes and not predictions, which is why their confidence is
        // exactly zero. Their sound is already described when they are proposed, and the glyph has
        // to be derived from that same description.
        EXPECT_EQ (tile.source, GuessSource::Opening);
        EXPECT_EQ (tile.confidence, 0.0f);
        EXPECT_EQ (tile.sound, synthetic().describe (tile.patch));
        EXPECT_EQ (tile.glyph, Perception::glyph (tile.sound));
        EXPECT_GT (tile.glyph[10], 0.0f);
    }
    // Proposing only parks the tiles in pending. They enter the history when the answer arrives,
    // so a gallery that is never answered leaves no trace there.
    EXPECT_EQ (engine.pending, first);
    EXPECT_EQ (engine.history.size(), 1u);

    // "None of these": the tiles are heard but hidden, nothing is preferred without a best sound.
    engine.pickFromGallery (-1);
    ASSERT_EQ (engine.history.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ (engine.history[i].patch, first[i - 1].patch);
        EXPECT_FALSE (engine.history[i].shown);
        EXPECT_EQ (engine.history[i].answer, 2);
        EXPECT_EQ (engine.history[i].kind, 1);
    }
    EXPECT_TRUE (engine.events.empty());
    // Refusing leaves the current sound at entry 0, yet the whole gallery counts as one guess, not
    // four, and the opening goes on.
    EXPECT_EQ (engine.current, 0);
    EXPECT_EQ (engine.previous, 0);
    EXPECT_EQ (engine.lastGuess, 0);
    EXPECT_EQ (engine.guessesMade, 1);
    EXPECT_FALSE (engine.openingDone);
    EXPECT_TRUE (engine.pending.empty());

    ASSERT_EQ (engine.nextKind(), ProposalKind::Gallery);
    const auto second = engine.proposeGallery (4);
    // Four tiles were asked for but only two come back, since the other four archetypes have been
    // shown. Callers must use the size of the returned list, not the number they requested.
    EXPECT_EQ (archetypesOf (second), (std::vector<Archetype> { Archetype::Pluck, Archetype::Fx }));

    engine.pickFromGallery (1);
    EXPECT_EQ (engine.current, 6);
    EXPECT_EQ (patchOf (engine, 6), second[1].patch);
    EXPECT_TRUE (engine.history[6].shown);
    EXPECT_FALSE (engine.history[5].shown);
    // In an event the second value is the preferred entry and the third the one it beat. Tile 1 of
    // this gallery is entry 6 and the tile passed over is entry 5, so one event says 6 over 5; the
    // tiles refused earlier gain no event from this pick.
    EXPECT_EQ (engine.events, (std::vector<Event> { { 3, 6, 5, 1 } }));
    EXPECT_EQ (engine.previous, 0);
    EXPECT_EQ (engine.lastGuess, 6);
    EXPECT_TRUE (engine.openingDone);
    EXPECT_EQ (engine.nextKind(), ProposalKind::Line);
}

TEST (GuessEngineQuestions, AGuessHandedBackDamagedIsConformedLikeAnyOtherInput)
{
    auto engine = openedEngine();
    // Each damaged field has its own repair: a NaN parameter falls back to that parameter's
    // default, a value of 0.5 between two steps of a stepped parameter becomes 1, and a NaN
    // confidence becomes 0.
    Guess handedBack;
    handedBack.patch = patchOf (engine, engine.current);
    value (handedBack.patch, "flt1_cutoff") = std::numeric_limits<float>::quiet_NaN();
    value (handedBack.patch, "voice_mode") = 0.5f;
    handedBack.confidence = std::numeric_limits<float>::quiet_NaN();
    engine.acceptGuess (handedBack);

    const auto& accepted = patchOf (engine, engine.current);
    EXPECT_EQ (value (accepted, "flt1_cutoff"), value (space().defaults(), "flt1_cutoff"));
    EXPECT_EQ (value (accepted, "voice_mode"), 1.0f);
    EXPECT_EQ (engine.history[static_cast<std::size_t> (engine.current)].confidence, 0.0f);
    EXPECT_EQ (engine.lastConfidence, 0.0f);
    // The bad figure must not live on inside the engine, where it could reach the next proposal,
    // so the following line is checked for a finite confidence too.
    EXPECT_TRUE (std::isfinite (engine.proposeLine().farEnd.confidence));

    // A line the caller held, with a far end that lost its confidence figure.
    auto line = engine.proposeLine();
    // Infinity takes the same path as NaN and is stored as zero. This time it arrives through a
    // line and not through an accepted guess.
    line.farEnd.confidence = std::numeric_limits<float>::infinity();
    engine.commitLine (line, 1.0);
    EXPECT_EQ (engine.lastConfidence, 0.0f);
}

// With one tile there is nothing to compare it with, so the pick is taken over as the current
// sound, entry 1, but does not count as an answer to the opening.
TEST (GuessEngineQuestions, PickingFromASingleTileGalleryDoesNotEndTheOpening)
{
    auto engine = describedEngine();
    engine.proposeGallery (1);
    engine.pickFromGallery (0);
    EXPECT_FALSE (engine.openingDone);
    EXPECT_EQ (engine.current, 1);
}

TEST (GuessEngineQuestions, ANewSearchOrARestoreForgetsTheShownGallery)
{
    // A pick that arrives after the search was replaced must not add the old search's tiles to it.
    for (bool byRestore : { false, true })
    {
        SCOPED_TRACE (byRestore);
        auto engine = describedEngine();
        // Taken before the gallery is proposed, so restoring it goes back to a state in which no
        // tiles were on show.
        const auto before = engine.snapshot();
        engine.proposeGallery (4);
        ASSERT_FALSE (engine.pending.empty());
        if (byRestore)
            engine.restore (before);
        else
            engine.newSearch (space().archetype (Archetype::Bass));
        EXPECT_TRUE (engine.pending.empty());

        // With pending empty the pick is a complete no-op: no entry, no event, and the guess
        // counter stays at zero.
        engine.pickFromGallery (0);
        EXPECT_EQ (engine.history.size(), 1u);
        EXPECT_TRUE (engine.events.empty());
        EXPECT_EQ (engine.guessesMade, 0);
    }
}

TEST (GuessEngineQuestions, HintGalleryAndNoneOfThese)
{
    auto engine = openedEngine();
    const int bestBefore = engine.bestIndex();
    ASSERT_GE (bestBefore, 0);
    const double radius = engine.radius;

    engine.setHint (Archetype::Lead);
    ASSERT_EQ (engine.nextKind(), ProposalKind::Gallery);
    const auto tiles = engine.proposeGallery (4);
    ASSERT_EQ (tiles.size(), 4u);
    for (const auto& tile : tiles)
    {
        EXPECT_EQ (tile.source, GuessSource::Hint);
        EXPECT_EQ (tile.archetype, Archetype::Lead);
    }
    // A hint serves one gallery and is used up by proposing it, not by answering it. The archetype
    // is still recorded as shown.
    EXPECT_FALSE (engine.hint.has_value());
    EXPECT_EQ (engine.shownArchetypes.back(), Archetype::Lead);

    const int current = engine.current;
    const auto events = engine.events;
    engine.pickFromGallery (-1);
    EXPECT_EQ (engine.current, current);
    ASSERT_EQ (engine.events.size(), events.size() + 4);
    // Refusing differs from the opening here because a best sound exists: it is recorded as
    // preferred over each refused tile. With five entries before the gallery, the tiles become
    // entries 5 to 8 and give four events, one for each.
    for (int k = 0; k < 4; ++k)
    {
        const auto& e = engine.events[events.size() + static_cast<std::size_t> (k)];
        EXPECT_EQ (e, (Event { 3, bestBefore, static_cast<int> (engine.history.size()) - 4 + k, 1 }));
    }
    EXPECT_EQ (engine.radius, radius); // hint tiles come from no model
    EXPECT_EQ (engine.nextKind(), ProposalKind::Line);
}

TEST (GuessEngineQuestions, LineCommittedAtTheEndsAndBetween)
{
    const auto base = openedEngine();

    // One position on the line and its expected outcome. At 1.0 the far end is the sound kept; at
    // 0.5 it is stored hidden and the mix becomes a second entry; at 0.0 the far end is stored
    // hidden and the anchor, already in the history, is kept without a new entry.
    struct Case
    {
        double x;
        std::size_t added;
        bool farEndShown;
    };
    for (const Case c : { Case { 1.0, 1, true }, Case { 0.5, 2, false }, Case { 0.0, 1, false } })
    {
        SCOPED_TRACE (c.x);
        // Each case works on its own copy of the same engine, so an answer given in one case
        // cannot influence the line proposed in the next.
        auto engine = base;
        const auto line = engine.proposeLine();
        ASSERT_TRUE (line.hasBest);
        EXPECT_EQ (line.anchor, engine.bestIndex());
        EXPECT_TRUE (engine.lastGuessFromModel);
        const auto size = engine.history.size();
        const auto events = engine.events;
        const int guesses = engine.guessesMade;
        // Mixed before the commit, while the history the line was proposed against is unchanged;
        // it is compared with the stored entry below.
        const auto middle = engine.lineAt (line, c.x);

        engine.commitLine (line, c.x);

        ASSERT_EQ (engine.history.size(), size + c.added);
        // The far end is stored first in all three cases, so its index is the old history size,
        // and a mixed sound follows directly after it. From five entries, the far end is 5 and the
        // mix is 6.
        const int far = static_cast<int> (size);
        const auto& farEntry = engine.history[size];
        EXPECT_EQ (farEntry.patch, line.farEnd.patch);
        EXPECT_EQ (farEntry.shown, c.farEndShown);
        EXPECT_EQ (farEntry.answer, 1);
        EXPECT_EQ (farEntry.kind, 0);
        EXPECT_EQ (farEntry.sound, line.farEnd.sound);

        std::vector<Event> expected = events;
        int answered = line.anchor;
        if (c.x == 1.0)
        {
            expected.push_back ({ 3, far, line.anchor, 1 });
            answered = far;
        }
        else if (c.x == 0.5)
        {
            const int kept = far + 1;
            const auto& keptEntry = engine.history[static_cast<std::size_t> (kept)];
            EXPECT_EQ (keptEntry.patch, middle);
            EXPECT_TRUE (keptEntry.shown);
            EXPECT_EQ (keptEntry.answer, 1);
            // The mix has no prediction of its own and takes the far end's confidence, but its
            // sound is described afresh because its patch is new.
            EXPECT_EQ (keptEntry.confidence, line.farEnd.confidence);
            EXPECT_EQ (keptEntry.sound, synthetic().describe (middle));
            expected.push_back ({ 3, kept, line.anchor, 1 });
            expected.push_back ({ 3, kept, far, 1 });
            answered = kept;
        }
        else
            expected.push_back ({ 3, line.anchor, far, 1 });

        EXPECT_EQ (engine.events, expected);
        EXPECT_EQ (engine.current, answered);
        EXPECT_EQ (engine.lastGuess, answered);
        // The previous sound is the anchor of the line, whichever entry was current when the line
        // was proposed.
        EXPECT_EQ (engine.previous, line.anchor);
        EXPECT_EQ (engine.guessesMade, guesses + 1);
        EXPECT_EQ (engine.lastConfidence, line.farEnd.confidence);
        EXPECT_FALSE (engine.lastGuessFromModel);
        expectConsistent (engine);
    }
}

TEST (GuessEngineQuestions, LineAnswersAdaptTheTrustRadius)
{
    // A series of line answers and the factor expected on both radii. Two answers near the far end
    // widen them by 1.3 and two near the anchor narrow them by 0.6. In 0.8, 0.1, 0.9 the opposite
    // answer breaks the run, so nothing changes. Three answers at 0.0 narrow once, giving 0.6 and
    // not 0.36.
    struct Case
    {
        std::vector<double> positions;
        double factor;
    };
    const Case cases[] = {
        { { 0.8, 1.0 }, 1.3 },
        { { 0.1, 0.2 }, 0.6 },
        { { 0.5 }, 1.0 },
        { { 0.8, 0.5, 0.9 }, 1.3 }, // a middle answer breaks no run
        { { 0.8, 0.1, 0.9 }, 1.0 },
        { { 0.0, 0.0, 0.0 }, 0.6 },
    };
    const auto base = openedEngine();
    for (const auto& c : cases)
    {
        auto engine = base;
        const double radius = engine.radius;
        const double soundRadius = engine.soundRadius;
        for (double x : c.positions)
        {
            const auto line = engine.proposeLine();
            // The series only means something if each line came from the model; tiles that did not
            // come from it leave the radius alone, as the hint gallery test shows.
            ASSERT_TRUE (engine.lastGuessFromModel);
            engine.commitLine (line, x);
        }
        EXPECT_NEAR (engine.radius, radius * c.factor, 1e-12) << c.positions.size();
        EXPECT_NEAR (engine.soundRadius, soundRadius * c.factor, 1e-12);
    }
}

TEST (GuessEngineQuestions, KeepingAnOpeningFarEndEndsTheOpening)
{
    // The two positions lie on either side of the point where an answer counts as keeping the far
    // end: 0.95 ends the opening, while 0.8 is a mix and leaves it running.
    for (double x : { 0.95, 0.8 })
    {
        auto engine = describedEngine();
        engine.shownArchetypes = { Archetype::Pad, Archetype::Perc };
        GuessEngine::Line line;
        line.anchor = 0;
        line.farEnd.patch = space().archetype (Archetype::Pad);
        line.farEnd.source = GuessSource::Opening;
        engine.commitLine (line, x);
        EXPECT_EQ (engine.openingDone, x >= 0.9) << x;
    }

    auto engine = describedEngine();
    GuessEngine::Line stale;
    // The engine has only entry 0, so this anchor names no entry. Committing such a line must
    // leave the complete snapshot unchanged, and asking for a point on it gives the plain far end,
    // with nothing to mix it with.
    stale.anchor = 5;
    stale.farEnd.patch = space().archetype (Archetype::Pad);
    const auto before = engine.snapshot();
    engine.commitLine (stale, 1.0);
    EXPECT_EQ (engine.snapshot(), before);
    EXPECT_EQ (engine.lineAt (stale, 0.2), stale.farEnd.patch);
}

TEST (GuessEngineQuestions, SingleAfterAnEditListsItsChangesAgainstTheEdit)
{
    auto engine = openedEngine();
    auto edited = patchOf (engine, engine.current);
    value (edited, "flt1_cutoff") = 777.0f;
    value (edited, "master_level") = 0.5f; // a global the proposal must keep
    engine.soundChanged (edited);
    ASSERT_EQ (engine.nextKind(), ProposalKind::Single);

    const int source = engine.current;
    const auto size = engine.history.size();
    const auto g = engine.guessNext();

    // An edit is only held until something needs it; the next guess first writes it to the history
    // and then adds its own entry. From five entries, the edit becomes 5 and the guess 6, and an
    // event records the edit as preferred over the sound it was made from.
    ASSERT_EQ (engine.history.size(), size + 2);
    const int edit = static_cast<int> (size);
    EXPECT_TRUE (engine.history[size].fromTweak);
    EXPECT_EQ (patchOf (engine, edit), edited);
    EXPECT_NE (std::find (engine.events.begin(), engine.events.end(), Event { 2, edit, source, 1 }), engine.events.end());

    EXPECT_EQ (engine.current, edit + 1);
    EXPECT_EQ (engine.lastGuess, edit + 1);
    EXPECT_EQ (engine.previous, edit);
    EXPECT_EQ (patchOf (engine, edit + 1), g.patch);
    EXPECT_EQ (engine.lastConfidence, g.confidence);

    ASSERT_FALSE (g.changes.empty());
    // Counts the differing parameters directly, so the change list can neither miss one nor
    // include one that stayed the same. The base is the edited patch, not the entry before the
    // edit.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < edited.size(); ++i)
        differing += g.patch[i] != edited[i];
    EXPECT_EQ (g.changes.size(), differing);
    for (const auto& change : g.changes)
    {
        EXPECT_GE (space().groupOf[static_cast<std::size_t> (change.index)], 0) << "a global changed";
        EXPECT_EQ (change.from, edited[static_cast<std::size_t> (change.index)]);
        EXPECT_EQ (change.to, g.patch[static_cast<std::size_t> (change.index)]);
    }
    EXPECT_EQ (value (g.patch, "master_level"), 0.5f);

    // A rated single is followed by a line again; an unrated edit asks for a single.
    engine.rate (Rating::Warmer);
    EXPECT_EQ (engine.nextKind(), ProposalKind::Line);
    engine.soundChanged (space().archetype (Archetype::Fx));
    engine.materialiseTweak();
    EXPECT_EQ (engine.nextKind(), ProposalKind::Single);
    engine.rate (Rating::Colder);
    EXPECT_EQ (engine.nextKind(), ProposalKind::Line);
}

TEST (GuessEngineQuestions, EveryThirdModelSingleSwitchesASectionWhenOneSurvives)
{
    auto engine = openedEngine();
    std::vector<int> sources;
    // Mixes the ratings, with colder at 0, 3 and 6, so that the rule is tested over both kinds of
    // answer.
    for (int k = 0; k < 8; ++k)
    {
        sources.push_back (engine.guessNext().source);
        engine.rate (k % 3 == 0 ? Rating::Colder : Rating::Warmer);
    }
    int withoutSwitch = 0, ruleApplied = 0;
    for (int source : sources)
    {
        // Counts the singles since the last section switch. After two without one, the third has
        // to be a switch, which sets the count back to zero; a switch that comes earlier also
        // resets it.
        if (withoutSwitch >= 2)
        {
            EXPECT_EQ (source, GuessSource::SwitchSection);
            ++ruleApplied;
        }
        withoutSwitch = source == GuessSource::SwitchSection ? 0 : withoutSwitch + 1;
    }
    // Guards against an empty pass: if no two singles in a row lacked a switch, the check inside
    // the loop would never have run.
    EXPECT_GT (ruleApplied, 0) << "the run never had two singles in a row without a switch";
}

TEST (GuessEngineQuestions, LockedGroupsStayOnEveryPath)
{
    const std::vector<int> groups { groupIndex ("oscA"), groupIndex ("filter1"), groupIndex ("ampEnv") };
    auto lockAll = [&groups] (GuessEngine& e) { for (int g : groups) e.setLocked (g, true); };

    {
        // Nothing has been chosen yet, so the values to hold are the defaults, even though each
        // tile is a different archetype.
        auto engine = describedEngine();
        lockAll (engine);
        for (const auto& tile : engine.proposeGallery (4))
            expectLockedGroupsOf (space().defaults(), tile.patch, groups, "opening tile");
    }
    {
        auto engine = openedEngine();
        lockAll (engine);
        const auto now = patchOf (engine, engine.current);
        engine.setHint (Archetype::Fx);
        for (const auto& tile : engine.proposeGallery (4))
            expectLockedGroupsOf (now, tile.patch, groups, "hint tile");
        // The hint was used up by the gallery above, so this second call gets its tiles from the
        // model. Neither gallery is answered, which keeps the current sound, and so the reference,
        // the same for all three checks.
        for (const auto& tile : engine.proposeGallery (4))
            expectLockedGroupsOf (now, tile.patch, groups, "model tile");
        expectLockedGroupsOf (now, engine.guessNext().patch, groups, "single");
    }
    {
        GuessEngine engine; // unfitted: archetypes, then nudges of the current sound
        lockAll (engine);
        engine.openingDone = true;
        for (const auto& g : engine.propose (8))
            expectLockedGroupsOf (space().defaults(), g.patch, groups, "unfitted");
    }
}

namespace
{
    /** The best sound is the perc tile; going back to the start makes the current sound differ from
        it in the oscillator and the amplitude envelope, which are then locked. */
    struct LockedLine
    {
        // Going back to entry 0 changes the current sound but not the best one, so the line still
        // starts at the perc tile while the locks hold the values of entry 0.
        GuessEngine engine = openedEngine();
        int bestEntry = -1;
        std::vector<int> groups { groupIndex ("oscA"), groupIndex ("ampEnv") };
        std::vector<float> heard; // the current sound, whose locked groups the line must keep

        LockedLine()
        {
            bestEntry = engine.bestIndex();
            engine.recall (0);
            heard = patchOf (engine, 0);
            for (int g : groups)
                engine.setLocked (g, true);
        }
    };
}

TEST (GuessEngineQuestions, LineKeepsTheCurrentSoundsLockedGroupsAlongItsWholeLength)
{
    LockedLine fixture;
    auto& engine = fixture.engine;
    // If the best sound already had the locked values, a line that ignored the locks would pass
    // too, so a difference is required first.
    for (int g : fixture.groups)
        ASSERT_NE (groupValues (patchOf (engine, fixture.bestEntry), g), groupValues (fixture.heard, g));

    const auto line = engine.proposeLine();
    ASSERT_EQ (line.anchor, fixture.bestEntry);
    expectLockedGroupsOf (fixture.heard, line.farEnd.patch, fixture.groups, "far end");
    for (double x : { 0.0, 0.02, 0.3, 0.5, 0.8, 1.0 })
        expectLockedGroupsOf (fixture.heard, engine.lineAt (line, x), fixture.groups, "x = " + std::to_string (x));

    // Positions outside the range are tamed: NaN counts as the far end and a negative value as the
    // anchor end.
    EXPECT_EQ (engine.lineAt (line, std::nan ("")), engine.lineAt (line, 1.0));
    EXPECT_EQ (engine.lineAt (line, -3.0), engine.lineAt (line, 0.0));

    // Away from the locked groups the line still moves from the best sound to the far end.
    EXPECT_EQ (value (engine.lineAt (line, 0.0), "noise_on"), value (patchOf (engine, fixture.bestEntry), "noise_on"));

    engine.commitLine (line, 0.4);
    expectLockedGroupsOf (fixture.heard, patchOf (engine, engine.current), fixture.groups, "kept sound");
}

TEST (GuessEngineQuestions, KeepingTheAnchorRecordsItAsItWasHeard)
{
    // Locked groups that differ from the anchor's: the sound kept is a new entry, the anchor with the
    // heard locked values, preferred over the far end; the next proposal starts from what was heard.
    LockedLine fixture;
    auto& engine = fixture.engine;
    const auto line = engine.proposeLine();
    const auto anchorPatch = patchOf (engine, line.anchor);
    const auto size = engine.history.size();

    engine.commitLine (line, 0.02);

    // Two entries are added, where keeping the anchor normally adds one: the far end and then the
    // anchor as it was heard. No event compares the new entry with the anchor, because the
    // listener chose it as the anchor and not against it.
    ASSERT_EQ (engine.history.size(), size + 2);
    const int far = static_cast<int> (size);
    const int kept = far + 1;
    EXPECT_EQ (engine.current, kept);
    EXPECT_EQ (engine.lastGuess, kept);
    EXPECT_EQ (engine.previous, line.anchor);
    EXPECT_EQ (engine.events.back(), (GuessEngine::Event { 3, kept, far, 1 }));
    EXPECT_EQ (std::find (engine.events.begin(), engine.events.end(), GuessEngine::Event { 3, kept, line.anchor, 1 }), engine.events.end());

    const auto& keptEntry = engine.history[static_cast<std::size_t> (kept)];
    EXPECT_TRUE (keptEntry.shown);
    EXPECT_EQ (keptEntry.answer, 1);
    EXPECT_EQ (keptEntry.sound, synthetic().describe (keptEntry.patch));
    expectLockedGroupsOf (fixture.heard, keptEntry.patch, fixture.groups, "kept anchor");
    // Position 0.02 counts as the anchor end, so the free parameters must equal the anchor
    // exactly, with no two percent of the far end mixed in. Globals, whose group is negative, are
    // left out because they follow the level that was played.
    for (std::size_t p = 0; p < anchorPatch.size(); ++p)
    {
        const int g = space().groupOf[p];
        if (g >= 0 && ! engine.isLocked (g))
        {
            EXPECT_EQ (keptEntry.patch[p], anchorPatch[p]) << params::all()[p].id;
        }
    }

    expectLockedGroupsOf (fixture.heard, engine.guessNext().patch, fixture.groups, "next guess");
}

TEST (GuessEngineQuestions, KeepingTheAnchorKeepsTheLevelTheLineWasPlayedAt)
{
    // The master level was turned down after the best sound was found; the line plays it turned
    // down at both ends, so keeping the anchor must not bring the old level back.
    auto engine = openedEngine();
    const int bestEntry = engine.bestIndex();
    engine.recall (0);
    auto quieter = patchOf (engine, 0);
    value (quieter, "master_level") = 0.5f;
    engine.soundChanged (quieter);
    engine.materialiseTweak();
    // The two levels must differ, or bringing the old one back would go unnoticed.
    ASSERT_NE (value (patchOf (engine, bestEntry), "master_level"), 0.5f);

    GuessEngine::Line line;
    line.anchor = bestEntry;
    line.farEnd.patch = quieter;
    value (line.farEnd.patch, "flt1_cutoff") = 500.0f;
    engine.commitLine (line, 0.0);

    // Nothing is locked here; the differing global level alone is enough to make the kept anchor a
    // new entry. The cutoff still comes from the anchor and not from the 500 at the far end.
    EXPECT_NE (engine.current, bestEntry);
    EXPECT_EQ (value (patchOf (engine, engine.current), "master_level"), 0.5f);
    EXPECT_EQ (value (patchOf (engine, engine.current), "flt1_cutoff"), value (patchOf (engine, bestEntry), "flt1_cutoff"));
}

TEST (GuessEngineQuestions, GalleryPickAtTheHistoryLimitNamesTheRightEntries)
{
    for (int tile : { 2, -1 })
    {
        SCOPED_TRACE (tile);
        auto engine = fullEngine();
        ASSERT_EQ (engine.history.size(), 12u);
        // Older entries make way for the tiles and the remaining ones change index, so the sounds
        // are remembered by patch and looked up again after the pick.
        const auto oldCurrent = patchOf (engine, engine.current);
        const auto oldBest = patchOf (engine, engine.bestIndex());

        const auto tiles = engine.proposeGallery (4);
        ASSERT_EQ (tiles.size(), 4u);
        engine.pickFromGallery (tile);

        ASSERT_EQ (engine.history.size(), 12u);
        expectConsistent (engine);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (patchOf (engine, 8 + k), tiles[static_cast<std::size_t> (k)].patch);
        EXPECT_EQ (patchOf (engine, engine.previous), oldCurrent);

        // A pick gives three events, one for each tile passed over; a refusal gives four, with the
        // best sound over each tile. The tiles fill entries 8 to 11, so picking tile 2 means entry
        // 10 over 8, 9 and 11.
        std::vector<Event> picks (engine.events.end() - 3 - (tile < 0 ? 1 : 0), engine.events.end());
        if (tile >= 0)
        {
            EXPECT_EQ (patchOf (engine, engine.current), tiles[2].patch);
            EXPECT_TRUE (engine.history[static_cast<std::size_t> (engine.current)].shown);
            EXPECT_EQ (picks, (std::vector<Event> { { 3, 10, 8, 1 }, { 3, 10, 9, 1 }, { 3, 10, 11, 1 } }));
        }
        else
        {
            EXPECT_EQ (patchOf (engine, engine.current), oldCurrent);
            ASSERT_EQ (picks.size(), 4u);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ (patchOf (engine, picks[static_cast<std::size_t> (k)].a), oldBest);
                EXPECT_EQ (picks[static_cast<std::size_t> (k)].b, 8 + k);
            }
        }
    }
}

TEST (GuessEngineQuestions, LineCommitAtTheHistoryLimitFollowsTheAnchor)
{
    for (bool withEdit : { false, true })
    {
        SCOPED_TRACE (withEdit);
        auto engine = fullEngine();
        const auto line = engine.proposeLine();
        // The anchor in the line is an index from before the commit. Once entries are dropped it
        // may name another sound, so the patch is copied to check that the engine followed the
        // move.
        const auto anchorPatch = patchOf (engine, line.anchor);
        if (withEdit)
        {
            auto edited = patchOf (engine, engine.current);
            value (edited, "oscA_pos") = 0.123f;
            engine.soundChanged (edited);
        }

        engine.commitLine (line, 0.5);

        ASSERT_EQ (engine.history.size(), 12u);
        expectConsistent (engine);
        // The newest entries are the edit if there is one, then the far end, then the mix. The
        // last two land on 10 and 11 in both runs, and a pending edit is written ahead of them at
        // 9, so one commit can push out three old entries.
        const int kept = engine.current;
        EXPECT_EQ (kept, 11);
        const int far = 10;
        EXPECT_EQ (patchOf (engine, far), line.farEnd.patch);
        EXPECT_EQ (patchOf (engine, engine.previous), anchorPatch);
        const std::vector<Event> picks (engine.events.end() - 2, engine.events.end());
        EXPECT_EQ (picks, (std::vector<Event> { { 3, kept, engine.previous, 1 }, { 3, kept, far, 1 } }));

        if (withEdit)
        {
            EXPECT_TRUE (engine.history[9].fromTweak);
            EXPECT_EQ (value (patchOf (engine, 9), "oscA_pos"), 0.123f);
        }
    }
}

} // namespace quorvane::guess
