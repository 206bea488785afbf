#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::ui
{

// The opacity of a control shown but not available: it takes no press.
inline constexpr float unavailableOpacity = 0.45f;

// Draws what is painted during its life at a lowered opacity. The software
// renderer makes a transparency layer as large as the current clip, so the
// clip is first narrowed to the bounds the faded drawing stays within:
// a small pill then costs a small image instead of one of the whole window.
class FadedLayer
{
public:
    FadedLayer (juce::Graphics& graphics, juce::Rectangle<float> drawnBounds, float opacity) : g (graphics)
    {
        g.saveState();
        g.reduceClipRegion (drawnBounds.getSmallestIntegerContainer());
        g.beginTransparencyLayer (opacity);
    }

    ~FadedLayer()
    {
        g.endTransparencyLayer();
        g.restoreState();
    }

    FadedLayer (const FadedLayer&) = delete;
    FadedLayer& operator= (const FadedLayer&) = delete;

private:
    juce::Graphics& g;
};

} // namespace quorvane::ui
