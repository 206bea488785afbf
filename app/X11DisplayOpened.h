#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

/** Why the program has no X display to show its window on, as one line for the person who started
    it (naming the display it tried), or nothing when JUCE has opened one.

    JUCE's window code takes an opened display for granted and crashes without one; a program started
    over ssh, from a launcher with a stale DISPLAY or from a text console must say so and end instead.
    With DISPLAY unset, no display is tried at all: JUCE would fall back to ":0.0", which may be
    somebody else's session. Call it on the message thread before the first window is made. */
juce::String missingDisplayReason();

} // namespace quorvane
