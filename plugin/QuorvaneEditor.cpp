#include "plugin/QuorvaneEditor.h"

#include "plugin/GroundView.h"
#include "plugin/QuorvaneProcessor.h"
#include "plugin/X11WindowState.h"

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

juce::Component* componentDraggedOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumDraggingMouseSources(); ++i)
        if (auto* source = desktop.getDraggingMouseSource (i))
            if (auto* component = source->getComponentUnderMouse())
                return component; // while a button is held, the component it went down on
    return nullptr;
}

// The frame the window manager draws around a window, where it tells it.
juce::BorderSize<int> nativeFrameOf (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (const auto frameSize = peer->getFrameSizeIfPresent())
            return *frameSize;
    return {};
}

// Where a window lies on screen, with the window manager's frame.
juce::Rectangle<int> framedOnScreen (juce::Component& window)
{
    return nativeFrameOf (window).addedTo (window.getScreenBounds());
}

bool isResizer (const juce::Component& component)
{
    return dynamic_cast<const juce::ResizableCornerComponent*> (&component) != nullptr
           || dynamic_cast<const juce::ResizableBorderComponent*> (&component) != nullptr;
}

} // namespace

// The canvas's aspect ratio holds for the user's own drags of the corner or
// border. A size forced on the window from outside (a window manager
// maximising it) is taken as it comes, within the size limits: were the
// editor smaller, the window would shrink to it, against the window manager,
// and show a strip nobody paints.
class QuorvaneEditor::Constrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit Constrainer (const QuorvaneEditor& owner) : editor (owner) {}

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool top, bool left, bool bottom, bool right) override
    {
        if (editor.resizedByTheUser())
            ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
        else
            bounds.setSize (std::clamp (bounds.getWidth(), getMinimumWidth(), getMaximumWidth()),
                            std::clamp (bounds.getHeight(), getMinimumHeight(), getMaximumHeight()));
    }

private:
    const QuorvaneEditor& editor;
};

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& processor)
    : AudioProcessorEditor (processor),
      componentDragged (componentDraggedOnDesktop),
      windowPlacement ([this] { return placementOnDesktop(); }),
      windowSizeHeld ([this] { return watchedWindow != nullptr && windowManagerHoldsSize (*watchedWindow); }),
      processorRef (processor),
      constrainer (std::make_unique<Constrainer> (*this)),
      view (makeView (processor))
{
    const auto storedScale = processorRef.interfaceState.getProperty ("scale");

    setOpaque (true);
    addAndMakeVisible (*view);
    view->onScaleChange = [this] (float newScale) { chooseScale (newScale); };
    view->offersScale = [this] (float windowScale) {
        const auto where = windowPlacement();
        return ! where || scaleOffered (windowScale, *where);
    };

    setResizable (true, true);
    constrainer->setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    constrainer->setFixedAspectRatio (static_cast<double> (EditorView::canvasWidth) / EditorView::canvasHeight);
    setConstrainer (constrainer.get());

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
    ownSize = editorSizeAt (newScale);
    setSize (ownSize.getWidth(), ownSize.getHeight());
}

void QuorvaneEditor::chooseScale (float newScale)
{
    // Stored before it is shown, so that the window's fit to its screen, as
    // it grows, fits the new choice. The size shown already (a smaller screen
    // may have forced it), chosen now, is the user's choice from then on too.
    rememberScale (newScale);
    const auto size = editorSizeAt (newScale);
    if (getLocalBounds() != ownSize && size.getWidth() <= getWidth() && size.getHeight() <= getHeight())
        showView (newScale); // a window the window manager holds larger would not shrink
    else
        showScale (newScale);
}

bool QuorvaneEditor::resizedByTheUser() const
{
    // The user resizes the window only by a drag of the editor's corner or
    // of the window's border, both JUCE's own (the window asks the window
    // manager for no frame). Any other new size is forced on it, also while a
    // button is held on some control: the window manager fitting it to a
    // screen or maximising it, the shell placing it where it was saved.
    auto* dragged = componentDragged ? componentDragged() : nullptr;
    if (dragged == nullptr || ! isResizer (*dragged))
        return false;
    auto* owner = dragged->getParentComponent();
    return owner == this || (owner != nullptr && owner == watchedWindow.getComponent());
}

bool QuorvaneEditor::movedByTheUser() const
{
    // The title bar is the window's own (the window asks the window manager
    // for no frame), so a drag of it went down on the window itself. A window
    // manager's moves, and those JUCE makes on its own, come with no such drag.
    auto* dragged = componentDragged ? componentDragged() : nullptr;
    return dragged != nullptr && dragged == watchedWindow.getComponent();
}

void QuorvaneEditor::rememberScale (float scale)
{
    chosenScale = scale;
    processorRef.interfaceState.setProperty ("scale", static_cast<double> (chosenScale), nullptr);
}

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.excludeClipRegion (view->getBoundsInParent().reduced (1));
    g.fillAll (view->groundColour());
}

void QuorvaneEditor::resized()
{
    if (! fittingToScreen && resizedByTheUser())
    {
        ownSize = getLocalBounds();
        rememberScale (static_cast<float> (getWidth()) / EditorView::canvasWidth);
    }
    showView (scaleWithinSize());
}

