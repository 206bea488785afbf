#pragma once

namespace quorvane
{

/** Names the atoms through which the program's windows deal with a window manager, so that they do
    so whatever client ran first.

    JUCE looks some atoms up only if some client has already named them, and on a display where none
    has (the program started with the session, before or beside its window manager) it goes without.
    Two kinds matter, and this names both:

    - Those JUCE looks up once, as it opens the display, and keeps for every window it makes:
      WM_PROTOCOLS, WM_DELETE_WINDOW and WM_TAKE_FOCUS (without them a window manager that comes
      later closes the windows by cutting the program's connection instead of asking);
      _NET_WM_PING (the answer to a window manager asking whether the program still responds);
      WM_CHANGE_STATE and WM_STATE (the title bar's minimise button, and whether the window is
      minimised); _NET_WM_WINDOW_TYPE and _NET_WM_STATE (without them no window carries a type or
      a state, and leaving full screen sends a request of no type); _NET_WM_STATE_HIDDEN (how a
      window manager says a window is minimised, at which JUCE closes the menus and boxes on it).
    - Those JUCE looks up as it makes each window, which the windows carry from their first moment
      for a window manager that comes later to read: _MOTIF_WM_HINTS (a window that draws its own
      title bar asks for no frame's); _NET_WM_WINDOW_TYPE_NORMAL (the main window and its boxes);
      _NET_WM_WINDOW_TYPE_COMBO, _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_ABOVE (the options
      menu: no taskbar entry, above the window it opened from).

    Left out, though JUCE looks them up only if they exist too: what is the window manager's to set
    (_NET_FRAME_EXTENTS, _NET_WORKAREA, _NET_WM_ALLOWED_ACTIONS and its actions,
    _NET_WM_STATE_FULLSCREEN), which JUCE looks up each time it reads or clears it, by when a window
    manager that sets it has named it; and the hints of old desktops' own window managers
    (_WIN_HINTS, KWM_WIN_DECORATION, _KDE_NET_WM_WINDOW_TYPE_OVERRIDE), which those name themselves:
    named here, the last would replace the main window's type under every other window manager.

    Names them on JUCE's display and has JUCE look them up again. Call it on the message thread
    before the first window is made; without an X display it does nothing. Every program that makes
    JUCE windows needs it, not only the application: without WM_PROTOCOLS JUCE gives each window a
    property of no name, and a program without JUCE's application class, whose X error handlers
    let that pass, is ended by Xlib's own. */
void nameWindowManagerProtocol();

} // namespace quorvane
