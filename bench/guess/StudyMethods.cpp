/*
 * Runs a simulated user through four ways of searching for a sound, the guess engine and three
 * baselines, and returns each run's Trace. A round counts the sounds played with heard(), closes
 * the question with asked(), takes the user's answer and reports the incumbent's distance with
 * settle(). The baselines move through points of the unit box, which toUnitBox and fromUnitBox
 * convert from and to patches, while the engine keeps its own history. The budget is tested only
 * between rounds, so the last round is played to its end and can pass it.
 */
#include "StudyMethods.h"

#include "CmaEs.h"

#include "guess/GuessEngine.h"

#include <algorithm>
#include <cmath>

namespace quorvane::guess::bench
{
namespace
{
    // Built once on the first call, even when several threads arrive together, and shared by all
    // runs.
    const SearchSpace& space()
    {
        static const SearchSpace instance;
        return instance;
    }

    // The unit box of the baselines: one normalised coordinate per search parameter; decoding
    // rounds whole numbers and choices, and takes the global parameters from the start sound.

    std::vector<double> toUnitBox (const Patch& patch)
    {
        std::vector<double> x;
        // Coordinate k stands for parameter dims[k]; fromUnitBox reads the same order, so the two
        // must change together.
        for (int d : space().dims)
            x.push_back (params::toNormalised (params::all()[static_cast<std::size_t> (d)], patch[static_cast<std::size_t> (d)]));
        return x;
    }

    // Parameters outside dims keep the values of start, since only the listed ones are
    // overwritten. The clamp matters for CMA-ES, whose points come here straight from ask(); the
    // other two baselines clamp their own.
    Patch fromUnitBox (const std::vector<double>& x, const Patch& start)
    {
        auto patch = start;
        for (std::size_t k = 0; k < x.size(); ++k)
        {
            const auto p = static_cast<std::size_t> (space().dims[k]);
            patch[p] = params::fromNormalised (params::all()[p], static_cast<float> (std::clamp (x[k], 0.0, 1.0)));
        }
        return patch;
    }

    // Independent normal draws favour no direction, so dividing the vector by its norm, as
    // runLineSearch does, gives a direction uniform over the sphere.
    std::vector<double> gaussianVector (std::size_t size, MersenneTwister64& g)
    {
        std::vector<double> v (size);
        for (auto& x : v)
            x = standardNormal (g);
        return v;
    }

    /** Applies the user's edit to the sound they are on, when one is due; true when it changed. */
    bool userEdits (Patch& on, SimulatedUser& user, EditRule& rule, Trace& trace)
    {
        if (! rule.due (trace))
            return false;
        auto edited = user.edited (on);
        // An edit that changes nothing costs no sound and is not counted. After a true result the
        // caller has to bring its own search state in line with the new sound.
        if (edited == on)
            return false;
        on = std::move (edited);
        trace.heard();
        ++trace.edits;
        return true;
    }

    // The guess engine ----------------------------------------------------------------------------

    const Patch& patchAt (const GuessEngine& engine, int index) { return engine.history[static_cast<std::size_t> (index)].patch; }

    /** The sound the engine would hand back: its best entry, else the current one. */
    int incumbentOf (const GuessEngine& engine)
    {
        const int best = engine.bestIndex();
        return best >= 0 ? best : engine.current;
    }

    void askGallery (GuessEngine& engine, SimulatedUser& user, Trace& trace)
    {
        std::vector<Patch> tiles;
        for (const auto& t : engine.proposeGallery (4))
        {
            tiles.push_back (t.patch);
            trace.heard();
        }
        trace.asked();
        engine.pickFromGallery (user.pickClosest (tiles, &patchAt (engine, engine.current)));
    }

    // Plays evenly spaced positions from 0 to 1, both ends included: with 11 positions, keeping k
    // = 3 commits 0.3. At least two are needed, as the spacing divides by positions - 1. A
    // negative answer falls back to position 0.
    void askLine (GuessEngine& engine, SimulatedUser& user, Trace& trace, int positions)
    {
        const auto line = engine.proposeLine();
        std::vector<Patch> slider;
        for (int k = 0; k < positions; ++k)
        {
            slider.push_back (engine.lineAt (line, static_cast<double> (k) / (positions - 1)));
            trace.heard();
        }
        trace.asked();
        const int kept = std::max (0, user.pickClosest (slider, nullptr));
        engine.commitLine (line, static_cast<double> (kept) / (positions - 1));
    }

