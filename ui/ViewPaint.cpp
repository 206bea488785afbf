#include "ui/QuorvaneView.h"

// The frame until the frame painter and the input handlers land: the ground and
// the engine page, no input.
namespace quorvane::ui
{

void QuorvaneView::paint (juce::Graphics& g)
{
    hitAreas.clear();
    g.fillAll (c ("ground"));
    paintPage (g);
}

void QuorvaneView::mouseMove (const juce::MouseEvent&) {}
void QuorvaneView::mouseExit (const juce::MouseEvent&) {}
void QuorvaneView::mouseDown (const juce::MouseEvent&) {}
void QuorvaneView::mouseDrag (const juce::MouseEvent&) {}
void QuorvaneView::mouseUp (const juce::MouseEvent&) {}
void QuorvaneView::mouseDoubleClick (const juce::MouseEvent&) {}
void QuorvaneView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
bool QuorvaneView::keyPressed (const juce::KeyPress&) { return false; }

} // namespace quorvane::ui
