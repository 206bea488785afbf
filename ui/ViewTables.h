#pragma once

#include "plugin/WindowFit.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// The fixed tables the view's painters and actions share.
namespace quorvane::ui::tables
{

// Rating 1 .. 5 at positions 0 .. 4.
extern const juce::StringArray ratingNames;

// Hint chips 0 .. 4.
extern const juce::StringArray hintNames;

// Preview modes 0 Note, 1 Chord, 2 Hits.
extern const juce::StringArray previewModes;

// The window scales the "size:" action and the settings offer.
using quorvane::windowScales;

// Hint chip -> guess::Archetype: Pad 0, Perc 3, Bass 2, Lead 4, Fx 5.
inline constexpr std::array<int, 5> hintArchetypes { 0, 3, 2, 4, 5 };

// Widths of the rating chips 1 .. 5 in canvas units.
inline constexpr std::array<float, 5> ratingWidths { 70.0f, 62.0f, 54.0f, 68.0f, 50.0f };

// Rating 1 .. 5 -> the temperature band of its dot.
inline constexpr std::array<int, 5> ratingDotBand { 0, 0, 1, 2, 3 };

// The guess panel under the header, canvas units: its painter's scope and
// ground, and what the band wipe repaints.
inline const juce::Rectangle<float> guessPanelArea (0.0f, 44.0f, 1100.0f, 208.0f);

} // namespace quorvane::ui::tables
