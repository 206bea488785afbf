#pragma once

#include "plugin/EditorView.h"
#include "plugin/WindowFit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane
{

class QuorvaneProcessor;

// The window content: the processor's one view, shown at the scale stored in
// the interface tree under "scale". The editor keeps the design canvas's
// aspect ratio; its width decides the scale, and every size change the user
// makes stores it.
//
// The window always fits the screen it is on, so that the settings button,
// the way back to a smaller scale, stays on it: a chosen scale whose window
// is larger than the display's user area opens at the largest that fits, the
// settings offer only the scales that fit, and the window cannot be resized
// past the user area. Only the user's own choices are stored, a scale from
// the settings or a drag of the window's corner or border that began there: a
// size the screen or the window manager forced is not, also while a button is
// held elsewhere, so that the choice stays for the next start on a larger
// screen, and the window then shows a window scale, never the forced size. A
// window the window manager holds larger than that scale (maximised) keeps its
// size: the editor fills it and shows the view at the scale in its middle, on
// the ground. A window moved by anything but the user is kept wholly on the
// screen; the user may leave it partly off.
class QuorvaneEditor : public juce::AudioProcessorEditor, private juce::ComponentListener
{
public:
    static constexpr int minWidth = 825;
    static constexpr int minHeight = 525;
    static constexpr int maxWidth = 2200;
    static constexpr int maxHeight = 1400;
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;
    static constexpr double defaultScale = 1.0;

    explicit QuorvaneEditor (QuorvaneProcessor& processor);
    ~QuorvaneEditor() override;

    void resized() override;
    void parentHierarchyChanged() override;

    // The view covers the editor but for a last row or column it may cover
    // only in part at scales that do not divide the canvas evenly; the editor
    // grounds that edge and is opaque, so that the window never paints its
    // own ground under the view, which is scaled and so not seen as opaque.
    void paint (juce::Graphics& g) override;

    EditorView& getView() noexcept { return *view; }

    // The scale an editor opens at for a stored "scale" value: 1 when it is
    // missing or not a finite number, else clamped to 0.75..2.
    static float initialScale (const juce::var& storedScale);

    // The component a held pointer button went down on, which the pointer
    // drags; none while no button is held. The desktop's pointers unless a
    // test stands in for them.
    std::function<juce::Component*()> componentDragged;

    // Where the editor's window lies, once it is on the desktop. The desktop's
    // own unless a test stands in for it.
    std::function<std::optional<WindowPlacement>()> windowPlacement;

    // Whether the window manager holds the size of the editor's window
    // (maximised, full screen). The display's word unless a test stands in for it.
    std::function<bool()> windowSizeHeld;

private:
    class Constrainer;

    void showScale (float newScale);
    void chooseScale (float newScale);
    void rememberScale (float scale);
    // A size that the user drags the window's corner or border to.
    bool resizedByTheUser() const;
    // A place that the user drags the window to by its title bar.
    bool movedByTheUser() const;
    // The view at a scale, in the middle of the editor.
    void showView (float scale);
    // The scale to show at the editor's size until the window is fitted to its screen.
    float scaleWithinSize() const;

    // The window the editor lies in, followed so that it keeps fitting its screen.
    void componentMovedOrResized (juce::Component& window, bool wasMoved, bool wasResized) override;
    void watchWindow (juce::Component* window);
    std::optional<WindowPlacement> placementOnDesktop() const;
    // A window that must lie whole was resized, or moved by anything but the user.
    void fitWindowToScreen (bool mustLieWhole);

    QuorvaneProcessor& processorRef;
    std::unique_ptr<Constrainer> constrainer;
    std::unique_ptr<EditorView> view;
    // The scale the user chose last, also stored under "scale"; the window
    // shows less while it would not fit the screen.
    float chosenScale = static_cast<float> (defaultScale);
    // Set while the editor resizes its window to fit the screen: that size is
    // not the user's choice, and the window's moves it causes need no fitting.
    bool fittingToScreen = false;
    // The size the editor last took for a scale, or the user dragged it to:
    // any other size was forced on its window from outside.
    juce::Rectangle<int> ownSize;
    // The size larger than ownSize that the last fit asked the window to leave.
    juce::Rectangle<int> sizeAskedAway;
    juce::Component::SafePointer<juce::Component> watchedWindow;
};

} // namespace quorvane
