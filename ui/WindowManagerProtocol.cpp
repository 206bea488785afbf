// The X headers are needed here only, for JUCE's display and its cache of atoms; they define names
// (None, Time, Status) that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/WindowManagerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

void nameWindowManagerProtocol()
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system->getDisplay();
    if (display == nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Why each is here, and why some that JUCE also looks up are not: the header.
        for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_MOTIF_WM_HINTS",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
            juce::X11Symbols::getInstance()->xInternAtom (display, name, False);
    }
    // JUCE hands its cache out read-only, but it is an ordinary member it reads whenever it makes a
    // window; no window exists yet to hold the atoms it found missing.
    const_cast<juce::XWindowSystemUtilities::Atoms&> (system->getAtoms()) = juce::XWindowSystemUtilities::Atoms (display);
}

} // namespace quorvane
