/*
 * Gives read access to the parameter table and converts between plain and normalised values.
 * all(), indexOf() and modDestinationIds() share one table, built on first use and constant
 * afterwards, while lockGroups() keeps its own list. The two conversions work from the ParamDef
 * they are given and never touch the table.
 */
#include "params/Catalogue.h"

#include "params/detail/CatalogueBuilder.h"

#include <algorithm>
#include <cmath>

namespace quorvane::params
{
namespace
{
    const detail::Table& table()
    {
        // detail::build must not call back into all(), indexOf() or modDestinationIds():
        // re-entering the initialisation of a local static is undefined behaviour.
        static const detail::Table built = detail::build();
        return built;
    }

    // The largest float below one half: adding it instead of 0.5 keeps
    // 0.49999997 itself from rounding up, while 8.5 + 0.49999997 still rounds
    // (in float) to 9.
    constexpr float justBelowHalf = 0.49999997f;

    float roundHalfAwayFromZero (float value) noexcept
    {
        // copysign pushes the value away from zero on either side, so 2.5 gives 3 and -2.5 gives
        // -3.
        return std::trunc (value + std::copysign (justBelowHalf, value));
    }
} // namespace

bool ParamDef::isToggle() const
{
    return choices.size() == 2 && choices[0] == "Off" && choices[1] == "On";
}

const std::vector<ParamDef>& all()
{
    return table().defs;
}

int indexOf (std::string_view id)
{
    const auto& index = table().index;
    const auto found = index.find (id);
    return found != index.end() ? found->second : -1;
}

const std::vector<LockGroup>& lockGroups()
{
    // createParameterLayout compares these ids with ParamDef::lockGroup, so entries naming a group
    // that is not listed here would get no host parameter.
    static const std::vector<LockGroup> groups {
        { "oscA", "Osc A" },       { "oscB", "Osc B" },     { "oscC", "Osc C" },       { "subNoise", "Sub + noise" },
        { "filter1", "Filter 1" }, { "filter2", "Filter 2" }, { "ampEnv", "Amp env" }, { "modEnv", "Mod env" },
        { "pitchEnv", "Pitch env" }, { "lfo1", "LFO 1" },   { "lfo2", "LFO 2" },       { "matrix", "Matrix" },
        { "fx", "Effects" },
    };
    return groups;
}

const std::vector<std::string>& modDestinationIds()
{
    return table().modDestinationIds;
}

float toNormalised (const ParamDef& def, float plainValue) noexcept
{
    float x = (plainValue - def.minValue) / (def.maxValue - def.minValue);
    x = x < 0.0f ? 0.0f : std::min (1.0f, x); // std::min (1, NaN) is 1

    // The clamp has to come first, because pow of a negative base with a fractional exponent is
    // NaN.
    if (def.skewExponent != 1.0f)
        x = std::pow (x, def.skewExponent);

    return x;
}

float fromNormalised (const ParamDef& def, float normalisedValue) noexcept
{
    float a = normalisedValue < 0.0f ? 0.0f : std::min (1.0f, normalisedValue);

    // At 0 the skew is skipped: the result is exactly minValue, with no log (0).
    if (a > 0.0f && def.skewExponent != 1.0f)
        a = std::exp (std::log (a) / def.skewExponent);

    const float plain = (def.maxValue - def.minValue) * a + def.minValue;
    return def.integer ? roundHalfAwayFromZero (plain) : plain;
}

} // namespace quorvane::params
