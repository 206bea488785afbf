/*
 * Picks the scale and bounds of an editor window so that editor and frame fit the user area where
 * possible. fitWindow takes the present framed bounds, asks scaleToShow for a scale, then resizes
 * or moves the window only as far as needed. The functions keep no state: scales become
 * whole-pixel sizes through editorSizeAt, and the searches rely on windowScales running from
 * smallest to largest.
 */
#include "plugin/WindowFit.h"

#include "plugin/EditorView.h"

#include <algorithm>
#include <optional>

namespace quorvane
{

juce::Rectangle<int> editorSizeAt (float windowScale)
{
    return { juce::roundToInt (static_cast<float> (EditorView::canvasWidth) * windowScale),
             juce::roundToInt (static_cast<float> (EditorView::canvasHeight) * windowScale) };
}

// Compares sizes only, frame included, so a window lying partly off the user area can still fit.
bool windowFits (float windowScale, const WindowPlacement& placement)
{
    const auto window = placement.frame.addedTo (editorSizeAt (windowScale));
    return window.getWidth() <= placement.userArea.getWidth() && window.getHeight() <= placement.userArea.getHeight();
}

// The smallest scale is offered even where it does not fit, so there is always one to choose.
bool scaleOffered (float windowScale, const WindowPlacement& placement)
{
    return windowScale <= windowScales.front() || windowFits (windowScale, placement);
}

float largestScaleThatFits (float chosenScale, const WindowPlacement& placement)
{
    if (windowFits (chosenScale, placement))
        return chosenScale;

    // Searching from the back finds the largest fitting step below the choice; if none fits, the
    // smallest is returned although it overflows.
    const auto fitting = std::find_if (windowScales.rbegin(), windowScales.rend(), [&] (float candidate) {
        return candidate < chosenScale && windowFits (candidate, placement);
    });
    return fitting != windowScales.rend() ? *fitting : windowScales.front();
}

namespace
{

// The window scale whose editor is the first at least as wide as one at this
// scale; none above the largest.
std::optional<float> windowScaleAtOrAbove (float scale)
{
    // Comparing rounded widths lets a scale a fraction of a pixel above a step still match it: for
    // a canvas 1000 wide, 1.2504 and 1.25 both give 1250.
    const int width = editorSizeAt (scale).getWidth();
    const auto above = std::find_if (windowScales.begin(), windowScales.end(), [width] (float candidate) {
        return editorSizeAt (candidate).getWidth() >= width;
    });
    return above != windowScales.end() ? std::optional<float> (*above) : std::nullopt;
}

} // namespace

float scaleToShow (float chosenScale, float shownScale, bool windowOnScreen, const WindowPlacement& placement)
{
    if (! windowOnScreen || editorSizeAt (shownScale) == editorSizeAt (chosenScale))
        return largestScaleThatFits (chosenScale, placement);

    // A window already on screen may shrink but does not jump to the chosen scale when room
    // appears: chosen 1.5 and shown 1.0, if 1.0 is a step, gives a ceiling of 1.0.
    const float ceiling = std::min (chosenScale, windowScaleAtOrAbove (shownScale).value_or (chosenScale));
    return largestScaleThatFits (ceiling, placement);
}

FittedWindow fitWindow (float chosenScale, float shownScale, WindowChange change, juce::Rectangle<int> framedWindow,
                        const WindowPlacement& placement)
{
    if (! framedWindow.intersects (placement.userArea))
        framedWindow = keptInUserArea (framedWindow, placement.userArea);

    const float scale = scaleToShow (chosenScale, shownScale, change.onScreen, placement);
    // The zero origin matters, since the comparison with size below covers position too.
    const auto editor = placement.frame.subtractedFrom (framedWindow).withZeroOrigin();
    const auto size = editorSizeAt (scale);
    // A held window keeps its bounds when the scaled editor fits inside it, leaving spare room
    // around the editor.
    const bool holdsScale = change.sizeHeld && size.getWidth() <= editor.getWidth() && size.getHeight() <= editor.getHeight()
                            && framedWindow.getWidth() <= placement.userArea.getWidth()
                            && framedWindow.getHeight() <= placement.userArea.getHeight();
    bool mustLieWhole = change.mustLieWhole;
    if (! holdsScale && size != editor)
    {
        // Resizing keeps the top left corner, so growth can push the right or bottom edge out;
        // hence the move that follows.
        framedWindow.setSize (placement.frame.getLeftAndRight() + size.getWidth(), placement.frame.getTopAndBottom() + size.getHeight());
        mustLieWhole = true;
    }
    if (mustLieWhole)
        framedWindow = keptInUserArea (framedWindow, placement.userArea);
    return { scale, framedWindow };
}

juce::Rectangle<int> largestEditorSize (const WindowPlacement& placement, juce::Rectangle<int> smallestEditor,
                                        juce::Rectangle<int> largestEditor)
{
    const auto room = placement.frame.subtractedFrom (placement.userArea.withZeroOrigin());
    return { std::clamp (room.getWidth(), smallestEditor.getWidth(), largestEditor.getWidth()),
             std::clamp (room.getHeight(), smallestEditor.getHeight(), largestEditor.getHeight()) };
}

juce::BorderSize<int> frameAroundEditor (juce::Rectangle<int> editor, juce::Rectangle<int> framedWindow,
                                         juce::BorderSize<int> windowBorder)
{
    return { std::max (0, editor.getY() - framedWindow.getY()), std::max (0, editor.getX() - framedWindow.getX()),
             windowBorder.getBottom(), windowBorder.getRight() };
}

juce::Rectangle<int> keptInUserArea (juce::Rectangle<int> framedWindow, juce::Rectangle<int> userArea)
{
    // The inner max keeps the clamp's bounds in order when the window is wider than the area. With
    // an area from 0 to 1920, a window 800 wide at 1500 moves to 1120, and one 2000 wide goes to 0
    // and overflows on the right.
    const int x = std::clamp (framedWindow.getX(), userArea.getX(),
                              std::max (userArea.getX(), userArea.getRight() - framedWindow.getWidth()));
    const int y = std::clamp (framedWindow.getY(), userArea.getY(),
                              std::max (userArea.getY(), userArea.getBottom() - framedWindow.getHeight()));
    return framedWindow.withPosition (x, y);
}

} // namespace quorvane
