#pragma once

#include "SimulatedUser.h"

#include "guess/Draws.h"
#include "params/Catalogue.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::guess::bench
{

/** Sounds for the simulated user to look for, made without the guess engine's archetypes or moves:
    the catalogue defaults with `changed` parameters of a fixed subset (the ones a sound designer
    reaches for first: two oscillators, sub, noise, the first filter, the amplitude envelope and the
    four effects; all of them when `changed` is 0 or more than the subset holds) drawn uniformly over
    their normalised ranges, a choice uniformly among its choices. */
inline Patch studyTarget (std::uint64_t seed, int changed)
{
    static const char* const subset[] = {
        "oscA_table", "oscA_pos", "oscA_warpMode", "oscA_warp", "oscA_uniVoices", "oscA_uniDetune", "oscA_level",
        "oscB_on", "oscB_table", "oscB_pos", "oscB_semi", "oscB_level",
        "sub_on", "sub_level", "noise_on", "noise_level", "noise_color",
        "flt1_type", "flt1_cutoff", "flt1_res", "flt1_env", "flt1_drive", "env2_decay",
        "env1_attack", "env1_decay", "env1_sustain", "env1_release",
        "fxDist_on", "fxDist_drive", "fxChorus_on", "fxChorus_mix", "fxDelay_on", "fxDelay_mix", "fxReverb_on", "fxReverb_mix", "fxReverb_decay",
    };
    MersenneTwister64 g (0x5eed0000u + seed * 104729u);
    const auto& defs = params::all();
    Patch patch;
    for (const auto& def : defs)
        patch.push_back (def.defaultValue);
    std::vector<const char*> ids (std::begin (subset), std::end (subset));
    const int count = static_cast<int> (ids.size());
    if (changed > 0 && changed < count)
    {
        for (int k = 0; k < changed; ++k)
            std::swap (ids[static_cast<std::size_t> (k)], ids[static_cast<std::size_t> (k + indexDraw (g, count - k))]);
        ids.resize (static_cast<std::size_t> (changed));
    }
    for (const char* id : ids)
    {
        const int index = params::indexOf (id);
        if (index < 0)
            throw std::logic_error (std::string ("study target: unknown parameter ") + id);
        const auto& def = defs[static_cast<std::size_t> (index)];
        patch[static_cast<std::size_t> (index)] = def.kind == params::Kind::Choice
                                                      ? static_cast<float> (indexDraw (g, static_cast<int> (def.choices.size())))
                                                      : params::fromNormalised (def, static_cast<float> (uniformDraw (g)));
    }
    return patch;
}

} // namespace quorvane::guess::bench
