#pragma once

namespace quorvane::engine
{

// The filter characters, in the order of the filter type parameters' choices.
enum class FilterType : int
{
    Clean = 0,     // two-integrator state-variable filter, morph low -> band -> high
    Ladder = 1,    // four-stage transistor ladder, morph low -> band -> high
    Diode = 2,     // four-stage diode ladder, morph from one to four poles
    Vintage = 3,   // saturating state-variable two-pole, morph low -> band -> high
    SallenKey = 4, // saturating two-pole with stronger resonance limiting, morph low -> high
    Comb = 5,      // feedback comb tuned to the cutoff, morph from positive to negative feedback
    Formant = 6,   // three parallel band-passes on vowel formants, morph through five vowels
    Notch = 7      // state-variable notch, morph sets the notch width
};

} // namespace quorvane::engine
