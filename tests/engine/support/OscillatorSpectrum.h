#pragma once

#include <vector>

namespace quorvane::engine::measure
{

// Frequency of a MIDI note in hertz (A4 = note 69 = 440 Hz).
double midiNoteHz (double note);

// Energy of everything in a signal that is not a harmonic of its fundamental,
// relative to the energy of the harmonics, in dB. The whole signal is
// analysed with a 4-term Blackman-Harris window (side lobes near -92 dB); a
// bin counts as harmonic when it lies within `toleranceHz` of a multiple of
// the fundamental, and as non-harmonic when it is further than that from
// every multiple and above `lowestHz`.
double nonHarmonicEnergyDb (const std::vector<float>& signal, double sampleRate, double fundamentalHz,
                            double toleranceHz = 3.0, double lowestHz = 20.0);

// One oscillator copy at unity level, warp Off, playing the saw-like region
// of "Basic Shapes" (position 2/3) at a MIDI note: `seconds` of its mono output.
std::vector<float> renderSawRegion (double midiNote, double sampleRate, double seconds);

} // namespace quorvane::engine::measure
