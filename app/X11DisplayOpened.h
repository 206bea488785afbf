#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

/** Why the program has no X display to show its window on, as one line for the person who started
    it (naming the display it tried), or nothing when JUCE can make its windows on the display.

    JUCE's window code takes an opened display for granted and crashes without one; a program started
    over ssh, from a launcher with a stale DISPLAY or from a text console must say so and end instead.
    A display that opens but offers no visual JUCE draws with (an 8-bit server) is said the same way:
    JUCE would make no window on it and the program would run on unseen. The display is tried on a
    connection of its own before JUCE opens one, so that JUCE neither prints its own complaint nor
    keeps a connection it cannot use. With DISPLAY unset, no display is tried at all: JUCE would fall
    back to ":0.0", which may be somebody else's session. Call it on the message thread before the
    first window is made. */
juce::String missingDisplayReason();

} // namespace quorvane
