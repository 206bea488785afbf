/*
 * Works out which parts of the view need repainting, so that a small change doesn't redraw the
 * whole canvas. Painting leaves records behind: paintWithin stores each scope's bounds, hit areas
 * and layers, and noteRead stores where each parameter was read. Between frames, collectDamage
 * compares the current state with what it last saw and gathers regions in damage, while changes
 * tied to a name go to inputDamage. Until regionsKnown is set, the lookups fall back to the whole
 * canvas.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"

#include <algorithm>
#include <iterator>

namespace quorvane::ui
{

namespace
{

const juce::Rectangle<float> canvasArea (0.0f, 0.0f, static_cast<float> (EditorView::canvasWidth),
                                         static_cast<float> (EditorView::canvasHeight));
// The header, the guess panel and the row of page tabs above the modules.
const juce::Rectangle<float> panelsArea (0.0f, 0.0f, 1100.0f, 290.0f);

} // namespace

// Holds state whose change repaints the whole canvas; collectDamage compares it with the last one.
QuorvaneView::FrameShape QuorvaneView::frameShape() const
{
    FrameShape shape;
    shape.keyboard = keyboardShown();
    // The locks are packed into 64 bits, so groups past the 64th aren't tracked. Groups 0 and 3
    // locked give the value 9.
    const auto groups = std::min<std::size_t> (params::lockGroups().size(), 64);
    for (std::size_t i = 0; i < groups; ++i)
        if (controller.engine.isLocked (static_cast<int> (i)))
            shape.locks |= std::uint64_t { 1 } << i;
    shape.undoVisible = undoVisible;
    shape.noAudioNotice = noAudioNotice;
    return shape;
}

// History and events are compared by size alone, so an edit inside an entry is noticed only
// through another field or through controllerChanged.
QuorvaneView::PanelShape QuorvaneView::panelShape() const
{
    const auto& engine = controller.engine;
    PanelShape shape;
    shape.history = engine.history.size();
    shape.events = engine.events.size();
    shape.current = engine.current;
    shape.best = bestIndex;
    shape.confidence = engine.lastConfidence;
    shape.search = controller.search;
    shape.busy = controller.busy;
    shape.comparing = controller.comparing;
    shape.hint = controller.hint ? static_cast<int> (*controller.hint) : -1;
    shape.linePosition = controller.line ? controller.line->position : -1.0;
    // No gallery is -2 rather than -1, so that opening one whose selected is -1 still counts as a
    // change.
    shape.gallerySelected = controller.gallery ? controller.gallery->selected : -2;
    shape.generation = controller.generation;
    shape.playing = previewPlaying;
    return shape;
}

void QuorvaneView::damageArea (juce::Rectangle<float> area)
{
    // Rounds outwards, then adds a pixel for soft edges: x from 10.2 to 14.2 becomes 10 to 15,
    // then 9 to 16.
    damage.add (area.getSmallestIntegerContainer().expanded (1));
}

void QuorvaneView::damageParameter (int index)
{
    if (! regionsKnown)
    {
        damageArea (canvasArea);
        return;
    }
    // These regions were rounded and padded by noteRead, so they go in as they are. A parameter no
    // scope has read adds nothing.
    if (index >= 0 && index < static_cast<int> (readRegions.size()))
        for (const auto& region : readRegions[static_cast<std::size_t> (index)])
            damage.add (region);
}

// Each block compares a piece of state with its stored copy, adds damage for the difference and
// then updates the copy. Leaving out an update would repaint the same area on each call.
void QuorvaneView::collectDamage (bool controllerChanged, double now)
{
    // A knob changes colour when its glide is set and when it ends; its value
    // moves once the glide's staggered start has passed.
    glidingNow.clear();
    for (const auto& glide : controller.glides)
    {
        glidingNow.push_back (glide.param);
        if (glide.startMs <= now)
            damageParameter (glide.param);
    }
    // The symmetric difference needs sorted input, and sorting also makes the comparison
    // independent of the order of the glides. From 3 and 7 to 3 and 9, it yields 7 and 9.
    std::sort (glidingNow.begin(), glidingNow.end());
    if (glidingNow != glidingSeen)
    {
        std::vector<int> setOrEnded;
        std::set_symmetric_difference (glidingNow.begin(), glidingNow.end(), glidingSeen.begin(), glidingSeen.end(),
                                       std::back_inserter (setOrEnded));
        for (int index : setOrEnded)
            damageParameter (index);
        // Swapping reuses both buffers; glidingNow is cleared on the next call.
        std::swap (glidingNow, glidingSeen);
    }
    if (controller.changedParams != changedSeen)
    {
        // The first loop finds indices that were added and the second those removed, so the stored
        // set may be replaced only after both.
        for (int index : controller.changedParams)
            if (changedSeen.count (index) == 0)
                damageParameter (index);
        for (int index : changedSeen)
            if (controller.changedParams.count (index) == 0)
                damageParameter (index);
        changedSeen = controller.changedParams;
    }

    const bool tooltipNow = tooltipShown (now);
    const auto frame = frameShape();
    if (! (frame == lastFrameShape) || tooltipNow != tooltipShownSeen || relevance != relevanceSeen)
        damageArea (canvasArea);
    lastFrameShape = frame;
    if (relevance != relevanceSeen)
        relevanceSeen = relevance;
    tooltipShownSeen = tooltipNow;

    // The controller notifies on every tick of a glide; anything else it
    // notifies about may show in the panels.
    const auto panel = panelShape();
    if (! (panel == lastPanelShape) || (controllerChanged && controller.glides.empty() && ! controller.busy))
        damageArea (panelsArea);
    lastPanelShape = panel;

    damageMotions (now);
}

void QuorvaneView::damageWhereDrawn (const juce::String& name)
{
    if (name.isEmpty())
        return;
    const auto drawnIn = regionsKnown ? innermostScopesDrawing (name) : std::vector<juce::Rectangle<float>>();
    // An empty list means the place isn't known, or that some of it was drawn outside any scope,
    // so the whole canvas is taken.
    if (drawnIn.empty())
        inputDamage.add (canvasArea.getSmallestIntegerContainer());
    for (const auto& bounds : drawnIn)
        inputDamage.add (bounds.getSmallestIntegerContainer().expanded (1));
}

// Returns the smallest recorded scopes that registered the name, or nothing when one of its hit
// areas belongs to no scope, since the list would then be incomplete.
std::vector<juce::Rectangle<float>> QuorvaneView::innermostScopesDrawing (const juce::String& name) const
{
    const auto recorded = [this] (const HitArea& hit) {
        return std::any_of (scopes.begin(), scopes.end(), [&hit] (const auto& scope) {
            const auto& hits = scope.second.hits;
            return std::find (hits.begin(), hits.end(), hit) != hits.end();
        });
    };
    const bool everyOneScoped = std::all_of (hitAreas.begin(), hitAreas.end(), [&] (const HitArea& hit) {
        return hit.second != name || recorded (hit);
    });
    if (! everyOneScoped)
        return {};

    const auto named = [&name] (const HitArea& hit) { return hit.second == name; };
    std::vector<juce::Rectangle<float>> drawnIn;
    for (const auto& [key, record] : scopes)
        if (std::any_of (record.hits.begin(), record.hits.end(), named))
            drawnIn.push_back (record.bounds);

    // Scopes nest (a module holds its controls): one that holds another that drew the name adds nothing.
    std::vector<juce::Rectangle<float>> innermost;
    for (const auto& bounds : drawnIn)
    {
        // The inequality stops a rectangle from counting as inside itself; two scopes with equal
        // bounds are both kept.
        const auto heldInside = [&bounds] (const auto& other) { return other != bounds && bounds.contains (other); };
        if (std::none_of (drawnIn.begin(), drawnIn.end(), heldInside))
            innermost.push_back (bounds);
    }
    return innermost;
}

void QuorvaneView::damageFocusRing (const juce::String& name)
{
    // The ring lies 3 units outside the hit area; its stroke is 2 wide.
    constexpr float ringReach = 3.0f + 2.0f;
    for (const auto& hit : hitAreas)
        if (hit.second == name)
            inputDamage.add (hit.first.expanded (ringReach).getSmallestIntegerContainer().expanded (1));
}

// Grows the regions until each layer they touch lies wholly inside. With layers at 0 to 10 and 8
// to 18, a region at 2 to 3 takes in the first and through it the second. A layer that has been
// added is contained from then on, so the loop ends.
void QuorvaneView::takeInWholeLayers (juce::RectangleList<int>& regions) const
{
    // Layers overlap (a knob's caption box reaches over its neighbour's), so one
    // taken in may reach another.
    for (bool grown = true; grown;)
    {
        grown = false;
        for (const auto& layer : layerAreas)
            if (regions.intersectsRectangle (layer) && ! regions.containsRectangle (layer))
            {
                regions.add (layer);
                grown = true;
            }
    }
}

void QuorvaneView::noteRead (int index) const
{
    if (scopeStack.empty() || index < 0 || index >= static_cast<int> (readRegions.size()))
        return;
    // The read belongs to the innermost open scope only. Outside a scope nothing is recorded, and
    // the search keeps repeated paints from adding the same region twice.
    const auto region = scopeStack.back().getSmallestIntegerContainer().expanded (1);
    auto& regions = readRegions[static_cast<std::size_t> (index)];
    if (std::find (regions.begin(), regions.end(), region) == regions.end())
        regions.push_back (region);
}

// Runs paintScope with its scope open, or skips it in a partial frame that doesn't touch the
// bounds. The callback may thus not run at all, so nothing else should depend on its side effects.
void QuorvaneView::paintWithin (juce::Graphics& g, juce::Rectangle<float> bounds, ScopeKey key,
                                const std::function<void()>& paintScope)
{
    if (partialPaint && ! g.clipRegionIntersects (bounds.getSmallestIntegerContainer()))
    {
        if (const auto found = scopes.find (key); found != scopes.end())
        {
            // Puts back what the skipped scope registered last time, at the same place in the
            // order, so hitAreas and layerAreas stay complete.
            hitAreas.insert (hitAreas.end(), found->second.hits.begin(), found->second.hits.end());
            layerAreas.insert (layerAreas.end(), found->second.layers.begin(), found->second.layers.end());
        }
        return;
    }

    // Positions are kept as offsets because the vectors may reallocate while painting. With 4 hits
    // before and 7 after, the last 3 are recorded, including those of nested scopes, which an
    // outer scope must put back when it is skipped whole.
    const auto firstHit = static_cast<std::ptrdiff_t> (hitAreas.size());
    const auto firstLayer = static_cast<std::ptrdiff_t> (layerAreas.size());
    scopeStack.push_back (bounds);
    {
        // The scope's ink lies within its bounds: clipping a partial frame to
        // them changes no pixel, and spares every path the intersection with
        // the frame's whole list of changed regions.
        juce::Graphics::ScopedSaveState clipped (g);
        if (partialPaint)
            g.reduceClipRegion (bounds.getSmallestIntegerContainer());
        paintScope();
    }
    scopeStack.pop_back();
    auto& record = scopes[key];
    record.bounds = bounds;
    record.hits.assign (hitAreas.begin() + firstHit, hitAreas.end());
    record.layers.assign (layerAreas.begin() + firstLayer, layerAreas.end());
}

void QuorvaneView::repaintWhole()
{
    repaint();
    repaintWindowCorner();
}

// Passes the regions on but doesn't clear damage. With none gathered, the window corner is left
// alone too.
void QuorvaneView::repaintDamage()
{
    if (damage.isEmpty())
        return;
    for (const auto& region : damage)
        repaint (region);
    repaintWindowCorner();
}

void QuorvaneView::repaintWindowCorner()
{
    getTopLevelComponent()->repaint (0, 0, 1, 1);
}

// Bounds for a control's ink, which for a knob goes beyond its cell. A radius of 20 gives a reach
// of 32 around the centre, joined with a caption box 96 wide that starts 20 below it.
juce::Rectangle<float> QuorvaneView::controlInkBounds (const ControlSpec& control) const
{
    const bool withKeyboard = keyboardStripFree();
    auto bounds = withKeyboard ? control.rect : control.rectNoKb;
    if (control.kind == "knob")
    {
        const auto centre = withKeyboard ? control.centre : control.centreNoKb;
        // The track, the modulation ring and their strokes, then the caption or value below.
        const float reach = control.radius + 12.0f;
        bounds = bounds.getUnion ({ centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach });
        bounds = bounds.getUnion ({ centre.x - 48.0f, centre.y + control.radius, 96.0f, 26.0f });
    }
    return bounds.expanded (3.0f);
}

} // namespace quorvane::ui
