/*
 * Makes starting patches by laying fixed settings over the catalogue defaults, and estimates five
 * sound features from parameter values alone. archetypeNumber turns an archetype into a row number
 * shared by the settings tables and the name list, so both must follow the enum's numbering. Ids
 * are looked up through index() when a patch is made or read, so an id the catalogue lacks throws
 * std::logic_error at that point, not when the tables are built.
 */
#include "SearchSpace.h"

#include "detail/PatchValues.h"

#include <utility>

namespace quorvane::guess
{

namespace
{
    using Overrides = std::vector<std::pair<const char*, float>>;

    // Each archetype is the catalogue defaults with these settings, written in this order.
    const std::vector<Overrides>& archetypeTables()
    {
        // Rows follow the enum's numbers, not openingOrder(). Values are in each entry's own units
        // and are stored without clamping or rounding, so they must lie within the entry's range.
        // A setting left out stays at its default: the lead row gives only mtx2_amt for its
        // vibrato, so the slot's source and destination come from the catalogue.
        static const std::vector<Overrides> tables {
            // pad: detuned spectral table with saws an octave up, slow envelope, chorus and a long reverb
            { { "oscA_table", 5.0f }, { "oscA_pos", 0.4f }, { "oscA_uniVoices", 5.0f }, { "oscA_uniDetune", 0.3f },
              { "oscB_on", 1.0f }, { "oscB_table", 1.0f }, { "oscB_oct", 1.0f }, { "oscB_level", 0.4f },
              { "flt1_cutoff", 1800.0f }, { "flt1_res", 0.15f }, { "env1_attack", 0.6f }, { "env1_decay", 2.0f },
              { "env1_sustain", 0.8f }, { "env1_release", 1.6f }, { "fxChorus_on", 1.0f }, { "fxReverb_on", 1.0f },
              { "fxReverb_mix", 0.45f }, { "fxReverb_decay", 4.0f } },
            // pluck: saw through a closed filter opened by a short envelope, no sustain, a delay
            { { "oscA_table", 1.0f }, { "oscA_pos", 0.2f }, { "flt1_cutoff", 420.0f }, { "flt1_res", 0.35f },
              { "flt1_env", 0.55f }, { "env2_decay", 0.25f }, { "env1_attack", 0.001f }, { "env1_decay", 0.5f },
              { "env1_sustain", 0.0f }, { "env1_release", 0.3f }, { "fxDelay_on", 1.0f }, { "fxDelay_mix", 0.3f } },
            // bass: saw an octave down with a sub, driven ladder filter, a little distortion
            { { "oscA_table", 1.0f }, { "oscA_pos", 0.6f }, { "oscA_oct", -1.0f }, { "sub_on", 1.0f },
              { "sub_level", 0.7f }, { "flt1_type", 1.0f }, { "flt1_cutoff", 320.0f }, { "flt1_res", 0.3f },
              { "flt1_drive", 0.4f }, { "flt1_env", 0.3f }, { "env2_decay", 0.3f }, { "env1_attack", 0.002f },
              { "env1_decay", 0.6f }, { "env1_sustain", 0.7f }, { "env1_release", 0.1f }, { "fxDist_on", 1.0f },
              { "fxDist_drive", 0.3f } },
            // perc: a pitch drop and a burst of noise, no sustain
            { { "oscA_table", 0.0f }, { "oscA_pos", 0.0f }, { "oscA_oct", -1.0f }, { "env3_amount", 30.0f },
              { "env3_decay", 0.08f }, { "noise_on", 1.0f }, { "noise_level", 0.4f }, { "noise_decay", 0.12f },
              { "noise_color", 0.3f }, { "env1_attack", 0.0005f }, { "env1_decay", 0.3f }, { "env1_sustain", 0.0f },
              { "env1_release", 0.1f }, { "fxDist_on", 1.0f }, { "fxDist_drive", 0.2f } },
            // lead: bent, slightly detuned wavetable with vibrato from LFO 2 and a delay
            { { "oscA_table", 3.0f }, { "oscA_pos", 0.5f }, { "oscA_warpMode", 2.0f }, { "oscA_warp", 0.3f },
              { "oscA_uniVoices", 3.0f }, { "oscA_uniDetune", 0.15f }, { "flt1_cutoff", 3000.0f }, { "flt1_res", 0.25f },
              { "env1_attack", 0.01f }, { "env1_decay", 0.6f }, { "env1_sustain", 0.8f }, { "env1_release", 0.25f },
              { "lfo2_sync", 0.0f }, { "lfo2_rateHz", 5.5f }, { "mtx2_amt", 0.08f }, { "fxDelay_on", 1.0f } },
            // fx: frequency-modulated formants through a resonant comb, sample-and-hold on the table, a big reverb
            { { "oscA_table", 2.0f }, { "oscA_pos", 0.8f }, { "oscA_warpMode", 9.0f }, { "oscA_warp", 0.7f },
              { "flt1_type", 5.0f }, { "flt1_morph", 0.7f }, { "flt1_res", 0.7f }, { "lfo1_shape", 5.0f },
              { "lfo1_sync", 0.0f }, { "lfo1_rateHz", 8.0f }, { "mtx1_amt", 0.6f }, { "fxReverb_on", 1.0f },
              { "fxReverb_mix", 0.6f }, { "fxReverb_decay", 8.0f } },
        };
        return tables;
    }

