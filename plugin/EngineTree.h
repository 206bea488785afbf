#pragma once

#include "guess/GuessEngine.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace quorvane
{

/** The "Engine" child of a saved "Session": the guess engine's snapshot with every heard sound as
    an "Entry" child. Properties are written in a fixed order, which is also the order of the XML
    attributes in a saved state; byte fields use the memory-block text form (MemoryBlockText.h). */
juce::ValueTree engineTreeFromSnapshot (const guess::GuessEngine::Snapshot& snapshot, int hostParameterCount);

/** The answer events a saved search keeps: the newest, as many as 64 for each of the 256 sounds of a
    full history (a real search gives a few per sound: a rating, a comparison or an edit per answer,
    three picks per gallery). Written and read under the same bound, so that a restored search saves
    the same events again. */
inline constexpr std::size_t mostSavedEvents = 16384;

/** Limits that a saved search must respect to be read back at all. */
struct EngineTreeLimits
{
    int hostParameterCount = 0;       // a saved search made with another count is not used
    int historyLimit = 256;           // the engine never keeps more entries, so a search with more is damaged
    std::size_t lockGroupCount = 0;   // the engine's: it takes lock bits of its own count only
    std::size_t lengthScaleCount = 0; // the engine's: it takes length scales of its own count only
};

/** The snapshot held by an "Engine" tree, read tolerantly: a missing property takes its default,
    a damaged number its neutral value and a damaged entry is left out. Returns nothing when the
    saved search cannot be used (no tree, another parameter count, more entries than the history
    limit, no usable entry): the caller then starts a new search from the current sound.

    Nothing read here can put a non-finite number into the engine or the audio: entries whose patch
    holds one are left out, non-finite confidences, features and loudness read as 0 (confidences and
    features clamped to 0 ... 1), a non-finite descriptor counts as missing and is made anew, and a
    non-finite pending edit is dropped. */
std::optional<guess::GuessEngine::Snapshot> snapshotFromEngineTree (const juce::ValueTree& engineTree,
                                                                   const EngineTreeLimits& limits);

} // namespace quorvane
