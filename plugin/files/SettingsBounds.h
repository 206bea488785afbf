#pragma once

// How large the settings file and its parts may be: the bounds its reader (SettingsDocument.h)
// refuses a file past, and its form (SettingsForm.h) reads within.

#include "MemoryBlockText.h"
#include "StateFile.h"

#include <cstddef>

namespace quorvane
{

/** The saved state's text in the settings file, at most: the memory-block text of the largest blob
    the state reader takes (StateFile.h). */
inline constexpr std::size_t largestSavedStateTextBytes = memoryBlockTextLength (largestStateBlobBytes);

/** The settings other than the saved state, as the program writes them (`settingsFileText`), at
    most. JUCE's XML reader still reads one of them, the device setup, and copies a whole value for
    every character reference in it, so they must stay small: a device setup of 32,000 characters
    that JUCE writes as references takes it about 20 ms (plugin_settings_bench). The program's own
    are a device setup and a few numbers and paths, well under 2 KB. */
inline constexpr std::size_t largestSettingsBytesBesideSavedState = std::size_t { 32 } << 10;

/** The largest settings file read: the largest saved state, the other settings at their bound, and
    the line that holds the saved state. A larger file is refused before it is read. */
inline constexpr std::size_t largestSettingsFileBytes =
    largestSavedStateTextBytes + largestSettingsBytesBesideSavedState + 64;

} // namespace quorvane
