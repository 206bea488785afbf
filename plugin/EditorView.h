#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quorvane
{

class QuorvaneProcessor;

// The one view the editor shows. It is laid out on the 1100 x 700 design
// canvas and never resized; the editor scales it with a transform. The
// interface library provides the real view through the processor's
// `viewFactory`, so that this library never depends on it.
class EditorView : public juce::Component
{
public:
    static constexpr int canvasWidth = 1100;
    static constexpr int canvasHeight = 700;

    EditorView() { setSize (canvasWidth, canvasHeight); }

    // The window scale the editor shows the view at (1 = the design canvas).
    float scale = 1.0f;

    // Set by the editor: the view asks for another window scale.
    std::function<void (float newScale)> onScaleChange;

    // Set by the editor: whether a window scale is on offer, its window
    // fitting the screen the window is on. Unset, every scale is.
    std::function<bool (float windowScale)> offersScale;

    // What the editor shows around the view where its window is larger than
    // the view at its scale (a window the window manager maximised).
    virtual juce::Colour groundColour() const { return juce::Colour (groundArgb); }
    static constexpr juce::uint32 groundArgb = 0xff0c0c0b;
};

using EditorViewFactory = std::function<std::unique_ptr<EditorView> (QuorvaneProcessor&)>;

} // namespace quorvane