    // Returning -1 lets the callers choose their own fallback: name() gives "?" and archetype()
    // takes row 0, the pad.
    int archetypeNumber (Archetype archetype) noexcept
    {
        const auto number = static_cast<int> (archetype);
        return number >= 0 && number < 6 ? number : -1;
    }
}

SearchSpace::Patch SearchSpace::defaults() const
{
    Patch patch;
    patch.reserve (catalogue->size());
    for (const auto& entry : *catalogue)
        patch.push_back (entry.defaultValue);
    return patch;
}

const std::vector<Archetype>& SearchSpace::openingOrder()
{
    static const std::vector<Archetype> order { Archetype::Pad, Archetype::Perc, Archetype::Bass,
                                                Archetype::Lead, Archetype::Pluck, Archetype::Fx };
    return order;
}

const char* SearchSpace::name (Archetype archetype) noexcept
{
    static const char* const names[] = { "pad", "pluck", "bass", "perc", "lead", "fx" };
    const int number = archetypeNumber (archetype);
    return number < 0 ? "?" : names[number];
}

SearchSpace::Patch SearchSpace::archetype (Archetype kind) const
{
    const int number = archetypeNumber (kind);
    auto patch = defaults();
    for (const auto& [id, value] : archetypeTables()[static_cast<std::size_t> (number < 0 ? 0 : number)])
        patch[static_cast<std::size_t> (index (id))] = value;
    return patch;
}

// Features are weighted sums of normalised settings (n), with plain values (at) for switches,
// choices and the pitch amount. Of the oscillators only A is consulted.
SearchSpace::Features SearchSpace::proxyFeatures (const Patch& patch) const
{
    using detail::clamp01;
    using detail::isOn;
    using detail::roundedChoice;

    const auto p = fullLength (patch);
    auto at = [&] (const char* id) { return p[static_cast<std::size_t> (index (id))]; };
    auto n = [&] (const char* id) { return detail::normalised (def (index (id)), at (id)); };

    // The fx archetype's warp mode 9 reaches this bound and adds noisiness, the lead's mode 2 does
    // not.
    constexpr int firstPhaseWarp = 9; // FM, PM and RM add inharmonic partials
    constexpr int noiseTable = 6;     // "Perc Noises"

    const double noiseShare = isOn (at ("noise_on")) ? 0.85 * n ("noise_level") : 0.0;
    const double warpShare = roundedChoice (at ("oscA_warpMode")) >= firstPhaseWarp ? 0.25 * n ("oscA_warp") : 0.0;
    const double tableShare = roundedChoice (at ("oscA_table")) == noiseTable ? 0.4 : 0.0;
    // The three shares can add up to 0.85 + 0.25 + 0.4 = 1.5, hence the clamp before periodicity
    // uses the result.
    const double noisiness = clamp01 (noiseShare + warpShare + tableShare);

    // With the filter off the cutoff is ignored and a fixed 0.85 stands in, more than the 0.75 a
    // fully open filter can give. With oscA_pos at its top the sum is then 1.1, which is clamped
    // on return.
    const double brightness = 0.25 * n ("oscA_pos") + (isOn (at ("flt1_on")) ? 0.75 * n ("flt1_cutoff") : 0.85);
    // Falls as env1_attack rises and reaches 0 at about 0.71 normalised (1 / 1.4); beyond that it
    // is clamped.
    const double attack = 1.0 - 1.4 * n ("env1_attack");
    const double length = 0.3 * n ("env1_release") + (0.35 * n ("env1_decay") + 0.45 * n ("env1_sustain"));
    // env3_amount counts by size only, so a drop and a rise cost the same. The perc setting of 30
    // takes away 0.3 * 30 / 48 = 0.1875; with a noisiness of 0.5 that leaves 1 - 0.45 - 0.1875 =
    // 0.3625.
    const double periodicity = 1.0 - 0.9 * noisiness - 0.3 * std::abs (static_cast<double> (at ("env3_amount"))) / 48.0;

    return { static_cast<float> (clamp01 (brightness)), static_cast<float> (noisiness), static_cast<float> (clamp01 (attack)),
             static_cast<float> (clamp01 (length)), static_cast<float> (clamp01 (periodicity)) };
}

} // namespace quorvane::guess
