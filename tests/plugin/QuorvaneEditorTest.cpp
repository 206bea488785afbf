#include "ProcessorFixture.h"

#include "plugin/GroundView.h"
#include "plugin/QuorvaneEditor.h"
#include "ui/WindowManagerProtocol.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace quorvane
{
namespace
{

class EditorTest : public testing::ProcessorFixture
{
protected:
    std::unique_ptr<QuorvaneEditor> openEditor()
    {
        return std::unique_ptr<QuorvaneEditor> (dynamic_cast<QuorvaneEditor*> (processor.createEditor()));
    }

    double storedScale() const { return processor.interfaceState.getProperty ("scale"); }
};

// The first child of that type: a resizer the window or the editor holds.
template <typename Child>
juce::Component* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<Child*> (child) != nullptr)
            return child;
    return nullptr;
}

// A window as the standalone's lays the editor out: within its title bar and
// border, the editor's constrainer keeping it within its limits.
class AroundTheEditor : public juce::Component
{
public:
    explicit AroundTheEditor (QuorvaneEditor& e, juce::BorderSize<int> frame = { 30, 4, 4, 4 }) : editor (e), border (frame) {}
    void resized() override { editor.setBoundsConstrained (border.subtractedFrom (getLocalBounds())); }

private:
    QuorvaneEditor& editor;
    juce::BorderSize<int> border;
};

// The pointer drags the component its button went down on, for the editor,
// for as long as this lives.
class Dragging
{
public:
    Dragging (QuorvaneEditor& e, juce::Component* dragged) : editor (e)
    {
        editor.componentDragged = [dragged] { return dragged; };
    }
    ~Dragging() { editor.componentDragged = [] { return nullptr; }; }

private:
    QuorvaneEditor& editor;
};

TEST_F (EditorTest, OpensAtTheStoredScaleClampedWithAFixedAspectRatio)
{
    struct Case { juce::var stored; int width, height; double storedAfter; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] {
        { juce::var(), 1100, 700, 1.0 }, { 0.5, 825, 525, 0.75 },   { 3.0, 2200, 1400, 2.0 },
        { nan, 1100, 700, 1.0 },         { inf, 1100, 700, 1.0 },   { -inf, 1100, 700, 1.0 },
        { 1.25, 1375, 875, 1.25 },       { 0.75, 825, 525, 0.75 },  { 2.0, 2200, 1400, 2.0 },
        { "1.5", 1650, 1050, 1.5 },
    };
    for (const auto& c : cases)
    {
        if (c.stored.isVoid())
            processor.interfaceState.removeProperty ("scale", nullptr);
        else
            processor.interfaceState.setProperty ("scale", c.stored, nullptr);

        const auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored.toString();
        EXPECT_NEAR (storedScale(), c.storedAfter, 1.0e-6) << c.stored.toString();
        EXPECT_NEAR (editor->getView().scale, c.storedAfter, 1.0e-6);
    }
}

TEST_F (EditorTest, ViewKeepsTheDesignCanvasAndIsScaledByTheWidth)
{
    const auto editor = openEditor();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 700.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMinimumHeight(), 525);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1400);
    EXPECT_TRUE (editor->isResizable());

    // A drag of the window corner to a width of 1650.
    {
        auto* corner = childOfType<juce::ResizableCornerComponent> (*editor);
        ASSERT_NE (corner, nullptr);
        const Dragging dragging (*editor, corner);
        editor->setBoundsConstrained ({ 0, 0, 1650, 1050 });
    }
    auto& view = editor->getView();
    EXPECT_EQ (view.getWidth(), 1100);
    EXPECT_EQ (view.getHeight(), 700);
    EXPECT_FLOAT_EQ (view.scale, 1.5f);
    EXPECT_DOUBLE_EQ (storedScale(), 1.5);
    EXPECT_TRUE (view.getTransform() == juce::AffineTransform::scale (1.5f));
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.getParentComponent(), editor.get());
}

