#pragma once

#include <cstddef>
#include <vector>

namespace quorvane
{

/** The global parameters of a patch (catalogue kind Global: the master level, voices, glide, bend
    ranges, quality, the macros): the user's performance settings, which every sound plays with
    whatever patch it comes from. Their values travel as one list in catalogue order, the "globals". */

/** The catalogue indices of the global parameters, in catalogue order. */
const std::vector<std::size_t>& globalParameterIndices();

/** Where the master level stands in a list of globals. */
std::size_t masterAmongGlobals();

/** The global parameters' values of a patch of plain values. */
std::vector<float> globalsOf (const std::vector<float>& patch);

/** The patch with its global parameters set to the globals given (as far as both reach). */
std::vector<float> withGlobals (std::vector<float> patch, const std::vector<float>& globals);

} // namespace quorvane
