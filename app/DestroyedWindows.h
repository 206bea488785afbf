#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

/** What becomes of one of the program's top-level windows that another client destroyed while the
    display stays (`xdotool windowclose`, a window manager gone wrong).

    JUCE keeps such a window's component, its peer and its modal state as if nothing had happened: a
    chooser, dialog, box or menu so destroyed stays modal with nothing on screen, the main window
    ignores every click, and the keys meant for it go to the window that is gone (Return in the
    state file chooser loads or writes a file nobody chose, in a box it is an answer nobody gave).
    Such a window is ended as if cancelled: it leaves the desktop at once, its peer with it, so that
    nothing draws into, raises or focuses the window that is gone; every modal state within it ends
    with 0 (a chooser chooses nothing, a box or question is left unanswered, a menu picks no item);
    and it hides, giving the keyboard focus away. Whoever owns it still owns it: a box that deletes
    itself once dismissed still does.

    The main window is another matter: with it gone nothing is left on screen to quit from, so its
    destruction goes to `mainWindowDestroyed` (the display's end) and nothing else is done.

    Used on the message thread; `mainWindow` outlives this. */
class DestroyedWindows
{
public:
    DestroyedWindows (juce::Component& mainWindow, std::function<void()> mainWindowDestroyed);

    /** The native window `handle` was destroyed by another client. Returns whether it was one of the
        program's windows: false when no component has its peer there (one that the program has
        destroyed itself has none any more). */
    bool windowDestroyed (juce::pointer_sized_uint handle);

private:
    static juce::Component* componentShownIn (juce::pointer_sized_uint handle);
    static void cancel (juce::Component& window);

    juce::Component& mainWindow;
    std::function<void()> mainWindowDestroyed;
};

} // namespace quorvane