TEST_F (EditorTest, ViewAsksForAnotherScale)
{
    const auto editor = openEditor();
    editor->setTopLeftPosition (40, 30);
    ASSERT_TRUE (editor->getView().onScaleChange);

    editor->getView().onScaleChange (0.75f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (40, 30, 825, 525));
    EXPECT_DOUBLE_EQ (storedScale(), 0.75);

    editor->getView().onScaleChange (1.25f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (40, 30, 1375, 875));
    EXPECT_DOUBLE_EQ (storedScale(), 1.25);

    // The size shown, chosen again, is the user's choice too: a window that a
    // smaller screen holds below the stored scale shows the same size.
    processor.interfaceState.setProperty ("scale", 2.0, nullptr);
    editor->getView().onScaleChange (1.25f);
    EXPECT_DOUBLE_EQ (storedScale(), 1.25);

    // Outside a window on a screen, every scale is on offer.
    ASSERT_TRUE (editor->getView().offersScale);
    for (float scale : windowScales)
        EXPECT_TRUE (editor->getView().offersScale (scale)) << scale;
}

// A size is the user's only from a drag that began on the editor's corner or
// the window's border: a button held on a knob, or on another window's
// resizer, while the window manager resizes or maximises the window leaves
// the stored choice alone. The window manager's sizes reach the editor as its
// window's content lays it out, through the editor's constrainer.
TEST_F (EditorTest, OnlyTheUsersOwnChoiceOfSizeIsStored)
{
    enum class Origin { none, editorCorner, windowBorder, view, otherWindowsBorder };
    struct Case
    {
        const char* what;
        Origin dragged;
        std::function<void (QuorvaneEditor&)> resize;
        double stored;
        int width;
    };
    const auto laidOut = [] (int width, int height) {
        return [width, height] (QuorvaneEditor& e) { e.setBoundsConstrained ({ 0, 0, width, height }); };
    };
    const Case cases[] {
        { "a drag of the editor's corner", Origin::editorCorner, laidOut (1650, 1050), 1.5, 1650 },
        { "a drag of the window's border", Origin::windowBorder, laidOut (1375, 875), 1.25, 1375 },
        { "a window manager fitting the window to its screen", Origin::none, laidOut (1094, 696), 2.0, 1094 },
        { "a window manager resizing it, a knob held", Origin::view, laidOut (892, 568), 2.0, 892 },
        { "a window manager maximising it, a knob held", Origin::view, laidOut (1152, 733), 2.0, 1152 },
        { "a window manager resizing it, another window's border held", Origin::otherWindowsBorder, laidOut (1152, 733), 2.0, 1152 },
        { "a scale chosen in the settings", Origin::none, [] (auto& e) { e.getView().onScaleChange (1.25f); }, 1.25, 1375 },
        { "a scale chosen with the button still down", Origin::view, [] (auto& e) { e.getView().onScaleChange (0.75f); }, 0.75, 825 },
    };
    for (const auto& c : cases)
    {
        processor.interfaceState.setProperty ("scale", 2.0, nullptr);
        const auto editor = openEditor();
        juce::ResizableWindow window ("Quorvane", false), otherWindow ("other", false);
        for (auto* w : { &window, &otherWindow })
            w->setResizable (true, false);
        window.setContentNonOwned (editor.get(), true);

        juce::Component* dragged = nullptr;
        switch (c.dragged)
        {
            case Origin::none: break;
            case Origin::editorCorner: dragged = childOfType<juce::ResizableCornerComponent> (*editor); break;
            case Origin::windowBorder: dragged = childOfType<juce::ResizableBorderComponent> (window); break;
            case Origin::view: dragged = &editor->getView(); break;
            case Origin::otherWindowsBorder: dragged = childOfType<juce::ResizableBorderComponent> (otherWindow); break;
        }
        ASSERT_TRUE (c.dragged == Origin::none || dragged != nullptr) << c.what;
        {
            const Dragging dragging (*editor, dragged);
            c.resize (*editor);
        }
        EXPECT_EQ (editor->getWidth(), c.width) << c.what;
        EXPECT_DOUBLE_EQ (storedScale(), c.stored) << c.what;
        window.clearContentComponent();
    }
}

