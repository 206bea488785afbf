#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

/** The key under which JUCE's standalone shell keeps the last state in its settings file, as the
    state blob in the memory-block text form. */
inline constexpr const char* savedStateKey = "filterState";

/** The shell decodes the saved state with JUCE's unchecked memory-block reader before any of the
    program's code sees it, so a damaged settings file ("-1.A") would end the program at every start.
    Removes the saved state, from the settings and from every fallback set behind them, where its
    text is not well-formed (MemoryBlockText.h); the program then starts as after "Reset to default
    state". Returns whether any was removed. */
bool forgetUnreadableSavedState (juce::PropertySet& settings);

} // namespace quorvane
