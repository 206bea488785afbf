#pragma once

#include "SimulatedUser.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorvane::guess::bench
{

/** Every run of one method under one condition, in the same order for every method (run k is on
    target k / runs per target with seed k mod seeds), so that runs can be paired. */
struct MethodRuns
{
    std::string name;
    std::vector<Trace> runs;
};

/** One noise level and edit setting with the runs of every method; the first method is the one the
    others are compared with. */
struct Condition
{
    double noise = 0.0;
    int editEvery = 0;
    std::vector<MethodRuns> methods;
};

/** Markdown tables: sounds and questions to each level (median [95 % interval] and runs that got
    there), then the first method against each other one. */
void writeTables (std::FILE* out, const Condition& condition, int budget);

/** CSV rows "noise,edit_every,method,sounds,median,q25,q75": the incumbent's distance as a share
    of the start distance after each number of sounds; a run that stopped early keeps its last
    value. Writes the header when `header` is set. */
void writeCurves (std::FILE* out, const Condition& condition, int budget, bool header);

/** CSV rows, one per run, with the sounds and questions to each level (empty when not reached). */
void writeRuns (std::FILE* out, const Condition& condition, int runsPerTarget, int seeds, bool header);

} // namespace quorvane::guess::bench