// A window the window manager makes larger than the editor at its scale (a
// maximised one) keeps its size: the editor fills it and shows the view at the
// scale in its middle, the ground around it; a scale chosen there that fits is
// shown within it, one that does not resizes the editor.
TEST_F (EditorTest, AWindowMadeLargerFromOutsideShowsTheViewInItsMiddleOnTheGround)
{
    class MarkedView : public EditorView
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };
    processor.viewFactory = [] (QuorvaneProcessor&) -> std::unique_ptr<EditorView> { return std::make_unique<MarkedView>(); };
    processor.interfaceState.setProperty ("scale", 1.0, nullptr);
    const auto editor = openEditor();
    auto& view = editor->getView();

    editor->setBoundsConstrained ({ 0, 0, 1600, 966 });
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1600, 966));
    EXPECT_EQ (view.getBoundsInParent(), juce::Rectangle<int> (250, 133, 1100, 700));
    EXPECT_FLOAT_EQ (view.scale, 1.0f);
    EXPECT_DOUBLE_EQ (storedScale(), 1.0);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto ground = juce::Colour (EditorView::groundArgb);
    for (const auto& point : { juce::Point<int> (0, 0), { 1599, 0 }, { 0, 965 }, { 249, 483 }, { 1350, 483 }, { 800, 132 }, { 800, 833 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), ground) << point.toString();
    for (const auto& point : { juce::Point<int> (250, 133), { 1349, 832 }, { 800, 483 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), juce::Colours::red) << point.toString();

    view.onScaleChange (0.75f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1600, 966)) << "a scale that fits is shown within";
    EXPECT_EQ (view.getBoundsInParent(), juce::Rectangle<int> (387, 220, 825, 525));
    EXPECT_DOUBLE_EQ (storedScale(), 0.75);

    view.onScaleChange (2.0f);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 2200, 1400));
    EXPECT_EQ (view.getBoundsInParent(), juce::Rectangle<int> (0, 0, 2200, 1400));
}

// The window is fitted to its screen again whenever it moves, not only when
// it is resized: moved off every screen, it comes back whole onto the nearest.
TEST_F (EditorTest, AWindowMovedOffTheScreenIsFittedAgain)
{
    const auto editor = openEditor();
    const juce::BorderSize<int> frame { 30, 4, 4, 4 };
    editor->windowPlacement = [frame] { return WindowPlacement { frame, { 0, 0, 1366, 768 } }; };
    juce::Component window;
    window.setBounds (100, 20, 1108, 734);
    window.addAndMakeVisible (*editor);
    editor->setTopLeftPosition (4, 30);

    window.setTopLeftPosition (-3000, 100);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 34, 1108, 734));
    window.setTopLeftPosition (200, 3000);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (200, 34, 1108, 734));
    window.removeChildComponent (editor.get());
}

// A window made larger than the editor may be (a window manager giving it, for
// a moment, a size it asked for before it was fitted) holds the editor at its
// limit, as the standalone's window does; the window itself is then brought
// back to the size of the scale it shows, though the editor's size is that
// scale's already.
TEST_F (EditorTest, AWindowLargerThanItsEditorMayBeIsFittedBack)
{
    processor.interfaceState.setProperty ("scale", 1.0, nullptr);
    const auto editor = openEditor();
    editor->windowPlacement = [] { return WindowPlacement { { 30, 4, 4, 4 }, { 0, 0, 1108, 734 } }; };
    AroundTheEditor window (*editor);
    window.setBounds (0, 0, 1108, 734);
    window.addAndMakeVisible (*editor);
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 30, 1100, 700));

    window.setSize (2202, 1428);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1108, 734));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 30, 1100, 700));
    window.removeChildComponent (editor.get());
}

