#pragma once

#include <functional>
#include <vector>

namespace quorvane
{

/** A visual of an X screen, as Xlib's XVisualInfo describes it. */
struct ScreenVisual
{
    int depth = 0;
    bool trueColour = false; ///< of the TrueColor class
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    int bitsPerRgb = 0; ///< significant bits of each colour component
};

/** Whether JUCE 7's X11 window system, built without XRender as this program is, finds a visual
    to make its windows with among `visuals`, those of the display's default screen.

    These are the criteria of JUCE's `XWindowSystem::DisplayVisuals`: a visual of depth 24 or 16,
    whatever its class, or a 32-bit TrueColor one with 8-bit red, green and blue at 0xff0000, 0xff00
    and 0xff, which JUCE looks for only when the display takes images in shared memory. A display
    JUCE finds none on opens, and JUCE then makes no window on it at all. `sharedImagesWork` asks
    the display that, and is called only when the answer decides. */
bool juceFindsWindowVisual (const std::vector<ScreenVisual>& visuals, const std::function<bool()>& sharedImagesWork);

} // namespace quorvane
