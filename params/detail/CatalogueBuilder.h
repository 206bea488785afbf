#pragma once

#include "params/Catalogue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Construction of the catalogue table; private to the catalogue.
namespace quorvane::params::detail
{

enum class SkewMode : std::int32_t
{
    Linear = 0, // no skew
    Centre = 1, // Spec::skewCentre maps to normalised 0.5
    Auto = 2    // the centre is derived from the range (see Builder::add)
};

// What one row of the table says about an entry. A fresh Spec describes an
// unskewed 0..1 value with default 0, no unit, no flags and no choices.
struct Spec
{
    std::string unit;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    SkewMode skewMode = SkewMode::Linear;
    float skewCentre = 0.0f;
    bool integer = false;
    bool holdAtMax = false;
    bool modulatable = false;
    std::vector<std::string> choices;
};

// Appends entries module by module. lockGroup and prefix apply to every entry
// added until they are changed.
struct Builder
{
    std::vector<ParamDef> defs;
    std::string lockGroup;
    std::string prefix; // display prefix of the module, the start of full names

    // An empty fullName takes the builder's naming rule: the prefix, a space
    // and the label ("On" for an id ending in "_on"), or the bare label
    // without a prefix. Nothing is validated.
    void add (const std::string& id, const std::string& label, Kind kind, const Spec& spec,
              const std::string& fullName = {});
};

// The shorter name of a modulatable entry in the matrix's destination menu:
// its module's short prefix and its label ("Dist Drive", "Pitch Amt").
std::string destinationLabel (const ParamDef& def);

// Lets the index be searched with a string_view without building a string.
struct StringHash
{
    using is_transparent = void;
    std::size_t operator() (std::string_view text) const noexcept { return std::hash<std::string_view> {}(text); }
};

struct Table
{
    std::vector<ParamDef> defs;
    std::vector<std::string> modDestinationIds;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> index;
};

// The filled table, entries in catalogue order.
Table build();

} // namespace quorvane::params::detail
