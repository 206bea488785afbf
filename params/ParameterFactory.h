#pragma once

#include "params/Catalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The catalogue as the host sees it: host parameters laid out in groups, and
// the texts that show and read parameter values. Texts are UTF-8; negative
// numbers are written with the minus sign U+2212.
namespace quorvane
{

// The text a person reads for a plain value: the choice name for an entry with
// choices (the value rounded and clamped to the list), otherwise the number in
// the entry's unit ("1.00 kHz", "−6.0 dB", "L50", "Hold").
juce::String formatValue (const params::ParamDef& def, float plainValue);

// The plain value in a text made by formatValue or typed by a person, read by
// the entry's unit ("250 ms" is 0.25 for a value in seconds, "1.5k" is 1500
// for a value in hertz). Not clamped: the host parameter's range does that.
// Meant for entries without choice names.
float parseValue (const params::ParamDef& def, const juce::String& text);

// One parameter group per lock group, in lock-group order, then "global" for
// the entries without a lock group; one host parameter per catalogue entry,
// with the entry's id (version hint 1) and full name. A host parameter's
// normalised value equals params::toNormalised of its plain value.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace quorvane
