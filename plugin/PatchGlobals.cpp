/*
 * Takes the global parameters out of a patch and writes such a list into another patch. Position k
 * in the list belongs to the k-th global index of the catalogue, in ascending order, and every
 * function here relies on that shared order.
 */
#include "plugin/PatchGlobals.h"

#include "params/Catalogue.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane
{

const std::vector<std::size_t>& globalParameterIndices()
{
    // Built once, on the first call; the language makes that initialisation safe when several
    // threads arrive together.
    static const auto indices = [] {
        std::vector<std::size_t> found;
        const auto& defs = params::all();
        for (std::size_t i = 0; i < defs.size(); ++i)
            if (defs[i].kind == params::Kind::Global)
                found.push_back (i);
        return found;
    }();
    return indices;
}

std::size_t masterAmongGlobals()
{
    static const auto position = [] {
        // The result is a position among the globals, not a parameter index: with globals 3, 7 and
        // 9 and the master at 7, it is 1.
        const auto& indices = globalParameterIndices();
        const auto master = static_cast<std::size_t> (params::indexOf ("master_level"));
        const auto found = std::find (indices.begin(), indices.end(), master);
        if (found == indices.end())
            throw std::logic_error ("the catalogue's master level is not a global parameter");
        return static_cast<std::size_t> (found - indices.begin());
    }();
    return position;
}

std::vector<float> globalsOf (const std::vector<float>& patch)
{
    std::vector<float> globals;
    for (const auto i : globalParameterIndices())
        if (i < patch.size())
            globals.push_back (patch[i]);
    return globals;
}

std::vector<float> withGlobals (std::vector<float> patch, const std::vector<float>& globals)
{
    const auto& indices = globalParameterIndices();
    // Globals beyond the end of a short list keep the patch's own values, and an empty list
    // changes nothing.
    for (std::size_t k = 0; k < indices.size() && k < globals.size(); ++k)
        if (indices[k] < patch.size())
            patch[indices[k]] = globals[k];
    return patch;
}

} // namespace quorvane
