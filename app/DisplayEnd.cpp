/*
 * Both ways of losing the screen lead into keepSessionAndEnd, which runs on the message thread and
 * takes the exit status from the save or, when already leaving, from the shell. A break noticed
 * elsewhere is posted there while the noticing thread blocks. The message thread alone touches the
 * alive and ending flags, so they need no lock.
 */
#include "app/DisplayEnd.h"

#include "app/SessionQuit.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace quorvane
{

namespace
{
    const juce::String connectionEnded = "Quorvane: the connection to the display ended";
    const juce::String windowGone = "Quorvane: the window was destroyed by another program";
}

DisplayEnd::DisplayEnd (Steps stepsToTake, int handoverTimeout)
    : steps (std::move (stepsToTake)), handoverTimeoutMs (handoverTimeout)
{
}

DisplayEnd::~DisplayEnd()
{
    *alive = false;
}

void DisplayEnd::connectionBroke()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        keepSessionAndEnd (connectionEnded);
        return;
    }

    // The event is shared, because the queued call may still signal it after the wait below has
    // timed out.
    auto end = steps.end;
    auto handedOver = std::make_shared<juce::WaitableEvent> (true);
    juce::MessageManager::callAsync ([this, stillAlive = alive, handedOver] {
        if (*stillAlive)
            keepSessionAndEnd (connectionEnded);
        // Signalled even when this object is gone, or the waiting thread would sit out its whole
        // timeout.
        handedOver->signal();
    });
    if (handedOver->wait (handoverTimeoutMs))
        return;
    juce::Logger::writeToLog (connectionEnded + "; the session is not saved: the message thread did not take over within "
                              + juce::String (handoverTimeoutMs) + " ms");
    end (SessionQuit::unsavedStatus);
}

void DisplayEnd::windowDestroyed()
{
    keepSessionAndEnd (windowGone);
}

void DisplayEnd::keepSessionAndEnd (const juce::String& cause)
{
    // Set before the save, so that a second cause reported meanwhile neither saves nor ends again.
    if (std::exchange (ending, true))
        return;

    if (steps.isLeaving())
    {
        const auto status = steps.leavingStatus();
        juce::Logger::writeToLog (cause + " as the program left; the session "
                                  + (status == SessionQuit::savedStatus ? "was saved" : "was not saved"));
        steps.end (status);
        return;
    }

    const auto saved = steps.save();
    if (saved.wasOk())
        juce::Logger::writeToLog (cause + "; the session is saved");
    else
        juce::Logger::writeToLog (cause + "; the session is not saved (" + saved.getErrorMessage() + ")");
    steps.end (saved.wasOk() ? SessionQuit::savedStatus : SessionQuit::unsavedStatus);
}

void DisplayEnd::endAtOnce (int status)
{
    // _exit writes out no buffers, so that is done by hand first.
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);
    ::_exit (status);
}

} // namespace quorvane
