/*
 * Paints the guess panel: the strip of past sounds, the confidence figure, preview controls,
 * answer or comparison buttons, the Guess next sticker and the hint chips. paintGuessPanel picks
 * ink, ground and hover colours from the current temperature band and hands them to the painters
 * that need them, so those parts agree. Painters add named rectangles to hitAreas as they draw,
 * and some read pressedName or hoverName to choose a look. A past sound is known both by its index
 * in the engine's history and by its place among the shown entries; shownEntries links the two.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/ViewTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvane::ui
{

namespace
{

// 24 to 864 across and 56 to 152 down. Items are drawn clipped to this, and their hit areas are
// cut to it as well.
const juce::Rectangle<float> stripClip (24.0f, 56.0f, 840.0f, 96.0f);
// Less than the clip's 840, as the first item's centre is already 14 inside its left edge.
// Overflow and the thumb's size are measured against this width.
constexpr float stripVisibleWidth = 784.0f;
constexpr float stripBaseline = 96.0f;
constexpr float firstItemX = 38.0f;
constexpr float scrollBarWidth = 840.0f;
// The Guess next sticker: its body at rest, and how far the body and its shadow
// move when it is hovered or pressed.
const juce::Rectangle<float> stickerBody (612.0f, 168.0f, 240.0f, 56.0f);
constexpr float stickerCorner = 28.0f;
constexpr float stickerOutline = 2.0f;
struct StickerPose
{
    float offset; // of the body, down and right
    float shadow; // of the shadow, beyond the body
};
// In all three poses offset plus shadow is 4, so the shadow stays where it is while the body moves
// over it: 0 + 4, -1 + 5 and 4 + 0. A new pose should keep that sum.
constexpr StickerPose stickerAtRest { 0.0f, 4.0f };
constexpr StickerPose stickerHovered { -1.0f, 5.0f };
constexpr StickerPose stickerPressed { 4.0f, 0.0f };
constexpr double busyLabelDelayMs = 150.0;
constexpr double dotStepMs = 125.0;

const juce::PathStrokeType markStroke (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

juce::Colour bandColour (const std::array<juce::Colour, 4>& colours, int bandIndex)
{
    // The clamp keeps a band outside 0 to 3 from reading past the array.
    return colours[static_cast<std::size_t> (std::clamp (bandIndex, 0, 3))];
}

juce::Path itemShape (bool square, float x, float radius)
{
    // Centred on the strip's baseline at x, with radius as half the side of a square or half the
    // width of a circle.
    juce::Path shape;
    if (square)
        shape.addRectangle (x - radius, stripBaseline - radius, 2.0f * radius, 2.0f * radius);
    else
        shape.addEllipse (x - radius, stripBaseline - radius, 2.0f * radius, 2.0f * radius);
    return shape;
}

bool isAnswered (const guess::HistoryEntry& entry)
{
    // Either a rating or one of the two answers without a rating, slider (1) and pick from four
    // (2), counts.
    return entry.rating.has_value() || entry.answer == 1 || entry.answer == 2;
}

float baseRadius (const guess::HistoryEntry& entry)
{
    // Tested before the rating, so an entry that has both gets the fixed size. Otherwise ratings 1
    // to 5 give radii 7 to 15, and an unanswered entry gets 5.
    if (entry.answer == 1 || entry.answer == 2)
        return 9.0f;
    if (entry.rating)
        return 5.0f + 2.0f * static_cast<float> (static_cast<int> (*entry.rating));
    return 5.0f;
}

} // namespace

// Shown entries -----------------------------------------------------------------------------------------

std::vector<int> QuorvaneView::shownEntries() const
{
    // The values are history indices in ascending order, and their positions are the places on the
    // strip. If entries 0 and 2 of three are shown, the result is 0, 2.
    std::vector<int> shown;
    const auto& history = controller.engine.history;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].shown)
            shown.push_back (static_cast<int> (i));
    return shown;
}

int QuorvaneView::displayNumber (int historyIndex) const
{
    const auto shown = shownEntries();
    const auto found = std::find (shown.begin(), shown.end(), historyIndex);
    // Numbers start at 1, and 0 means the entry is not shown. With 0 and 2 shown, entry 2 is
    // number 2 and entry 1 gives 0.
    return found == shown.end() ? 0 : static_cast<int> (found - shown.begin()) + 1;
}

int QuorvaneView::historyItemCount() const
{
    // A line or gallery awaiting an answer takes one extra place at the end, a single one even if
    // both are set. paintHistoryStrip recognises it as the item past the shown entries.
    return static_cast<int> (shownEntries().size()) + (controller.line || controller.gallery ? 1 : 0);
}

// Helpers shared by the panel's painters -----------------------------------------------------------------

juce::Font QuorvaneView::fontAtPointSize (const char* styleName, float pointSize)
{
    const auto& theme = Theme::get();
    const auto font = theme.font (styleName);
    const auto found = theme.styles.find (styleName);
    // An unknown style, or one without a positive size, keeps its font as it is; the size is the
    // divisor below.
    if (found == theme.styles.end() || found->second.size <= 0.0f)
        return font;
    // Scales the height by the ratio of sizes, so a style of size 14 asked for at 11 gets 11/14 of
    // its height.
    return font.withHeight (font.getHeight() * pointSize / found->second.size);
}

void QuorvaneView::strokeDashed (juce::Graphics& g, const juce::Path& shape, juce::Colour ink)
{
    static constexpr float dashes[] { 2.0f, 2.5f };
    juce::Path dashed;
    // Turns the dashes, 2 long with gaps of 2.5, into an outline with its own area, which is why
    // the result is filled and not stroked. The inside of the shape is left untouched, so callers
    // fill it first.
    markStroke.createDashedStroke (dashed, shape, dashes, 2);
    g.setColour (ink);
    g.fillPath (dashed);
}

juce::String QuorvaneView::sureText (float confidence)
{
    // A confidence that is not finite reads as 0%, since converting it to an int would be
    // undefined. 0.874 gives 87%.
    const float percent = std::isfinite (confidence) ? std::nearbyint (confidence * 100.0f) : 0.0f;
    return juce::String (static_cast<int> (percent)) + "% sure";
}

juce::String QuorvaneView::mattersMostText() const
{
    const auto& groups = params::lockGroups();
    // The two lists may differ in length; indices beyond the shorter one are ignored.
    const std::size_t n = std::min (relevance.size(), groups.size());
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < n; ++i)
        if (relevance[i] >= 0.4f)
            candidates.push_back (i);
    // Highest first, with ties kept in group order. Relevances 0.5, 0.3, 0.9 and 0.5 leave groups
    // 0, 2 and 3, sorted as 2, 0, 3, and the text names groups 2 and 0.
    std::stable_sort (candidates.begin(), candidates.end(),
                      [this] (std::size_t a, std::size_t b) { return relevance[a] > relevance[b]; });
    if (candidates.empty())
        return "Nothing stands out yet";

    juce::StringArray labels;
    for (std::size_t k = 0; k < std::min<std::size_t> (2, candidates.size()); ++k)
        labels.add (groups[candidates[k]].label);
    return "Matters most: " + labels.joinIntoString (", ");
}

// The panel -----------------------------------------------------------------------------------------------

void QuorvaneView::paintGuessPanel (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto ink = bandColour (theme.temperatureText, band);
    const auto ground = bandColour (theme.temperatureGround, band);
    const auto hover = bandColour (theme.temperatureHover, band);

    // Has to come first, as it fills the whole panel and would cover anything painted earlier.
    paintTemperatureGround (g);
    paintHistoryStrip (g, ink, ground);
    paintSureFigure (g, ink);
    paintPreviewControls (g, ink, ground, hover);

    // While comparing, these two buttons take the place of the normal answer controls. The names
    // differ in the last digit: 1 for warmer, 0 for colder.
    if (controller.comparing)
    {
        label (g, "heading", 260.0f, 171.0f, "Warmer or colder than the best?", ink, Align::left);
        paintBandPill (g, { 260.0f, 184.0f, 160.0f, 40.0f }, "Warmer than best", "abr:1", false, ink, ground, hover,
                       false, true, false);
        paintBandPill (g, { 428.0f, 184.0f, 160.0f, 40.0f }, "Colder than best", "abr:0", false, ink, ground, hover,
                       false, true, false);
    }
    else
    {
        paintAnswer (g, ink, ground, hover);
    }

    paintGuessSticker (g);
    paintHints (g, ink, ground, hover);
}

void QuorvaneView::paintTemperatureGround (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto current = bandColour (theme.temperatureGround, band);
    const float duration = theme.duration ("temperatureChange");
    const double elapsed = nowMs() - bandChangeMs;
    // A negative bandChangeMs means there is no change to animate, and a duration of zero skips
    // the animation, which also avoids dividing by it. Otherwise p runs from 0 to 1: 100 ms into a
    // change of 400 ms it is 0.25.
    const float p = bandChangeMs < 0.0 || duration <= 0.0f
                        ? 1.0f
                        : static_cast<float> (std::clamp (elapsed / duration, 0.0, 1.0));

    if (p < 1.0f)
    {
        // The old colour fills the panel and the new one grows over it from the left edge, by the
        // eased share of the width.
        g.setColour (bandColour (theme.temperatureGround, previousBand));
        g.fillRect (tables::guessPanelArea);
        g.setColour (current);
        g.fillRect (tables::guessPanelArea.withWidth (tables::guessPanelArea.getWidth() * theme.ease ("legato", p)));
        return;
    }
    g.setColour (current);
    g.fillRect (tables::guessPanelArea);
}

void QuorvaneView::paintHistoryStrip (juce::Graphics& g, juce::Colour ink, juce::Colour ground)
{
    const auto& history = controller.engine.history;
    const auto shown = shownEntries();
    const int count = historyItemCount();
    const auto strip = historyStrip();
    const float spacing = strip.cellWidth;
    const float overflow = strip.contentWidth - stripVisibleWidth;
    // Unless scrolled by hand, the strip stays at its far end, where the newest item is. A manual
    // position is clamped again here because the content may have changed since it was set.
    const float scroll = historyScrollManual ? std::clamp (historyScroll, 0.0f, strip.largestScroll) : strip.largestScroll;
    // With no items, the max treats the strip as if it had one, so lastX stays usable for the line
    // and the opening text.
    const float lastX = firstItemX + static_cast<float> (std::max (count - 1, 0)) * spacing - scroll;

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (stripClip.toNearestIntEdges());

        g.setColour (ink);
        g.drawLine (24.0f, stripBaseline, std::min (lastX + 40.0f, 864.0f), stripBaseline, 1.5f);

        // Once items stand closer than 34 apart they shrink in proportion: a spacing of 17 halves
        // them. They never grow beyond full size.
        const float sizeFactor = std::min (1.0f, spacing / 34.0f);
        const float enterMs = Theme::get().duration ("enter");
        for (int i = 0; i < count; ++i)
        {
            const float x = firstItemX + static_cast<float> (i) * spacing - scroll;
            const juce::Rectangle<float> itemArea (x - 12.0f, 60.0f, 24.0f, 72.0f);
            // An item wholly outside the clip would be invisible yet clickable.
            if (! itemArea.intersects (stripClip))
                continue;

            float grow = 1.0f;
            // Only the last item grows in; a negative historyEnterMs means none is entering. A
            // zero duration goes straight to the end instead of dividing by zero.
            if (i == count - 1 && historyEnterMs >= 0.0)
            {
                const double u = enterMs > 0.0f ? (nowMs() - historyEnterMs) / enterMs : 1.0;
                grow = Theme::get().ease ("marcato", static_cast<float> (std::clamp (u, 0.0, 1.0)));
            }

            // The extra place for a pending line or gallery: a dashed mark with no hit area and no
            // history entry, so it must be handled before shown is indexed.
            if (i >= static_cast<int> (shown.size()))
            {
                const auto mark = itemShape (false, x, 5.0f * grow * sizeFactor);
                g.setColour (ground);
                g.fillPath (mark);
                strokeDashed (g, mark, ink);
                continue;
            }

            const int h = shown[static_cast<std::size_t> (i)];
            paintHistoryItem (g, history[static_cast<std::size_t> (h)], h, i + 1, x, grow * sizeFactor, ink, ground);
            // The name holds the history index h, while the number painted is i + 1, the same as
            // displayNumber(h), so the strip and the tooltip agree.
            hitAreas.emplace_back (itemArea.getIntersection (stripClip), "hist:" + juce::String (h));
        }
    }

    if (overflow > 0.0f)
    {
        g.setColour (ink.withMultipliedAlpha (0.3f));
        g.fillRect (24.0f, 146.0f, scrollBarWidth, 2.0f);
        // The thumb has the share of the bar that the visible width has of the content, but at
        // least 24. Content of 1568 gives 840 * 784 / 1568 = 420.
        const float w = std::max (24.0f, scrollBarWidth * stripVisibleWidth / strip.contentWidth);
        // Maps the scroll to the travel left beside the thumb. With that thumb and an overflow of
        // 784, a scroll of 392 puts it at 24 + 420 / 2 = 234. The enclosing test keeps the divisor
        // above zero.
        const float thumbX = 24.0f + (scrollBarWidth - w) * scroll / overflow;
        g.setColour (ink);
        g.fillRoundedRectangle (thumbX, 145.0f, w, 4.0f, 2.0f);
        // Taller than the drawn bar, 14 against 4, to make it easier to grab.
        hitAreas.emplace_back (juce::Rectangle<float> (24.0f, 140.0f, scrollBarWidth, 14.0f), "histbar");
    }

    // Also false when nothing is shown yet, so the text appears on an empty strip too.
    const bool anyAnswer = std::any_of (shown.begin(), shown.end(), [&history] (int h) {
        return isAnswered (history[static_cast<std::size_t> (h)]);
    });
    if (! anyAnswer)
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (stripClip.toNearestIntEdges());
        // Starts 24 after the last item but not left of 70: a lone item at 38 would give 62, so 70
        // is used.
        text (g, fontAtPointSize ("label", 12.0f), std::max (70.0f, lastX + 24.0f), 142.0f,
              "Every search starts cold. Pick the closest, then guess again.", ink, Align::left);
    }
}

void QuorvaneView::paintHistoryItem (juce::Graphics& g, const guess::HistoryEntry& entry, int historyIndex,
                                     int number, float x, float scaleFactor, juce::Colour ink, juce::Colour ground)
{
    const float r = baseRadius (entry) * scaleFactor;
    const auto shape = itemShape (entry.kind == 1, x, r);
    if (isAnswered (entry))
    {
        const auto& theme = Theme::get();
        // Filled by the entry's own confidence, not the panel's current band, so the strip keeps a
        // record of how warm each answer was.
        g.setColour (bandColour (theme.temperatureGround, theme.temperatureBand (entry.confidence)));
        g.fillPath (shape);
        g.setColour (ink);
        g.strokePath (shape, markStroke);
    }
    else
    {
        g.setColour (ground);
        g.fillPath (shape);
        strokeDashed (g, shape, ink);
    }

    g.setColour (ink);
    // A ring 5 units outside the mark, following its scaled radius. It is round for square marks
    // as well.
    if (historyIndex == bestIndex)
        g.drawEllipse (x - r - 5.0f, stripBaseline - r - 5.0f, 2.0f * (r + 5.0f), 2.0f * (r + 5.0f), 2.0f);

    const bool current = historyIndex == controller.engine.current;
    if (current)
    {
        juce::Path triangle;
        triangle.addTriangle (x - 5.0f, 122.0f, x + 5.0f, 122.0f, x, 115.0f);
        g.fillPath (triangle);
    }
    if (current || hoverName == "hist:" + juce::String (historyIndex))
        label (g, "index", x, 142.0f, juce::String (number), ink, Align::centre);
}

void QuorvaneView::paintSureFigure (juce::Graphics& g, juce::Colour ink)
{
    // The text gets the raw value because sureText does its own check for values that are not
    // finite.
    const float level = std::isfinite (confidence) ? confidence : 0.0f;
    g.setColour (ink);
    g.fillEllipse (896.0f - 11.0f, 80.0f - 11.0f, 22.0f, 22.0f);
    g.drawRoundedRectangle (896.0f, 74.0f, 170.0f, 12.0f, 6.0f, 1.5f);
    // The fill begins at 10 even for level 0, so it shows beside the bulb; 0.5 gives 90, and 1
    // gives 170, the full tube.
    g.fillRoundedRectangle (896.0f, 74.0f, 10.0f + 160.0f * level, 12.0f, 6.0f);

    label (g, "sure", 884.0f, 122.0f, sureText (confidence), ink, Align::left);
    label (g, "note", 884.0f, 142.0f, mattersMostText(), ink, Align::left);
}

void QuorvaneView::paintPreviewControls (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover)
{
    // Pressing moves the face by 3, exactly onto the disc drawn at 29, 177, which then disappears
    // beneath it. The hit area further down does not move.
    const float d = pressedName == "play" ? 3.0f : 0.0f;
    g.setColour (ink);
    g.fillEllipse (29.0f, 177.0f, 48.0f, 48.0f);
    g.setColour (ground);
    g.fillEllipse (26.0f + d, 174.0f + d, 48.0f, 48.0f);
    g.setColour (ink);
    g.drawEllipse (26.0f + d, 174.0f + d, 48.0f, 48.0f, 2.0f);
    // Playing shows a stop square, otherwise a play triangle. Both are centred on 50, 198, the
    // middle of the face at rest.
    if (processor.player.playing.load())
    {
        g.fillRect (44.0f + d, 192.0f + d, 12.0f, 12.0f);
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (45.0f + d, 186.5f + d, 60.0f + d, 198.0f + d, 45.0f + d, 209.5f + d);
        g.fillPath (triangle);
    }
    hitAreas.emplace_back (juce::Rectangle<float> (26.0f, 174.0f, 48.0f, 48.0f), "play");

    paintSegmented (g, { 88.0f, 166.0f, 138.0f, 24.0f }, tables::previewModes, controller.previewSettings.mode, "mode",
                    ink, ground, juce::Colours::transparentBlack, ink, 1.5f);

    juce::Path chevron;
    chevron.startNewSubPath (233.0f, 176.0f);
    chevron.lineTo (237.5f, 180.5f);
    chevron.lineTo (242.0f, 176.0f);
    g.setColour (ink);
    g.strokePath (chevron, juce::PathStrokeType (1.75f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    hitAreas.emplace_back (juce::Rectangle<float> (228.0f, 166.0f, 20.0f, 24.0f), "previewSettings");

    bool faded = false;
    // While comparing, the button leads back and is not faded. Otherwise it fades when busy, when
    // a line or gallery is open, when there is no best sound, or when the current one is already
    // the best.
    if (! controller.comparing)
    {
        faded = controller.busy || controller.line || controller.gallery;
        if (! faded)
        {
            const int best = controller.engine.bestIndex();
            faded = best < 0 || best == controller.engine.current;
        }
    }
    paintBandPill (g, { 88.0f, 202.0f, 156.0f, 24.0f }, controller.comparing ? "Back to this sound" : "Compare with best",
                   "ab", controller.comparing, ink, ground, hover, false, false, faded);
}

juce::Rectangle<float> QuorvaneView::historyStripArea()
{
    return stripClip;
}

juce::Rectangle<float> QuorvaneView::guessStickerArea()
{
    // Covers the body and shadow in every pose, so that repainting this area leaves no trace of
    // the previous one. It comes to 610 to 857 across and 166 to 229 down.
    auto area = stickerBody;
    for (const auto pose : { stickerAtRest, stickerHovered, stickerPressed })
        area = area.getUnion (stickerBody.translated (pose.offset, pose.offset))
                   .getUnion (stickerBody.translated (pose.offset + pose.shadow, pose.offset + pose.shadow));
    // The outline is centred on the body's edge, so half its width falls outside.
    return area.expanded (stickerOutline / 2.0f);
}

void QuorvaneView::paintGuessSticker (juce::Graphics& g)
{
    // Pressed wins over hovered, as the pointer is usually over the sticker in both cases.
    const auto pose = pressedName == "guess" ? stickerPressed : hoverName == "guess" ? stickerHovered : stickerAtRest;
    const float o = pose.offset;
    const float s = pose.shadow;

    if (s > 0.0f)
    {
        g.setColour (c ("sticker-shadow"));
        g.fillRoundedRectangle (stickerBody.translated (o + s, o + s), stickerCorner);
    }
    g.setColour (c ("sticker"));
    g.fillRoundedRectangle (stickerBody.translated (o, o), stickerCorner);
    g.setColour (c ("sticker-line"));
    g.drawRoundedRectangle (stickerBody.translated (o, o), stickerCorner, stickerOutline);

    juce::String caption ("Guess next");
    const double now = nowMs();
    // The first 150 ms of work keep the normal caption, so a quick guess causes no flicker.
    if (controller.busy && now - controller.busySinceMs > busyLabelDelayMs)
        caption = "Guessing" + juce::String::repeatedString (".", static_cast<int> (std::fmod (std::floor (now / dotStepMs), 3.0)) + 1);
    label (g, "guess", 732.0f + o, 202.0f + o, caption, c ("sticker-text"), Align::centre);

    // The body at rest, whatever the pose, so the target does not slip from under the pointer as
    // the sticker moves.
    hitAreas.emplace_back (stickerBody, "guess");
}

void QuorvaneView::paintHints (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover)
{
    label (g, "heading", 868.0f, 171.0f, "Looking for", ink, Align::left);
    static constexpr std::array<juce::Point<float>, 5> chipOrigins {
        { { 868.0f, 180.0f }, { 940.0f, 180.0f }, { 1012.0f, 180.0f }, { 868.0f, 210.0f }, { 940.0f, 210.0f } }
    };
    for (int k = 0; k < 5; ++k)
    {
        const auto origin = chipOrigins[static_cast<std::size_t> (k)];
        // The hint holds an archetype's number, which the table links to a chip; the hit area's
        // name carries the chip's position k instead. Without a hint no chip is selected.
        const bool selected = controller.hint.has_value()
                              && static_cast<int> (*controller.hint) == tables::hintArchetypes[static_cast<std::size_t> (k)];
        paintBandPill (g, { origin.x, origin.y, 64.0f, 24.0f }, tables::hintNames[k], "hint:" + juce::String (k), selected,
                       ink, ground, hover, true, false, false);
    }
}

} // namespace quorvane::ui
