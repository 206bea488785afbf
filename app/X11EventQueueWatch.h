#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

/** Keeps the application reading its X events while the message thread is busy.

    JUCE's message loop reads X events only when poll() finds the display connection readable and
    the loop gets back to poll(). Two things keep it away on a slow or loaded machine:
    - the loop first empties its own message queue, and while a timer round (a repaint of the view,
      say) takes more than 300 ms, JUCE's timer thread posts its message again every 300 ms, so the
      queue never empties for as long as repaints stay slow: X events, a window manager's close
      request among them, wait until the view stops animating;
    - JUCE's repaint manager reads the connection itself after each repaint, which moves events that
      have arrived meanwhile into Xlib's own queue, where poll() cannot see them: they wait until
      something else arrives, and on a display nobody touches, for ever.
    A sanitizer build at a load of 20 or more on 8 cores hits both: closing the window could take
    minutes or never end the application.

    This watch runs among the timers, which the busy loop does call, and a few times a second hands
    the display connection to JUCE's own reader, which dispatches whatever is queued or waiting on
    the connection, in order, and returns at once when there is nothing. Without an X display it
    does nothing. */
class X11EventQueueWatch : private juce::Timer
{
public:
    X11EventQueueWatch();
    ~X11EventQueueWatch() override;

    X11EventQueueWatch (const X11EventQueueWatch&) = delete;
    X11EventQueueWatch& operator= (const X11EventQueueWatch&) = delete;

    static constexpr int checkIntervalMs = 100;

private:
    void timerCallback() override;
};

} // namespace quorvane
