#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one read-only table of the synthesiser's 182 parameters. Every other
// part of the program addresses a parameter by its catalogue index (its
// position in all()) or by its id through indexOf(). A patch is a vector of
// 182 plain values in catalogue order.
//
// The table is built once, on the first call of all(), indexOf() or
// modDestinationIds(), under thread-safe static initialisation; afterwards
// every thread, the audio thread included, reads it without locking.
namespace quorvane::params
{

enum class Kind : std::int32_t
{
    Continuous = 0, // a real value from minValue to maxValue
    Stepped = 1,    // whole numbers from minValue to maxValue; may name its steps in `choices`
    Choice = 2,     // the index of one of `choices`
    Global = 3      // a performance or output setting: no lock group, never varied by the search
};

struct ParamDef
{
    std::string id;    // host parameter id and state key
    std::string label; // short caption on a control
    std::string name;  // full name shown to the host
    Kind kind = Kind::Continuous;
    std::string unit;  // selects how values are written and read as text; may be empty

    // Plain units. For an entry with choices: 0 .. choices.size() - 1, and the
    // default is the index of the default choice.
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;

    // normalised = ((plain - min) / (max - min)) ^ skewExponent, so skewCentre
    // maps to 0.5. An entry without skew has centre 0 and exponent exactly 1.
    float skewCentre = 0.0f;
    float skewExponent = 1.0f;

    bool integer = false;     // plain values are whole numbers
    bool holdAtMax = false;   // the top of the range stands for "hold forever"
    bool modulatable = false; // a destination of the modulation matrix
    std::string lockGroup;    // LockGroup::id; empty for Kind::Global
    std::vector<std::string> choices; // choice names, or the step names of a stepped entry

    // A two-state switch: exactly the choices "Off", "On".
    bool isToggle() const;
};

struct LockGroup
{
    std::string id;
    std::string label;
};

// The 182 entries in catalogue order.
const std::vector<ParamDef>& all();

// Catalogue index of the entry with exactly this id (case-sensitive), or -1.
// Allocates nothing, but callers that run often should resolve ids once.
int indexOf (std::string_view id);

// The 13 lock groups in their fixed order; lock bits and per-group tables are
// indexed by this order.
const std::vector<LockGroup>& lockGroups();

// The 58 ids a matrix destination can point at, in the order of the choices
// of every "mtxN_dst" entry: the empty id ("None"), the 55 modulatable entries
// in catalogue order, then "allPitch" (every oscillator's pitch; not a
// parameter) and "master_level".
const std::vector<std::string>& modDestinationIds();

// Plain value -> normalised 0..1: clamp((v - min) / (max - min), 0, 1) raised
// to the skew exponent. Single precision; a NaN maps to 1.
float toNormalised (const ParamDef& def, float plainValue) noexcept;

// Normalised value -> plain value in min..max, the inverse of toNormalised.
// Integer entries are rounded half away from zero. A NaN maps to maxValue.
float fromNormalised (const ParamDef& def, float normalisedValue) noexcept;

} // namespace quorvane::params
