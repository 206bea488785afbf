// How many sounds a user hears before the search finds what they are after.
//
// For each of N hidden target patches a simulated user (SimulatedUser.h) answers the guess engine's
// questions, run the way the guess controller runs them: every proposal on a copy of the engine,
// which is moved back afterwards. The user rates single guesses, keeps each line at its closest
// point and picks the closest gallery tile (or none); a line or gallery answer is committed on a copy
// too, before the user's next move, so that the user then hears the sound they kept. After every
// answer the user sometimes edits a parameter of the current sound towards the target (the next
// question is then a single guess) and otherwise sometimes compares it with the best one. The
// engine runs with a synthetic describer (a fixed map from the encoded patch to 50 descriptor
// channels) and without one.
//
// The same user also drives two baselines: random search (four random patches a question, the
// closest kept) and a (1+1) evolution strategy around the best sound with the one-fifth success
// rule. The figure of merit is the number of sounds heard until the best sound so far is within
// 50 %, 25 % and 10 % of the starting distance; each sound the user is played counts once (a
// gallery tile, a single guess, a line's far end and the position kept on it when that lies
// between the ends, an edit).
//
// Usage: guess_simulated_user [targets (default 30)] [the engine's budget of sounds (default 300)] [threads (default 4)]
//                             [only the strategies whose name holds this text]

#include "SimulatedUser.h"
#include "SyntheticDescriber.h"

