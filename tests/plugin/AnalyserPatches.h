#pragma once

// Patches that span what the analyser must measure, shared by the analyser and describer tests, the
// reference dump for the numpy check and the benchmarks.

#include "params/Catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing
{

using PatchValues = std::vector<float>;

inline PatchValues defaultPatch()
{
    PatchValues values;
    for (const auto& definition : params::all())
        values.push_back (definition.defaultValue);
    return values;
}

inline PatchValues withValues (PatchValues values, const std::vector<std::pair<std::string, float>>& changes)
{
    for (const auto& [id, value] : changes)
    {
        const int index = params::indexOf (id);
        if (index < 0)
            throw std::invalid_argument ("no parameter " + id);
        values[static_cast<std::size_t> (index)] = value;
    }
    return values;
}

inline float destinationNumber (const std::string& id)
{
    const auto& ids = params::modDestinationIds();
    return static_cast<float> (std::find (ids.begin(), ids.end(), id) - ids.begin());
}

// Master level at zero: nothing reaches the output.
inline PatchValues silentPatch() { return withValues (defaultPatch(), { { "master_level", 0.0f } }); }

// The most the analyser's single note can cost: three 16-copy unison oscillators, both filters
// driven, LFOs on the matrix, every effect, High quality (two-times voice oversampling).
inline PatchValues fullLoadPatch()
{
    auto values = defaultPatch();
    for (const std::string p : { "oscA_", "oscB_", "oscC_" })
        values = withValues (values, { { p + "on", 1.0f }, { p + "uniVoices", 16.0f }, { p + "table", 3.0f }, { p + "level", 0.5f } });
    values = withValues (values, { { "flt1_type", 2.0f },     { "flt1_drive", 0.7f },   { "flt1_res", 0.5f },
                                   { "flt2_on", 1.0f },       { "flt2_type", 1.0f },    { "flt2_cutoff", 4000.0f },
                                   { "lfo1_sync", 0.0f },     { "lfo1_rateHz", 3.0f },  { "sub_on", 1.0f },
                                   { "noise_on", 1.0f },      { "fxDist_on", 1.0f },    { "fxChorus_on", 1.0f },
                                   { "fxDelay_on", 1.0f },    { "fxReverb_on", 1.0f },  { "quality", 2.0f } });
    for (int slot = 1; slot <= 8; ++slot)
    {
        const std::string p = "mtx" + std::to_string (slot) + "_";
        const char* destination = slot % 2 == 0 ? "flt1_cutoff" : "oscA_pos";
        values = withValues (values, { { p + "src", 4.0f }, { p + "dst", destinationNumber (destination) }, { p + "amt", 0.2f } });
    }
    return values;
}

// A detuned unison saw through a deep, fully wet chorus: wide and decorrelated.
inline PatchValues wideChorusPatch()
{
    return withValues (defaultPatch(), { { "oscA_uniVoices", 7.0f },  { "oscA_uniWidth", 1.0f },
                                         { "oscA_uniDetune", 0.5f },  { "fxChorus_on", 1.0f },
                                         { "fxChorus_depth", 1.0f },  { "fxChorus_mix", 1.0f } });
}

// White noise alone: flat spectrum, no period.
inline PatchValues noisePatch()
{
    return withValues (defaultPatch(), { { "oscA_on", 0.0f }, { "noise_on", 1.0f }, { "noise_level", 0.8f } });
}

// 32 different sounds: the default patch with oscillator A's wavetable, position and filter 1's cutoff
// walked through their ranges.
inline std::vector<PatchValues> patchSweep (int count)
{
    std::vector<PatchValues> patches;
    for (int i = 0; i < count; ++i)
        patches.push_back (withValues (defaultPatch(), { { "oscA_table", static_cast<float> (i % 8) },
                                                         { "oscA_pos", static_cast<float> (i) / static_cast<float> (count) },
                                                         { "flt1_cutoff", 200.0f + 300.0f * static_cast<float> (i) } }));
    return patches;
}

} // namespace quorvane::testing
