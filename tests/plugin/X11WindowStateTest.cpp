// Runs on an X display of its own (its ctest entry starts one), where the test stands in for a
// window manager and sets the window's state as one does.

// Google Test before the X headers, whose macros (None, Bool) are names in its own.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/X11WindowState.h"
#include "ui/WindowManagerProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quorvane
{
namespace
{

// Sets the window's _NET_WM_STATE to the atoms named, as a window manager does; none removes it.
void setWindowManagerState (juce::Component& window, const std::vector<const char*>& names)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto windowH = reinterpret_cast<::Window> (window.getPeer()->getNativeHandle());
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const Atom state = x->xInternAtom (display, "_NET_WM_STATE", False);
    if (names.empty())
    {
        x->xDeleteProperty (display, windowH, state);
    }
    else
    {
        std::vector<long> atoms;
        for (const auto* name : names)
            atoms.push_back (static_cast<long> (x->xInternAtom (display, name, False)));
        x->xChangeProperty (display, windowH, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*> (atoms.data()), static_cast<int> (atoms.size()));
    }
    x->xSync (display, False);
}

TEST (X11WindowState, TheWindowManagerHoldsTheSizeOfAWindowMaximisedBothWaysOrFullScreen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ASSERT_NE (juce::XWindowSystem::getInstance()->getDisplay(), nullptr) << "no X display: the test runs on one started for it";
    nameWindowManagerProtocol();

    juce::DocumentWindow window ("Quorvane", juce::Colours::black, 0);
    window.setBounds (0, 0, 400, 300);
    EXPECT_FALSE (windowManagerHoldsSize (window)) << "no state set";

    struct Case { std::vector<const char*> state; bool held; };
    const Case cases[] {
        { { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }, true },
        { { "_NET_WM_STATE_FULLSCREEN" }, true },
        { { "_NET_WM_STATE_MAXIMIZED_HORZ" }, false },
        { { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_ABOVE" }, false },
        { { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT" }, true },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        setWindowManagerState (window, c.state);
        EXPECT_EQ (windowManagerHoldsSize (window), c.held) << c.state.size() << " atoms, the first " << (c.state.empty() ? "none" : c.state.front());
    }

    juce::Component notOnTheDesktop;
    EXPECT_FALSE (windowManagerHoldsSize (notOnTheDesktop));
}

} // namespace
} // namespace quorvane
