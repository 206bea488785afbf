#include "app/DestroyedWindows.h"

#include "FakeDesktopWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace quorvane
{
namespace
{
    constexpr juce::pointer_sized_uint mainHandle = 0x400001;

    /** Where the modal state of a window lies: on the window (a chooser, a dialog, a box, a menu), on
        a component inside it, or nowhere (a tooltip). */
    enum class ModalPart { window, inside, none };

    /** A top-level window of the program other than the main one, with a field inside that may hold
        the keyboard focus. */
    struct OtherWindow
    {
        OtherWindow (juce::pointer_sized_uint handle, ModalPart part) : window (handle)
        {
            field.setSize (100, 20);
            window.addAndMakeVisible (field);
            auto& modal = part == ModalPart::inside ? static_cast<juce::Component&> (field) : window;
            if (part != ModalPart::none)
                modal.enterModalState (false, juce::ModalCallbackFunction::create ([result = ended] (int r) { *result = r; }));
        }

        void focusField()
        {
            field.setWantsKeyboardFocus (true);
            field.grabKeyboardFocus();
        }

        FakeDesktopWindow window;
        juce::Component field;
        // Shared with the modal state's callback, which a window deleted while modal still tells.
        std::shared_ptr<std::optional<int>> ended = std::make_shared<std::optional<int>>();
    };

    struct ProgramWindows : ::testing::Test
    {
        /** Runs the message loop until the modal states ended meanwhile have told their callbacks. */
        static void deliverModalEnds()
        {
            for (int round = 0; round < 10; ++round)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        juce::ScopedJuceInitialiser_GUI gui;
        FakeDesktopWindow mainWindow { mainHandle };
        int mainWindowDestroyedCalls = 0;
        DestroyedWindows destroyed { mainWindow, [this] { ++mainWindowDestroyedCalls; } };
    };

    TEST_F (ProgramWindows, theMainWindowGoesToTheDisplaysEndAndNothingElseHappens)
    {
        OtherWindow chooser (0x400002, ModalPart::window);
        mainWindow.destroyNativeWindow();

        EXPECT_TRUE (destroyed.windowDestroyed (mainHandle));
        deliverModalEnds();

        EXPECT_EQ (mainWindowDestroyedCalls, 1);
        EXPECT_TRUE (mainWindow.isOnDesktop());
        EXPECT_TRUE (chooser.window.isCurrentlyModal());
        EXPECT_FALSE (chooser.ended->has_value());
    }

    TEST_F (ProgramWindows, aWindowThatIsNotTheProgramsIsLeftAlone)
    {
        OtherWindow chooser (0x400002, ModalPart::window);

        // One the program destroyed itself, whose peer is gone, or another program's.
        EXPECT_FALSE (destroyed.windowDestroyed (0x400009));
        deliverModalEnds();

        EXPECT_EQ (mainWindowDestroyedCalls, 0);
        EXPECT_TRUE (chooser.window.isOnDesktop());
        EXPECT_TRUE (chooser.window.isCurrentlyModal());
        EXPECT_TRUE (mainWindow.isCurrentlyBlockedByAnotherModalComponent());
    }

    struct CancelCase
    {
        const char* name;
        ModalPart modalPart;
    };

    void PrintTo (const CancelCase& cancelCase, std::ostream* out) { *out << cancelCase.name; }

    class OtherWindowDestroyed : public ProgramWindows, public ::testing::WithParamInterface<CancelCase>
    {
    };

    TEST_P (OtherWindowDestroyed, endsAsIfCancelledAndTheMainWindowTakesInputAgain)
    {
        OtherWindow other (0x400002, GetParam().modalPart);
        other.focusField();
        ASSERT_TRUE (other.field.hasKeyboardFocus (false));
        other.window.destroyNativeWindow();

        EXPECT_TRUE (destroyed.windowDestroyed (other.window.handle()));
        deliverModalEnds();

        EXPECT_EQ (mainWindowDestroyedCalls, 0);
        if (GetParam().modalPart != ModalPart::none)
        {
            EXPECT_EQ (*other.ended, std::optional<int> (0)) << "ended with an answer nobody gave, or not at all";
        }
        EXPECT_FALSE (other.window.isOnDesktop());
        EXPECT_FALSE (other.window.isVisible());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_FALSE (mainWindow.isCurrentlyBlockedByAnotherModalComponent());
        EXPECT_FALSE (other.window.hasKeyboardFocus (true)) << "the keys would still go to the window that is gone";
        EXPECT_EQ (other.window.callsOnDestroyedWindow(), 0) << "the window that is gone was drawn into, raised or focused";
        // Nothing holds on to it any more: a second report of the same window finds none.
        EXPECT_FALSE (destroyed.windowDestroyed (other.window.handle()));
        EXPECT_TRUE (mainWindow.isOnDesktop());
    }

    INSTANTIATE_TEST_SUITE_P (Windows, OtherWindowDestroyed,
                              ::testing::Values (CancelCase { "modalWindow", ModalPart::window },
                                                 CancelCase { "modalInside", ModalPart::inside },
                                                 CancelCase { "notModal", ModalPart::none }),
                              [] (const ::testing::TestParamInfo<CancelCase>& param) { return std::string (param.param.name); });

    TEST_F (ProgramWindows, ofTwoStackedModalWindowsOnlyTheDestroyedOneEnds)
    {
        for (const bool topDestroyed : { true, false })
        {
            SCOPED_TRACE (topDestroyed ? "the box on top destroyed" : "the chooser beneath destroyed");
            // A save chooser, and over it its box asking whether to overwrite a file.
            OtherWindow chooser (0x400002, ModalPart::window);
            OtherWindow box (0x400003, ModalPart::window);
            auto& gone = topDestroyed ? box : chooser;
            auto& left = topDestroyed ? chooser : box;
            const auto leftBroughtToFront = left.window.timesBroughtToFront();
            gone.window.destroyNativeWindow();

            EXPECT_TRUE (destroyed.windowDestroyed (gone.window.handle()));
            deliverModalEnds();

            EXPECT_EQ (*gone.ended, std::optional<int> (0));
            EXPECT_FALSE (left.ended->has_value());
            EXPECT_TRUE (left.window.isCurrentlyModal());
            EXPECT_TRUE (left.window.isOnDesktop());
            EXPECT_TRUE (left.window.isVisible());
            // As when the one that went is cancelled: the one left comes to the front, to be answered.
            EXPECT_GT (left.window.timesBroughtToFront(), leftBroughtToFront);
            EXPECT_EQ (gone.window.callsOnDestroyedWindow(), 0);
        }
    }

} // namespace
} // namespace quorvane