// A window is kept wholly on the screen when anything but the user moves it
// there: a window manager placing it, or the window's own request of a place
// it had before it was fitted, which JUCE sends again on its first paint and a
// window manager still busy with earlier requests carries out after them. A
// drag of its title bar leaves it where the user put it.
TEST_F (EditorTest, AWindowMovedPartlyOffTheScreenIsKeptWholeUnlessTheUserMovedIt)
{
    processor.interfaceState.setProperty ("scale", 1.0, nullptr);
    const auto editor = openEditor();
    editor->windowPlacement = [] { return WindowPlacement { { 30, 4, 4, 4 }, { 0, 0, 1366, 768 } }; };
    AroundTheEditor window (*editor);
    window.setBounds (258, 34, 1108, 734);
    window.addAndMakeVisible (*editor);

    struct Case { const char* what; bool draggedByItsTitleBar; juce::Point<int> movedTo, restsAt; };
    const Case cases[] {
        { "moved back to where it lay before it was fitted", false, { 264, 40 }, { 258, 34 } },
        { "placed partly off by a window manager", false, { -50, 300 }, { 0, 34 } },
        { "dragged partly off by its title bar", true, { 400, 300 }, { 400, 300 } },
    };
    for (const auto& c : cases)
    {
        window.setTopLeftPosition (258, 34);
        {
            const Dragging dragging (*editor, c.draggedByItsTitleBar ? &window : nullptr);
            window.setTopLeftPosition (c.movedTo);
        }
        EXPECT_EQ (window.getPosition().toString(), c.restsAt.toString()) << c.what;
        EXPECT_EQ (window.getBounds().getWidth(), 1108) << c.what;
    }
    window.removeChildComponent (editor.get());
}

// A window larger than its scale keeps that size only while the window manager
// holds it (maximised): restored, it shows the scale again, and so it does
// when the window's own late request of the maximised bounds, sent by JUCE
// before it heard of the restore, is carried out after it.
TEST_F (EditorTest, AWindowKeepsALargerSizeOnlyWhileTheWindowManagerHoldsIt)
{
    processor.interfaceState.setProperty ("scale", 1.0, nullptr);
    const auto editor = openEditor();
    bool held = false;
    editor->windowPlacement = [] { return WindowPlacement { { 30, 4, 4, 4 }, { 0, 0, 1366, 768 } }; };
    editor->windowSizeHeld = [&held] { return held; };
    AroundTheEditor window (*editor);
    window.setBounds (258, 34, 1108, 734);
    window.addAndMakeVisible (*editor);

    struct Step { const char* what; bool heldAfter; juce::Rectangle<int> to, window, editor; };
    const Step steps[] {
        { "maximised", true, { 0, 0, 1366, 768 }, { 0, 0, 1366, 768 }, { 4, 30, 1358, 734 } },
        { "restored", false, { 258, 34, 1108, 734 }, { 258, 34, 1108, 734 }, { 4, 30, 1100, 700 } },
        { "given the maximised bounds again, not held", false, { 0, 0, 1366, 768 }, { 0, 0, 1108, 734 }, { 4, 30, 1100, 700 } },
    };
    for (const auto& step : steps)
    {
        held = step.heldAfter;
        window.setBounds (step.to);
        EXPECT_EQ (window.getBounds().toString(), step.window.toString()) << step.what;
        EXPECT_EQ (editor->getBounds().toString(), step.editor.toString()) << step.what;
        EXPECT_FLOAT_EQ (editor->getView().scale, 1.0f) << step.what;
    }
    window.removeChildComponent (editor.get());
}

