#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorvane
{

/** The question asked when the session could not be saved at quit: try again, or quit without
    saving (SessionQuit.h holds what the answers do).

    One at a time, in a window of its own over the main window, modal. Asked while it is open, the
    open one comes to the front. A window that goes without an answer (cancelled with every modal
    dialog, or destroyed by another program and so cancelled) ends with 0, which is no answer: the
    quit asks again, and the question comes back in a new window, so that the person can always
    answer it. A question taken away or replaced is gone by the time its end would be told, and
    answers nothing. Used on the message thread. */
class FailedSaveQuestion
{
public:
    /** Makes the window that asks, saying `reason`; the result its modal state ends with is the
        answer (SessionQuit's answers, or 0 for none). */
    using MakeWindow = std::function<std::unique_ptr<juce::Component> (const juce::String& reason)>;
    /** Given the result that the question's window ended with. */
    using Ended = std::function<void (int result)>;

    FailedSaveQuestion (MakeWindow makeWindow, Ended ended);
    ~FailedSaveQuestion();

    FailedSaveQuestion (const FailedSaveQuestion&) = delete;
    FailedSaveQuestion& operator= (const FailedSaveQuestion&) = delete;

    void ask (const juce::String& reason);
    /** Takes the question away, if it is open, without an answer. */
    void withdraw();

    /** The window that asks, while one does. */
    juce::Component* window() const noexcept { return open.get(); }

    /** The program's window for it: JUCE's alert over `over`, saying `message`, with "Try again" (also
        Return) and "Quit without saving". Neither Escape nor a window manager's close answers it
        (JUCE's alert would take the close for an answer of 0, and leave the question drawn but dead). */
    static std::unique_ptr<juce::Component> makeAlert (const juce::String& message, juce::Component* over);

private:
    MakeWindow makeWindow;
    Ended ended;
    std::unique_ptr<juce::Component> open;
};

} // namespace quorvane
