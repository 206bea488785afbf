#pragma once

namespace quorvane::guess
{

/** The six sound kinds the search can start from or be steered towards, each with its own starting
    patch (SearchSpace::archetype). The numbers are saved with a search. */
enum class Archetype : int
{
    Pad = 0,
    Pluck = 1,
    Bass = 2,
    Perc = 3,
    Lead = 4,
    Fx = 5,
};

} // namespace quorvane::guess
