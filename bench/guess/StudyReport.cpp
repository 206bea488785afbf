/*
 * Turns the traces of one condition into Markdown tables and two kinds of CSV rows. For the
 * tables, reachedAt reduces each run to one number, infinite when the level was missed, and these
 * go through the bootstrap median and the paired comparison into text cells. The curves instead
 * take quantiles over the runs at each sound count, and the run rows print the traces' own counts.
 * The CSV writers leave it to the caller to ask for the header once per output.
 */
#include "StudyReport.h"

#include "StudyStatistics.h"

#include <cmath>

namespace quorvane::guess::bench
{
namespace
{
    /** A level reached by the question that took a run past its budget counts as not reached, so
        that no method is credited with sounds beyond the budget. */
    std::vector<double> reachedAt (const MethodRuns& m, int level, bool questions, int budget)
    {
        std::vector<double> values;
        for (const auto& r : m.runs)
        {
            // The budget counts sounds, so it also decides for questions: with a budget of 400, a
            // level reached at sound 403 is infinite in both columns. A negative count means the
            // level was never reached. Each run gives one value, in run order, which the pairing
            // by index relies on.
            const bool reached = r.reachedSounds[level] >= 0 && r.reachedSounds[level] <= budget;
            const int at = questions ? r.reachedQuestions[level] : r.reachedSounds[level];
            values.push_back (reached ? at : unreached);
        }
        return values;
    }

    // Whole values lose their decimals and others keep one: 120 stays "120", 120.5 stays "120.5".
    // The median of a method without runs is NaN and comes out as "nan".
    std::string number (double v)
    {
        if (std::isinf (v))
            return "inf";
        char text[32];
        std::snprintf (text, sizeof (text), v == std::round (v) ? "%.0f" : "%.1f", v);
        return text;
    }

    // The values 100, 120 and infinity give a median of 120 and end in "2/3", since only finite
    // values count as having got there.
    std::string cell (const std::vector<double>& values)
    {
        const auto i = bootstrapMedian (values);
        int got = 0;
        for (double v : values)
            got += std::isinf (v) ? 0 : 1;
        return number (i.median) + " [" + number (i.low) + ", " + number (i.high) + "] " + std::to_string (got) + "/" + std::to_string (values.size());
    }

    // Three runs won, one tied and none lost read "3 / 1 / 0, p = 0.25". A ratio above 1 means the
    // first method needed fewer sounds than the baseline.
    std::string ratioCell (const Paired& p)
    {
        char text[160];
        std::snprintf (text, sizeof (text), "%d / %d / %d, p = %.2g, ratio %s [%s, %s]", p.fewer, p.equal, p.more, p.signTestP,
                       number (p.ratio.median).c_str(), number (p.ratio.low).c_str(), number (p.ratio.high).c_str());
        return text;
    }

    // Entry s - 1 holds the share after s sounds, so sounds must be at least 1. Past the end the
    // last entry is repeated: a curve of 120 entries answers 400 with entry 119.
    float curveAt (const Trace& t, int sounds)
    {
        if (t.curve.empty())
            return static_cast<float> (t.incumbentShare);
        return t.curve[static_cast<std::size_t> (std::min<int> (sounds, static_cast<int> (t.curve.size())) - 1)];
    }

