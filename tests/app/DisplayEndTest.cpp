#include "app/DisplayEnd.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{
    /** Keeps what the program writes to its log. */
    struct CapturedLog : juce::Logger
    {
        CapturedLog() { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.push_back (message.toStdString()); }
        std::vector<std::string> lines;
    };

    /** The shell's side of the display's end: the quit's stage, whether the save works, and every
        step written down, with the thread each ran on. */
    struct ScriptedShell
    {
        bool leaving = false;
        int leavingStatus = 0;
        bool saveWorks = true;
        std::vector<std::string> log;
        std::atomic<bool> savedOffTheMessageThread { false };

        DisplayEnd::Steps steps()
        {
            return { [this] { return leaving; },
                     [this] { return leavingStatus; },
                     [this] {
                         log.push_back ("save");
                         if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                             savedOffTheMessageThread = true;
                         return saveWorks ? juce::Result::ok() : juce::Result::fail ("could not write every byte beside /x: No space left on device");
                     },
                     [this] (int status) { log.push_back ("end " + std::to_string (status)); } };
        }
    };

    struct EndCase
    {
        const char* name;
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

        end.connectionBroke();
        // A second break (another call into the display failing) neither saves nor ends again.
        end.connectionBroke();

        EXPECT_EQ (shell.log, endCase.expected);
        ASSERT_EQ (captured.lines.size(), 1u);
        EXPECT_EQ (captured.lines[0], endCase.logLine);
    }

    const std::string ended = "Quorvane: the connection to the display ended";

    INSTANTIATE_TEST_SUITE_P (
        Breaks, DisplayEndTest,
        testing::Values (
            EndCase { "runningSaves", false, 0, true, { "save", "end 0" }, ended + "; the session is saved" },
            EndCase { "failedSaveEndsUnsaved",
                      false,
                      0,
                      false,
                      { "save", "end 1" },
                      ended + "; the session is not saved (could not write every byte beside /x: No space left on device)" },
            // Saved on the way out already: nothing to write again.
            EndCase { "leavingSavedEnds", true, 0, true, { "end 0" }, ended + " as the program left; the session was saved" },
            // The person chose to quit without saving: the break must not save behind their back.
            EndCase { "leavingUnsavedDoesNotSave", true, 1, true, { "end 1" }, ended + " as the program left; the session was not saved" }),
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

        std::atomic<bool> returned { false };
        std::thread noticing ([&] {
            end.connectionBroke();
            returned = true;
        });
        ASSERT_TRUE (runMessagesUntil ([&] { return returned.load(); })) << "the noticing thread never came back";
        noticing.join();

        EXPECT_EQ (shell.log, (std::vector<std::string> { "save", "end 0" }));
        EXPECT_FALSE (shell.savedOffTheMessageThread);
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
        EXPECT_EQ (shell.log, (std::vector<std::string> { "end 1" }));
        ASSERT_EQ (captured.lines.size(), 1u);
        EXPECT_EQ (captured.lines[0], ended + "; the session is not saved: the message thread did not take over within 50 ms");

        // The handover that comes too late finds the end gone and does nothing.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (shell.log, (std::vector<std::string> { "end 1" }));
    }

} // namespace
} // namespace quorvane
