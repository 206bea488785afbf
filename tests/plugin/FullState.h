#pragma once

// The largest state the program saves: a full history of heard sounds, each with its descriptor, and
// as many answer events as a saved search keeps. Shared by the state tests and the restore benchmark.

#include "params/Catalogue.h"
#include "plugin/EngineTree.h"
#include "plugin/QuorvaneProcessor.h"

#include <random>

namespace quorvane::testing
{

/** Fills the processor's search to the engine's history limit with described sounds of random
    parameter values and `mostSavedEvents` ratings between them, and names every macro with the
    longest name the rename field takes, in two-byte characters. */
inline void fillToTheLimits (QuorvaneProcessor& processor)
{
    auto& engine = processor.controller->engine;
    auto snapshot = engine.snapshot();
    std::mt19937 random (27);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    const auto& definitions = params::all();
    const auto entries = static_cast<std::size_t> (engine.settings.maxHistory);
    snapshot.history.resize (entries, snapshot.history.front());
    for (auto& entry : snapshot.history)
    {
        for (std::size_t p = 0; p < definitions.size(); ++p)
            entry.patch[p] = definitions[p].minValue + unit (random) * (definitions[p].maxValue - definitions[p].minValue);
        entry.sound.values.resize (guess::Descriptor::channelCount);
        for (auto& value : entry.sound.values)
            value = unit (random);
        for (auto& feature : entry.features)
            feature = unit (random);
        entry.loudness = unit (random);
        entry.confidence = unit (random);
        entry.rating = guess::Rating::Warmer;
    }

    snapshot.events.clear();
    const auto last = static_cast<int> (entries) - 1;
    for (std::size_t k = 0; k < mostSavedEvents; ++k)
        snapshot.events.push_back ({ 0, static_cast<int> (k % entries), static_cast<int> ((k + 1) % entries), 4 });
    snapshot.current = last;
    snapshot.previous = last - 1;
    engine.restore (snapshot);

    for (int macro = 1; macro <= 4; ++macro)
        processor.interfaceState.setProperty ("macroName" + juce::String (macro),
                                              juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 16), nullptr);
}

} // namespace quorvane::testing
