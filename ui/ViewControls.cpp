/*
 * Draws the controls on the module pages and turns parameter values into what they show.
 * paintControl picks the layout and the look by the control's kind, and knobs go on through
 * paintKnobControl to paintKnob. Values come by two routes: shown gives the normalised value along
 * a running glide, for dials and displays, while plainValue gives the host's own value in real
 * units, for text, choices and switches. Both report to noteRead, which ties the parameter to the
 * scope being painted, so that a later change repaints the right place. A value read past these
 * two would leave stale pixels.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "params/ParameterFactory.h"

#include <algorithm>
#include <cmath>

namespace quorvane::ui
{

namespace
{

constexpr float glideOvershootLimit = 0.04f; // normalised units beyond the target
constexpr float knobTrackGap = 4.5f;         // from the cap's edge to the track's centre line
constexpr float knobRingGap = 9.5f;          // from the cap's edge to the modulation ring
constexpr float knobTrackThickness = 3.5f;
constexpr float knobSweepDegrees = 270.0f;
constexpr float knobStartDegrees = -135.0f;
// Shorter arcs are skipped; 0.05 degrees is about 0.0002 of the knob's range.
constexpr float minimumArcDegrees = 0.05f;

// Butt ends stop a stroke exactly at its end point, so an arc doesn't reach past the value it
// shows.
const juce::PathStrokeType flatStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

// Angles are in degrees, clockwise from straight up. Callers pass the smaller angle first.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float fromDegrees, float toDegrees,
                float thickness, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, juce::degreesToRadians (fromDegrees),
                       juce::degreesToRadians (toDegrees), true);
    g.setColour (colour);
    g.strokePath (arc, flatStroke (thickness));
}

// Maps 0 to -135 degrees, 0.5 to straight up and 1 to 135, leaving the gap at the bottom.
float knobAngle (float normalised)
{
    return knobStartDegrees + knobSweepDegrees * normalised;
}

// True for a range that mirrors around zero: -24 to 24 counts, -12 to 24 and 0 to 1 don't.
bool isBipolar (const params::ParamDef& def)
{
    return def.minValue < 0.0f && std::abs (def.minValue + def.maxValue) < 1e-6f;
}

// The display index of a display name's second word: a letter A..C counts
// from A, digits are a number, anything else 0.
int displayIndex (const juce::StringArray& words)
{
    if (words.size() < 2)
        return 0;
    const auto& word = words[1];
    // Letters come out counted from 0 and digits as written, so "B" and "1" both give 1.
    if (word.containsOnly ("ABC"))
        return word[0] - 'A';
    return word.getIntValue();
}

} // namespace

// Gives the value to draw, from 0 to 1. An index out of range, such as -1 for an unknown id, gives
// 0.
float QuorvaneView::shown (int index) const
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return 0.0f;
    // Noted before the glide is looked up, so the scope is tied to the parameter whether or not it
    // is moving now.
    noteRead (index);

    const auto glide = std::find_if (controller.glides.begin(), controller.glides.end(),
                                     [index] (const GuessController::Glide& each) { return each.param == index; });
    if (glide == controller.glides.end())
        return hostParams[static_cast<std::size_t> (index)]->getValue();

    const double elapsedMs = nowMs() - glide->startMs;
    // Before a staggered start t is negative and is clamped to 0. A duration of zero avoids the
    // division and jumps to the end at the start time.
    const double t = glide->durationMs > 0.0 ? elapsedMs / glide->durationMs : (elapsedMs >= 0.0 ? 1.0 : 0.0);
    const float eased = Theme::get().ease ("marcato", static_cast<float> (std::clamp (t, 0.0, 1.0)));
    float v = glide->from + (glide->to - glide->from) * eased;
    // The easing may run past the target, but by no more than 0.04 in the direction of travel:
    // going from 0.2 to 0.6 stops at 0.64, and back at 0.16. The last clamp then keeps a target
    // near the end of the range within 0 to 1.
    v = glide->to >= glide->from ? std::min (v, glide->to + glideOvershootLimit)
                                 : std::max (v, glide->to - glideOvershootLimit);
    return std::clamp (v, 0.0f, 1.0f);
}

// Both functions hold this view by pointer, so the result mustn't outlive it. The first gives
// normalised values and the second real units, and both follow glides.
ValueSource QuorvaneView::values() const
{
    return {
        [this] (const char* id) { return shown (params::indexOf (id)); },
        [this] (const char* id) {
            const int index = params::indexOf (id);
            // shown checks its own index, but hostParams is indexed here as well, so an unknown id
            // has to leave early.
            if (index < 0)
                return 0.0f;
            return hostParams[static_cast<std::size_t> (index)]->convertFrom0to1 (shown (index));
        },
    };
}

// Reads the host's value directly, so it doesn't follow the drawn glide.
float QuorvaneView::plainValue (int index) const
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return 0.0f;
    noteRead (index);
    const auto* host = hostParams[static_cast<std::size_t> (index)];
    return host->convertFrom0to1 (host->getValue());
}

juce::String QuorvaneView::formatted (int index) const
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return {};
    // The parameter list and hostParams share one index; the range test above covers both lookups
    // on that footing.
    return formatValue (params::all()[static_cast<std::size_t> (index)], plainValue (index));
}

// Displays, notes and controls without an id are dealt with before the parameter lookup, since
// they don't stand for a single parameter. After it, an unknown id draws nothing and registers
// nothing.
void QuorvaneView::paintControl (juce::Graphics& g, const ControlSpec& control, const ModuleSpec&)
{
    // controlInkBounds makes the same choice between the two layouts. If they differed, a control
    // would be drawn outside the bounds worked out for it.
    const bool withKeyboard = keyboardStripFree();
    const auto r = withKeyboard ? control.rect : control.rectNoKb;
    const auto centre = withKeyboard ? control.centre : control.centreNoKb;

    if (control.kind == "display")
    {
        const auto words = juce::StringArray::fromTokens (control.display, " ", "");
        const auto paths = makeDisplay (words[0], displayIndex (words), envelopeTab, values(), r);
        g.setColour (c ("display-ground"));
        g.fillRect (r);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (r.toNearestInt());
        g.setColour (c ("display-line"));
        // Bars have no area beneath them, and the flat stroke ends each one exactly at its height.
        if (paths.bars)
        {
            g.strokePath (paths.line, flatStroke (3.0f));
            return;
        }
        // The area goes down first so the line lies on top, and the line's colour has to be set
        // again afterwards.
        if (! paths.area.isEmpty())
        {
            g.setColour (c ("display-area"));
            g.fillPath (paths.area);
            g.setColour (c ("display-line"));
        }
        g.strokePath (paths.line, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    if (control.kind == "note")
    {
        const int routing = params::indexOf ("flt_routing");
        // Choice 1 means parallel; if the parameter isn't in the catalogue, the serial wording is
        // shown.
        const bool parallel = routing >= 0 && std::lround (plainValue (routing)) == 1;
        label (g, "note", r.getX() + 6.0f, r.getY() + 15.0f, parallel ? "Parallel with Filter 1" : "After Filter 1",
               c ("muted"), Align::left);
        return;
    }

    if (control.id.isEmpty())
    {
        // On one line the note is wider than its cell and runs past the panel's edge.
        label (g, "note", r.getCentreX(), r.getY() + 16.0f, "Depth is set", c ("muted"), Align::centre);
        label (g, "note", r.getCentreX(), r.getY() + 30.0f, "where it's used", c ("muted"), Align::centre);
        return;
    }

    const int index = params::indexOf (control.id.toStdString());
    if (index < 0)
        return;

    const auto& def = params::all()[static_cast<std::size_t> (index)];
    if (control.kind == "knob")
    {
        paintKnobControl (g, control, index, r, centre);
        return;
    }

    const float plain = plainValue (index);
    const bool changed = controller.changedParams.count (index) > 0;
    // Choices are stored as floats, so the value is rounded before comparing: 0.9999 still counts
    // as on.
    const bool on = std::lround (plain) == 1;

    if (control.kind == "stepper")
    {
        // A cell 60 wide gets a box of 48 with 6 at each side; one 40 wide gets 36 with 2 at each
        // side.
        const float boxWidth = std::min (r.getWidth() - 4.0f, 48.0f);
        paintStepper (g, { r.getX() + (r.getWidth() - boxWidth) / 2.0f, r.getY() + 4.0f, boxWidth, 20.0f },
                      formatValue (def, plain).replace (" st", ""), control.id, changed);
        label (g, "label", r.getCentreX(), r.getY() + 40.0f, def.label, c ("muted"), Align::centre);
    }
    else if (control.kind == "menu")
    {
        const bool bare = def.label == "Type" || def.label == "Wavetable" || def.label == "Shape";
        const auto prefix = bare ? juce::String() : juce::String (def.label) + ": ";
        paintMenu (g, r.reduced (2.0f, 0.0f), prefix + formatted (index), "menu:" + control.id, changed);
    }
    else if (control.kind == "segmented")
    {
        juce::StringArray items;
        // Only the wording of "Free" changes. Each choice still adds one item in order, so the
        // rounded value remains the selected segment.
        for (const auto& choice : def.choices)
            items.add (choice == "Free" ? (control.id.startsWith ("lfo") ? "Hz" : "ms") : juce::String (choice));
        paintSegmented (g, r.reduced (2.0f, 0.0f), items, static_cast<int> (std::lround (plain)), "seg:" + control.id,
                        c ("text"), c ("ground"), c ("field"), c ("line"), 1.0f);
    }
    else if (control.kind == "toggle")
    {
        paintToggle (g, r.getX() + 6.0f, r.getY() + 5.0f, on, "on:" + control.id);
        label (g, "label", r.getX() + 36.0f, r.getY() + 15.0f, def.label, c ("text"), Align::left);
    }
    else if (control.kind == "section")
    {
        paintToggle (g, r.getX() + 2.0f, r.getY() + 5.0f, on, "on:" + control.id);
        label (g, "title", r.getX() + 32.0f, r.getY() + 15.0f, def.label, c ("text"), Align::left);
        // A section holds two parameters: the switch uses the control's id and the menu its route,
        // each with its own hit name. An unknown route gives empty text and no changed mark.
        const int route = params::indexOf (control.route.toStdString());
        paintMenu (g, { r.getRight() - 114.0f, r.getY(), 114.0f, r.getHeight() }, "Route: " + formatted (route),
                   "menu:" + control.route, controller.changedParams.count (route) > 0);
    }
}

void QuorvaneView::paintKnobControl (juce::Graphics& g, const ControlSpec& control, int index,
                                     juce::Rectangle<float> area, juce::Point<float> centre)
{
    const auto& def = params::all()[static_cast<std::size_t> (index)];
    const auto name = "knob:" + control.id;
    const bool hover = hoverName == name;
    const bool dragged = drag && drag->param == index;

    // The dial is a scope of its own: a moving value repaints the dial, not its caption.
    const float reach = control.radius + knobRingGap + 2.5f;
    // The reach is the radius plus 12. The ring's centre line is at 9.5 and its stroke adds 1, so
    // the ink stays inside.
    const juce::Rectangle<float> dial (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach);
    paintWithin (g, dial.expanded (2.0f), { ScopeKey::Kind::dial, index },
                 [&] { paintKnob (g, centre.x, centre.y, control.radius, index, hover, dragged); });

    // The value is read here, outside the dial's scope, and only while hovered or dragged. A
    // resting caption reads no value, so a change then repaints just the dial.
    if (hover || dragged)
        label (g, "value", centre.x, centre.y + control.radius + 16.0f, formatted (index), c ("text"), Align::centre);
    else
        label (g, "label", centre.x, centre.y + control.radius + 15.0f,
               control.label.isNotEmpty() ? control.label : juce::String (def.label), c ("muted"), Align::centre);
    // The whole cell responds, not only the dial. Registering it outside the dial's scope means a
    // hover change repaints the caption too.
    hitAreas.emplace_back (area, name);
}

// Paints from the bottom up: cap, track, value arc, modulation arc, pointer dot, changed dot.
void QuorvaneView::paintKnob (juce::Graphics& g, float cx, float cy, float radius, int index, bool hover, bool drag)
{
    const auto& def = params::all()[static_cast<std::size_t> (index)];
    const float v = shown (index);
    const float a = knobAngle (v);
    const bool gliding = std::any_of (controller.glides.begin(), controller.glides.end(),
                                      [index] (const GuessController::Glide& glide) { return glide.param == index; });
    bool locked = false;
    if (! def.lockGroup.empty())
    {
        const int group = controller.engine.space.groupIndex (def.lockGroup);
        locked = group >= 0 && controller.engine.isLocked (group);
    }

    g.setColour (drag ? c ("knob-cap-drag") : hover ? c ("knob-cap-hover") : c ("knob-cap"));
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    const float trackRadius = radius + knobTrackGap;
    strokeArc (g, cx, cy, trackRadius, knobStartDegrees, -knobStartDegrees, knobTrackThickness, c ("line"));

    // Bipolar knobs fill from the top, others from the left end. At 0.25 the angle is -67.5, so
    // the arc runs from there to 0, or from -135 to there.
    const float start = isBipolar (def) ? 0.0f : knobStartDegrees;
    if (std::abs (a - start) >= minimumArcDegrees)
        strokeArc (g, cx, cy, trackRadius, std::min (a, start), std::max (a, start), knobTrackThickness,
                   gliding ? c ("accent") : locked ? c ("muted") : c ("text"));

    float modulation = 0.0f;
    // Sums the slots that have a source and point at this knob; 0 stands for no source and no
    // destination. Source and destination are read for every slot, which ties them all to this
    // dial, so rerouting a slot repaints it. The amount is read only for a matching slot, and that
    // is enough, because a slot can't start to match without one of the other two changing.
    for (const auto& slot : matrixSlots)
    {
        const long destination = std::lround (plainValue (slot.dst));
        if (std::lround (plainValue (slot.src)) != 0 && destination > 0
            && destination < static_cast<long> (modDestinations.size())
            && modDestinations[static_cast<std::size_t> (destination)] == index)
            modulation += plainValue (slot.amt);
    }
    if (std::abs (modulation) > 1e-4f)
    {
        // The arc stops at the end of the range: 0.8 with 0.3 of modulation is held at 1, so it
        // runs from 81 to 135 degrees.
        const float b = knobAngle (std::clamp (v + modulation, 0.0f, 1.0f));
        if (std::abs (b - a) >= minimumArcDegrees)
            strokeArc (g, cx, cy, radius + knobRingGap, std::min (a, b), std::max (a, b), 2.0f, c ("mod"));
    }

    const float dotRadius = std::max (0.17f * radius, 2.0f);
    const float radians = juce::degreesToRadians (a);
    g.setColour (locked ? c ("muted") : c ("text"));
    // The angle is measured from straight up and y grows downwards, hence sine for x and minus
    // cosine for y.
    g.fillEllipse (cx + 0.58f * radius * std::sin (radians) - dotRadius, cy - 0.58f * radius * std::cos (radians) - dotRadius,
                   2.0f * dotRadius, 2.0f * dotRadius);

    // Sits in the gap at the bottom of the track, and waits until the glide has ended.
    if (controller.changedParams.count (index) > 0 && ! gliding)
    {
        constexpr float changedDotRadius = 2.6f;
        g.setColour (c ("accent"));
        g.fillEllipse (cx - changedDotRadius, cy + trackRadius - changedDotRadius, 2.0f * changedDotRadius,
                       2.0f * changedDotRadius);
    }
}

} // namespace quorvane::ui
