/*
 * Draws the selected engine page: the module panels with their titles, tabs, padlocks and
 * relevance bars, then the controls on top. paintPage picks the page's spec and opens a paint
 * scope per module, and paintModule fills the panel before it opens a further scope per shown
 * control. What can be clicked is recorded while drawing, as named rectangles appended to
 * hitAreas, which paint() empties before it calls paintPage. The painters read the hover, drag and
 * rename state but do not change it.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/FadedLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvane::ui
{

namespace
{

constexpr float switchedOffOpacity = 0.38f;
// In tab order. controlShown compares these texts with a control's showValue, so a renamed tab
// hides the controls that still carry the old name.
const juce::StringArray envelopeTabNames { "Amp", "Mod", "Pitch" };

// Tabs count from 1: tab 1 gives "Amp", tab 3 "Pitch", and 0 or 4 an empty string.
juce::String envelopeTabName (int envelopeTab)
{
    return envelopeTab >= 1 && envelopeTab <= envelopeTabNames.size() ? envelopeTabNames[envelopeTab - 1] : juce::String();
}

// The closed or open padlock of a lock group at the panel's top right corner.
void paintLockIcon (juce::Graphics& g, float right, float top, bool locked)
{
    // Draws in the colour the caller has set. The left leg rises from the body's top edge to where
    // the arc begins.
    juce::Path shackle;
    shackle.startNewSubPath (right - 20.0f, top + 12.0f);
    shackle.lineTo (right - 20.0f, top + 9.5f);
    // A half circle of radius 3 around (right - 17, top + 9.5), in steps of 0.05 radians. The loop
    // may stop just short of the end, so the next line joins the arc to the right leg exactly.
    for (float a = -juce::MathConstants<float>::halfPi; a < juce::MathConstants<float>::halfPi; a += 0.05f)
        shackle.lineTo (right - 17.0f + 3.0f * std::sin (a), top + 9.5f - 3.0f * std::cos (a));
    shackle.lineTo (right - 14.0f, top + 9.5f);
    // The body starts at top + 12: a locked shackle reaches it, an open one ends 2 units above.
    shackle.lineTo (right - 14.0f, top + (locked ? 12.0f : 10.0f));
    g.strokePath (shackle, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const juce::Rectangle<float> body (right - 22.0f, top + 12.0f, 10.0f, 7.0f);
    if (locked)
        g.fillRect (body);
    else
        g.drawRect (body, 1.5f);
}

} // namespace

void QuorvaneView::paintPage (juce::Graphics& g)
{
    if (page < 0 || page >= static_cast<int> (pages.size()))
        return;

    const auto& spec = pages[static_cast<std::size_t> (page)];
    // Panels are taller or shorter depending on whether the keyboard strip's room is free.
    const auto panelHeight = keyboardStripFree() ? spec.heightKb : spec.heightNoKb;
    for (std::size_t m = 0; m < spec.modules.size(); ++m)
    {
        const auto& module = spec.modules[m];
        const juce::Rectangle<float> panel (module.x, spec.top, module.width, panelHeight);
        // The scope must cover what the module draws: one unit more for the dashed outline, which
        // straddles the panel's edge, and the ink of controls that reach past it. Controls hidden
        // at the moment count too, so the bounds do not change with the tab.
        auto moduleBounds = panel.expanded (1.0f);
        for (const auto& control : spec.controls)
            if (control.module == module.id)
                moduleBounds = moduleBounds.getUnion (controlInkBounds (control));

        // The scope is identified by the module's position in the page's list; the kind keeps it
        // apart from a control with the same number.
        paintWithin (g, moduleBounds, { ScopeKey::Kind::module, static_cast<int> (m) },
                     [&] { paintModule (g, spec, module, panel); });
    }
}

void QuorvaneView::paintModule (juce::Graphics& g, const PageSpec& spec, const ModuleSpec& module,
                                juce::Rectangle<float> panel)
{
    const auto& engine = controller.engine;
    // A group the engine does not know has a negative index and counts as unlocked.
    const auto isLockedGroup = [&engine] (const juce::String& group) {
        const int gi = engine.space.groupIndex (group.toStdString());
        return gi >= 0 && engine.isLocked (gi);
    };
    const auto plainOf = [this] (const juce::String& id) { return plainValue (params::indexOf (id.toStdString())); };

    const float right = panel.getRight(), top = spec.top;

    // A tabbed module shows the lock of the selected tab's group alone; other modules take their
    // whole list.
    juce::StringArray groups;
    if (module.tabs)
        groups.add (envelopeTab >= 1 && envelopeTab <= module.lockGroups.size() ? module.lockGroups[envelopeTab - 1]
                                                                                  : juce::String());
    else
        groups = module.lockGroups;

    // One locked group is enough to give the panel its dashed outline.
    const bool locked = std::any_of (groups.begin(), groups.end(), isLockedGroup);
    g.setColour (c ("panel"));
    g.fillRect (panel);
    if (locked)
    {
        // The dashed stroke, 3 units on and 3 off, comes out as a closed shape, so it is filled
        // and not stroked.
        juce::Path outline, dashed;
        outline.addRectangle (panel);
        const float dashes[] { 3.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (c ("muted"));
        g.fillPath (dashed);
    }

    // The title starts at 10 units, or at 38 to clear the switch, which spans 9 to 31.
    float titleX = module.x + 10.0f;
    if (module.onParam.isNotEmpty())
    {
        paintToggle (g, module.x + 9.0f, top + 8.0f, std::lround (plainOf (module.onParam)) == 1, "on:" + module.onParam);
        titleX = module.x + 38.0f;
    }
    label (g, "title", titleX, top + 18.0f, module.title, c ("text"), Align::left);

    // envelopeTab counts from 1 but segments from 0, so the first tab's hit area is named
    // "envtab:0".
    if (module.tabs)
        paintSegmented (g, { module.x + 104.0f, top + 5.0f, 180.0f, 19.0f }, envelopeTabNames, envelopeTab - 1,
                        "envtab", c ("text"), c ("ground"), c ("field"), c ("line"), 1.0f);

    for (const auto& group : groups)
    {
        const int gi = engine.space.groupIndex (group.toStdString());
        const bool groupLocked = gi >= 0 && engine.isLocked (gi);
        const auto name = "lock:" + group;
        g.setColour (groupLocked || hoverName == name ? c ("text") : c ("muted"));
        paintLockIcon (g, right, top, groupLocked);
        // The target is 18 by 21 units, larger than the 10-unit-wide padlock inside it.
        hitAreas.emplace_back (juce::Rectangle<float> (right - 26.0f, top + 2.0f, 18.0f, 21.0f), name);

        // The relevance list comes from the engine and may be shorter than the group list.
        if (group == "matrix" || gi < 0)
            continue;
        float r = gi < static_cast<int> (relevance.size()) ? relevance[static_cast<std::size_t> (gi)] : 0.0f;
        // std::clamp lets a NaN through, which would then become the bar's width.
        r = std::isfinite (r) ? r : 0.0f;
        g.setColour (c ("line"));
        g.fillRect (right - 56.0f, top + 13.0f, 24.0f, 3.0f);
        g.setColour (r >= 0.4f ? c ("text") : c ("muted"));
        // The bar fills a 24-unit track: 0.5 gives 12 units, and 1.7 stays at the full 24. From
        // 0.4 on it is drawn in the stronger colour.
        g.fillRect (right - 56.0f, top + 13.0f, 24.0f * std::clamp (r, 0.0f, 1.0f), 3.0f);
        hitAreas.emplace_back (juce::Rectangle<float> (right - 58.0f, top + 7.0f, 28.0f, 15.0f), "rel:" + group);
    }

    if (module.id == "matrix")
        paintMatrix (g, panel);
    else if (module.id == "macros")
        paintMacros (g, panel);

    // A switched-off module's controls are faded each in a layer of its own:
    // one moving knob then repaints a small layer, not the whole panel's.
    const bool dimmed = module.onParam.isNotEmpty() && std::lround (plainOf (module.onParam)) == 0;
    // k runs over the whole page's controls, not this module's, so a scope number belongs to one
    // control of the page.
    for (std::size_t k = 0; k < spec.controls.size(); ++k)
    {
        const auto& control = spec.controls[k];
        if (control.module != module.id || ! controlShown (control))
            continue;
        const auto inkBounds = controlInkBounds (control);
        paintWithin (g, inkBounds, { ScopeKey::Kind::control, static_cast<int> (k) }, [&] {
            // The layer has to live until paintControl has drawn into it, hence its place at the
            // top of the lambda.
            std::optional<FadedLayer> faded;
            if (dimmed)
                faded.emplace (g, inkBounds, switchedOffOpacity, layerAreas);
            paintControl (g, control, module);
        });
    }
}

bool QuorvaneView::controlShown (const ControlSpec& control) const
{
    if (control.showKey.isEmpty())
        return true;
    // The envelope display draws the envelope of the selected tab, so it shows on every tab.
    if (control.showKey == "envelopeTab")
        return control.kind == "display" || control.showValue == envelopeTabName (envelopeTab);

    // The condition compares the parameter's displayed text, not its number: changing how a value
    // is worded also changes which controls show. An unknown parameter leaves the control visible.
    const int index = params::indexOf (control.showKey.toStdString());
    return index < 0 || control.showValue == formatted (index);
}

void QuorvaneView::paintMacros (juce::Graphics& g, juce::Rectangle<float> panel)
{
    for (int i = 0; i < 4; ++i)
    {
        // A grid of two columns 80 units apart and two rows 92 apart; macro 4 (i = 3) sits at 128,
        // 168 from the panel's corner. renameBounds places the text field with the same steps, so
        // change both together.
        const float cx = panel.getX() + 48.0f + 80.0f * static_cast<float> (i % 2);
        const float cy = panel.getY() + 76.0f + 92.0f * static_cast<float> (i / 2);
        const auto id = "macro" + juce::String (i + 1);
        const int index = params::indexOf (id.toStdString());
        if (index < 0)
            continue;

        const auto name = "knob:" + id;
        const bool hover = hoverName == name;
        const bool dragged = drag && drag->param == index;
        paintKnob (g, cx, cy, 15.0f, index, hover, dragged);
        // Added before the rename check, so the knob keeps its hit area while its name is being
        // edited.
        hitAreas.emplace_back (juce::Rectangle<float> (cx - 38.0f, cy - 30.0f, 76.0f, 46.0f), name);

        // The text field covers the name's place, so neither the name nor its hit area is needed
        // there.
        if (renameIndex == i)
            continue;
        // The value replaces the name under the pointer, and during a drag even when the pointer
        // has left the knob.
        if (hover || dragged)
            label (g, "value", cx, cy + 33.0f, formatted (index), c ("text"), Align::centre);
        else
            label (g, "label", cx, cy + 32.0f, shownMacroName (i), c ("text"), Align::centre);
        // This name counts from 0 while the parameter id counts from 1: "rename:0" belongs to
        // "macro1".
        hitAreas.emplace_back (juce::Rectangle<float> (cx - 38.0f, cy + 20.0f, 76.0f, 16.0f), "rename:" + juce::String (i));
    }

    label (g, "note", panel.getX() + 10.0f, panel.getBottom() - 30.0f, "Yours alone: the guess", c ("muted"), Align::left);
    label (g, "note", panel.getX() + 10.0f, panel.getBottom() - 16.0f, "never moves a macro.", c ("muted"), Align::left);
}

} // namespace quorvane::ui
