#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace quorvane
{

/** What the program does when the connection to its display breaks under it: the X server ended
    with the program still connected (a logout, a crash), a forwarded or remote display dropped.

    Nothing of the display may be used any more, and every window is gone with it, so nobody can be
    asked anything: the session is saved as a quit saves it, once, and the program ends at once with
    the quit's statuses (`SessionQuit::savedStatus` when saved, `unsavedStatus` when not), after one
    line in the log. When the program is already on its way out, its session saved or given up by
    the person, it only ends, with the status it was leaving with.

    The save uses what the message thread owns, so it runs there: a break noticed on another thread
    is handed over to the message thread, and that thread waits. It waits at most
    `handoverTimeoutMs`, after which the program ends unsaved: the thread that noticed the break holds
    Xlib's display lock while it waits, and a message thread that calls into X meanwhile can never
    take over.

    The program's main window destroyed by another client while the display stays (`xdotool
    windowclose`, a misbehaving window manager) ends the session the same way: nothing is left on
    screen to quit from, and a program left running unseen would write its older session over a
    newer one at the next logout.

    The steps are the shell's, and none of them may touch the display. Made and destroyed on the
    message thread; `connectionBroke` may be called on any thread while it exists. */
class DisplayEnd
{
public:
    struct Steps
    {
        /** True once the program is on its way out, its session saved or given up. */
        std::function<bool()> isLeaving;
        /** The status the program leaves with as things stand. */
        std::function<int()> leavingStatus;
        /** Writes the session as a quit does: the processor's state, the device setup, the window's
            last known place. */
        std::function<juce::Result()> save;
        /** Ends the program with `status` (in the program, `endAtOnce`). */
        std::function<void (int status)> end;
    };

    static constexpr int defaultHandoverTimeoutMs = 20000;

    explicit DisplayEnd (Steps steps, int handoverTimeoutMs = defaultHandoverTimeoutMs);
    ~DisplayEnd();

    DisplayEnd (const DisplayEnd&) = delete;
    DisplayEnd& operator= (const DisplayEnd&) = delete;

    /** The connection is broken: keeps the session and ends the program. Returns only when `end`
        does, or when the program is already ending this way. */
    void connectionBroke();

    /** The main window was destroyed by another client: keeps the session and ends the program, as
        a broken connection does. Called on the message thread. */
    void windowDestroyed();

    /** The status the program leaves with as things stand. */
    int leavingStatus() const { return steps.leavingStatus(); }

    /** Ends the process with `status` now, its log flushed: no destructor, no atexit handler and
        nothing of JUCE's teardown runs, as all of that would talk to the display. */
    [[noreturn]] static void endAtOnce (int status);

private:
    /** Saves the session unless the program is already leaving, says `cause` in one line of the
        log, and ends. Once only: a later call returns at once. */
    void keepSessionAndEnd (const juce::String& cause);

    Steps steps;
    const int handoverTimeoutMs;
    bool ending = false;
    // Cleared on the message thread as this goes, so that a handover still queued finds it gone.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

} // namespace quorvane
