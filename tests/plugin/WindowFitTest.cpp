/*
 * Table-driven checks of the arithmetic that picks an editor scale and a window rectangle for a
 * given screen. Each case pairs a frame and a user area in a WindowPlacement with the scale,
 * limit, rectangle or border expected from them. The early tests cover which scales are offered
 * and which one is shown; later ones cover whole windows, resize limits and positions. The last
 * test feeds a measured frame back into the fitting. Everything is plain numbers, so no window or
 * display is opened.
 */
#include "plugin/WindowFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvane
{
namespace
{

// The standalone window around the editor: a 26-pixel title bar and a
// 4-pixel resizable border, so 2200 x 1400 makes a 2208 x 1434 window.
const juce::BorderSize<int> standaloneFrame { 30, 4, 4, 4 };

// The frame is a fixed number of pixels that does not grow with the scale: the 1100 x 700 editor
// makes an 1108 x 734 window at 100 %, and 825 x 525 makes 833 x 559 at 75 %.
WindowPlacement onScreen (int width, int height, juce::BorderSize<int> frame = standaloneFrame)
{
    // The user area starts at the origin; cases for a second display spell out their placement
    // instead, because there the offset matters.
    return { frame, { 0, 0, width, height } };
}

std::vector<float> offeredScales (const WindowPlacement& placement)
{
    // Scales are kept in the order of windowScales, and the comparison with the expected lists
    // depends on that order.
    std::vector<float> offered;
    for (float scale : windowScales)
        if (scaleOffered (scale, placement))
            offered.push_back (scale);
    return offered;
}

TEST (WindowFit, OffersTheScalesWhoseWholeWindowFitsAndOpensAtTheLargest)
{
    struct Case
    {
        const char* screen;
        WindowPlacement placement;
        std::vector<float> offered;
        float opensAt; // for a chosen 200 %
    };
    // The limits are inclusive: a screen exactly as large as the framed window offers that scale,
    // and one pixel less in either direction drops it. At 150 % the window is 1650 + 8 by 1050 +
    // 34, so 1084 pixels miss a height of 1080 by 4. The smallest scale is offered even where its
    // 833 x 559 window does not fit, so the list is not empty on an 800 x 500 screen. With the
    // thicker frame, 100 % needs 1112 x 760 and no longer fits 1108 x 734.
    const Case cases[] {
        { "as large as the window at 200 %", onScreen (2208, 1434), { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f }, 2.0f },
        { "one pixel narrower", onScreen (2207, 1434), { 0.75f, 1.0f, 1.25f, 1.5f }, 1.5f },
        { "one pixel lower", onScreen (2208, 1433), { 0.75f, 1.0f, 1.25f, 1.5f }, 1.5f },
        { "2000 x 1400", onScreen (2000, 1400), { 0.75f, 1.0f, 1.25f, 1.5f }, 1.5f },
        { "1920 x 1080: 150 % is 4 pixels too tall", onScreen (1920, 1080), { 0.75f, 1.0f, 1.25f }, 1.25f },
        { "1280 x 800", onScreen (1280, 800), { 0.75f, 1.0f }, 1.0f },
        { "as large as the window at 100 %", onScreen (1108, 734), { 0.75f, 1.0f }, 1.0f },
        { "one pixel smaller", onScreen (1108, 733), { 0.75f }, 0.75f },
        { "smaller than the window at 75 %", onScreen (800, 500), { 0.75f }, 0.75f },
        { "a second display right of the first", { standaloneFrame, { 1920, 0, 1280, 800 } }, { 0.75f, 1.0f }, 1.0f },
        { "a window manager's frame as well", onScreen (1108, 734, { 30 + 24, 4 + 2, 4 + 2, 4 + 2 }), { 0.75f }, 0.75f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (offeredScales (c.placement), c.offered) << c.screen;
        EXPECT_FLOAT_EQ (largestScaleThatFits (2.0f, c.placement), c.opensAt) << c.screen;
    }
}

TEST (WindowFit, AChosenScaleThatFitsIsKeptAndOneThatDoesNotFallsToATableScaleBelowIt)
{
    struct Case { float chosen; WindowPlacement placement; float shown; };
    // A chosen scale need not be in the table to be kept, but its replacement comes from the
    // table. 0.8 makes 888 x 594, too large for 800 x 500, and ends at 0.75 although that does not
    // fit either.
    const Case cases[] {
        { 1.05f, onScreen (1280, 800), 1.05f }, // a size dragged by hand that fits: 1163 x 769
        { 1.1f, onScreen (1280, 800), 1.0f },   // 1218 x 804 does not
        { 1.5f, onScreen (1920, 1080), 1.25f },
        { 0.8f, onScreen (800, 500), 0.75f },
        { 0.75f, onScreen (800, 500), 0.75f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (largestScaleThatFits (c.chosen, c.placement), c.shown) << c.chosen;
}

TEST (WindowFit, AWindowGrowsBackToTheChosenScaleOnlyBeforeItIsOnScreen)
{
    // The onScreen flag hides the helper function of that name only inside this struct, so the
    // table below can still call the function.
    struct Case { const char* what; float chosen, shown; bool onScreen; WindowPlacement placement; float toShow; };
    // Before the window shows, the chosen scale is the goal and the shown one does not hold it
    // back: 200 % returns on 2560 x 1600. Once it shows, the shown scale is the ceiling, so a
    // larger display leaves it at 100 % while a smaller one still shrinks it.
    const Case cases[] {
        { "placed on a larger display while it opens", 2.0f, 1.0f, false, onScreen (2560, 1600), 2.0f },
        { "placed on a smaller display while it opens", 2.0f, 2.0f, false, onScreen (1280, 800), 1.0f },
        { "moved to a larger display", 2.0f, 1.0f, true, onScreen (2560, 1600), 1.0f },
        { "moved to a smaller display", 1.5f, 1.5f, true, onScreen (1280, 800), 1.0f },
        { "still fits", 2.0f, 1.25f, true, onScreen (1920, 1080), 1.25f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (scaleToShow (c.chosen, c.shown, c.onScreen, c.placement), c.toShow) << c.what;
}

TEST (WindowFit, ASizeForcedFromOutsideGivesWayToAWindowScaleAtMostTheNextAbove)
{
    // What a window manager left the window at, while it shows.
    struct Case { const char* what; float chosen; int forcedWidth; WindowPlacement placement; float toShow; };
    // A forced width of 1094 is a scale of about 0.995, whose next step up is 100 %; if that
    // window does not fit, the result drops to 75 %. 1200 is about 1.09 and goes up to 125 %. The
    // chosen scale counts as a step too: 1133 is 1.03 and goes to the chosen 1.05, not to 1.25,
    // and 1300 (about 1.18) comes back to a chosen 1.0.
    const Case cases[] {
        { "just below 100 %, which fits", 2.0f, 1094, onScreen (1366, 768), 1.0f },
        { "just below 100 %, which does not fit", 2.0f, 1094, onScreen (1100, 740), 0.75f },
        { "between 100 and 125 %, both fitting", 2.0f, 1200, onScreen (1920, 1080), 1.25f },
        { "just below a size dragged by hand", 1.05f, 1133, onScreen (1280, 800), 1.05f },
        { "below the smallest scale", 2.0f, 800, onScreen (1366, 768), 0.75f },
        { "above the chosen scale", 1.0f, 1300, onScreen (1920, 1080), 1.0f },
    };
    for (const auto& c : cases)
    {
        // 1100 is the editor's width at 100 %, without the frame.
        const float forced = static_cast<float> (c.forcedWidth) / 1100.0f;
        EXPECT_FLOAT_EQ (scaleToShow (c.chosen, forced, true, c.placement), c.toShow) << c.what;
    }
}

TEST (WindowFit, AWindowIsFittedOnScreenAtTheChosenScaleOrAnOfferedOne)
{
    // A 1366 x 768 screen; the window at 200 % is 2208 x 1434 with its frame.
    const auto screen = onScreen (1366, 768);
    struct Case
    {
        const char* what;
        float chosen, shown;
        WindowChange change; // on screen, must lie whole, size held
        // Both rectangles include the frame, so they are 8 pixels wider and 34 taller than the
        // editor.
        juce::Rectangle<int> framed;
        WindowPlacement placement;
        float scale;
        juce::Rectangle<int> fitted;
    };
    // A held size survives only if it is at least the scale's window and fits the screen: 1366 x
    // 768 and 1300 x 740 stay, 1102 x 730 grows to 1108 x 734, and 1500 x 900 shrinks to it. A
    // window that misses the screen altogether ends where its old size would be brought in: 2208
    // pixels from x = 1369 are wider than the screen, so it lands at 0, not at the 258 that the
    // new width alone would give. One that overlaps the screen is shrunk first and then moved, to
    // 1366 - 1108 = 258 and 768 - 734 = 34.
    const Case cases[] {
        { "opening where it was saved, in the middle of a larger screen", 2.0f, 2.0f, { false, false, false },
          { 1369, 716, 2208, 1434 }, screen, 1.0f, { 0, 0, 1108, 734 } },
        { "opening partly off the screen", 2.0f, 2.0f, { false, false, false },
          { 800, 100, 2208, 1434 }, screen, 1.0f, { 258, 34, 1108, 734 } },
        { "opening on a screen smaller than the smallest window", 2.0f, 2.0f, { false, false, false },
          { 300, 200, 2208, 1434 }, onScreen (800, 500), 0.75f, { 0, 0, 833, 559 } },
        { "opening on a screen where the chosen scale fits", 1.0f, 1.0f, { false, false, false },
          { 100, 20, 1108, 734 }, screen, 1.0f, { 100, 20, 1108, 734 } },
        { "showing, resized by a window manager to 1102 x 730", 2.0f, 1094.0f / 1100.0f, { true, true, true },
          { 0, 0, 1102, 730 }, screen, 1.0f, { 0, 0, 1108, 734 } },
        { "showing, maximised by a window manager", 2.0f, 1.0f, { true, true, true },
          { 0, 0, 1366, 768 }, screen, 1.0f, { 0, 0, 1366, 768 } },
        { "showing, made larger than the chosen scale by a window manager", 1.0f, 1.0f, { true, true, true },
          { 40, 20, 1300, 740 }, screen, 1.0f, { 40, 20, 1300, 740 } },
        { "showing, made larger than the screen by a window manager", 1.0f, 1.0f, { true, true, true },
          { 0, 0, 1500, 900 }, screen, 1.0f, { 0, 0, 1108, 734 } },
        { "showing at a larger size than the scale's that the window manager does not hold", 1.0f, 1.0f, { true, true, false },
          { 40, 20, 1300, 740 }, screen, 1.0f, { 40, 20, 1108, 734 } },
        { "showing, moved partly off the screen by the user", 1.0f, 1.0f, { true, false, false },
          { -300, 100, 1108, 734 }, screen, 1.0f, { -300, 100, 1108, 734 } },
        { "showing, moved partly off the screen by a window manager or a late request of its own", 1.0f, 1.0f, { true, true, false },
          { 264, 40, 1108, 734 }, screen, 1.0f, { 258, 34, 1108, 734 } },
        { "showing, moved off every screen", 1.0f, 1.0f, { true, false, false },
          { -2000, 100, 1108, 734 }, screen, 1.0f, { 0, 34, 1108, 734 } },
        { "off every screen, brought onto a second display", 2.0f, 2.0f, { false, false, false },
          { 3300, -900, 2208, 1434 }, { standaloneFrame, { 1920, 0, 1280, 800 } }, 1.0f, { 1920, 0, 1108, 734 } },
    };
    for (const auto& c : cases)
    {
        const auto fitted = fitWindow (c.chosen, c.shown, c.change, c.framed, c.placement);
        EXPECT_FLOAT_EQ (fitted.scale, c.scale) << c.what;
        // Compared as text, so that a mismatch prints the coordinates.
        EXPECT_EQ (fitted.framedWindow.toString(), c.fitted.toString()) << c.what;
        const auto offered = offeredScales (c.placement);
        // Exact comparison is enough here, since the result has to be the chosen value itself or
        // one of the table's.
        EXPECT_TRUE (fitted.scale == c.chosen || std::find (offered.begin(), offered.end(), fitted.scale) != offered.end())
            << c.what << ": " << fitted.scale;
    }
}

TEST (WindowFit, ResizeLimitsStopAtTheUserArea)
{
    const juce::Rectangle<int> smallest (825, 525), largest (2200, 1400);
    struct Case { WindowPlacement placement; juce::Rectangle<int> limit; };
    // The limit is the user area less the frame, 1280 - 8 by 800 - 34, clamped between the
    // smallest and largest size. Width and height are limited separately, so the result need not
    // keep the editor's proportions. Equality covers the position as well, which is zero on both
    // sides.
    const Case cases[] {
        { onScreen (1280, 800), { 1272, 766 } },
        { onScreen (3840, 2160), { 2200, 1400 } },
        { onScreen (1920, 1080), { 1912, 1046 } },
        { onScreen (600, 400), { 825, 525 } }, // nothing smaller than the smallest editor
    };
    for (const auto& c : cases)
        EXPECT_EQ (largestEditorSize (c.placement, smallest, largest), c.limit) << c.placement.userArea.toString();
}

TEST (WindowFit, AWindowIsMovedWhollyIntoTheUserArea)
{
    const juce::Rectangle<int> area (1920, 0, 1280, 800); // a second display
    struct Case { const char* what; juce::Rectangle<int> window, kept; };
    // Only the position changes, never the size. The area ends at x = 3200 and y = 800, so the
    // furthest corner is 3200 - 1108 = 2092 and 800 - 734 = 66. A window too large for the area is
    // aligned with its top left corner and overhangs on the right and at the bottom.
    const Case cases[] {
        { "inside", { 2000, 40, 1108, 734 }, { 2000, 40, 1108, 734 } },
        { "past the right and bottom edges", { 2300, 200, 1108, 734 }, { 2092, 66, 1108, 734 } },
        { "above and left of the area", { 1800, -20, 1108, 734 }, { 1920, 0, 1108, 734 } },
        { "larger than the area", { 2100, 100, 1658, 1084 }, { 1920, 0, 1658, 1084 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keptInUserArea (c.window, area), c.kept) << c.what;
}

// The frame is read off where the editor lies and the window's own border,
// whatever the window's size: a window manager that gives the window, for a
// moment, a size it asked for before the editor was fitted (larger than the
// screen, larger than the editor may be) leaves the frame as it was, and the
// window is fitted back to 100 %, not to the smallest scale.
TEST (WindowFit, TheFrameIsTheWindowsBorderWhateverItsSize)
{
    const juce::BorderSize<int> border { 30, 4, 4, 4 };
    struct Case { const char* what; juce::Rectangle<int> editor, window; juce::BorderSize<int> windowBorder, frame; };
    // The top and left edges follow the editor's offset in the window, so a 24-pixel bar turns 30
    // into 54. The right and bottom edges follow the window's border: in the second case the gap
    // right of the editor is 2202 - 4 - 1358 = 840 pixels, yet the frame stays 4.
    const Case cases[] {
        { "the window at the editor's size", { 262, 64, 1100, 700 }, { 258, 34, 1108, 734 }, border, border },
        { "the window larger than the editor may be", { 4, 30, 1358, 734 }, { 0, 0, 2202, 1428 }, border, border },
        { "a bar above the editor", { 4, 54, 1100, 700 }, { 0, 0, 1108, 758 }, border, { 54, 4, 4, 4 } },
        { "a window manager's frame around the window", { 6, 50, 1100, 700 }, { 0, 0, 1112, 756 }, { 50, 6, 6, 6 }, { 50, 6, 6, 6 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (frameAroundEditor (c.editor, c.window, c.windowBorder), c.frame) << c.what;

    const juce::Rectangle<int> forced { 0, 0, 2202, 1428 };
    // The editor is at its limit for this screen, 1366 - 8 by 768 - 34. Were the 840-pixel gap
    // taken as frame, 100 % would need 1944 pixels of width and the scale would fall to 75 %.
    const WindowPlacement placement { frameAroundEditor ({ 4, 30, 1358, 734 }, forced, border), { 0, 0, 1366, 768 } };
    // The size is marked as held, but 2202 x 1428 exceeds the screen, so the window still goes
    // back to the size of the scale.
    const auto fitted = fitWindow (2.0f, 1.0f, { true, true, true }, forced, placement);
    EXPECT_FLOAT_EQ (fitted.scale, 1.0f);
    EXPECT_EQ (fitted.framedWindow, juce::Rectangle<int> (0, 0, 1108, 734));
}

} // namespace
} // namespace quorvane