    // engine.previous is read only after guessNext() has run, so the rating is against whatever
    // that call left as the previous sound.
    void askSingle (GuessEngine& engine, SimulatedUser& user, Trace& trace)
    {
        const auto guess = engine.guessNext();
        trace.heard();
        trace.asked();
        engine.rate (user.rate (guess.patch, patchAt (engine, engine.previous)));
    }

    /** Whenever the sound the user is on is not the one the engine thinks best, the user compares
        the two, which plays the best one again: the engine is told at once when it has the wrong
        sound as its best, as the (1+1) strategy compares every new sound with its parent. */
    void compareWithBest (GuessEngine& engine, SimulatedUser& user, Trace& trace)
    {
        const int best = engine.bestIndex();
        if (best < 0 || best == engine.current)
            return;
        trace.heard();
        trace.asked();
        const bool warmer = user.closer (patchAt (engine, engine.current), patchAt (engine, best));
        engine.compareWithBest (warmer ? Comparison::Warmer : Comparison::Colder);
    }
} // namespace

Trace runGuessEngine (const Patch& start, SimulatedUser& user, const RunSettings& run, bool modelChooses, const Describer& describer)
{
    EngineSettings settings;
    if (! modelChooses)
        settings.acquisition = 3;
    GuessEngine engine (run.seed, settings);
    // The listener goes in before newSearch(), so it is already there when the start sound enters
    // the search.
    if (describer)
        engine.setListener (describer);
    engine.newSearch (start);

    Trace trace (user.distance (start));
    EditRule edits { run.editEvery };
    while (! trace.done (run.budget))
    {
        switch (engine.nextKind())
        {
            case ProposalKind::Gallery: askGallery (engine, user, trace); break;
            case ProposalKind::Line: askLine (engine, user, trace, run.sliderPositions); break;
            case ProposalKind::Single: askSingle (engine, user, trace); break;
        }
        // Settled on both sides of the comparison: first for the question just answered, before
        // the replay is charged, then again because the user's verdict can change which entry is
        // best.
        trace.settle (user.distance (patchAt (engine, incumbentOf (engine))));
        compareWithBest (engine, user, trace);
        trace.settle (user.distance (patchAt (engine, incumbentOf (engine))));

        // A copy, because userEdits changes the patch in place and the history entry must stay as
        // it was; the engine learns of the edit through soundChanged().
        auto on = patchAt (engine, engine.current);
        if (userEdits (on, user, edits, trace))
            engine.soundChanged (on);
    }
    return trace;
}

Trace runLineSearch (const Patch& start, SimulatedUser& user, const RunSettings& run)
{
    MersenneTwister64 g (run.seed);
    auto incumbent = start;
    auto centre = toUnitBox (start);
    double length = 1.0; // half the slider, in unit-box distance
    Trace trace (user.distance (start));
    EditRule edits { run.editEvery };
    while (! trace.done (run.budget))
    {
        auto direction = gaussianVector (centre.size(), g);
        double norm = 0.0;
        for (double d : direction)
            norm += d * d;
        norm = std::sqrt (norm);

        std::vector<std::vector<double>> points;
        std::vector<Patch> slider;
        for (int k = 0; k < run.sliderPositions; ++k)
        {
            // Runs from -1 to 1, so with 11 positions k = 5 gives 0 and plays the centre again.
            // Only an odd count has such a middle; with an even one the length could never halve.
            const double t = -1.0 + 2.0 * k / (run.sliderPositions - 1);
            auto x = centre;
            // Clamping each coordinate by itself bends the slider along the walls of the box, so
            // an outer position can lie nearer than t * length.
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = std::clamp (x[i] + t * length * direction[i] / norm, 0.0, 1.0);
            slider.push_back (fromUnitBox (x, start));
            points.push_back (std::move (x));
            trace.heard();
        }
        trace.asked();
        const int kept = std::max (0, user.pickClosest (slider, nullptr));
        const double t = std::abs (-1.0 + 2.0 * kept / (run.sliderPositions - 1));
        // The centre keeps the point before decoding, so small moves in rounded parameters add up
        // over rounds instead of being lost.
        centre = points[static_cast<std::size_t> (kept)];
        incumbent = slider[static_cast<std::size_t> (kept)];
        // The thresholds stand for the ends (t = 1) and the middle (t = 0) without an exact
        // floating-point test. Keeping position 9 of 0 to 10 gives t = 0.8 and leaves the length
        // alone.
        if (t > 0.99)
            length = std::min (length * 2.0, 4.0);
        else if (t < 0.01)
            length = std::max (length * 0.5, 0.01);
        trace.settle (user.distance (incumbent));

        if (userEdits (incumbent, user, edits, trace))
        {
            centre = toUnitBox (incumbent);
            trace.settle (user.distance (incumbent));
        }
    }
    return trace;
}

Trace runCmaEs (const Patch& start, SimulatedUser& user, const RunSettings& run)
{
    MersenneTwister64 g (run.seed);
    CmaEs strategy (toUnitBox (start), 0.1);
    auto incumbent = start;
    Trace trace (user.distance (start));
    EditRule edits { run.editEvery };
    while (! trace.done (run.budget))
    {
        const auto points = strategy.ask (g);
        std::vector<Patch> heard;
        for (const auto& x : points)
        {
            heard.push_back (fromUnitBox (x, start));
            trace.heard();
        }
        heard.push_back (incumbent); // played again to be ranked with the new sounds
        trace.heard();
        trace.asked();

        const auto ranking = user.rank (heard);
        // The incumbent was added last, so its index is one past those of the new points. It is
        // replaced only when a new sound is ranked above it.
        const int replayed = static_cast<int> (points.size());
        if (ranking.front() != replayed)
            incumbent = heard[static_cast<std::size_t> (ranking.front())];
        // The strategy knows only its own points, so the replay is taken out and the order of the
        // rest kept: with 4 points, a ranking of 2, 4, 0, 3, 1 becomes 2, 0, 3, 1.
        std::vector<int> offspring;
        for (int k : ranking)
            if (k != replayed)
                offspring.push_back (k);
        strategy.tell (points, offspring);
        trace.settle (user.distance (incumbent));

        if (userEdits (incumbent, user, edits, trace))
        {
            // Without this the next generation would still be drawn around the mean from before
            // the edit.
            strategy.moveMean (toUnitBox (incumbent));
            trace.settle (user.distance (incumbent));
        }
    }
    return trace;
}

Trace runOnePlusOne (const Patch& start, SimulatedUser& user, const RunSettings& run)
{
    MersenneTwister64 g (run.seed);
    Trace trace (user.distance (start));
    EditRule edits { run.editEvery };

    std::vector<Patch> archetypes;
    for (auto a : SearchSpace::openingOrder())
    {
        auto patch = space().archetype (a);
        // Parameters that belong to no group come from the start sound, so the archetypes do not
        // differ in them.
        for (std::size_t p = 0; p < patch.size(); ++p)
            if (space().groupOf[p] < 0)
                patch[p] = start[p];
        archetypes.push_back (std::move (patch));
        trace.heard();
    }
    trace.asked();
    const int picked = user.pickClosest (archetypes, &start);
    auto parent = picked >= 0 ? archetypes[static_cast<std::size_t> (picked)] : start;
    trace.settle (user.distance (parent));

    auto x = toUnitBox (parent);
    // One success and four failures cancel out: 0.05 grows to 0.075, and four factors of
    // 1.5^(-1/4) bring it back to 0.05. More than one success in five therefore widens the steps,
    // fewer narrow them, within 0.002 to 0.5.
    double sigma = 0.05;
    while (! trace.done (run.budget))
    {
        auto y = x;
        for (auto& v : y)
            v = std::clamp (v + sigma * standardNormal (g), 0.0, 1.0);
        auto child = fromUnitBox (y, start);
        trace.heard();
        trace.asked();
        // One-fifth success rule: 1.5 on a success, 1.5^(-1/4) on a failure.
        if (user.closer (child, parent))
        {
            // The parent and its point must move together, as the next child is drawn around x but
            // judged against parent.
            parent = std::move (child);
            x = std::move (y);
            sigma = std::min (sigma * 1.5, 0.5);
        }
        else
            sigma = std::max (sigma * std::pow (1.5, -0.25), 0.002);
        trace.settle (user.distance (parent));

        if (userEdits (parent, user, edits, trace))
        {
            x = toUnitBox (parent);
            trace.settle (user.distance (parent));
        }
    }
    return trace;
}

} // namespace quorvane::guess::bench
