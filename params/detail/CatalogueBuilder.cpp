/*
 * Turns rows of the parameter table into finished ParamDef entries. Builder::add combines a Spec
 * with the builder's current lockGroup and prefix, derives range, skew and full name, and appends
 * the result, so the order of calls is the order of defs. destinationLabel needs no builder: it
 * names an entry from its id and label alone.
 */
#include "params/detail/CatalogueBuilder.h"

#include <array>
#include <cmath>
#include <utility>

namespace quorvane::params::detail
{
namespace
{
    constexpr double ln0_5 = -0.6931471805599453;

    // Without an explicit centre, a range above zero centres on its geometric
    // mean; a range from zero puts its midpoint at 8 % of the maximum, which
    // makes the exponent ln 0.5 / ln 0.08 (about 0.274435) for every such range.
    double skewCentreFor (const Spec& spec)
    {
        if (spec.skewMode == SkewMode::Centre)
            return spec.skewCentre;

        // A range of 20 to 20000 centres at about 632.5.
        if (spec.minValue > 0.0f)
            return std::sqrt (static_cast<double> (spec.minValue) * static_cast<double> (spec.maxValue));

        return 0.08 * static_cast<double> (spec.maxValue);
    }

    bool endsWithOn (const std::string& id)
    {
        // The size check asks for a character before the suffix and keeps size() - 3 from wrapping
        // on short ids.
        return id.size() >= 4 && id.compare (id.size() - 3, 3, "_on") == 0;
    }

    std::string fullNameFor (const std::string& id, const std::string& label, const std::string& prefix,
                             const std::string& fullName)
    {
        if (! fullName.empty())
            return fullName;

        if (prefix.empty())
            return label;

        // With the prefix "Osc A", an id ending in "_on" is named "Osc A On" whatever its label.
        return prefix + " " + (endsWithOn (id) ? std::string ("On") : label);
    }
} // namespace

void Builder::add (const std::string& id, const std::string& label, Kind kind, const Spec& spec,
                   const std::string& fullName)
{
    ParamDef def;
    def.id = id;
    def.label = label;
    def.kind = kind;
    def.unit = spec.unit;
    def.lockGroup = lockGroup;
    def.modulatable = spec.modulatable;
    def.holdAtMax = spec.holdAtMax;
    def.integer = kind == Kind::Stepped || spec.integer;
    def.defaultValue = spec.defaultValue;

    // Choices replace the Spec's range: four names give 0 to 3, whole numbers whatever the kind.
    // The default is then an index, stored without clamping.
    if (! spec.choices.empty())
    {
        def.choices = spec.choices;
        def.minValue = 0.0f;
        def.maxValue = static_cast<float> (spec.choices.size() - 1);
        def.integer = true;
    }
    else
    {
        def.minValue = spec.minValue;
        def.maxValue = spec.maxValue;
    }

    if (spec.skewMode != SkewMode::Linear)
    {
        // Double precision from the float range, stored as float.
        const double centre = skewCentreFor (spec);
        const double low = def.minValue;
        const double high = def.maxValue;
        // Solves ratio ^ exponent = 0.5, which needs a centre strictly between low and high. For
        // 20 to 20000 with the automatic centre the ratio is about 0.0307 and the exponent about
        // 0.199.
        def.skewExponent = static_cast<float> (ln0_5 / std::log ((centre - low) / (high - low)));
        def.skewCentre = static_cast<float> (centre);
    }

    def.name = fullNameFor (id, label, prefix, fullName);
    defs.push_back (std::move (def));
}

std::string destinationLabel (const ParamDef& def)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> prefixes { {
        { "oscA_", "Osc A " },
        { "oscB_", "Osc B " },
        { "oscC_", "Osc C " },
        { "sub_", "Sub " },
        { "noise_", "Noise " },
        { "flt1_", "Filter 1 " },
        { "flt2_", "Filter 2 " },
        { "env3_", "" },
        { "lfo1_", "LFO 1 " },
        { "lfo2_", "LFO 2 " },
        { "fxDist_", "Dist " },
        { "fxChorus_", "Chorus " },
        { "fxDelay_", "Delay " },
        { "fxReverb_", "Reverb " },
    } };

    // The first matching prefix wins. Ids starting with "env3_" get the bare label, as do ids that
    // match no row.
    for (const auto& [idPrefix, labelPrefix] : prefixes)
        if (std::string_view (def.id).starts_with (idPrefix))
            return std::string (labelPrefix) + def.label;

    return def.label;
}

} // namespace quorvane::params::detail
