#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::testing
{

// Records the regions a component (a view, or a window holding one) asks to repaint, in its own
// pixels, as its window would receive them, for the test to paint as the next frame. The component
// must be visible, or it asks for nothing.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    RepaintRecorder (const juce::Component& componentToWatch, juce::RectangleList<int>& regionsToFill)
        : watched (componentToWatch), regions (regionsToFill)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        regions.add (watched.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        regions.add (area);
        return false;
    }
    void releaseResources() override {}

private:
    const juce::Component& watched;
    juce::RectangleList<int>& regions;
};

} // namespace quorvane::testing
