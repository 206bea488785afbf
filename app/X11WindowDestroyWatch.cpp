// The X headers are needed here only, for Xlib's event type; they define names (None, Time, Status)
// that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11WindowDestroyWatch.h"

namespace quorvane
{

namespace
{
    juce::X11Symbols::XNextEvent readNextEvent = nullptr;
    juce::Component* watchedWindow = nullptr;
    DisplayEnd* registeredEnd = nullptr;

    bool isWatchedWindow (::Window window)
    {
        if (watchedWindow == nullptr)
            return false;
        const auto* peer = watchedWindow->getPeer();
        return peer != nullptr && reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) == window;
    }

    int readNextEventWatchingWindow (::Display* display, XEvent* event)
    {
        const auto result = readNextEvent (display, event);
        if (event->type == DestroyNotify && registeredEnd != nullptr && isWatchedWindow (event->xdestroywindow.window))
            registeredEnd->windowDestroyed();
        return result;
    }
}

X11WindowDestroyWatch::X11WindowDestroyWatch (juce::Component& window, DisplayEnd& end)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    jassert (registeredEnd == nullptr);
    watchedWindow = &window;
    registeredEnd = &end;
    auto* symbols = juce::X11Symbols::getInstance();
    readNextEvent = symbols->xNextEvent;
    symbols->xNextEvent = readNextEventWatchingWindow;
}

X11WindowDestroyWatch::~X11WindowDestroyWatch()
{
    if (registeredEnd == nullptr)
        return;
    juce::X11Symbols::getInstance()->xNextEvent = readNextEvent;
    watchedWindow = nullptr;
    registeredEnd = nullptr;
}

} // namespace quorvane
