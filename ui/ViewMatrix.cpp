/*
 * Paints the matrix panel, one row per slot: a source menu, an arrow, a destination menu and an
 * amount bar that grows left or right from its centre. Each row builds its parameter ids from the
 * slot number, and the same ids behind a "menu:" or "hs:" prefix name its controls for the pointer
 * and key handlers. Those handlers set the hover and drag state that decides which amounts show
 * their value.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/FadedLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvane::ui
{

void QuorvaneView::paintMatrix (juce::Graphics& g, juce::Rectangle<float> panel)
{
    const float x = panel.getX(), top = panel.getY();
    // Rows share what is left below the headings, up to 34 units each: a panel 296 high gives 240
    // / 8 = 30. The 8 is separate from matrixSlotCount, so the two have to change together.
    const float rowHeight = std::min ((panel.getHeight() - 56.0f) / 8.0f, 34.0f);

    label (g, "label", x + 30.0f, top + 46.0f, "Source", c ("muted"), Align::left);
    label (g, "label", x + 160.0f, top + 46.0f, "Destination", c ("muted"), Align::left);
    // A slot's amount shows its value above the bar while it is hovered or dragged.
    const auto amountShown = [this] (int slot) {
        const auto name = "hs:mtx" + juce::String (slot) + "_amt";
        const int amount = param (name.fromFirstOccurrenceOf (":", false, false));
        return hoverName == name || (drag && amount >= 0 && drag->param == amount);
    };
    // The first slot's value would overlap the heading: it takes the heading's place.
    if (! amountShown (1))
        label (g, "label", x + 306.0f, top + 46.0f, "Amount", c ("muted"), Align::left);

    for (int n = 1; n <= matrixSlotCount; ++n)
    {
        const auto prefix = "mtx" + juce::String (n) + "_";
        const int source = params::indexOf ((prefix + "src").toStdString());
        const int destination = params::indexOf ((prefix + "dst").toStdString());
        const int amount = params::indexOf ((prefix + "amt").toStdString());
        const float rowY = top + 54.0f + static_cast<float> (n - 1) * rowHeight;

        label (g, "index", x + 10.0f, rowY + 15.0f, juce::String (n), c ("muted"), Align::left);
        paintMenu (g, { x + 26.0f, rowY, 116.0f, 22.0f }, formatted (source), "menu:" + prefix + "src",
                   controller.changedParams.count (source) > 0);

        juce::Path arrow;
        arrow.startNewSubPath (x + 146.0f, rowY + 11.0f);
        arrow.lineTo (x + 154.0f, rowY + 11.0f);
        arrow.startNewSubPath (x + 151.0f, rowY + 8.0f);
        arrow.lineTo (x + 154.0f, rowY + 11.0f);
        arrow.lineTo (x + 151.0f, rowY + 14.0f);
        g.setColour (c ("muted"));
        g.strokePath (arrow, juce::PathStrokeType (1.25f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        paintMenu (g, { x + 158.0f, rowY, 142.0f, 22.0f }, formatted (destination), "menu:" + prefix + "dst",
                   controller.changedParams.count (destination) > 0);

        const auto name = "hs:" + prefix + "amt";
        const bool active = amountShown (n);
        const float a = plainValue (amount);
        // The layer holds the cell and the value above it.
        std::optional<FadedLayer> dimmed;
        // The optional sits outside this condition so that the layer lasts until the row ends and
        // takes in the bar, the centre mark and the value drawn below.
        if (std::lround (plainValue (source)) == 0)
            dimmed.emplace (g, juce::Rectangle<float> (x + 280.0f, rowY - 16.0f, 100.0f, 38.0f), 0.38f, layerAreas);

        g.setColour (c ("line"));
        g.fillRoundedRectangle (x + 306.0f, rowY + 9.0f, 64.0f, 4.0f, 2.0f);

        // An amount of -0.5 gives an extent of -16, so the fill runs from x + 322 to the centre at
        // x + 338; the min and abs below turn a negative extent into a valid rectangle.
        const float centre = x + 338.0f, extent = 32.0f * a;
        const bool gliding = std::any_of (controller.glides.begin(), controller.glides.end(),
                                          [amount] (const GuessController::Glide& glide) { return glide.param == amount; });
        // Pressing the bar removes its parameter from changedParams, so the accent then stays only
        // while a glide is moving it.
        g.setColour (controller.changedParams.count (amount) > 0 || gliding ? c ("accent") : c ("mod"));
        g.fillRect (std::min (centre, centre + extent), rowY + 9.0f, std::abs (extent), 4.0f);

        // Drawn after the fill so that the centre stays visible at any amount.
        g.setColour (c ("muted"));
        g.drawLine (centre, rowY + 5.0f, centre, rowY + 17.0f, 1.0f);

        if (active)
            label (g, "value", x + 370.0f, rowY - 1.0f, formatted (amount), c ("text"), Align::right);
        // Taller than the 4-unit bar to make it easier to hit, and registered for dimmed rows too,
        // so an amount can be set before its source.
        hitAreas.emplace_back (juce::Rectangle<float> (x + 306.0f, rowY, 64.0f, 22.0f), name);
    }
}

} // namespace quorvane::ui
