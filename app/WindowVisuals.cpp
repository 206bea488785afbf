/*
 * Searches a screen's visuals for one JUCE can use, by depth alone first, then by the exact 32-bit
 * layout.
 */
#include "app/WindowVisuals.h"

#include <algorithm>

namespace quorvane
{

namespace
{
    bool isJucesOwn32BitVisual (const ScreenVisual& visual)
    {
        return visual.depth == 32 && visual.trueColour && visual.redMask == 0xff0000 && visual.greenMask == 0xff00
            && visual.blueMask == 0xff && visual.bitsPerRgb == 8;
    }
}

bool juceFindsWindowVisual (const std::vector<ScreenVisual>& visuals, const std::function<bool()>& sharedImagesWork)
{
    const auto any = [&visuals] (auto condition) { return std::any_of (visuals.begin(), visuals.end(), condition); };
    if (any ([] (const ScreenVisual& visual) { return visual.depth == 24 || visual.depth == 16; }))
        return true;
    // Short-circuits: with depths 8 and 32 the display is asked if the 32-bit masks match; with 8
    // alone it is not.
    return any (isJucesOwn32BitVisual) && sharedImagesWork();
}

} // namespace quorvane
