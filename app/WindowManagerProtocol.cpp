// The X headers are needed here only, for JUCE's display and its cache of atoms; they define names
// (None, Time, Status) that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/WindowManagerProtocol.h"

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
        for (const auto* name : { // the protocol: a close is a request, focus is taken when offered
                                  "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                  // the title bar's minimise button, and whether the window is minimised
                                  "WM_CHANGE_STATE", "WM_STATE",
                                  // a window that draws its own title bar asks for no frame's
                                  "_MOTIF_WM_HINTS" })
            juce::X11Symbols::getInstance()->xInternAtom (display, name, False);
    }
    // JUCE hands its cache out read-only, but it is an ordinary member it reads whenever it makes a
    // window; no window exists yet to hold the atoms it found missing.
    const_cast<juce::XWindowSystemUtilities::Atoms&> (system->getAtoms()) = juce::XWindowSystemUtilities::Atoms (display);
}

} // namespace quorvane
