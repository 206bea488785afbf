#pragma once

#include "engine/WavetableBank.h"

#include <array>

namespace quorvane::engine
{

// How one table of the bank is made: a name and a generator that writes the
// spectrum of the waveform at a position 0..1 through the table. A generator
// may assume the spectrum is all zeros on entry. Used only by the bank.
struct WavetableRecipe
{
    const char* name;
    void (*generate) (double position, Wavetable::Spectrum& spectrum);
};

// The eight recipes in bank order.
const std::array<WavetableRecipe, 8>& wavetableRecipes();

} // namespace quorvane::engine
