#include "app/DestroyedWindows.h"
#include "app/FailedSaveQuestion.h"
#include "app/SessionQuit.h"

#include "FakeDesktopWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace quorvane
{
namespace
{
    /** The question wired to the quit as the program wires it, each window it asks in a desktop
        window of a number of its own, over a main window; the save fails until the test says. */
    struct AskedQuit : ::testing::Test
    {
        AskedQuit()
        {
            quit.request (SessionQuit::Asker::person);
        }

        FakeDesktopWindow& window (size_t index) { return *asked.at (index); }

        /** The window that asks now, as the test knows it. */
        FakeDesktopWindow* asking() { return dynamic_cast<FakeDesktopWindow*> (question.window()); }

        static void runMessages()
        {
            for (int round = 0; round < 10; ++round)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        juce::ScopedJuceInitialiser_GUI gui;
        FakeDesktopWindow mainWindow { 0x400001 };
        bool saveWorks = false;
        int saves = 0;
        std::optional<int> leftWith;
        std::vector<FakeDesktopWindow*> asked;
        FailedSaveQuestion question { [this] (const juce::String&) {
                                         auto window = std::make_unique<FakeDesktopWindow> (0x400010 + asked.size());
                                         asked.push_back (window.get());
                                         return window;
                                     },
                                      [this] (int result) { quit.questionEnded (result); } };
        SessionQuit quit { { [this] {
                                ++saves;
                                return saveWorks ? juce::Result::ok() : juce::Result::fail ("Disk full");
                            },
                             [this] (const juce::String& reason) { question.ask (reason); },
                             [this] { question.withdraw(); },
                             [this] (int status) { leftWith = status; } } };
        DestroyedWindows destroyed { mainWindow, [] {} };
    };

    TEST_F (AskedQuit, asksInOneWindowAndAskedAgainWhileOpenBringsThatOneToTheFront)
    {
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_TRUE (window (0).isCurrentlyModal());
        const auto frontBefore = window (0).timesBroughtToFront();

        // The person closes the main window again while asked.
        quit.request (SessionQuit::Asker::person);
        runMessages();

        ASSERT_EQ (asked.size(), 1u) << "asked again in a second window";
        EXPECT_EQ (asking(), &window (0));
        EXPECT_GT (window (0).timesBroughtToFront(), frontBefore);
        EXPECT_FALSE (leftWith.has_value());
    }

    struct AnswerCase
    {
        const char* name;
        // The person closes the main window right after, before the message loop runs again.
        bool windowClosedAtOnce;
        int answer;
        bool saveWorksThen;
        int leftWith;
    };

    void PrintTo (const AnswerCase& answerCase, std::ostream* out) { *out << answerCase.name; }

    class QuestionDestroyed : public AskedQuit, public ::testing::WithParamInterface<AnswerCase>
    {
    };

    TEST_P (QuestionDestroyed, isAskedAgainInANewWindowWhoseAnswerCounts)
    {
        ASSERT_EQ (asked.size(), 1u);
        window (0).destroyNativeWindow();

        ASSERT_TRUE (destroyed.windowDestroyed (window (0).handle()));
        if (GetParam().windowClosedAtOnce)
            quit.request (SessionQuit::Asker::person);
        runMessages();

        ASSERT_EQ (asked.size(), 2u) << "not asked again in one new window";
        ASSERT_EQ (asking(), &window (1));
        EXPECT_TRUE (window (1).isCurrentlyModal());
        EXPECT_TRUE (window (1).isOnDesktop());
        EXPECT_FALSE (leftWith.has_value()) << "the window that went was taken for an answer";
        EXPECT_EQ (saves, 1);

        // The window's close while the new one asks brings that one to the front; nothing new.
        quit.request (SessionQuit::Asker::person);
        runMessages();
        EXPECT_EQ (asked.size(), 2u);

        saveWorks = GetParam().saveWorksThen;
        window (1).exitModalState (GetParam().answer);
        runMessages();

        EXPECT_EQ (leftWith, std::optional<int> (GetParam().leftWith));
        EXPECT_EQ (asking(), nullptr);
    }

    INSTANTIATE_TEST_SUITE_P (
        Answers, QuestionDestroyed,
        ::testing::Values (AnswerCase { "closedAtOnceThenTryAgainSaves", true, SessionQuit::tryAgainAnswer, true, SessionQuit::savedStatus },
                           AnswerCase { "quitWithoutSaving", false, SessionQuit::quitWithoutSavingAnswer, false, SessionQuit::unsavedStatus }),
        [] (const ::testing::TestParamInfo<AnswerCase>& param) { return std::string (param.param.name); });

    TEST_F (AskedQuit, aWithdrawnQuestionGoesWithoutAnAnswer)
    {
        // The system's second request to quit, with nobody there to answer.
        saveWorks = true;
        quit.request (SessionQuit::Asker::system);
        runMessages();

        EXPECT_EQ (asking(), nullptr);
        EXPECT_EQ (asked.size(), 1u) << "asked again after the question was taken away";
        EXPECT_EQ (leftWith, std::optional<int> (SessionQuit::savedStatus));
    }

} // namespace
} // namespace quorvane
