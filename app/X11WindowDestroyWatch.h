#pragma once

#include "app/DisplayEnd.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

/** Hands the main window's destruction by another X client to a `DisplayEnd`.

    Another client may destroy the program's window outright (`xdotool windowclose`, `xkill -id`
    before a window manager's frame is there, a window manager gone wrong) while the display stays.
    JUCE ignores the DestroyNotify that then arrives: the program would run on with no window, its
    audio device open and nothing on screen to quit it, until a logout's signal makes it save its
    older session over whatever a newer instance saved meanwhile.

    JUCE reads every X event through its table of Xlib entry points; this takes the place of the
    table's XNextEvent, passes every event on unchanged, and when one says that `window`'s own X
    window was destroyed while JUCE still had it (the program's own destruction of a window clears
    JUCE's hold on it first), hands over to `end` before JUCE sees the event, so that nothing of the
    window is touched after. Without an X display it does nothing. One at a time, made and destroyed
    on the message thread after `window` is on the screen; `window` outlives it. */
class X11WindowDestroyWatch
{
public:
    X11WindowDestroyWatch (juce::Component& window, DisplayEnd& end);
    ~X11WindowDestroyWatch();

    X11WindowDestroyWatch (const X11WindowDestroyWatch&) = delete;
    X11WindowDestroyWatch& operator= (const X11WindowDestroyWatch&) = delete;
};

} // namespace quorvane