float QuorvaneEditor::scaleWithinSize() const
{
    const float byWidth = static_cast<float> (getWidth()) / EditorView::canvasWidth;
    if (getLocalBounds() == ownSize)
        return byWidth;
    const auto shown = editorSizeAt (view->scale);
    if (shown.getWidth() <= getWidth() && shown.getHeight() <= getHeight())
        return view->scale;
    return std::min (byWidth, static_cast<float> (getHeight()) / EditorView::canvasHeight);
}

void QuorvaneEditor::showView (float scale)
{
    // On whole pixels, so that a view in the middle of a larger window is as sharp as one that fills it.
    const auto size = editorSizeAt (scale);
    const auto left = static_cast<float> ((getWidth() - size.getWidth()) / 2);
    const auto top = static_cast<float> ((getHeight() - size.getHeight()) / 2);
    const auto placed = juce::AffineTransform::scale (scale).translated (std::max (0.0f, left), std::max (0.0f, top));
    if (placed == view->getTransform() && scale == view->scale)
        return; // a move of the window, which shows the same
    view->setTransform (placed);
    view->scale = scale;
    view->repaint();
    repaint();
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

void QuorvaneEditor::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    // On its first paint after a pause JUCE sends the window the bounds it last
    // heard of, which may be older than the window manager's, and a window
    // manager still busy with earlier requests carries them out after its own:
    // a window may come to rest partly off the screen though nobody moved it
    // there. Only the user's own drag may leave it so.
    fitWindowToScreen (wasResized || (wasMoved && ! movedByTheUser()));
}

std::optional<WindowPlacement> QuorvaneEditor::placementOnDesktop() const
{
    auto* window = watchedWindow.getComponent();
    if (window == nullptr || ! window->isOnDesktop())
        return std::nullopt;

    const auto framed = framedOnScreen (*window);

    // The display the window lies on most, or for a window off every display
    // (a position saved on one that is gone) the nearest, which it is brought onto.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (framed);
    if (display == nullptr || ! display->totalArea.intersects (framed))
        display = displays.getDisplayForPoint (framed.getCentre());
    if (display == nullptr)
        return std::nullopt;

    const auto editor = getScreenBounds();
    // Any other window's border below and right is what lies there around the editor.
    auto* resizable = dynamic_cast<juce::ResizableWindow*> (window);
    const auto windowBorder = resizable != nullptr
                                  ? nativeFrameOf (*window).addedTo (resizable->getContentComponentBorder())
                                  : juce::BorderSize<int> { 0, 0, framed.getBottom() - editor.getBottom(), framed.getRight() - editor.getRight() };
    return WindowPlacement { frameAroundEditor (editor, framed, windowBorder), display->userArea };
}

void QuorvaneEditor::fitWindowToScreen (bool mustLieWhole)
{
    if (fittingToScreen)
        return;
    auto* window = watchedWindow.getComponent();
    const auto where = windowPlacement ? windowPlacement() : std::nullopt;
    if (window == nullptr || ! where)
        return;

    const juce::ScopedValueSetter<bool> fitting (fittingToScreen, true);
    const auto largest = largestEditorSize (*where, { minWidth, minHeight }, { maxWidth, maxHeight });
    constrainer->setSizeLimits (minWidth, minHeight, largest.getWidth(), largest.getHeight());

    const auto framed = framedOnScreen (*window);
    // A size larger than the scale's is kept only while the window manager
    // holds it: JUCE's late request of the maximised bounds may give them back
    // to a window just restored, and the window manager grants them. A window
    // manager that refuses the scale's size without saying so in the window's
    // state (a tiling one) gives the same size back after the fit asked it
    // away: asked again, it would refuse again, round and round, so it is held.
    const bool larger = getLocalBounds() != ownSize;
    const bool sizeHeld = larger && ((windowSizeHeld && windowSizeHeld()) || getLocalBounds() == sizeAskedAway);
    sizeAskedAway = larger && ! sizeHeld ? getLocalBounds() : juce::Rectangle<int>();
    const auto fitted = fitWindow (chosenScale, view->scale, { window->isShowing(), mustLieWhole, sizeHeld }, framed, *where);
    if (fitted.framedWindow.getWidth() != framed.getWidth() || fitted.framedWindow.getHeight() != framed.getHeight())
        showScale (fitted.scale);
    else
        showView (fitted.scale);
    // A window held larger than the editor may be (by a window manager, for a
    // moment) does not follow the editor's size when that stays the same: it
    // is given the fitted size itself.
    const auto shown = framedOnScreen (*window);
    if (shown.getWidth() != fitted.framedWindow.getWidth() || shown.getHeight() != fitted.framedWindow.getHeight())
        window->setSize (window->getWidth() + fitted.framedWindow.getWidth() - shown.getWidth(),
                         window->getHeight() + fitted.framedWindow.getHeight() - shown.getHeight());
    if (fitted.framedWindow.getPosition() != framed.getPosition())
        window->setTopLeftPosition (window->getPosition() + (fitted.framedWindow.getPosition() - framed.getPosition()));
}

} // namespace quorvane
