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

    rememberScale (initialScale (storedScale));
    showScale (chosenScale);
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
    // Stored before it is shown, so that the window's fit to its screen, as
    // it grows, fits the new choice. The size shown already (a smaller screen
    // may have forced it), chosen now, is the user's choice from then on too.
    rememberScale (newScale);
    showScale (newScale);
}

bool QuorvaneEditor::resizedByTheUser()
{
    // The user resizes the window only by a drag of the editor's corner or
    // of the window's border, both JUCE's own (the window asks the window
    // manager for no frame): with a mouse button held. Any other new size is
    // forced on it: the window manager fitting it to a screen, the shell
    // placing it where it was saved.
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void QuorvaneEditor::rememberScale (float scale)
{
    chosenScale = scale;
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
    if (! fittingToScreen && resizedByTheUser())
        rememberScale (scale);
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

    // The display the window lies on most, or for a window off every display
    // (a position saved on one that is gone) the nearest, which it is brought onto.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (framed);
    if (display == nullptr || ! display->totalArea.intersects (framed))
        display = displays.getDisplayForPoint (framed.getCentre());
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
    auto* window = watchedWindow.getComponent();
    const auto where = placement();
    if (window == nullptr || ! where)
        return;

    const juce::ScopedValueSetter<bool> fitting (fittingToScreen, true);
    const auto largest = largestEditorSize (*where, { minWidth, minHeight }, { maxWidth, maxHeight });
    getConstrainer()->setSizeLimits (minWidth, minHeight, largest.getWidth(), largest.getHeight());

    const auto framed = where->frame.addedTo (getScreenBounds());
    const auto fitted = fitWindow (chosenScale, view->scale, window->isShowing(), windowResized, framed, *where);
    if (editorSizeAt (fitted.scale) != getLocalBounds())
        showScale (fitted.scale);
    if (fitted.framedWindow.getPosition() != framed.getPosition())
        window->setTopLeftPosition (window->getPosition() + (fitted.framedWindow.getPosition() - framed.getPosition()));
}

} // namespace quorvane
