// Runs on an X display of its own that no other client has used (its ctest entry starts one), as
// the program does when it starts with the session: every atom found there was named by the
// program, so one it leaves out shows.

// Google Test before the X headers, whose macros (None, Bool) are names in its own.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/WindowManagerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using Atoms = juce::XWindowSystemUtilities::Atoms;

// What JUCE looks up only if it exists and the program's windows use, and where JUCE keeps it for
// all windows when it does (nothing when it looks it up as it makes each window).
struct LookedUpIfItExists
{
    const char* name;
    Atom (*cached) (const Atoms&);
};

const LookedUpIfItExists lookedUp[] = {
    { "WM_PROTOCOLS", [] (const Atoms& atoms) { return atoms.protocols; } },
    { "WM_DELETE_WINDOW", [] (const Atoms& atoms) { return atoms.protocolList[Atoms::DELETE_WINDOW]; } },
    { "WM_TAKE_FOCUS", [] (const Atoms& atoms) { return atoms.protocolList[Atoms::TAKE_FOCUS]; } },
    { "_NET_WM_PING", [] (const Atoms& atoms) { return atoms.protocolList[Atoms::PING]; } },
    { "WM_CHANGE_STATE", [] (const Atoms& atoms) { return atoms.changeState; } },
    { "WM_STATE", [] (const Atoms& atoms) { return atoms.state; } },
    { "_NET_WM_WINDOW_TYPE", [] (const Atoms& atoms) { return atoms.windowType; } },
    { "_NET_WM_STATE", [] (const Atoms& atoms) { return atoms.windowState; } },
    { "_NET_WM_STATE_HIDDEN", [] (const Atoms& atoms) { return atoms.windowStateHidden; } },
    { "_MOTIF_WM_HINTS", nullptr },
    { "_NET_WM_WINDOW_TYPE_NORMAL", nullptr },
    { "_NET_WM_WINDOW_TYPE_COMBO", nullptr },
    { "_NET_WM_STATE_SKIP_TASKBAR", nullptr },
    { "_NET_WM_STATE_ABOVE", nullptr },
};

Atom existing (::Display* display, const char* name)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xInternAtom (display, name, True);
}

TEST (WindowManagerProtocol, EveryAtomJuceLooksUpOnlyIfItExistsIsNamedAndInJucesCache)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system->getDisplay();
    ASSERT_NE (display, nullptr) << "no X display: the test runs on one started for it";

    // Else the display is not fresh, and the check below proves nothing.
    for (const auto& atom : lookedUp)
        ASSERT_EQ (existing (display, atom.name), Atom (None)) << atom.name << " was named before the program";

    quorvane::nameWindowManagerProtocol();

    for (const auto& atom : lookedUp)
    {
        SCOPED_TRACE (atom.name);
        const Atom named = existing (display, atom.name);
        EXPECT_NE (named, Atom (None));
        if (atom.cached != nullptr)
        {
            EXPECT_EQ (atom.cached (system->getAtoms()), named);
        }
    }
}

} // namespace
