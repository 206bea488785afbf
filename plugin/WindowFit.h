#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quorvane
{

// The window scales the settings offer, smallest first (1 = the 1100 x 700
// design canvas).
inline constexpr std::array<float, 5> windowScales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

// Where the editor's window lies: everything the window shows around the
// editor (title bar, borders, a window manager's frame) and the user area of
// the display the window is on, in screen pixels.
struct WindowPlacement
{
    juce::BorderSize<int> frame;
    juce::Rectangle<int> userArea;
};

// The editor's size at a window scale: the canvas scaled, each side rounded
// to the nearest pixel.
juce::Rectangle<int> editorSizeAt (float windowScale);

// Whether the whole window, the editor at this scale with its frame, fits the
// user area.
bool windowFits (float windowScale, const WindowPlacement& placement);

// Whether a scale is offered: its window fits, or it is the smallest window
// scale, which is offered even on a screen smaller than it, as nothing
// smaller exists.
bool scaleOffered (float windowScale, const WindowPlacement& placement);

// The scale to show for the one the user chose: that scale while its window
// fits, else the largest window scale below it that fits, else the smallest.
float largestScaleThatFits (float chosenScale, const WindowPlacement& placement);

// The scale an editor shows once its window has been placed or resized, from
// the scale the user chose and the one shown. Until the window is on screen it
// opens at the largest that fits, up to the chosen one (a window placed on
// another display may grow back to it); once on screen it only ever shrinks,
// when it no longer fits, so that a window straddling two displays cannot
// swing between their sizes. A size forced on the window from outside (a
// window manager fitting it to its screen) is never kept: the result is always
// the chosen scale or a window scale, at most the first one at or above the
// size shown.
float scaleToShow (float chosenScale, float shownScale, bool windowOnScreen, const WindowPlacement& placement);

// The scale a window shows and where it lies, frame included.
struct FittedWindow
{
    float scale;
    juce::Rectangle<int> framedWindow;
};

// What has become of a window that is to be fitted to its screen.
struct WindowChange
{
    // Shown on the desktop already.
    bool onScreen = false;
    // Resized, or moved by anything but the user's own drag of it: a window
    // manager placing or framing it, or the window itself asking again, from
    // what it had not heard yet, for a place it was moved from. It then has to
    // lie wholly in the user area; a window the user moved partly off the
    // screen stays where the user left it.
    bool mustLieWhole = false;
    // Its size is held by the window manager (maximised or full screen), not
    // taken from the editor.
    bool sizeHeld = false;
};

// Fits a window to its screen: one that lies wholly outside the user area (a
// position saved on a display that is gone or larger) is first brought into
// it, the scale is then scaleToShow's, and a window whose size changed, by
// this fit, or that must lie whole, is moved wholly into the user area,
// keeping its top-left corner where it can. The window takes the size of its
// scale, unless the window manager holds its size and it holds that scale's
// editor whole within the user area: it then keeps its size, the editor
// showing the scale within it.
FittedWindow fitWindow (float chosenScale, float shownScale, WindowChange change, juce::Rectangle<int> framedWindow,
                        const WindowPlacement& placement);

// The largest editor a window may be resized to: the user area less the
// frame, within the editor's own limits (a screen smaller than the smallest
// editor leaves the smallest).
juce::Rectangle<int> largestEditorSize (const WindowPlacement& placement, juce::Rectangle<int> smallestEditor,
                                        juce::Rectangle<int> largestEditor);

// The frame around an editor in its window, from the editor's and the
// window's bounds on screen and the window's own border around what it holds:
// the top and left are where the editor lies in the window (a title bar, a
// border, anything above it), the bottom and right that border. Not the
// window's size less the editor's: a window resized past the largest editor
// (as a window manager may, for a moment, to a size the window asked for
// earlier) would count the overshoot as frame, and no scale would fit.
juce::BorderSize<int> frameAroundEditor (juce::Rectangle<int> editor, juce::Rectangle<int> framedWindow,
                                         juce::BorderSize<int> windowBorder);

// The window's bounds, frame included, moved as little as needed to lie in
// the user area; one larger than the area keeps its top-left corner, title bar
// and all, in the area's.
juce::Rectangle<int> keptInUserArea (juce::Rectangle<int> framedWindow, juce::Rectangle<int> userArea);

} // namespace quorvane