#include "guess/GuessEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace
{
using namespace quorvane::guess;
using bench::Progress;
using bench::SimulatedUser;

const SearchSpace& space()
{
    static const SearchSpace instance;
    return instance;
}

/** A target a search can reach: a varied archetype moved by two jumps and a broad perturbation.
    Globals stay at their defaults, as no search changes them. */
std::vector<float> targetPatch (std::uint64_t seed)
{
    MersenneTwister64 g (seed * 7919u + 17u);
    const SearchSpace::LockBits none (space().groups.size(), false);
    auto patch = space().archetype (static_cast<Archetype> (indexDraw (g, 6)));
    patch = space().jump (space().jump (patch, none, g), none, g);
    std::vector<int> all (space().groups.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<int> (k);
    return space().perturb (patch, all, 0.3, 0.3, none, g);
}

// The guess engine ------------------------------------------------------------------------------------

/** The line position the user keeps: the closest of 21 evenly spaced positions. */
double closestPosition (const GuessEngine& engine, const GuessEngine::Line& line, SimulatedUser& user)
{
    double bestX = 0.0;
    double closest = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= 20; ++k)
    {
        const double x = 0.05 * k;
        const double d = user.distance (engine.lineAt (line, x));
        if (d < closest)
        {
            closest = d;
            bestX = x;
        }
    }
    return bestX;
}

const std::vector<float>& patchAt (const GuessEngine& engine, int index)
{
    return engine.history[static_cast<std::size_t> (index)].patch;
}

/** Runs `answer` on a copy of the engine and moves the copy back, as the controller runs its jobs. */
template <typename Answer>
void onCopy (GuessEngine& engine, Answer&& answer)
{
    GuessEngine job = engine;
    answer (job);
    engine = std::move (job);
}

/** One question, proposed on a copy that is moved back, and the user's answer to it. The controller
    commits a line or gallery answer at the start of the next proposal; committing it at once gives
    the same engine, and the user's next edit or comparison then concerns the sound they kept. */
void askEngine (GuessEngine& engine, SimulatedUser& user, Progress& progress)
{
    GuessEngine job = engine;
    switch (job.nextKind())
    {
        case ProposalKind::Gallery:
        {
            const auto tiles = job.proposeGallery (4);
            engine = std::move (job);
            std::vector<std::vector<float>> patches;
            for (const auto& t : tiles)
            {
                patches.push_back (t.patch);
                progress.heard (user.distance (t.patch));
            }
            const int tile = user.pickCloser (patches, patchAt (engine, engine.current));
            onCopy (engine, [tile] (GuessEngine& e) { e.pickFromGallery (tile); });
            break;
        }
        case ProposalKind::Line:
        {
            const auto line = job.proposeLine();
            engine = std::move (job);
            progress.heard (user.distance (line.farEnd.patch));
            const double position = closestPosition (engine, line, user);
            if (position > 0.03 && position < 0.97)
                progress.heard (user.distance (engine.lineAt (line, position)));
            onCopy (engine, [&line, position] (GuessEngine& e) { e.commitLine (line, position); });
            break;
        }
        case ProposalKind::Single:
        {
            const auto g = job.guessNext();
            engine = std::move (job);
            progress.heard (user.distance (g.patch));
            engine.rate (user.rate (g.patch, patchAt (engine, engine.previous)));
            break;
        }
    }
}

Progress runEngine (const std::vector<float>& start, SimulatedUser& user, bool described, int budget)
{
    GuessEngine engine (1, EngineSettings {});
    if (described)
        engine.setListener (quorvane::guess::testing::SyntheticDescriber (space()));
    engine.newSearch (start);

    Progress progress (user.distance (start));
    while (! progress.done (budget))
    {
        askEngine (engine, user, progress);

        const auto& now = patchAt (engine, engine.current);
        if (user.chance (0.1))
        {
            const auto edited = user.editTowardsTarget (now);
            if (edited != now)
            {
                engine.soundChanged (edited);
                progress.heard (user.distance (edited));
                ++progress.edits;
            }
        }
        else if (user.chance (0.2))
        {
            const int best = engine.bestIndex();
            if (best >= 0 && best != engine.current)
            {
                engine.compareWithBest (user.distance (now) < user.distance (patchAt (engine, best)) ? Comparison::Warmer : Comparison::Colder);
                ++progress.comparisons;
            }
        }
    }
    return progress;
}

// Baselines ----------------------------------------------------------------------------------------------

/** Every search dimension at a uniformly drawn normalised value; globals from the start. */
std::vector<float> randomPatch (const std::vector<float>& start, MersenneTwister64& g)
{
    auto patch = start;
    for (int d : space().dims)
    {
        const auto p = static_cast<std::size_t> (d);
        patch[p] = quorvane::params::fromNormalised (quorvane::params::all()[p], static_cast<float> (uniformDraw (g)));
    }
    return patch;
}

Progress runRandomSearch (const std::vector<float>& start, SimulatedUser& user, int budget)
{
    Progress progress (user.distance (start));
    while (! progress.done (budget))
    {
        std::vector<std::vector<float>> question;
        for (int k = 0; k < 4; ++k)
        {
            question.push_back (randomPatch (start, user.generator()));
            progress.heard (user.distance (question.back()));
        }
        user.pickCloser (question, start); // the user's answer teaches random search nothing
    }
    return progress;
}

/** A Gaussian step of size sigma (normalised units) on every continuous search dimension; each
    choice takes a random value with chance 1 / (number of choices). */
std::vector<float> mutated (const std::vector<float>& parent, double sigma, MersenneTwister64& g)
{
    auto child = parent;
    int choices = 0;
    for (int d : space().dims)
        choices += space().categorical[static_cast<std::size_t> (d)];
    for (int d : space().dims)
    {
        const auto p = static_cast<std::size_t> (d);
        const auto& def = quorvane::params::all()[p];
        if (space().categorical[p] != 0)
        {
            if (uniformDraw (g) < 1.0 / choices)
                child[p] = static_cast<float> (indexDraw (g, static_cast<int> (def.choices.size())));
            continue;
        }
        const double n = quorvane::params::toNormalised (def, parent[p]) + sigma * standardNormal (g);
        child[p] = quorvane::params::fromNormalised (def, static_cast<float> (std::clamp (n, 0.0, 1.0)));
    }
    return child;
}

Progress runEvolutionStrategy (const std::vector<float>& start, SimulatedUser& user, int budget)
{
    Progress progress (user.distance (start));
    auto parent = start;
    double sigma = 0.05;
    while (! progress.done (budget))
    {
        auto child = mutated (parent, sigma, user.generator());
        progress.heard (user.distance (child));
        // One-fifth success rule: the step grows by 1.5 on a success and shrinks by 1.5^(-1/4) otherwise.
        if (user.distance (child) < user.distance (parent))
        {
            parent = std::move (child);
            sigma = std::min (sigma * 1.5, 0.5);
        }
        else
            sigma = std::max (sigma * std::pow (1.5, -0.25), 0.002);
    }
    return progress;
}

// Report -----------------------------------------------------------------------------------------------

struct Strategy
{
    const char* name;
    std::function<Progress (const std::vector<float>&, SimulatedUser&, int)> run;
    int budget;
    std::vector<Progress> results;
};

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/** The median number of sounds heard to reach a level; a target that never reached it within the
    budget counts as infinitely many. */
double medianSounds (const Strategy& s, int level)
{
    std::vector<double> counts;
    for (const auto& r : s.results)
        counts.push_back (r.reachedAt[level] >= 0 ? r.reachedAt[level] : std::numeric_limits<double>::infinity());
    return medianOf (counts);
}

std::string soundsCell (const Strategy& s, int level)
{
    int reached = 0;
    for (const auto& r : s.results)
        reached += r.reachedAt[level] >= 0;
    const double m = medianSounds (s, level);
    char text[64];
    if (std::isinf (m))
        std::snprintf (text, sizeof (text), ">%d (%d/%zu)", s.budget, reached, s.results.size());
    else
        std::snprintf (text, sizeof (text), "%.1f (%d/%zu)", m, reached, s.results.size());
    return text;
}

/** "k.kx", or a bound when one side did not get there within its budget. */
std::string ratio (const Strategy& baseline, const Strategy& engine, int level)
{
    const double b = medianSounds (baseline, level);
    const double e = medianSounds (engine, level);
    char text[64];
    if (std::isinf (e) && std::isinf (b))
        std::snprintf (text, sizeof (text), "neither got there");
    else if (std::isinf (e))
        std::snprintf (text, sizeof (text), "at most %.2fx", b / engine.budget);
    else if (std::isinf (b))
        std::snprintf (text, sizeof (text), "more than %.1fx", baseline.budget / e);
    else
        std::snprintf (text, sizeof (text), "%.2fx", b / e);
    return text;
}

void printReport (const std::vector<Strategy>& strategies, int targets)
{
    std::printf ("Sounds heard until the best sound is within 50 / 25 / 10 %% of the starting distance\n");
    std::printf ("(median over %d targets; in brackets the targets that got there within the budget)\n\n", targets);
    std::printf ("%-30s %7s  %-18s %-18s %-18s\n", "strategy", "budget", "50 %", "25 %", "10 %");
    for (const auto& s : strategies)
        std::printf ("%-30s %7d  %-18s %-18s %-18s\n", s.name, s.budget, soundsCell (s, 0).c_str(), soundsCell (s, 1).c_str(), soundsCell (s, 2).c_str());

    std::printf ("\nMedian best distance, as a share of the starting distance, after\n");
    std::printf ("%-30s %8s %8s %8s %8s\n", "strategy", "50", "100", "200", "300 sounds");
    for (const auto& s : strategies)
    {
        std::printf ("%-30s", s.name);
        for (int k = 0; k < 4; ++k)
        {
            std::vector<double> shares;
            for (const auto& r : s.results)
                shares.push_back (r.bestAt[k] / r.start);
            std::printf (" %8.3f", medianOf (shares));
        }
        std::printf ("\n");
    }

    std::printf ("\nEdits and comparisons with the best sound the user made, on average per target\n");
    for (const auto& s : strategies)
    {
        double edits = 0.0, comparisons = 0.0;
        for (const auto& r : s.results)
        {
            edits += r.edits;
            comparisons += r.comparisons;
        }
        const auto count = static_cast<double> (std::max<std::size_t> (s.results.size(), 1));
        std::printf ("%-30s %8.1f %8.1f\n", s.name, edits / count, comparisons / count);
    }

    if (strategies.size() < 4)
        return;
    std::printf ("\nSounds a baseline needs to reach 25 %% against the engine (goal: 3x for random search, 1.5x for the evolution strategy)\n");
    for (std::size_t e = 0; e < 2; ++e)
        std::printf ("%-30s random search %-20s evolution strategy %s\n", strategies[e].name,
                     ratio (strategies[2], strategies[e], 1).c_str(), ratio (strategies[3], strategies[e], 1).c_str());
}

} // namespace

