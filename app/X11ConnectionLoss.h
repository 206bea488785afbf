#pragma once

#include "app/DisplayEnd.h"

namespace quorvane
{

/** Hands a broken connection to the X server to a `DisplayEnd`, instead of losing the session.

    When Xlib finds the connection broken, it calls the process's I/O error handler and, should that
    return, ends the process with exit(1). JUCE's handler only asks the message loop to stop and
    returns: Xlib then ends the program before the loop stops, with nothing saved and nothing said
    (under AddressSanitizer, exit() with the audio thread still running was seen to hang for good);
    and had the loop stopped, the shell's teardown would have talked to a display that is gone. This
    replaces JUCE's handler with one that hands the break to `end`, which saves and ends the program
    without returning to Xlib.

    The handler stays for the rest of the process (JUCE puts back the one from before it only as it
    closes the display): after this is gone, a break (JUCE closing a display that has just ended) ends
    the program at once with the status it was leaving with when this went. Without an X display it
    does nothing. One at a time, made on the message thread once JUCE has opened the display. */
class X11ConnectionLoss
{
public:
    explicit X11ConnectionLoss (DisplayEnd& end);
    ~X11ConnectionLoss();

    X11ConnectionLoss (const X11ConnectionLoss&) = delete;
    X11ConnectionLoss& operator= (const X11ConnectionLoss&) = delete;
};

} // namespace quorvane
