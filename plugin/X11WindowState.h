#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// Whether the window manager holds the size of a window on the desktop:
// maximised both ways or full screen, as the window's _NET_WM_STATE says.
// Without an X display, or for a window not on the desktop, it holds none.
//
// Read from the display each time, not from anything JUCE kept: JUCE may send
// a window the bounds it last heard of after the window manager has changed
// them (as it does on its first paint after a pause), and a window manager
// grants them to a window it no longer holds maximised; the size then looks
// forced from outside, but the window manager holds none.
bool windowManagerHoldsSize (const juce::Component& window);

} // namespace quorvane
