#include "ProcessorFixture.h"

#include "plugin/GroundView.h"
#include "plugin/QuorvaneEditor.h"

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

// A mouse button held, as through a drag of the window's corner, for as long as it lives.
class ButtonHeld
{
public:
    explicit ButtonHeld (bool held = true)
    {
        if (held)
            juce::ModifierKeys::currentModifiers = before.withFlags (juce::ModifierKeys::leftButtonModifier);
    }
    ~ButtonHeld() { juce::ModifierKeys::currentModifiers = before; }

private:
    const juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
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
        const ButtonHeld dragging;
        editor->setSize (1650, 1050);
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

TEST_F (EditorTest, OnlyTheUsersOwnChoiceOfSizeIsStored)
{
    struct Case
    {
        const char* what;
        bool buttonHeld;
        std::function<void (QuorvaneEditor&)> resize;
        double stored;
        int width;
    };
    const Case cases[] {
        { "a drag of the window's corner", true, [] (auto& e) { e.setSize (1650, 1050); }, 1.5, 1650 },
        { "a window manager fitting the window to its screen", false, [] (auto& e) { e.setSize (1094, 696); }, 2.0, 1094 },
        { "a scale chosen in the settings", false, [] (auto& e) { e.getView().onScaleChange (1.25f); }, 1.25, 1375 },
        { "a scale chosen with the button still down", true, [] (auto& e) { e.getView().onScaleChange (0.75f); }, 0.75, 825 },
    };
    for (const auto& c : cases)
    {
        processor.interfaceState.setProperty ("scale", 2.0, nullptr);
        const auto editor = openEditor();
        {
            const ButtonHeld held (c.buttonHeld);
            c.resize (*editor);
        }
        EXPECT_EQ (editor->getWidth(), c.width) << c.what;
        EXPECT_DOUBLE_EQ (storedScale(), c.stored) << c.what;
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
