#pragma once

namespace quorvane
{

/** Names the atoms of the window manager's protocol on the display, so that every window of the
    program takes part in it whatever client ran first.

    JUCE looks up WM_PROTOCOLS, WM_DELETE_WINDOW, WM_TAKE_FOCUS and _NET_WM_PING as it opens the
    display, and only if some client has already named them; on a display where none has (the
    program started with the session, before or beside its window manager) its windows carry no
    WM_PROTOCOLS, and a window manager that comes later closes such a window by cutting the
    program's connection instead of asking it to close. This names them on JUCE's display and has
    JUCE look them up again. Call it on the message thread before the first window is made; without
    an X display it does nothing. */
void nameWindowManagerProtocol();

} // namespace quorvane
