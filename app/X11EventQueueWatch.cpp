// The X headers are needed here only, for the display's connection number; they define names
// (None, Time, Status) that clash with the rest of the program, so no other file sees them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/X11EventQueueWatch.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace quorvane
{

X11EventQueueWatch::X11EventQueueWatch()
{
    startTimer (checkIntervalMs);
}

X11EventQueueWatch::~X11EventQueueWatch()
{
    stopTimer();
}

void X11EventQueueWatch::timerCallback()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    const int connection = juce::X11Symbols::getInstance()->xConnectionNumber (system->getDisplay());
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
}

} // namespace quorvane