// A window manager that refuses the scale's size without saying so in the
// window's state (a tiling one) is asked once: the same size given back is
// held, not asked away again and again.
TEST_F (EditorTest, ASizeGivenBackAfterTheFitAskedItAwayIsHeld)
{
    processor.interfaceState.setProperty ("scale", 1.0, nullptr);
    const auto editor = openEditor();
    editor->windowPlacement = [] { return WindowPlacement { { 30, 4, 4, 4 }, { 0, 0, 1366, 768 } }; };
    editor->windowSizeHeld = [] { return false; };
    AroundTheEditor window (*editor);
    window.setBounds (258, 34, 1108, 734);
    window.addAndMakeVisible (*editor);

    const juce::Rectangle<int> tile { 0, 0, 1200, 760 };
    window.setBounds (tile);
    ASSERT_EQ (window.getBounds().toString(), juce::Rectangle<int> (0, 0, 1108, 734).toString()) << "asked away once";
    window.setBounds (tile);
    EXPECT_EQ (window.getBounds().toString(), tile.toString()) << "given back: held";
    EXPECT_EQ (editor->getBounds().toString(), juce::Rectangle<int> (4, 30, 1192, 726).toString());
    EXPECT_FLOAT_EQ (editor->getView().scale, 1.0f);

    window.setBounds (258, 34, 1108, 734);
    window.setBounds (tile);
    EXPECT_EQ (window.getBounds().toString(), juce::Rectangle<int> (0, 0, 1108, 734).toString())
        << "once the scale's size was granted, a larger one is asked away again";
    window.removeChildComponent (editor.get());
}

// On the desktop (a display of its own, where the window is made but never
// shown), the frame around the editor is the window's own title bar and
// border, whatever the window's size: a window given, for a moment, a size it
// asked for before it was fitted, larger than the editor may be, is fitted back
// to the largest scale that fits, not to the smallest.
TEST_F (EditorTest, OnTheDesktopTheFrameIsTheWindowsOwnBorderWhateverItsSize)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr) << "no X display: the test runs on one started for it";
    ASSERT_EQ (display->userArea, juce::Rectangle<int> (0, 0, 1600, 1000));
    nameWindowManagerProtocol();

    processor.interfaceState.setProperty ("scale", 2.0, nullptr);
    const auto editor = openEditor();
    {
        juce::DocumentWindow window ("Quorvane", juce::Colours::black, 0);
        window.setResizable (true, false);
        AroundTheEditor content (*editor, {});
        window.setContentNonOwned (&content, false);
        content.addAndMakeVisible (*editor);
        window.setBounds (0, 0, 2208, 1434);
        ASSERT_TRUE (window.isOnDesktop());
        EXPECT_EQ (window.getBounds().toString(), "0 0 1383 909") << "125 %, the largest that fits, as it opens";

        window.setSize (2208, 1434);
        EXPECT_EQ (window.getBounds().toString(), "0 0 1383 909");
        EXPECT_FLOAT_EQ (editor->getView().scale, 1.25f);
        content.removeChildComponent (editor.get());
        window.clearContentComponent();
    }
}

TEST_F (EditorTest, WithoutAnInterfaceTheViewIsThePlainGround)
{
    const auto editor = openEditor();
    auto& view = editor->getView();
    ASSERT_NE (dynamic_cast<GroundView*> (&view), nullptr);
    EXPECT_EQ (view.getNumChildComponents(), 0);

    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    for (const auto& point : { juce::Point<int> (0, 0), { 1099, 699 }, { 550, 350 }, { 13, 680 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), 0xff0c0c0bu) << point.toString();
}

TEST_F (EditorTest, TheLayerAboveProvidesTheView)
{
    class MarkedView : public EditorView
    {
    };
    QuorvaneProcessor* madeFor = nullptr;
    processor.viewFactory = [&madeFor] (QuorvaneProcessor& owner) -> std::unique_ptr<EditorView> {
        madeFor = &owner;
        return std::make_unique<MarkedView>();
    };

    const auto editor = openEditor();
    EXPECT_EQ (madeFor, &processor);
    EXPECT_NE (dynamic_cast<MarkedView*> (&editor->getView()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
}

} // namespace
} // namespace quorvane