int main (int argc, char** argv)
{
    const int targets = argc > 1 ? std::max (1, std::atoi (argv[1])) : 30;
    const int budget = argc > 2 ? std::max (10, std::atoi (argv[2])) : 300;
    const int threads = argc > 3 ? std::max (1, std::atoi (argv[3])) : 4;
    const auto start = space().defaults();

    // The baselines cost next to nothing per sound, so they get ten times the engine's budget.
    std::vector<Strategy> strategies {
        { "engine, synthetic describer", [] (const auto& s, auto& u, int b) { return runEngine (s, u, true, b); }, budget, {} },
        { "engine, no describer", [] (const auto& s, auto& u, int b) { return runEngine (s, u, false, b); }, budget, {} },
        { "random search, 4 a question", runRandomSearch, 10 * budget, {} },
        { "(1+1) evolution strategy", runEvolutionStrategy, 10 * budget, {} },
    };
    if (argc > 4)
        std::erase_if (strategies, [argv] (const Strategy& s) { return std::string (s.name).find (argv[4]) == std::string::npos; });
    for (auto& s : strategies)
        s.results.assign (static_cast<std::size_t> (targets), Progress (0.0));

    std::atomic<int> nextJob { 0 };
    const int jobs = targets * static_cast<int> (strategies.size());
    auto worker = [&]
    {
        for (int job = nextJob++; job < jobs; job = nextJob++)
        {
            const int target = job / static_cast<int> (strategies.size());
            auto& strategy = strategies[static_cast<std::size_t> (job % static_cast<int> (strategies.size()))];
            SimulatedUser user (space(), targetPatch (static_cast<std::uint64_t> (target)), 1000u + static_cast<std::uint64_t> (target));
            strategy.results[static_cast<std::size_t> (target)] = strategy.run (start, user, strategy.budget);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (worker);
    for (auto& t : pool)
        t.join();

    printReport (strategies, targets);
    return 0;
}
