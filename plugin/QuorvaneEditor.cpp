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
    view->onScaleChange = [this] (float newScale) { chooseScale (newScale); };
    view->offersScale = [this] (float windowScale) {
        const auto where = placement();
        return ! where || scaleOffered (windowScale, *where);
    };

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (EditorView::canvasWidth) / EditorView::canvasHeight);

    showScale (initialScale (storedScale));
}

QuorvaneEditor::~QuorvaneEditor()
{
    watchWindow (nullptr);
    view.reset();
}

float QuorvaneEditor::initialScale (const juce::var& storedScale)
{
    const double stored = storedScale.isVoid() ? defaultScale : static_cast<double> (storedScale);
    if (! std::isfinite (stored))
        return static_cast<float> (defaultScale);

    return std::clamp (static_cast<float> (stored), minScale, maxScale);
}

void QuorvaneEditor::showScale (float newScale)
{
    setSize (editorSizeAt (newScale).getWidth(), editorSizeAt (newScale).getHeight());
}

void QuorvaneEditor::chooseScale (float newScale)
{
    // A new size stores itself as it is shown. The size shown already (a
    // smaller screen may have forced it), chosen now, is the user's choice
    // from then on.
    if (editorSizeAt (newScale) == getLocalBounds())
        rememberScale();
    else
        showScale (newScale);
}

void QuorvaneEditor::rememberScale()
{
    chosenScale = view->scale;
    processorRef.interfaceState.setProperty ("scale", static_cast<double> (chosenScale), nullptr);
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
    if (! fittingToScreen)
        rememberScale();
}

void QuorvaneEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    watchWindow (window != this ? window : nullptr);
}

void QuorvaneEditor::watchWindow (juce::Component* window)
{
    if (window == watchedWindow.getComponent())
        return;
    if (auto* previous = watchedWindow.getComponent())
        previous->removeComponentListener (this);
    watchedWindow = window;
    if (window != nullptr)
        window->addComponentListener (this);
}

void QuorvaneEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    fitWindowToScreen (wasResized);
}

std::optional<WindowPlacement> QuorvaneEditor::placement() const
{
    auto* window = watchedWindow.getComponent();
    if (window == nullptr || ! window->isOnDesktop())
        return std::nullopt;

    auto framed = window->getScreenBounds();
    if (auto* peer = window->getPeer())
        if (const auto nativeFrame = peer->getFrameSizeIfPresent())
            framed = nativeFrame->addedTo (framed);

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (framed);
    if (display == nullptr)
        return std::nullopt;

    const auto editor = getScreenBounds();
    const juce::BorderSize<int> frame { std::max (0, editor.getY() - framed.getY()),
                                        std::max (0, editor.getX() - framed.getX()),
                                        std::max (0, framed.getBottom() - editor.getBottom()),
                                        std::max (0, framed.getRight() - editor.getRight()) };
    return WindowPlacement { frame, display->userArea };
}

void QuorvaneEditor::fitWindowToScreen (bool windowResized)
{
    if (fittingToScreen)
        return;
    const auto where = placement();
    if (! where)
        return;

    const juce::ScopedValueSetter<bool> fitting (fittingToScreen, true);
    const auto largest = largestEditorSize (*where, { minWidth, minHeight }, { maxWidth, maxHeight });
    getConstrainer()->setSizeLimits (minWidth, minHeight, largest.getWidth(), largest.getHeight());

    const float shown = view->scale;
    const float toShow = scaleToShow (chosenScale, shown, watchedWindow->isShowing(), *where);
    if (editorSizeAt (toShow) != editorSizeAt (shown))
    {
        showScale (toShow);
        windowResized = true;
    }
    // A window that grew, by a drag of its corner or a chosen scale, is moved
    // back wholly into the user area, settings button included.
    if (windowResized)
        keepWindowInUserArea();
}

void QuorvaneEditor::keepWindowInUserArea()
{
    auto* window = watchedWindow.getComponent();
    const auto where = placement();
    if (window == nullptr || ! where)
        return;

    const auto framed = where->frame.addedTo (getScreenBounds());
    const auto kept = keptInUserArea (framed, where->userArea);
    if (kept != framed)
        window->setTopLeftPosition (window->getPosition() + (kept.getPosition() - framed.getPosition()));
}

} // namespace quorvane
