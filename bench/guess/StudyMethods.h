#pragma once

#include "SimulatedUser.h"

#include "guess/Descriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::guess::bench
{

/** What every method of one study run shares. */
struct RunSettings
{
    int budget = 400;          // sounds heard before the run stops
    int sliderPositions = 11;  // positions a user judges on a slider, both ends included
    int editEvery = 0;         // sounds between the user's own edits; 0 for none
    std::uint64_t seed = 1;    // the method's own random generator (the guess engine's seed)
};

/** The guess engine with the controller's settings, and with `describer` installed unless it is
    empty. With `modelChooses` false it draws uniformly among the scored candidates instead of
    Thompson sampling. */
Trace runGuessEngine (const Patch& start, SimulatedUser& user, const RunSettings& run, bool modelChooses, const Describer& describer);

/** Random-direction line search: a slider through the incumbent along a random direction of the
    unit box, both ways; the kept position becomes the incumbent; the slider's length doubles when
    the user keeps an end and halves when they keep the middle. */
Trace runLineSearch (const Patch& start, SimulatedUser& user, const RunSettings& run);

/** CMA-ES over the unit box of every search parameter, the user ranking each generation together
    with a replay of the incumbent (the best-ranked sound so far). */
Trace runCmaEs (const Patch& start, SimulatedUser& user, const RunSettings& run);

/** The (1+1) evolution strategy with the one-fifth success rule over the unit box, started from the
    archetype (or the start sound) the user judged closest after hearing all six. */
Trace runOnePlusOne (const Patch& start, SimulatedUser& user, const RunSettings& run);

} // namespace quorvane::guess::bench
