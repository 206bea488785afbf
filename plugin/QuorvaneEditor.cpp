#include "plugin/QuorvaneEditor.h"

#include "plugin/GroundView.h"
#include "plugin/QuorvaneProcessor.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{

std::unique_ptr<EditorView> makeView (QuorvaneProcessor& processor)
{
    if (processor.viewFactory)
        if (auto made = processor.viewFactory (processor))
            return made;

    return std::make_unique<GroundView>();
}

} // namespace

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& processor)
    : AudioProcessorEditor (processor), processorRef (processor), view (makeView (processor))
{
    const auto storedScale = processorRef.interfaceState.getProperty ("scale");

    setOpaque (true);
    addAndMakeVisible (*view);
    view->onScaleChange = [this] (float newScale) { setScale (newScale); };

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (EditorView::canvasWidth) / EditorView::canvasHeight);

    setScale (initialScale (storedScale));
}

QuorvaneEditor::~QuorvaneEditor()
{
    view.reset();
}

float QuorvaneEditor::initialScale (const juce::var& storedScale)
{
    const double stored = storedScale.isVoid() ? defaultScale : static_cast<double> (storedScale);
    if (! std::isfinite (stored))
        return static_cast<float> (defaultScale);

    return std::clamp (static_cast<float> (stored), minScale, maxScale);
}

void QuorvaneEditor::setScale (float newScale)
{
    setSize (juce::roundToInt (EditorView::canvasWidth * newScale), juce::roundToInt (EditorView::canvasHeight * newScale));
}

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.excludeClipRegion (view->getBoundsInParent().reduced (1));
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId, true));
}

void QuorvaneEditor::resized()
{
    const float scale = static_cast<float> (getWidth()) / EditorView::canvasWidth;
    view->setTransform (juce::AffineTransform::scale (scale));
    view->scale = scale;
    view->repaint();
    processorRef.interfaceState.setProperty ("scale", static_cast<double> (scale), nullptr);
}

} // namespace quorvane
