#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace quorvane::ui
{

// Two lookups from a parameter id to its value as the view shows it. Each call
// reads the live state, so one source follows glides that advance between
// calls. Ids outside the catalogue read as 0.
struct ValueSource
{
    std::function<float (const char* id)> normalised; // 0..1 host units
    std::function<float (const char* id)> real;       // the parameter's own (plain) units
};

// A module's picture in canvas coordinates: `line` is stroked, `area` (the
// curve closed down to a baseline) filled; with `bars` the line is a set of
// vertical bars (the delay's repeats).
struct DisplayPaths
{
    juce::Path line;
    juce::Path area;
    bool bars = false;
};

// The picture of a module display fitted into bounds. kind is the display's
// first word ("wavetable", "sub", "noise", "filter", "envelope", "lfo",
// "distortion", "chorus", "delay", "reverb"); index picks the oscillator
// (0 A .. 2 C), filter or LFO (1, 2); envelopeTab (1 Amp, 2 Mod, 3 Pitch) picks
// the envelope. A value that is not a finite number reads as the parameter's
// default. An unknown kind gives empty paths. Message thread only: the
// filter picture keeps a cache of responses.
DisplayPaths makeDisplay (const juce::String& kind, int index, int envelopeTab, const ValueSource& values,
                          juce::Rectangle<float> bounds);

namespace detail
{
// The filter's magnitude response in dB at 97 frequencies from 20 Hz to 20 kHz
// (logarithmic), measured by running the engine's filter on an impulse at
// 48 kHz. Results are cached by the exact settings; a miss when the cache
// holds 65 of them empties it first.
std::vector<float> filterResponseDb (int type, float cutoffHz, float resonance, float drive, float morph);
std::size_t filterCacheSize();

// One LFO cycle's value at phase 0..1 for a shape number (0 Sine .. 6 Smooth Random).
float lfoShape (int shape, float phase);
} // namespace detail

} // namespace quorvane::ui