    // Interpolates between the two nearest sorted values: for four values and q = 0.25 the
    // position is 0.75, three quarters of the way from the first to the second. The input must not
    // be empty, as size() - 1 would wrap around.
    float quantile (std::vector<float> v, double q)
    {
        std::sort (v.begin(), v.end());
        const double at = q * static_cast<double> (v.size() - 1);
        const auto below = static_cast<std::size_t> (std::floor (at));
        const auto above = std::min (below + 1, v.size() - 1);
        return static_cast<float> (v[below] + (at - static_cast<double> (below)) * (v[above] - v[below]));
    }
} // namespace

void writeTables (std::FILE* out, const Condition& c, int budget)
{
    std::fprintf (out, "\n### Judgement noise %.0f %%, %s\n\n", 100.0 * c.noise,
                  c.editEvery > 0 ? ("an edit every " + std::to_string (c.editEvery) + " sounds").c_str() : "no edits");
    std::fprintf (out, "Sounds (and questions) until the incumbent is within 50 / 25 / 10 %% of the start distance: median [95 %% bootstrap interval], runs that got there within %d sounds.\n\n", budget);
    std::fprintf (out, "| method | sounds 50 %% | sounds 25 %% | sounds 10 %% | questions 50 %% | questions 25 %% | questions 10 %% | edits per run |\n");
    std::fprintf (out, "|---|---|---|---|---|---|---|---|\n");
    for (const auto& m : c.methods)
    {
        double edits = 0.0;
        for (const auto& r : m.runs)
            edits += r.edits;
        // Dividing by at least 1 prints 0.0 edits for a method without runs instead of 0 / 0.
        std::fprintf (out, "| %s | %s | %s | %s | %s | %s | %s | %.1f |\n", m.name.c_str(), cell (reachedAt (m, 0, false, budget)).c_str(),
                      cell (reachedAt (m, 1, false, budget)).c_str(), cell (reachedAt (m, 2, false, budget)).c_str(), cell (reachedAt (m, 0, true, budget)).c_str(),
                      cell (reachedAt (m, 1, true, budget)).c_str(), cell (reachedAt (m, 2, true, budget)).c_str(),
                      edits / static_cast<double> (std::max<std::size_t> (m.runs.size(), 1)));
    }
    if (c.methods.size() < 2)
        return;
    const auto& lead = c.methods.front();
    std::fprintf (out, "\nPaired by run, sounds: %s needed fewer / as many / more sounds than the baseline; sign test; median of baseline / %s [95 %% interval].\n\n",
                  lead.name.c_str(), lead.name.c_str());
    std::fprintf (out, "| baseline | 50 %% | 25 %% | 10 %% |\n|---|---|---|---|\n");
    for (std::size_t k = 1; k < c.methods.size(); ++k)
    {
        std::fprintf (out, "| %s", c.methods[k].name.c_str());
        // Levels 0, 1 and 2 are the 50, 25 and 10 % columns. Both lists keep run order, so each
        // pair shares its target and seed.
        for (int level = 0; level < 3; ++level)
            std::fprintf (out, " | %s", ratioCell (pairedComparison (reachedAt (lead, level, false, budget), reachedAt (c.methods[k], level, false, budget))).c_str());
        std::fprintf (out, " |\n");
    }
}

void writeCurves (std::FILE* out, const Condition& c, int budget, bool header)
{
    if (header)
        std::fprintf (out, "noise,edit_every,method,sounds,median,q25,q75\n");
    for (const auto& m : c.methods)
        for (int s = 1; s <= budget; ++s)
        {
            // Runs that stopped early still contribute at every s through curveAt, so the
            // quantiles are taken over the same runs along the whole curve.
            std::vector<float> shares;
            for (const auto& r : m.runs)
                shares.push_back (curveAt (r, s));
            if (shares.empty())
                continue;
            std::fprintf (out, "%g,%d,%s,%d,%.4f,%.4f,%.4f\n", c.noise, c.editEvery, m.name.c_str(), s, quantile (shares, 0.5),
                          quantile (shares, 0.25), quantile (shares, 0.75));
        }
}

void writeRuns (std::FILE* out, const Condition& c, int runsPerTarget, int seeds, bool header)
{
    if (header)
        std::fprintf (out, "noise,edit_every,method,target,seed,start_distance,sounds,questions,edits,"
                           "sounds50,sounds25,sounds10,questions50,questions25,questions10\n");
    // A level never reached becomes an empty field, not -1, which would pass for a number. No
    // budget is applied here, so a level reached just beyond it still shows its count, unlike in
    // the tables.
    auto field = [] (int v) { return v >= 0 ? std::to_string (v) : std::string(); };
    for (const auto& m : c.methods)
        for (std::size_t k = 0; k < m.runs.size(); ++k)
        {
            const auto& r = m.runs[k];
            // Target and seed are recovered from the run's place in the list: with 6 runs per
            // target and 3 seeds, run 8 is target 1, seed 2, both counted from 0. Both divisors
            // must be above zero and match the order in which the runs were stored.
            std::fprintf (out, "%g,%d,%s,%zu,%zu,%.5f,%d,%d,%d", c.noise, c.editEvery, m.name.c_str(), k / static_cast<std::size_t> (runsPerTarget),
                          k % static_cast<std::size_t> (seeds), r.start, r.sounds, r.questions, r.edits);
            for (int level = 0; level < 3; ++level)
                std::fprintf (out, ",%s", field (r.reachedSounds[level]).c_str());
            for (int level = 0; level < 3; ++level)
                std::fprintf (out, ",%s", field (r.reachedQuestions[level]).c_str());
            std::fprintf (out, "\n");
        }
}

} // namespace quorvane::guess::bench
