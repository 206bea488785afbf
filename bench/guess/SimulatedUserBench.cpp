// How many sounds a user hears before a search finds the sound they are after: the guess engine
// against the methods preference-based search is usually compared with, all on the same footing.
//
// A simulated user (SimulatedUser.h) looks for a hidden target (StudyTargets.h) and answers every
// method through the same noisy judgement of distance, measured by a perceptual proxy
// (PerceptualProxy.h) or by the sound analyser's descriptors of the rendered sounds
// (RenderedSounds.h), neither of which the engine shares. Every sound played counts, and so does
// every answer, separately. Each run stops after the budget of sounds or once the method's incumbent is
// within 10 % of the start distance. See --help.

#include "PerceptualProxy.h"
#include "RenderedSounds.h"
#include "StudyMethods.h"
#include "StudyReport.h"
#include "StudyTargets.h"

#include "guess/SearchSpace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace
{
using namespace quorvane::guess::bench;

// Settings of one study, filled by parseOptions and read by runStudy and report. printHelp quotes
// these defaults as plain text, so a default changed here has to be changed there too.
struct Options
{
    int targets = 100;
    int seeds = 3;
    int runsPerTarget = 1;
    int targetParameters = 8;
    int threads = 4;
    RunSettings run;
    std::vector<double> noise { 0.0, 0.03, 0.1 };
    std::vector<int> editEvery { 0, 25 };
    std::vector<std::string> methods { "engine", "engine-random", "line-search", "cma-es", "one-plus-one" };
    std::string outDirectory;
    bool renderedJudge = false;
};

// The text ends without a line break because std::puts adds one.
void printHelp()
{
    std::puts (
        "guess_simulated_user: sounds a simulated user hears until a search finds their target\n"
        "\n"
        "Methods (the first one listed is compared with each of the others, run by run):\n"
        "  engine          the guess engine with the controller's settings, no describer\n"
        "  engine-random   the same engine choosing uniformly among its scored candidates\n"
        "  engine-described  the engine with the program's describer: every candidate it describes\n"
        "                  is rendered by the synth and measured by the sound analyser (slow)\n"
        "  line-search     a slider through the incumbent along a random direction\n"
        "  cma-es          CMA-ES over every search parameter, ranked with the incumbent replayed\n"
        "  one-plus-one    (1+1) evolution strategy from the archetype the user picks\n"
        "\n"
        "Options:\n"
        "  --targets N        hidden targets (default 100)\n"
        "  --seeds N          method seeds (the engine's seed is 1 + the seed's number); target k runs\n"
        "                     with seeds (k R + r) mod N for r below R (default 3)\n"
        "  --runs-per-target R  runs of every method on each target (default 1, so the seeds cycle\n"
        "                     over the targets; R = N runs every seed on every target)\n"
        "  --target-params N  parameters each target changes from the defaults, 0 for all 36 (default 8)\n"
        "  --budget N         sounds per run (default 400)\n"
        "  --slider N         positions judged on a slider, ends included (default 11)\n"
        "  --noise LIST       judgement noise as shares of the start distance (default 0,0.03,0.1)\n"
        "  --edits LIST       sounds between the user's own edits, 0 for none (default 0,25)\n"
        "  --methods LIST     methods to run, in this order (default all, engine first)\n"
        "  --threads N        worker threads (default 4)\n"
        "  --judge KIND       how the user measures distance: proxy (default), or rendered: the\n"
        "                     Euclidean distance of the sound analyser's descriptors of the\n"
        "                     rendered sounds (slow; renders are cached per run)\n"
        "  --out DIR          also write DIR/curves.csv, DIR/runs.csv and DIR/table.md\n"
        "  --quick            a smoke run: 2 targets, 1 seed, budget 80, noise 0.03, edits 25\n"
        "  --help             this text\n"
        "\n"
        "Tables go to standard output as markdown.");
}

// Splits the text at commas and reads one T from each item with operator>>. A blank item, as in
// "0,,25", fails to read and throws; an empty text gives no items at all and is caught by the
// check after the loop, so callers can rely on at least one value.
template <typename T>
std::vector<T> parseList (const std::string& text)
{
    std::vector<T> values;
    std::stringstream in (text);
    std::string item;
    while (std::getline (in, item, ','))
    {
        std::stringstream one (item);
        T value {};
        if (! (one >> value))
            throw std::invalid_argument ("cannot read list item '" + item + "'");
        values.push_back (value);
    }
    if (values.empty())
        throw std::invalid_argument ("empty list");
    return values;
}

// std::stoi itself throws std::invalid_argument when there is no number and std::out_of_range when
// it does not fit an int; main catches both as std::exception.
int parseCount (const std::string& text, int smallest)
{
    const int value = std::stoi (text);
    if (value < smallest)
        throw std::invalid_argument (text + " is below " + std::to_string (smallest));
    return value;
}

/** The options, or nothing after --help. Throws std::invalid_argument on a bad option. */
std::optional<Options> parseOptions (int argc, char** argv)
{
    Options o;
    for (int k = 1; k < argc; ++k)
    {
        const std::string name = argv[k];
        if (name == "--help" || name == "-h")
            return std::nullopt;
        // Options apply from left to right and this one overwrites just five settings. "--quick
        // --targets 5" therefore runs 5 targets with the other smoke settings, while "--targets 5
        // --quick" goes back to 2. It has to be handled before the check below, since it takes no
        // value.
        if (name == "--quick")
        {
            o.targets = 2;
            o.seeds = 1;
            o.run.budget = 80;
            o.noise = { 0.03 };
            o.editEvery = { 25 };
            continue;
        }
        if (k + 1 >= argc)
            throw std::invalid_argument (name + " needs a value");
        // Advancing k here consumes the value, so the loop does not read it as an option name.
        const std::string value = argv[++k];
        if (name == "--targets")
            o.targets = parseCount (value, 1);
        else if (name == "--seeds")
            o.seeds = parseCount (value, 1);
        else if (name == "--runs-per-target")
            o.runsPerTarget = parseCount (value, 1);
        else if (name == "--target-params")
            o.targetParameters = parseCount (value, 0);
        else if (name == "--budget")
            o.run.budget = parseCount (value, 10);
        else if (name == "--slider")
            o.run.sliderPositions = parseCount (value, 3);
        else if (name == "--threads")
            o.threads = parseCount (value, 1);
        else if (name == "--noise")
            o.noise = parseList<double> (value);
        else if (name == "--edits")
            o.editEvery = parseList<int> (value);
        else if (name == "--methods")
            o.methods = parseList<std::string> (value);
        else if (name == "--judge")
        {
            if (value != "proxy" && value != "rendered")
                throw std::invalid_argument ("unknown judge " + value);
            o.renderedJudge = value == "rendered";
        }
        else if (name == "--out")
            o.outDirectory = value;
        else
            throw std::invalid_argument ("unknown option " + name);
    }
    return o;
}

using Method = std::function<Trace (const Patch&, SimulatedUser&, const RunSettings&)>;

// Gives every search the same signature, so that runStudy can call them through one table. The
// engine variants differ only in the flag and the describer they hand to runGuessEngine; the
// described one builds its describer inside the run, on the worker's thread. An unknown name
// throws, which main uses to check the list early.
Method methodNamed (const std::string& name)
{
    if (name == "engine")
        return [] (const Patch& s, SimulatedUser& u, const RunSettings& r) { return runGuessEngine (s, u, r, true, {}); };
    if (name == "engine-random")
        return [] (const Patch& s, SimulatedUser& u, const RunSettings& r) { return runGuessEngine (s, u, r, false, {}); };
    if (name == "engine-described")
        return [] (const Patch& s, SimulatedUser& u, const RunSettings& r) { return runGuessEngine (s, u, r, true, analyserDescriber()); };
    if (name == "line-search")
        return runLineSearch;
    if (name == "cma-es")
        return runCmaEs;
    if (name == "one-plus-one")
        return runOnePlusOne;
    throw std::invalid_argument ("unknown method " + name);
}

/** Target number k: the first target drawn from seeds k, k + 100000, ... that sounds clearly
    different from the start (changes to silent parameters alone would make no search). */
Patch audibleTarget (int k, int changed, const Patch& start, const PerceptualProxy& proxy)
{
    const auto startFeatures = proxy.features (start);
    // Steps of 100000 keep the seeds of different targets apart while k stays below 100000: target
    // 7 tries 7, 100007, 200007 and so on. There is no limit on the tries. The proxy decides even
    // when the user judges rendered sounds, so both judges search for the same targets.
    for (std::uint64_t seed = static_cast<std::uint64_t> (k);; seed += 100000u)
    {
        auto target = studyTarget (seed, changed);
        if (proxy.distance (proxy.features (target), startFeatures) >= 0.25)
            return target;
    }
}

/** One run: a condition, a method, a target and the run's place among the runs. */
struct Job
{
    // Indices into the conditions and into the methods, in the order of the options.
    std::size_t condition, method;
    int target, run;
};

// Makes a slot for every run first, then lets the workers fill the slots in whatever order they
// finish. A run takes its seeds from its job's numbers and not from its thread or its turn, so the
// thread count and the queue order do not enter them.
std::vector<Condition> runStudy (const Options& o)
{
    std::vector<Method> methods;
    for (const auto& name : o.methods)
        methods.push_back (methodNamed (name));

    std::vector<Condition> conditions;
    for (int edits : o.editEvery)
        for (double noise : o.noise)
        {
            // Edits vary slowest: the defaults give six conditions, three noise levels without
            // edits and then the same three with edits every 25 sounds.
            Condition c { noise, edits, {} };
            // The traces are allocated at full size here because the workers assign to them by
            // index; growing a vector during the runs would move slots that other threads are
            // writing.
            for (const auto& name : o.methods)
                c.methods.push_back ({ name, std::vector<Trace> (static_cast<std::size_t> (o.targets * o.runsPerTarget)) });
            conditions.push_back (std::move (c));
        }

    // The engine's runs take far longer than the others': queued first, they spread over the threads.
    std::vector<Job> jobs;
    // The last field is the run's slot: with 3 runs per target, target 2 and r = 1 give 2 * 3 + 1
    // = 7. The defaults queue 5 methods * 6 conditions * 100 targets = 3000 jobs.
    for (std::size_t m = 0; m < methods.size(); ++m)
        for (std::size_t c = 0; c < conditions.size(); ++c)
            for (int t = 0; t < o.targets; ++t)
                for (int r = 0; r < o.runsPerTarget; ++r)
                    jobs.push_back ({ c, m, t, t * o.runsPerTarget + r });
    // rfind with position 0 can match only at the start of the name, so this tests for the prefix
    // "engine" and catches all the engine variants. The stable partition keeps the queued order
    // within both groups.
    std::stable_partition (jobs.begin(), jobs.end(), [&o] (const Job& j) { return o.methods[j.method].rfind ("engine", 0) == 0; });

    const Patch start = quorvane::guess::SearchSpace().defaults();
    const PerceptualProxy proxy;
    std::atomic<std::size_t> next { 0 }, finished { 0 };
    auto worker = [&]
    {
        // The atomic increment hands each index to exactly one worker. Each worker stops at its
        // first index past the end, so the counter finishes above jobs.size().
        for (std::size_t k = next++; k < jobs.size(); k = next++)
        {
            const auto& job = jobs[k];
            const auto& condition = conditions[job.condition];
            const auto target = audibleTarget (job.target, o.targetParameters, start, proxy);
            const auto targetFeatures = proxy.features (target);
            // The proxy is captured by reference, which holds because it outlives the joined
            // workers; the target's features are copied into the judge.
            DistanceToTarget judge = [&proxy, targetFeatures] (const Patch& p) { return proxy.distance (proxy.features (p), targetFeatures); };
            // Made anew for each job, so its unlocked cache is used by this run's thread alone.
            if (o.renderedJudge)
                judge = renderedJudge (target);
            // The user is seeded alike for every method on this target and seed.
            const int seed = job.run % o.seeds;
            // Target 2 with seed 1 gives 7000 + 2 * 131 + 1 = 7263. The factor 131 keeps the pairs
            // of target and seed distinct up to 131 seeds. Noise and edits are left out of the
            // sum, so a target and seed meet the same random stream in every condition.
            SimulatedUser user (judge, target, start, condition.noise, 7000u + static_cast<std::uint64_t> (job.target * 131 + seed));
            // A copy for this job: the shared options stay untouched while other threads read
            // them.
            RunSettings run = o.run;
            run.editEvery = condition.editEvery;
            run.seed = 1u + static_cast<std::uint64_t> (seed);
            // No two jobs name the same slot, so the write below needs no lock.
            auto& slot = conditions[job.condition].methods[job.method].runs[static_cast<std::size_t> (job.run)];
            slot = methods[job.method] (start, user, run);
            // Progress goes to stderr to keep the markdown on standard output free of it.
            if (++finished % 100 == 0)
                std::fprintf (stderr, "%zu of %zu runs\n", finished.load(), jobs.size());
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < o.threads; ++t)
        pool.emplace_back (worker);
    // The workers refer to locals of this function, so all of them must end before it returns;
    // only then are the traces complete.
    for (auto& t : pool)
        t.join();
    return conditions;
}

// Opens for writing and replaces an existing file. fopen does not create directories, so the
// output directory has to exist.
std::FILE* openOrDie (const std::string& path)
{
    std::FILE* f = std::fopen (path.c_str(), "w");
    if (f == nullptr)
    {
        std::fprintf (stderr, "cannot write %s\n", path.c_str());
        std::exit (1);
    }
    return f;
}

// Prints the tables to standard output before it opens any file, so a failure in openOrDie comes
// after the results have been shown.
void report (const Options& o, const std::vector<Condition>& conditions)
{
    // The temporary string from std::to_string lives until the whole printf call has ended, so its
    // c_str() stays valid as an argument.
    std::printf ("# Simulated-user study\n\n%d targets (each changes %s of 36 parameters from the defaults), %d run(s) per target over %d method seeds, budget %d sounds, "
                 "slider of %d positions; distances judged by %s, noise as a share of the start distance. "
                 "The engine runs without a describer, except engine-described.\n",
                 o.targets, o.targetParameters > 0 ? std::to_string (o.targetParameters).c_str() : "all", o.runsPerTarget, o.seeds, o.run.budget,
                 o.run.sliderPositions, o.renderedJudge ? "the rendered sounds' descriptors" : "the perceptual proxy");
    for (const auto& c : conditions)
        writeTables (stdout, c, o.run.budget);
    if (o.outDirectory.empty())
        return;
    auto* table = openOrDie (o.outDirectory + "/table.md");
    auto* curves = openOrDie (o.outDirectory + "/curves.csv");
    auto* runs = openOrDie (o.outDirectory + "/runs.csv");
    // All conditions go into the same three open files; k == 0 tells the two CSV writers which one
    // comes first.
    for (std::size_t k = 0; k < conditions.size(); ++k)
    {
        writeTables (table, conditions[k], o.run.budget);
        writeCurves (curves, conditions[k], o.run.budget, k == 0);
        writeRuns (runs, conditions[k], o.runsPerTarget, o.seeds, k == 0);
    }
    std::fclose (table);
    std::fclose (curves);
    std::fclose (runs);
}

} // namespace

// Returns 2 for a bad command line and 0 after the help or a finished study; openOrDie ends the
// program with 1.
int main (int argc, char** argv)
{
    std::optional<Options> options;
    try
    {
        options = parseOptions (argc, argv);
        // The returned methods are dropped: the call is made for its exception, so that a misspelt
        // name ends the program here and not inside runStudy, which is outside the try block.
        if (options)
            for (const auto& name : options->methods)
                methodNamed (name);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "guess_simulated_user: %s (see --help)\n", e.what());
        return 2;
    }
    if (! options)
    {
        printHelp();
        return 0;
    }
    report (*options, runStudy (*options));
    return 0;
}
