// A long search with every form of question and every kind of answer, run the way the controller
// runs it (each proposal on a copy that is moved back), far past the history limit. After every step
// all indices must name existing entries and locked groups must be untouched by the proposals.

#include "GuessEngineFixture.h"

#include <cmath>
#include <limits>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    struct Soak
    {
        GuessEngine engine;
        MersenneTwister64 user { 77 }; // the simulated user's own decisions
        int questions = 0;
        int galleries = 0, lines = 0, singles = 0;

        double u() { return uniformDraw (user); }
        int pick (int count) { return indexDraw (user, count); }

        void expectLocksKept (const std::vector<float>& before, const std::vector<float>& proposed, const char* form)
        {
            for (int g = 0; g < static_cast<int> (space().groups.size()); ++g)
            {
                if (! engine.isLocked (g))
                    continue;
                EXPECT_EQ (groupValues (proposed, g), groupValues (before, g)) << form << " moved locked group " << space().groups[static_cast<std::size_t> (g)];
            }
            EXPECT_EQ (globalValues (proposed), globalValues (before)) << form;
        }

        void userActs()
        {
            const double r = u();
            const auto& now = engine.history[static_cast<std::size_t> (engine.current)].patch;
            if (r < 0.08)
                engine.setLocked (pick (13), u() < 0.6);
            else if (r < 0.12)
                engine.setHint (static_cast<Archetype> (pick (7))); // 6 is out of range on purpose
            else if (r < 0.22)
            {
                auto edited = now;
                MersenneTwister64 g (user());
                const auto movable = space().movableGroups (edited, engine.locked);
                edited = space().nudge (edited, movable, 0.2, engine.locked, g);
                engine.soundChanged (edited);
            }
            else if (r < 0.27)
                engine.recall (pick (static_cast<int> (engine.history.size()) + 2) - 1);
            else if (r < 0.32)
            {
                engine.bestIndex();
                engine.compareWithBest (u() < 0.5 ? Comparison::Warmer : Comparison::Colder);
            }
            else if (r < 0.35)
                engine.clearRating (engine.current);
            else if (r < 0.37)
                engine.setFeatures (pick (static_cast<int> (engine.history.size())), { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, -12.0f);
            else if (r < 0.39)
            {
                const auto s = engine.snapshot();
                engine.restore (s);
                EXPECT_EQ (engine.snapshot(), s);
            }
        }

        void ask()
        {
            const auto kind = engine.nextKind();
            GuessEngine copy = engine;
            copy.materialiseTweak();
            const auto before = copy.history[static_cast<std::size_t> (copy.current)].patch;
            ++questions;

            if (kind == ProposalKind::Gallery)
            {
                ++galleries;
                const auto tiles = copy.proposeGallery (4);
                for (const auto& tile : tiles)
                    expectLocksKept (before, tile.patch, "gallery");
                engine = std::move (copy);
                GuessEngine answer = engine;
                answer.pickFromGallery (pick (6) - 1); // -1 ... 4: none, a tile, or past the end
                engine = std::move (answer);
            }
            else if (kind == ProposalKind::Line)
            {
                ++lines;
                const auto line = copy.proposeLine();
                expectLocksKept (before, line.farEnd.patch, "line end");
                for (double x : { 0.0, 0.5, 1.0 })
                    expectLocksKept (before, copy.lineAt (line, x), "line");
                engine = std::move (copy);
                if (u() < 0.1)
                    engine.soundChanged (space().defaults()); // an edit made while the line is shown
                const double positions[] = { 0.0, 0.02, 0.2, 0.5, 0.8, 0.96, 0.99, 1.0, std::numeric_limits<double>::quiet_NaN() };
                GuessEngine answer = engine;
                answer.commitLine (line, positions[pick (9)]);
                engine = std::move (answer);
            }
            else
            {
                ++singles;
                const auto g = copy.guessNext();
                expectLocksKept (before, g.patch, "single");
                engine = std::move (copy);
                engine.rate (static_cast<Rating> (1 + pick (5)));
            }
        }
    };
}

// Phase 1: many short searches, each from the opening galleries on, with every kind of answer.
// Phase 2: a search whose history is filled close to its limit by answers alone (no proposal, so no
// refit is needed on the way), then questions of every form that run it past 256 entries. The
// refits at the limit are what makes a long search slow under AddressSanitizer, so the long phase
// stays short in questions and long in history.
TEST (GuessEngineSoak, FourHundredQuestionsAndAHistoryPastItsLimit)
{
    Soak soak;
    soak.engine.setListener (synthetic());

    for (int step = 0; step < 390 && ! ::testing::Test::HasFailure(); ++step)
    {
        if (step % 15 == 14)
            soak.engine.newSearch (soak.engine.history[static_cast<std::size_t> (soak.engine.current)].patch);
        soak.userActs();
        soak.ask();
        expectConsistent (soak.engine, "question " + std::to_string (step));
        expectPairDistancesMatch (soak.engine, "question " + std::to_string (step));
    }

    auto& engine = soak.engine;
    MersenneTwister64 moves (5);
    while (engine.history.size() < 250)
    {
        const auto& now = engine.history[static_cast<std::size_t> (engine.current)].patch;
        Guess g;
        g.patch = soak.u() < 0.2 ? space().jump (now, engine.locked, moves)
                                 : space().nudge (now, space().movableGroups (now, engine.locked), 0.2, engine.locked, moves);
        engine.acceptGuess (g);
        engine.rate (static_cast<Rating> (1 + soak.pick (5)));
        soak.userActs();
    }
    expectConsistent (engine, "filled");

    std::size_t largest = 0;
    const int added = static_cast<int> (engine.history.size());
    for (int step = 0; step < 16 && ! ::testing::Test::HasFailure(); ++step)
    {
        soak.userActs();
        soak.ask();
        largest = std::max (largest, engine.history.size());
        expectConsistent (engine, "long search, question " + std::to_string (step));
    }

    expectPairDistancesMatch (engine, "past the limit");

    EXPECT_EQ (largest, 256u);
    EXPECT_GT (added, 200);
    EXPECT_GE (soak.questions, 400);
    EXPECT_GT (soak.galleries, 40);
    EXPECT_GT (soak.lines, 100);
    EXPECT_GT (soak.singles, 20);
}

} // namespace quorvane::guess
