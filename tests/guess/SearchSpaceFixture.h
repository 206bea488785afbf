#pragma once

#include "guess/Draws.h"
#include "guess/SearchSpace.h"

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::guess::testing
{

/** One search space over the real catalogue for every test. */
inline const SearchSpace& space()
{
    static const SearchSpace instance;
    return instance;
}

inline int at (const char* id) { return space().index (id); }

inline float& value (std::vector<float>& patch, const char* id) { return patch[static_cast<std::size_t> (at (id))]; }
inline float value (const std::vector<float>& patch, const char* id) { return patch[static_cast<std::size_t> (at (id))]; }

/** The catalogue defaults with some values replaced. */
inline std::vector<float> defaultsWith (std::initializer_list<std::pair<const char*, float>> changes)
{
    auto patch = space().defaults();
    for (const auto& [id, v] : changes)
        value (patch, id) = v;
    return patch;
}

inline float normalisedOf (const std::vector<float>& patch, const char* id)
{
    return params::toNormalised (params::all()[static_cast<std::size_t> (at (id))], value (patch, id));
}

/** The ids whose activity flag is set. */
inline std::set<std::string> activeIds (const std::vector<float>& patch)
{
    std::set<std::string> ids;
    const auto active = space().activity (patch);
    for (std::size_t i = 0; i < active.size(); ++i)
        if (active[i] != 0)
            ids.insert (params::all()[i].id);
    return ids;
}

inline bool isActive (const std::vector<float>& patch, const char* id)
{
    return space().activity (patch)[static_cast<std::size_t> (at (id))] != 0;
}

/** The first seed from 1 on whose generator's first uniform draws satisfy the condition: a way to
    make a move take the branch a test is about without reaching into the generator. */
inline std::uint64_t seedWhere (const std::function<bool (const std::vector<double>& draws)>& condition, int drawCount)
{
    for (std::uint64_t seed = 1;; ++seed)
    {
        MersenneTwister64 g (seed);
        std::vector<double> draws;
        for (int k = 0; k < drawCount; ++k)
            draws.push_back (uniformDraw (g));
        if (condition (draws))
            return seed;
    }
}

inline std::vector<float> randomPatch (MersenneTwister64& g)
{
    std::vector<float> patch;
    for (const auto& entry : params::all())
        patch.push_back (params::fromNormalised (entry, static_cast<float> (uniformDraw (g))));
    return patch;
}

inline SearchSpace::LockBits noLocks() { return SearchSpace::LockBits (space().groups.size(), false); }

} // namespace quorvane::guess::testing
