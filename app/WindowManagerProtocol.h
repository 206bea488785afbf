#pragma once

namespace quorvane
{

/** Names the atoms through which the program's windows deal with a window manager, so that they do
    so whatever client ran first.

    JUCE looks up WM_PROTOCOLS, WM_DELETE_WINDOW, WM_TAKE_FOCUS, _NET_WM_PING, WM_CHANGE_STATE and
    WM_STATE as it opens the display, and _MOTIF_WM_HINTS as it makes a window, each only if some
    client has already named it. On a display where none has (the program started with the session,
    before or beside its window manager), its windows would carry no WM_PROTOCOLS, and a window
    manager that comes later would close them by cutting the program's connection instead of asking
    it to close; their minimise button would do nothing, and the window manager would put a title bar
    of its own above the window's. This names them on JUCE's display and has JUCE look them up
    again. Call it on the message thread before the first window is made; without an X display it
    does nothing. */
void nameWindowManagerProtocol();

} // namespace quorvane
