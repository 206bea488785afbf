// The X headers are needed here only, for the type of Xlib's I/O error handler; they define names
// (None, Time, Status) that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11ConnectionLoss.h"

#include "app/SessionQuit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace quorvane
{

namespace
{
    // Held while a break is handed over, so that the end it goes to cannot go meanwhile; recursive,
    // as a save that touched the display would break again on the same thread.
    std::recursive_mutex registration;
    DisplayEnd* registeredEnd = nullptr;
    int statusOnceGone = SessionQuit::unsavedStatus;

    int connectionBroke (::Display*)
    {
        const std::lock_guard<std::recursive_mutex> hold (registration);
        if (registeredEnd == nullptr)
        {
            juce::Logger::writeToLog ("Quorvane: the connection to the display ended as the program left");
            DisplayEnd::endAtOnce (statusOnceGone);
        }
        registeredEnd->connectionBroke();
        // Only a break inside the save itself comes back here: what it wrote is not known to be whole.
        juce::Logger::writeToLog ("Quorvane: the connection to the display ended; the session is not saved, "
                                  "as its save used the display");
        DisplayEnd::endAtOnce (SessionQuit::unsavedStatus);
    }
}

X11ConnectionLoss::X11ConnectionLoss (DisplayEnd& end)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    {
        const std::lock_guard<std::recursive_mutex> hold (registration);
        registeredEnd = &end;
    }
    juce::X11Symbols::getInstance()->xSetIOErrorHandler (connectionBroke);
}

X11ConnectionLoss::~X11ConnectionLoss()
{
    const std::lock_guard<std::recursive_mutex> hold (registration);
    if (registeredEnd != nullptr)
        statusOnceGone = registeredEnd->leavingStatus();
    registeredEnd = nullptr;
}

} // namespace quorvane
