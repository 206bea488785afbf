#pragma once

#include "Answers.h"
#include "Descriptor.h"
#include "SearchSpace.h"

#include <optional>
#include <vector>

namespace quorvane::guess
{

/** One heard sound of a search, with what the user said about it. */
struct HistoryEntry
{
    std::vector<float> patch;             // plain values in catalogue order
    int kind = 0;                         // 1 when it came from a jump (every gallery sound), else 0
    float confidence = 0.0f;              // the model's confidence when it was proposed, 0 ... 1
    std::optional<Rating> rating;         // against the sound heard before it
    std::optional<Comparison> comparison; // against the best sound
    bool fromTweak = false;               // the user's own edit
    SearchSpace::Features features {};    // 0 ... 1: proxy features until measured ones arrive
    float loudness = 0.0f;                // measured loudness; 0 until measured
    Descriptor sound;                     // empty until described
    int answer = 0;                       // 0 not answered, 1 kept on a slider, 2 picked from a gallery
    bool shown = true;                    // listed in the history and eligible as the best sound

    friend bool operator== (const HistoryEntry&, const HistoryEntry&) = default;
};

} // namespace quorvane::guess
