/*
 * Paints the small controls the pages and popovers share: pills, steppers, segmented rows, toggles
 * and menus. Each painter draws from the values it is given, then appends named rectangles to
 * hitAreas. The same names are compared with hoverName, and for pills pressedName, to choose the
 * highlight, so the name is what ties a drawn control to the pointer. Nothing here changes a
 * parameter; a control appears different only when its caller passes a new value.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/FadedLayer.h"

#include <algorithm>
#include <optional>

namespace quorvane::ui
{

namespace
{

const juce::PathStrokeType thinMitred (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (r, corner);
}

void strokeRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (r, corner, thickness);
}

// Unlike the two helpers above, this one takes the colour already set on g, so the caller must set
// it first.
void strokeLine (juce::Graphics& g, float x0, float y0, float x1, float y1, float thickness)
{
    juce::Path path;
    path.startNewSubPath (x0, y0);
    path.lineTo (x1, y1);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace

void QuorvaneView::paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                              const juce::String& name, bool quiet, bool small)
{
    juce::Colour labelColour = c ("text");
    // A quiet pill has no outline and answers the pointer through its label; an ordinary one keeps
    // its label colour and strengthens its outline on hover or press.
    if (quiet)
    {
        labelColour = hoverName == name ? c ("text") : c ("muted");
    }
    else
    {
        const bool active = hoverName == name || pressedName == name;
        strokeRounded (g, r, r.getHeight() / 2.0f, 1.25f, active ? c ("text") : c ("line-strong"));
    }

    // The text gets the width less 16 units, which keeps it off the rounded ends.
    ui::text (g, fontFor (small ? "button-small" : "button"), r.getCentreX(), r.getCentreY() + 4.0f, text,
              labelColour, Align::centre, r.getWidth() - 16.0f);
    hitAreas.emplace_back (r, name);
}

void QuorvaneView::paintStepper (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& valueText,
                                 const juce::String& key, bool changed)
{
    // The key is part of the names of the three areas registered below, so hovering either end or
    // the middle lights the outline of the whole stepper.
    const bool hovered = hoverName.contains (key);
    const float x = r.getX(), right = r.getRight(), cy = r.getCentreY(), h = r.getHeight();

    fillRounded (g, r, h / 2.0f, c ("field"));
    strokeRounded (g, r, h / 2.0f, 1.0f, hovered ? c ("muted") : c ("line"));

    // strokeRounded left the outline colour set, so the signs need their own. The minus and the
    // plus are 6 units wide, centred 7.5 units in from their ends.
    g.setColour (c ("muted"));
    strokeLine (g, x + 4.5f, cy, x + 10.5f, cy, 1.5f);
    strokeLine (g, right - 10.5f, cy, right - 4.5f, cy, 1.5f);
    strokeLine (g, right - 7.5f, cy - 3.0f, right - 7.5f, cy + 3.0f, 1.5f);

    ui::text (g, fontFor ("value"), r.getCentreX(), cy + 4.0f, valueText, changed ? c ("accent") : c ("text"),
              Align::centre, r.getWidth() - 30.0f);

    // The three areas meet without gap or overlap: a stepper 72 units wide splits into 14, 44 and
    // 14. The middle takes the "knob:" prefix that the macro knobs also use.
    hitAreas.emplace_back (juce::Rectangle<float> (x, r.getY(), 14.0f, h), "step:" + key + ":-1");
    hitAreas.emplace_back (juce::Rectangle<float> (right - 14.0f, r.getY(), 14.0f, h), "step:" + key + ":1");
    hitAreas.emplace_back (juce::Rectangle<float> (x + 14.0f, r.getY(), r.getWidth() - 28.0f, h), "knob:" + key);
}

// Splits r into equal segments named prefix:0, prefix:1 and so on. The selection colour fills the
// chosen segment and also colours the text of the others, so selectedText must stand out against
// it. A selected number outside the list highlights nothing.
void QuorvaneView::paintSegmented (juce::Graphics& g, juce::Rectangle<float> r, const juce::StringArray& items,
                                   int selected, const juce::String& prefix, juce::Colour selection,
                                   juce::Colour selectedText, juce::Colour ground, juce::Colour outline,
                                   float outlineThickness, int offeredCount)
{
    const float h = r.getHeight();
    if (ground.getAlpha() != 0)
        fillRounded (g, r, h / 2.0f, ground);
    strokeRounded (g, r, h / 2.0f, outlineThickness, outline);

    const int count = items.size();
    // An empty list leaves just the bare frame, and returning here avoids the division by zero
    // below.
    if (count == 0)
        return;

    const auto labelFont = fontAtPointSize ("label", 11.0f);
    const auto selectedFont = fontAtPointSize ("rating", 11.0f);
    const float segmentWidth = r.getWidth() / static_cast<float> (count);
    for (int i = 0; i < count; ++i)
    {
        const float sx = r.getX() + static_cast<float> (i) * segmentWidth;
        const juce::Rectangle<float> segment (sx, r.getY(), segmentWidth, h);
        const bool isSelected = i == selected;
        const bool offered = i < offeredCount;
        // Segments from offeredCount on are drawn faded and get no hit area. The optional spares
        // the others a layer.
        std::optional<FadedLayer> fade;
        if (! offered)
            fade.emplace (g, segment, unavailableOpacity);
        if (isSelected)
        {
            // The fill is inset 2 units on each side; the lower bound keeps a very small control
            // from giving a negative size.
            const float innerHeight = std::max (h - 4.0f, 0.0f);
            fillRounded (g, { sx + 2.0f, r.getY() + 2.0f, std::max (segmentWidth - 4.0f, 0.0f), innerHeight },
                         innerHeight / 2.0f, selection);
        }
        ui::text (g, isSelected ? selectedFont : labelFont, sx + segmentWidth / 2.0f, r.getCentreY() + 4.0f, items[i],
                  isSelected ? selectedText : selection, Align::centre, segmentWidth - 10.0f);
        // Ends the layer once the segment's fill and text are in it.
        fade.reset();
        if (offered)
            hitAreas.emplace_back (segment, prefix + ":" + juce::String (i));
    }
}

// The corner radius is half the height, which makes the ends round. The dot keeps 3 units from the
// track's edge in both states: x + 13 to x + 19 when on, x + 3 to x + 9 when off.
void QuorvaneView::paintToggle (juce::Graphics& g, float x, float y, bool on, const juce::String& name)
{
    const juce::Rectangle<float> track (x, y, 22.0f, 12.0f);
    constexpr float corner = 6.0f;
    if (on)
    {
        fillRounded (g, track, corner, c ("text"));
        // The outline matches the fill's colour and is there for size: an on switch is as large as
        // an off one, which has an outline alone.
        strokeRounded (g, track, corner, 1.25f, c ("text"));
        g.setColour (c ("ground"));
        g.fillEllipse (x + 13.0f, y + 3.0f, 6.0f, 6.0f);
    }
    else
    {
        strokeRounded (g, track, corner, 1.25f, hoverName == name ? c ("text") : c ("muted"));
        g.setColour (c ("muted"));
        g.fillEllipse (x + 3.0f, y + 3.0f, 6.0f, 6.0f);
    }
    // The target reaches 3 units past the track at the sides and 4 above and below, as the track
    // itself is just 12 high.
    hitAreas.emplace_back (juce::Rectangle<float> (x - 3.0f, y - 4.0f, 28.0f, 20.0f), name);
}

// The key is the full hit name, with its "menu:" prefix already on it, whereas paintStepper adds
// prefixes to a bare key.
void QuorvaneView::paintMenu (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& valueText,
                              const juce::String& key, bool changed)
{
    const auto& catalogue = params::all();
    // menuParam is checked against the catalogue before it is used as an index. The menu counts as
    // open when that parameter's id gives this key.
    const bool open = menuOpen && menuParam >= 0 && menuParam < static_cast<int> (catalogue.size())
                      && key == "menu:" + juce::String (catalogue[static_cast<std::size_t> (menuParam)].id);
    const float h = r.getHeight(), right = r.getRight(), cy = r.getCentreY();

    fillRounded (g, r, h / 2.0f, c ("field"));
    // Open wins over hover, so the outline of an open menu stays strong under the pointer.
    strokeRounded (g, r, h / 2.0f, 1.0f, open ? c ("text") : hoverName == key ? c ("muted") : c ("line"));

    // Of the 30 units held back, 10 are the left margin and 20 keep a long value clear of the
    // chevron, which starts 15 units from the right edge.
    ui::text (g, fontFor ("menu"), r.getX() + 10.0f, cy + 4.0f, valueText, changed ? c ("accent") : c ("text"),
              Align::left, r.getWidth() - 30.0f);

    juce::Path chevron;
    chevron.startNewSubPath (right - 15.0f, cy - 2.0f);
    chevron.lineTo (right - 11.5f, cy + 1.5f);
    chevron.lineTo (right - 8.0f, cy - 2.0f);
    g.setColour (c ("muted"));
    g.strokePath (chevron, thinMitred);

    hitAreas.emplace_back (r, key);
}

} // namespace quorvane::ui
