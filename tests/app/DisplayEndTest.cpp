#include "app/DisplayEnd.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{
    /** Lines written down from any thread, read once the writers are done. */
    struct GuardedLines
    {
        void add (std::string line)
        {
            const std::lock_guard<std::mutex> hold (mutex);
            lines.push_back (std::move (line));
        }
        std::vector<std::string> read() const
        {
            const std::lock_guard<std::mutex> hold (mutex);
            return lines;
        }

    private:
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };

    /** Keeps what the program writes to its log. */
    struct CapturedLog : juce::Logger
    {
        CapturedLog() { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { written.add (message.toStdString()); }
        std::vector<std::string> lines() const { return written.read(); }
        GuardedLines written;
    };

    /** The shell's side of the display's end: the quit's stage, whether the save works, and every
        step written down, with the thread each ran on. */
    struct ScriptedShell
    {
        bool leaving = false;
        int leavingStatus = 0;
        bool saveWorks = true;
        GuardedLines recorded;
        std::atomic<bool> savedOffTheMessageThread { false };
        // Set by a test whose break is noticed on another thread, once that thread is back.
        std::atomic<bool> noticingThreadReturned { false };
        std::atomic<bool> savedAfterTheNoticingThreadReturned { false };

        std::vector<std::string> log() const { return recorded.read(); }

        DisplayEnd::Steps steps()
        {
            return { [this] { return leaving; },
                     [this] { return leavingStatus; },
                     [this] {
                         recorded.add ("save");
                         if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                             savedOffTheMessageThread = true;
                         if (noticingThreadReturned)
                             savedAfterTheNoticingThreadReturned = true;
                         return saveWorks ? juce::Result::ok() : juce::Result::fail ("could not write every byte beside /x: No space left on device");
                     },
                     [this] (int status) { recorded.add ("end " + std::to_string (status)); } };
        }
    };

    enum class Cause { connectionBroke, windowDestroyed };

    struct EndCase
    {
        const char* name;
        Cause cause;
        bool leaving;
        int leavingStatus;
        bool saveWorks;
        std::vector<std::string> expected;
        std::string logLine;
    };

    void PrintTo (const EndCase& endCase, std::ostream* out) { *out << endCase.name; }

    class DisplayEndTest : public testing::TestWithParam<EndCase>
    {
    };

    TEST_P (DisplayEndTest, SavesUnlessLeavingAndEndsOnceWithOneLine)
    {
        const auto& endCase = GetParam();
        juce::ScopedJuceInitialiser_GUI gui;
        CapturedLog captured;
        ScriptedShell shell;
        shell.leaving = endCase.leaving;
        shell.leavingStatus = endCase.leavingStatus;
        shell.saveWorks = endCase.saveWorks;
        DisplayEnd end (shell.steps());

        const auto breakOnce = [&] {
            if (endCase.cause == Cause::connectionBroke)
                end.connectionBroke();
            else
                end.windowDestroyed();
        };
        breakOnce();
        // A second break (another call into the display failing, the connection breaking after the
        // window went) neither saves nor ends again.
        breakOnce();
        end.connectionBroke();
        end.windowDestroyed();

        EXPECT_EQ (shell.log(), endCase.expected);
        EXPECT_EQ (captured.lines(), std::vector<std::string> { endCase.logLine });
    }

    const std::string ended = "Quorvane: the connection to the display ended";
    const std::string destroyed = "Quorvane: the window was destroyed by another program";

    INSTANTIATE_TEST_SUITE_P (
        Breaks, DisplayEndTest,
        testing::Values (
            EndCase { "runningSaves", Cause::connectionBroke, false, 0, true, { "save", "end 0" }, ended + "; the session is saved" },
            EndCase { "failedSaveEndsUnsaved",
                      Cause::connectionBroke,
                      false,
                      0,
                      false,
                      { "save", "end 1" },
                      ended + "; the session is not saved (could not write every byte beside /x: No space left on device)" },
            // Saved on the way out already: nothing to write again.
            EndCase { "leavingSavedEnds", Cause::connectionBroke, true, 0, true, { "end 0" }, ended + " as the program left; the session was saved" },
            // The person chose to quit without saving: the break must not save behind their back.
            EndCase { "leavingUnsavedDoesNotSave", Cause::connectionBroke, true, 1, true, { "end 1" },
                      ended + " as the program left; the session was not saved" },
            // The window destroyed by another program, the display still there, ends the same way.
            EndCase { "windowDestroyedSaves", Cause::windowDestroyed, false, 0, true, { "save", "end 0" }, destroyed + "; the session is saved" },
            EndCase { "windowDestroyedFailedSave",
                      Cause::windowDestroyed,
                      false,
                      0,
                      false,
                      { "save", "end 1" },
                      destroyed + "; the session is not saved (could not write every byte beside /x: No space left on device)" },
            EndCase { "windowDestroyedLeavingUnsaved", Cause::windowDestroyed, true, 1, true, { "end 1" },
                      destroyed + " as the program left; the session was not saved" }),
        [] (const testing::TestParamInfo<EndCase>& param) { return std::string (param.param.name); });

    /** Runs the message loop until `done` holds, for at most a generous while. */
    template <typename Condition>
    bool runMessagesUntil (Condition done)
    {
        for (int round = 0; round < 6000 && ! done(); ++round)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }

    TEST (DisplayEndHandover, ABreakOnAnotherThreadIsSavedOnTheMessageThreadWhileThatThreadWaits)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        CapturedLog captured;
        ScriptedShell shell;
        DisplayEnd end (shell.steps());

        std::thread noticing ([&] {
            end.connectionBroke();
            shell.noticingThreadReturned = true;
        });
        // Xlib ends the process as soon as its handler returns: the noticing thread must wait for the
        // save. Give one that does not every chance to come back before the message loop runs.
        for (int round = 0; round < 200 && ! shell.noticingThreadReturned; ++round)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_FALSE (shell.noticingThreadReturned) << "the noticing thread came back before the session was saved";
        ASSERT_TRUE (runMessagesUntil ([&] { return shell.noticingThreadReturned.load(); })) << "the noticing thread never came back";
        noticing.join();

        EXPECT_EQ (shell.log(), (std::vector<std::string> { "save", "end 0" }));
        EXPECT_FALSE (shell.savedOffTheMessageThread);
        EXPECT_FALSE (shell.savedAfterTheNoticingThreadReturned) << "the noticing thread did not wait for the save";
    }

    TEST (DisplayEndHandover, TheProgramsWaitIsBounded)
    {
        // A message thread stuck inside an X call never takes over, and the noticing thread holds
        // Xlib's lock while it waits: without a bound the program would hang for good.
        EXPECT_GT (DisplayEnd::defaultHandoverTimeoutMs, 0);
        EXPECT_LE (DisplayEnd::defaultHandoverTimeoutMs, 60000);
    }

    TEST (DisplayEndHandover, AMessageThreadThatNeverTakesOverEndsTheProgramUnsaved)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        CapturedLog captured;
        ScriptedShell shell;
        {
            DisplayEnd end (shell.steps(), 50);
            // The message loop is not run: the message thread is stuck elsewhere.
            std::thread noticing ([&] { end.connectionBroke(); });
            noticing.join();
        }
        EXPECT_EQ (shell.log(), (std::vector<std::string> { "end 1" }));
        EXPECT_EQ (captured.lines(),
                   std::vector<std::string> { ended + "; the session is not saved: the message thread did not take over within 50 ms" });

        // The handover that comes too late finds the end gone and does nothing.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (shell.log(), (std::vector<std::string> { "end 1" }));
    }

} // namespace
} // namespace quorvane
