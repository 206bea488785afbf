/*
 * Paints single controls into an off-screen image and checks two results: the named hit areas a
 * painter leaves in the view, and the colour of chosen pixels. Every painting goes through drawn,
 * which wipes both first, so a result belongs to one call. Where the look depends on a press, a
 * hover or an open list, the test sets the view's fields directly and paints again.
 */
#include "ViewFixture.h"

namespace quorvane::testing
{
namespace
{

class SmallControls : public ViewFixture
{
protected:
    // Must stay declared before g, which is built from it: members are initialised in order of
    // declaration.
    juce::Image image { juce::Image::ARGB, 300, 200, true };
    juce::Graphics g { image };

    // Returns a copy of the list, so the next call can clear the view's own without changing a
    // result already taken.
    std::vector<ui::QuorvaneView::HitArea> drawn (std::function<void()> paint)
    {
        view->hitAreas.clear();
        image.clear (image.getBounds(), ui::c ("ground"));
        paint();
        return view->hitAreas;
    }

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
};

TEST_F (SmallControls, HitAreasOfEachPainter)
{
    using Areas = std::vector<ui::QuorvaneView::HitArea>;
    const juce::Rectangle<float> r { 20.0f, 30.0f, 90.0f, 20.0f };

    EXPECT_EQ (drawn ([&] { view->paintPill (g, r, "Unlock all", "unlock", false, true); }), (Areas { { r, "unlock" } }));
    // The buttons take 14 px at each end of the 90 px width, leaving 62 px, from x = 34 to 96, for
    // the knob area. Vectors compare in order, so both buttons must come before the knob.
    EXPECT_EQ (drawn ([&] { view->paintStepper (g, r, "0", "oscA_oct", false); }),
               (Areas { { { 20.0f, 30.0f, 14.0f, 20.0f }, "step:oscA_oct:-1" },
                        { { 96.0f, 30.0f, 14.0f, 20.0f }, "step:oscA_oct:1" },
                        { { 34.0f, 30.0f, 62.0f, 20.0f }, "knob:oscA_oct" } }));
    // Three items share 90 px, 30 px each, and each area's name is the given one plus the item's
    // index.
    EXPECT_EQ (drawn ([&] { view->paintSegmented (g, r, { "Hz", "Tempo", "x" }, 1, "seg:lfo1_sync", ui::c ("text"),
                                                  ui::c ("ground"), ui::c ("field"), ui::c ("line"), 1.0f); }),
               (Areas { { { 20.0f, 30.0f, 30.0f, 20.0f }, "seg:lfo1_sync:0" },
                        { { 50.0f, 30.0f, 30.0f, 20.0f }, "seg:lfo1_sync:1" },
                        { { 80.0f, 30.0f, 30.0f, 20.0f }, "seg:lfo1_sync:2" } }));
    EXPECT_EQ (drawn ([&] { view->paintSegmented (g, r, {}, 0, "x", ui::c ("text"), ui::c ("ground"), ui::c ("field"),
                                                  ui::c ("line"), 1.0f); }),
               Areas {}) << "no items, no segments";
    // A toggle drawn at (242, 80) responds from (239, 76) to (267, 96).
    EXPECT_EQ (drawn ([&] { view->paintToggle (g, 242.0f, 80.0f, true, "on:oscA_on"); }),
               (Areas { { { 239.0f, 76.0f, 28.0f, 20.0f }, "on:oscA_on" } }));
    EXPECT_EQ (drawn ([&] { view->paintMenu (g, r, "Sine", "menu:lfo1_shape", false); }), (Areas { { r, "menu:lfo1_shape" } }));
}

TEST_F (SmallControls, SelectedSegmentAndToggleStates)
{
    const juce::Rectangle<float> r { 20.0f, 30.0f, 120.0f, 20.0f };
    const auto segment = [&] (int selected) {
        drawn ([&] { view->paintSegmented (g, r, { "Amp", "Mod", "Pitch" }, selected, "envtab", ui::c ("text"),
                                           ui::c ("ground"), ui::c ("field"), ui::c ("line"), 1.0f); });
    };
    segment (1);
    // Each segment is 120 / 3 = 40 px wide, so the middle one spans x = 60 to 100 and holds this
    // pixel.
    EXPECT_LE (colourDistance (at (65, 40), ui::c ("text")), 2) << "selected chip";
    // Valid indices are 0 to 2; these two lie just outside either end.
    for (int outside : { -1, 3 })
    {
        segment (outside);
        EXPECT_GT (colourDistance (at (65, 40), ui::c ("text")), 100) << outside << " highlights nothing";
    }

    // By the offsets in the hit area test, this toggle's area runs from x = 97 to 125, centred on
    // 111. The two pixels read, 116 and 106, lie 5 px to either side.
    drawn ([&] { view->paintToggle (g, 100.0f, 100.0f, true, "on:x"); });
    EXPECT_LE (colourDistance (at (116, 106), ui::c ("ground")), 2) << "on: the knob at the right";
    drawn ([&] { view->paintToggle (g, 100.0f, 100.0f, false, "on:x"); });
    EXPECT_LE (colourDistance (at (106, 106), ui::c ("muted")), 2) << "off: the knob at the left";
}

TEST_F (SmallControls, OutlinesFollowHoverPressAndTheOpenList)
{
    const juce::Rectangle<float> r { 20.0f, 30.0f, 100.0f, 20.0f };
    // The first column of r at half its height, 30 + 20 / 2 = 40, where the outline runs.
    const auto leftEdge = [&] { return at (20, 40); };
    // Paints before reading, because a changed field of the view shows only in a new painting.
    const auto outlineOf = [&] (std::function<void()> paint) {
        drawn (paint);
        return leftEdge();
    };
    const auto pill = [&] { view->paintPill (g, r, "Guess", "guess", false, false); };
    const auto menu = [&] { view->paintMenu (g, r, "Sine", "menu:lfo1_shape", false); };
    const auto stepper = [&] { view->paintStepper (g, r, "2", "oscA_uniVoices", false); };

    const auto idlePill = outlineOf (pill);
    view->pressedName = "guess";
    EXPECT_GT (outlineOf (pill).getBrightness(), idlePill.getBrightness()) << "a pressed pill lights up off hover too";
    view->pressedName = {};

    const auto closedMenu = outlineOf (menu);
    view->menuOpen = true;
    // An open list alone must not light this menu; menuParam has to match its parameter as well.
    view->menuParam = indexOf ("lfo2_shape");
    EXPECT_EQ (outlineOf (menu), closedMenu) << "another parameter's list is open";
    view->menuParam = indexOf ("lfo1_shape");
    EXPECT_GT (outlineOf (menu).getBrightness(), closedMenu.getBrightness());
    view->menuOpen = false;

    const auto plainStepper = outlineOf (stepper);
    // The name of the plus button's area, which contains the stepper's id, so hovering one button
    // lights the whole control's outline.
    view->hoverName = "step:oscA_uniVoices:1";
    EXPECT_GT (outlineOf (stepper).getBrightness(), plainStepper.getBrightness()) << "hover is a substring test";
}

} // namespace
} // namespace quorvane::testing
