// The X headers are needed here only, for Xlib's event type; they define names (None, Time, Status)
// that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11WindowDestroyWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvane
{

namespace
{
    // The table's entries that the watch took the place of, which it hands every call on to. They
    // stay once the watch is gone, for a reader that someone else has taken over from it meanwhile.
    juce::X11Symbols::XNextEvent nextReader = nullptr;
    juce::X11Symbols::XDestroyWindow nextDestroyer = nullptr;
    X11WindowDestroyWatch::Destroyed* told = nullptr;
    // Destroyed by another client while the program held them, until the program lets go of them.
    std::vector<::Window> gone;

    int readNextEvent (::Display* display, XEvent* event)
    {
        const auto result = nextReader (display, event);
        if (event->type != DestroyNotify || told == nullptr)
            return result;
        const auto window = event->xdestroywindow.window;
        // Noted first: the program may let go of the window before it is told it was one of its own.
        gone.push_back (window);
        if (! (*told) (static_cast<juce::pointer_sized_uint> (window)))
            gone.erase (std::remove (gone.begin(), gone.end(), window), gone.end());
        return result;
    }

    void destroyWindow (::Display* display, ::Window window)
    {
        if (const auto found = std::find (gone.begin(), gone.end(), window); found != gone.end())
        {
            gone.erase (found);
            return;
        }
        nextDestroyer (display, window);
    }
}

X11WindowDestroyWatch::X11WindowDestroyWatch (Destroyed whenDestroyed) : destroyed (std::move (whenDestroyed))
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system != nullptr && system->getDisplay() != nullptr)
        watch (*juce::X11Symbols::getInstance());
}

X11WindowDestroyWatch::X11WindowDestroyWatch (juce::X11Symbols& table, Destroyed whenDestroyed)
    : destroyed (std::move (whenDestroyed))
{
    watch (table);
}

void X11WindowDestroyWatch::watch (juce::X11Symbols& table)
{
    if (told != nullptr)
    {
        juce::Logger::writeToLog ("Quorvane: a second watch for destroyed windows was refused; the first one goes on");
        return;
    }
    symbols = &table;
    told = &destroyed;
    // An entry that is already this watch's (left in place for someone who took over from it) is not
    // handed on to: it would hand every call on to itself.
    if (table.xNextEvent != readNextEvent)
        nextReader = std::exchange (table.xNextEvent, readNextEvent);
    if (table.xDestroyWindow != destroyWindow)
        nextDestroyer = std::exchange (table.xDestroyWindow, destroyWindow);
}

X11WindowDestroyWatch::~X11WindowDestroyWatch()
{
    if (symbols == nullptr)
        return;
    told = nullptr;
    gone.clear();
    if (symbols->xNextEvent == readNextEvent)
        symbols->xNextEvent = nextReader;
    if (symbols->xDestroyWindow == destroyWindow)
        symbols->xDestroyWindow = nextDestroyer;
}

} // namespace quorvane
