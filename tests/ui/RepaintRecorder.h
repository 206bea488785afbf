#pragma once

#include "plugin/EditorView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::testing
{

// Records the regions a component asks to repaint, as its window would receive them, for the
// test to paint as the next frame. The component must be visible, or it asks for nothing.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::RectangleList<int>& regionsToFill) : regions (regionsToFill) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        regions.add ({ 0, 0, EditorView::canvasWidth, EditorView::canvasHeight });
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        regions.add (area);
        return false;
    }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& regions;
};

} // namespace quorvane::testing
