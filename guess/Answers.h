#pragma once

namespace quorvane::guess
{

/** The user's rating of the sound now heard against the one heard before it. The numbers are saved
    with a search and index the rating intervals of the preference model. */
enum class Rating : int
{
    WayOff = 1,
    Colder = 2,
    Same = 3,
    Warmer = 4,
    Hot = 5,
};

/** The user's answer when the sound now heard is compared with the best one so far. */
enum class Comparison : int
{
    Colder = 0,
    Warmer = 1,
};

} // namespace quorvane::guess
