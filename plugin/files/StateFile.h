#pragma once

#include "StateBlob.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace quorvane
{

/** The largest state blob the state reader takes (StateBlob.h): the magic and the text's length,
    the largest text it reads, and the closing zero. A larger blob holds bytes the reader never
    looks at, and the program never writes one. */
inline constexpr std::size_t largestStateBlobBytes = stateBlobHeaderBytes + stateTextLimits.maxTextBytes + 1;

/** The bytes of a state file the person chose to load ("Load a saved state..."), or nothing when it
    is not a regular file, cannot be read, or holds more than `largestStateBlobBytes`: JUCE's own
    window read any file whole, 2 GB as readily as 2 kB. The size is checked before anything is
    read (RegularFileRead.h). */
std::optional<juce::MemoryBlock> readStateFile (const juce::File& file);

/** Writes a state blob to the file the person chose ("Save current state..."), with every byte
    checked and the old file kept whole should anything fail (FileReplacement.h). */
juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& blob);

} // namespace quorvane
