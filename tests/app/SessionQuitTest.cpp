#include "app/SessionQuit.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace quorvane
{
namespace
{
    /** The shell's side of a quit, played by a script: each save takes the next result given, and
        every step is written down. */
    struct ScriptedShell
    {
        explicit ScriptedShell (std::deque<bool> saveResults) : saveResults (std::move (saveResults)) {}

        SessionQuit::Steps steps()
        {
            return { [this] {
                        log.push_back ("save");
                        if (saveResults.empty())
                            return juce::Result::fail ("no more saves scripted");
                        const auto ok = saveResults.front();
                        saveResults.pop_front();
                        return ok ? juce::Result::ok() : juce::Result::fail ("could not write every byte beside /x: File too large");
                    },
                     [this] (const juce::String& reason) { log.push_back ("ask: " + reason.toStdString()); },
                     [this] { log.push_back ("withdraw"); },
                     [this] (int status) { log.push_back ("leave " + std::to_string (status)); } };
        }

        std::deque<bool> saveResults;
        std::vector<std::string> log;
    };

    using Asker = SessionQuit::Asker;
    const std::string asked = "ask: could not write every byte beside /x: File too large";

    struct Event
    {
        enum Kind { request, answer, noAnswer, questionEnd } kind;
        Asker asker = Asker::person;
        bool tryAgain = false;
        int result = 0;
    };
    Event person() { return { Event::request, Asker::person }; }
    Event system() { return { Event::request, Asker::system }; }
    Event tryAgain() { return { Event::answer, Asker::person, true }; }
    Event quitWithoutSaving() { return { Event::answer, Asker::person, false }; }
    Event questionClosed() { return { Event::noAnswer }; }
    /** The question's window ended with `result`, as its modal state reports it. */
    Event questionEndedWith (int result) { return { Event::questionEnd, Asker::person, false, result }; }

    struct QuitCase
    {
        const char* name;
        std::deque<bool> saveResults;
        std::vector<Event> events;
        std::vector<std::string> expected;
    };

    void PrintTo (const QuitCase& quitCase, std::ostream* out) { *out << quitCase.name; }

    class SessionQuitTest : public testing::TestWithParam<QuitCase>
    {
    };

    TEST_P (SessionQuitTest, SavesOnceAndLeavesWithAStatusThatSaysWhetherItSaved)
    {
        const auto& quitCase = GetParam();
        ScriptedShell shell (quitCase.saveResults);
        SessionQuit quit (shell.steps());
        for (const auto& event : quitCase.events)
        {
            if (event.kind == Event::request)
                quit.request (event.asker);
            else if (event.kind == Event::answer)
                quit.answer (event.tryAgain);
            else if (event.kind == Event::questionEnd)
                quit.questionEnded (event.result);
            else
                quit.unanswered();
        }
        EXPECT_EQ (shell.log, quitCase.expected);
    }

    INSTANTIATE_TEST_SUITE_P (
        Quits, SessionQuitTest,
        testing::Values (
            QuitCase { "closeSaves", { true }, { person() }, { "save", "leave 0" } },
            QuitCase { "signalSaves", { true }, { system() }, { "save", "leave 0" } },
            // Whoever asks again while the program leaves, nothing is saved a second time.
            QuitCase { "secondRequestsWhileLeaving", { true }, { system(), system(), person() }, { "save", "leave 0" } },
            QuitCase { "failedSaveAsksAndStays", { false }, { person() }, { "save", asked } },
            QuitCase { "quitWithoutSavingLeavesUnsaved", { false }, { person(), quitWithoutSaving() }, { "save", asked, "leave 1" } },
            QuitCase { "tryAgainSavesThenLeaves", { false, true }, { person(), tryAgain() }, { "save", asked, "save", "leave 0" } },
            QuitCase { "tryAgainFailsAndAsksAgain",
                       { false, false },
                       { person(), tryAgain() },
                       { "save", asked, "save", asked } },
            // The person closing the window again while asked does not answer for them: the question
            // comes to the front, as the one way out.
            QuitCase { "closeWhileAskedAsksAgain", { false }, { person(), person() }, { "save", asked, asked } },
            // A question closed or hidden without an answer (by a window manager) is asked again, and
            // the answer to that one counts.
            QuitCase { "closedQuestionAsksAgain",
                       { false },
                       { person(), questionClosed(), quitWithoutSaving() },
                       { "save", asked, asked, "leave 1" } },
            QuitCase { "closedQuestionThenTryAgain",
                       { false, true },
                       { system(), questionClosed(), tryAgain() },
                       { "save", asked, asked, "save", "leave 0" } },
            // The question's window ends with its button's result; hidden by a minimise or cancelled with
            // every modal dialog, it ends with 0, which is no answer: asked again, never quit unsaved.
            QuitCase { "questionEndedByItsButtons",
                       { false, false },
                       { person(), questionEndedWith (SessionQuit::tryAgainAnswer),
                         questionEndedWith (SessionQuit::quitWithoutSavingAnswer) },
                       { "save", asked, "save", asked, "leave 1" } },
            QuitCase { "questionHiddenOrCancelledAsksAgain",
                       { false, true },
                       { person(), questionEndedWith (0), questionEndedWith (0), questionEndedWith (-1),
                         questionEndedWith (SessionQuit::tryAgainAnswer) },
                       { "save", asked, asked, asked, asked, "save", "leave 0" } },
            // Nobody may be there to answer: the system asking again ends it, saved if it can be.
            QuitCase { "secondSignalLeavesUnsaved",
                       { false, false },
                       { system(), system() },
                       { "save", asked, "withdraw", "save", "leave 1" } },
            QuitCase { "secondSignalSavesWhenItCan",
                       { false, true },
                       { system(), system() },
                       { "save", asked, "withdraw", "save", "leave 0" } },
            QuitCase { "signalWhileThePersonIsAsked",
                       { false, false },
                       { person(), system() },
                       { "save", asked, "withdraw", "save", "leave 1" } },
            // An answer that comes after the program has left, or before anything was asked, is nobody's.
            QuitCase { "lateAnswersIgnored",
                       { false, false },
                       { tryAgain(), questionClosed(), person(), system(), tryAgain(), quitWithoutSaving(), questionClosed() },
                       { "save", asked, "withdraw", "save", "leave 1" } }),
        [] (const testing::TestParamInfo<QuitCase>& param) { return std::string (param.param.name); });

} // namespace
} // namespace quorvane
