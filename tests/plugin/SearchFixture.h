#pragma once

#include "../guess/GuessEngineFixture.h"

#include "guess/GuessEngine.h"

namespace quorvane::testing
{

using guess::testing::space;
using guess::testing::synthetic;

/** A search with every kind of state a saved one can hold: rated guesses, a gallery pick with its
    hidden tiles, lock bits, a hint, a pending edit, moved radii and length scales. */
inline guess::GuessEngine searchedEngine()
{
    guess::GuessEngine engine;
    engine.setListener (synthetic());
    engine.setLocked (space().groupIndex ("fx"), true);
    engine.guessNext();
    engine.rate (guess::Rating::Warmer);
    engine.guessNext();
    engine.rate (guess::Rating::Colder);
    engine.proposeGallery (4);
    engine.pickFromGallery (2);
    engine.compareWithBest (guess::Comparison::Warmer);
    engine.setFeatures (1, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 0.25f);
    engine.setHint (guess::Archetype::Bass);
    auto edited = engine.history[static_cast<std::size_t> (engine.current)].patch;
    edited[static_cast<std::size_t> (space().index ("flt1_cutoff"))] = 1234.5f;
    engine.soundChanged (edited);
    return engine;
}

} // namespace quorvane::testing
