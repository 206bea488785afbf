// Google Test first: the X headers, which tell whether JUCE has loaded or opened anything of X,
// define names (None, Bool, Status) that its headers use.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/WindowVisuals.h"
#include "app/X11DisplayOpened.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvane
{
namespace
{
    ScreenVisual visual (int depth, bool trueColour, unsigned long red, unsigned long green, unsigned long blue, int bitsPerRgb)
    {
        return { depth, trueColour, red, green, blue, bitsPerRgb };
    }

    // What Xvfb offers at these depths (xdpyinfo), one visual of each kind.
    const ScreenVisual pseudoColour8 = visual (8, false, 0, 0, 0, 8);
    const ScreenVisual directColour8 = visual (8, false, 0x7, 0x38, 0xc0, 8);
    const ScreenVisual trueColour16 = visual (16, true, 0xf800, 0x7e0, 0x1f, 6);
    const ScreenVisual trueColour15 = visual (15, true, 0x7c00, 0x3e0, 0x1f, 8);
    const ScreenVisual directColour24 = visual (24, false, 0xff0000, 0xff00, 0xff, 8);
    const ScreenVisual trueColour30 = visual (30, true, 0x3ff00000, 0xffc00, 0x3ff, 10);
    const ScreenVisual argb32 = visual (32, true, 0xff0000, 0xff00, 0xff, 8);

    struct VisualCase
    {
        std::string name;
        std::vector<ScreenVisual> visuals;
        bool sharedImagesWork;
        bool drawable;

        friend std::ostream& operator<< (std::ostream& stream, const VisualCase& c) { return stream << c.name; }
    };

    class WindowVisualTest : public testing::TestWithParam<VisualCase>
    {
    };

    TEST_P (WindowVisualTest, FindsAVisualWhereJuceMakesItsWindows)
    {
        const auto& c = GetParam();
        EXPECT_EQ (juceFindsWindowVisual (c.visuals, [&c] { return c.sharedImagesWork; }), c.drawable);
    }

    INSTANTIATE_TEST_SUITE_P (
        Screens, WindowVisualTest,
        testing::Values (
            VisualCase { "Only8Bit", { pseudoColour8, directColour8 }, true, false },
            VisualCase { "NoVisualAtAll", {}, true, false },
            VisualCase { "Depth24OfAnyClass", { pseudoColour8, directColour24 }, false, true },
            VisualCase { "Depth16", { trueColour16 }, false, true },
            VisualCase { "Depth15", { trueColour15 }, true, false },
            // A deep-colour screen: JUCE draws on its 32-bit visual, through shared memory only.
            VisualCase { "Depth30With32BitVisualLocal", { trueColour30, argb32 }, true, true },
            VisualCase { "Depth30With32BitVisualRemote", { trueColour30, argb32 }, false, false },
            VisualCase { "Depth30Alone", { trueColour30 }, true, false },
            VisualCase { "Depth32ColoursInOtherOrder", { visual (32, true, 0xff, 0xff00, 0xff0000, 8) }, true, false },
            VisualCase { "Depth32NotTrueColour", { visual (32, false, 0xff0000, 0xff00, 0xff, 8) }, true, false },
            VisualCase { "Depth32With10BitColours", { visual (32, true, 0xff0000, 0xff00, 0xff, 10) }, true, false }),
        [] (const testing::TestParamInfo<VisualCase>& param) { return param.param.name; });

    /** Sets DISPLAY (or unsets it, for nullptr) while it lives. */
    class DisplayVariable
    {
    public:
        explicit DisplayVariable (const char* value)
        {
            if (const auto* old = std::getenv ("DISPLAY"))
                previous = old;
            set (value);
        }
        ~DisplayVariable() { set (previous ? previous->c_str() : nullptr); }

        DisplayVariable (const DisplayVariable&) = delete;
        DisplayVariable& operator= (const DisplayVariable&) = delete;

    private:
        static void set (const char* value)
        {
            if (value == nullptr)
                unsetenv ("DISPLAY");
            else
                setenv ("DISPLAY", value, 1);
        }

        std::optional<std::string> previous;
    };

    // JUCE falls back to ":0.0" without DISPLAY, which may be another session: nothing of X may be
    // loaded or opened then.
    TEST (MissingDisplay, WithoutDisplayVariableTriesNoDisplay)
    {
        for (const char* value : { static_cast<const char*> (nullptr), "" })
        {
            SCOPED_TRACE (value == nullptr ? "unset" : "empty");
            const DisplayVariable display (value);
            EXPECT_EQ (missingDisplayReason(), "Quorvane needs an X display to show its window, and DISPLAY is not set");
            EXPECT_EQ (juce::X11Symbols::getInstanceWithoutCreating(), nullptr);
            EXPECT_EQ (juce::XWindowSystem::getInstanceWithoutCreating(), nullptr);
        }
    }
}
} // namespace quorvane
