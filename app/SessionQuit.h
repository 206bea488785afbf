#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quorvane
{

/** The way out of the program: every request to quit saves the session once, and the program
    leaves only once it is saved or the person has chosen to lose it.

    A request comes from the person (the window's close) or from the system (a signal: a logout, a
    shutdown, `kill`, a closed terminal). Either saves the session; saved, the program leaves with
    status 0. A failed save asks the person, with the system's reason, to try again or to quit
    without saving, and the program stays until they choose; quitting without saving leaves with a
    non-zero status, as does every way out in which the session was not saved. While the question
    is open, nobody may be there to answer it (the system is ending the session): a request from the
    system then tries once more and leaves whatever comes of it. The person's request while asked,
    or a question gone without an answer (a window manager's close), asks again: the question is
    their only way out, and never an answer they did not give. A request while the program is
    already leaving changes nothing.

    The steps themselves (the save, the question, the leaving) are the shell's; this holds the
    order. Used on the message thread. */
class SessionQuit
{
public:
    enum class Asker { person, system };

    static constexpr int savedStatus = 0;
    static constexpr int unsavedStatus = 1;

    /** The question's ends that are answers; any other (0, when it was hidden or cancelled) is none. */
    static constexpr int tryAgainAnswer = 1;
    static constexpr int quitWithoutSavingAnswer = 2;

    struct Steps
    {
        /** Writes the session: the processor's state, the window's place and the device set-up. */
        std::function<juce::Result()> save;
        /** Asks whether to try again or quit without saving, saying `reason`; the answer comes
            through `answer`. Asked while the question is open, it brings that one to the front. */
        std::function<void (const juce::String& reason)> ask;
        /** Takes the question away, if it is open, without an answer. */
        std::function<void()> withdrawQuestion;
        /** Ends the program with `status`. */
        std::function<void (int status)> leave;
    };

    explicit SessionQuit (Steps steps);

    void request (Asker asker);

    /** The person's answer to the question: try again, or quit without saving. */
    void answer (bool tryAgain);

    /** The question went away without an answer: it is asked again. */
    void unanswered();

    /** The question ended with `result`: `tryAgainAnswer`, `quitWithoutSavingAnswer`, or anything
        else (hidden by a window manager's minimise, cancelled with every modal dialog), which is
        no answer, and quitting without saving is never taken for one. */
    void questionEnded (int result);

    /** True once the program is on its way out, saved or not. */
    bool isLeaving() const noexcept { return stage == Stage::leaving; }
    /** True while the person is asked what to do about a failed save. */
    bool isAsking() const noexcept { return stage == Stage::asking; }

private:
    enum class Stage { running, asking, leaving };

    void saveAndLeave();
    void leaveWith (int status);

    Steps steps;
    Stage stage = Stage::running;
    // Why the last save failed: what the question says.
    juce::String failure;
};

} // namespace quorvane
