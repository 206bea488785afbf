#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
class X11Symbols;
}

namespace quorvane
{

/** Tells of every X window that another X client destroys while the program reads its events.

    Another client may destroy any of the program's windows outright (`xdotool windowclose`, `xkill
    -id` before a window manager's frame is there, a window manager gone wrong) while the display
    stays, and JUCE ignores the DestroyNotify that then arrives (DestroyedWindows.h says what that
    leaves behind). JUCE reads every X event through its table of Xlib entry points; this takes the
    place of the table's XNextEvent, passes every event on unchanged, and hands each destroyed window
    to `destroyed` before JUCE sees the event, so that the keys and clicks behind it in the queue
    find the program ready for them.

    `destroyed` says whether the window was one that the program still held. JUCE destroys such a
    window again as it lets go of it, which the server answers with an error at best, and, should
    Xlib have given the gone window's number to a new window of the program meanwhile, by destroying
    that one: this also takes the place of the table's XDestroyWindow, and leaves such a window
    alone.

    One at a time: a second watch made while one exists is refused (`isWatching` is false) and
    changes nothing, as the table's entry handed on to itself would read events for ever. Made,
    used and destroyed on the message thread, the one that reads the display's events. */
class X11WindowDestroyWatch
{
public:
    /** Given the X window destroyed; returns whether it was one of the program's. */
    using Destroyed = std::function<bool (juce::pointer_sized_uint window)>;

    /** Watches the program's display; without an X display it watches nothing. */
    explicit X11WindowDestroyWatch (Destroyed destroyed);
    /** Watches the events read through `symbols`, which outlives this. */
    X11WindowDestroyWatch (juce::X11Symbols& symbols, Destroyed destroyed);
    ~X11WindowDestroyWatch();

    X11WindowDestroyWatch (const X11WindowDestroyWatch&) = delete;
    X11WindowDestroyWatch& operator= (const X11WindowDestroyWatch&) = delete;

    bool isWatching() const noexcept { return symbols != nullptr; }

private:
    void watch (juce::X11Symbols& symbols);

    Destroyed destroyed;
    juce::X11Symbols* symbols = nullptr;
};

} // namespace quorvane
