/*
 * Draws the part of the guess panel where the user answers and registers what can be clicked
 * there. paintAnswer asks answerMode which face the controller's state calls for, then runs the
 * matching painter. The painters append named rectangles to hitAreas, and a shape shows its hover
 * look when hoverName equals its name. Colours arrive as ink and ground: a shape filled with ink
 * has its text in ground. Playback motion is computed from nowMs, and answerPlayingArea measures
 * where it can appear, so both must keep using the same constants.
 */
#include "ui/QuorvaneView.h"

#include "ui/FadedLayer.h"
#include "ui/ViewTables.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvane::ui
{

namespace
{

// The track runs from x 276 to 588. The end circles are drawn at fixed coordinates centred on
// those two points, so moving the track means moving them too.
constexpr float trackLeft = 276.0f;
constexpr float trackLength = 312.0f;
constexpr float trackY = 206.0f;
constexpr double playheadPeriodMs = 1500.0;
// Divides the time to give a phase in radians, not a full cycle: the bars' absolute sine repeats
// every pi times 140 ms, about 440 ms.
constexpr double soundBarPeriodMs = 140.0;
// The gallery's row of tiles, each of the theme's tile size.
constexpr int tilesShown = 4;
// With the fallback sizes, four tiles of 80 and three gaps of 8 make a row 344 wide, from x 260 to
// 604.
constexpr float tileRowLeft = 260.0f;
constexpr float tileRowTop = 182.0f;
// The three bars over the slider's thumb while its sound plays, from the thumb's x.
constexpr float soundBarBase = 189.0f;
// The bars start at -6, -1 and 4 from the thumb's x, and the last one ends at 6.5.
constexpr float soundBarFirstX = -6.0f;
constexpr float soundBarStep = 5.0f;
constexpr float soundBarWidth = 2.5f;
constexpr float soundBarLeast = 3.0f;
constexpr float soundBarRise = 5.0f;
// Everything the slider track's painter draws: the track, its ends and their captions.
const juce::Rectangle<float> sliderTrackBounds (250.0f, 180.0f, 360.0f, 72.0f);
// How far a pill's outline and text may reach beyond its rectangle.
constexpr float pillInkMargin = 4.0f;

// Turns a slider position into a fraction of the track. The finite test comes first because
// clamping a NaN would return the NaN; a position that isn't finite lands at 1, the new end. So
// 1.7 gives 1 and -0.2 gives 0.
float clampPosition (double position)
{
    return static_cast<float> (std::clamp (std::isfinite (position) ? position : 1.0, 0.0, 1.0));
}

} // namespace

// The grab area is taller and wider than the track: 16 units beyond each end, and 22 above and
// below the centre line at y 206.
const juce::Rectangle<float> QuorvaneView::slideArea (260.0f, 184.0f, 344.0f, 44.0f);

// The order of the tests is the rule: a gallery wins over a line, and a line wins over the
// history. paintGallery and paintSlider dereference their optionals without a check and rely on
// this. An empty history gives the rating face; the start face needs exactly one entry, without a
// rating.
QuorvaneView::AnswerMode QuorvaneView::answerMode() const
{
    if (controller.gallery)
        return AnswerMode::gallery;
    if (controller.line)
        return controller.rateMode ? AnswerMode::rating : AnswerMode::slider;
    const auto& history = controller.engine.history;
    if (history.size() == 1 && ! history.front().rating)
        return AnswerMode::start;
    return AnswerMode::rating;
}

// Returns the tile row while there is a gallery, and otherwise the strip the sound bars can reach
// for any thumb position, even when the chips are showing.
juce::Rectangle<float> QuorvaneView::answerPlayingArea() const
{
    if (controller.gallery)
    {
        const auto& theme = Theme::get();
        const float w = theme.dimension ("tile-width", 80.0f);
        const float h = theme.dimension ("tile-height", 48.0f);
        const float gap = theme.dimension ("tile-gap", 8.0f);
        constexpr auto tiles = static_cast<float> (tilesShown);
        return { tileRowLeft, tileRowTop, tiles * w + (tiles - 1.0f) * gap, h };
    }
    const float highest = soundBarLeast + soundBarRise;
    // The strip runs from 276 - 6 = 270 to 594.5, which is the right edge of the last bar with the
    // thumb at 588. Two steps separate the first bar from the third, and 8 is the tallest bar.
    return { trackLeft + soundBarFirstX, soundBarBase - highest, trackLength + 2.0f * soundBarStep + soundBarWidth, highest };
}

void QuorvaneView::paintAnswer (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover)
{
    switch (answerMode())
    {
        case AnswerMode::start:
            label (g, "heading", 260.0f, 171.0f, "Nothing to compare yet", ink, Align::left);
            label (g, "note", 260.0f, 192.0f, "Guess next brings four sounds to choose from.", ink, Align::left);
            break;
        case AnswerMode::rating: paintRatingChips (g, ink, ground, hover); break;
        case AnswerMode::gallery: paintGallery (g, ink, ground, hover); break;
        case AnswerMode::slider: paintSlider (g, ink, ground); break;
    }
}

// Segment 0 is Slide and 1 is Rate. Both callers paint it only while the controller has a line,
// since without one there is nothing to slide.
void QuorvaneView::paintSlideRateSwitch (juce::Graphics& g, juce::Colour ink, juce::Colour ground, int selected)
{
    paintSegmented (g, { 520.0f, 159.0f, 84.0f, 20.0f }, { "Slide", "Rate" }, selected, "answer", ink, ground,
                    juce::Colours::transparentBlack, ink, 1.5f);
}

void QuorvaneView::paintRatingChips (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover)
{
    label (g, "heading", 260.0f, 171.0f, "Compared with the last sound", ink, Align::left);

    // Chips are numbered from 1, so 0 matches none of them and leaves the row without a selection.
    int selectedRating = 0;
    if (controller.line)
    {
        // While a line is active no chip is filled, even if the current entry has a rating.
        paintSlideRateSwitch (g, ink, ground, 1);
    }
    else
    {
        const auto& history = controller.engine.history;
        const int current = controller.engine.current;
        // The current index is checked against the history before it is used, as is the optional
        // rating before it is read.
        if (current >= 0 && current < static_cast<int> (history.size()) && history[static_cast<std::size_t> (current)].rating)
            selectedRating = static_cast<int> (*history[static_cast<std::size_t> (current)].rating);
    }

    const auto& theme = Theme::get();
    float x = 260.0f;
    // Chips differ in width, so x is carried along: each starts 8 units after the one before it
    // ends. The rectangle drawn is also the one registered, which keeps clicks in step with the
    // widths table.
    for (int k = 0; k < 5; ++k)
    {
        const auto ks = static_cast<std::size_t> (k);
        const float w = tables::ratingWidths[ks];
        const juce::Rectangle<float> chip (x, 184.0f, w, 40.0f);
        const juce::String name ("rate:" + juce::String (k + 1));
        const bool selected = k + 1 == selectedRating;

        if (selected || hoverName == name)
        {
            g.setColour (selected ? ink : hover);
            g.fillRoundedRectangle (chip, 20.0f);
        }
        g.setColour (ink);
        g.drawRoundedRectangle (chip, 20.0f, 1.5f);

        const auto labelColour = selected ? ground : ink;
        const juce::Rectangle<float> dot (x + w / 2.0f - 4.0f, 194.0f, 8.0f, 8.0f);
        g.setColour (theme.temperatureGround[static_cast<std::size_t> (tables::ratingDotBand[ks])]);
        g.fillEllipse (dot);
        g.setColour (labelColour);
        g.drawEllipse (dot, 1.0f);
        label (g, "rating", x + w / 2.0f, 216.0f, tables::ratingNames[k], labelColour, Align::centre);

        hitAreas.emplace_back (chip, name);
        x += w + 8.0f;
    }
}

// Needs controller.gallery to be set. A tile can be picked, heard or both: picked fills it with
// ink, while heard thickens its outline and lets the playhead run during playback.
void QuorvaneView::paintGallery (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover)
{
    const auto& gallery = *controller.gallery;
    juce::String heading ("Which is closest?");
    if (gallery.archetype)
        heading = "Which kind of " + juce::String (guess::SearchSpace::name (*gallery.archetype)).toLowerCase() + "?";
    label (g, "heading", 260.0f, 171.0f, heading, ink, Align::left);

    paintBandPill (g, { 496.0f, 158.0f, 108.0f, 20.0f }, "None of these", "none", false, ink, ground, hover, true,
                   false, false);

    const auto& theme = Theme::get();
    const float w = theme.dimension ("tile-width", 80.0f);
    const float h = theme.dimension ("tile-height", 48.0f);
    const float gap = theme.dimension ("tile-gap", 8.0f);
    const bool playing = processor.player.playing.load();
    // Caps the count at the four that answerPlayingArea measures. A gallery of six shows its first
    // four, and one of two shows two tiles at the usual size.
    const int tiles = std::min (static_cast<int> (gallery.tiles.size()), tilesShown);
    for (int i = 0; i < tiles; ++i)
    {
        const float x = tileRowLeft + static_cast<float> (i) * (w + gap);
        const juce::Rectangle<float> tile (x, tileRowTop, w, h);
        // The name counts from 0 but the number painted on the tile counts from 1, so the tile
        // marked 1 is registered as "tile:0".
        const juce::String name ("tile:" + juce::String (i));
        const bool picked = i == pickedTile;
        const bool heard = i == gallery.selected;
        const auto tileColour = picked ? ground : ink;

        if (picked || hoverName == name)
        {
            g.setColour (picked ? ink : hover);
            g.fillRoundedRectangle (tile, h / 2.0f);
        }
        g.setColour (ink);
        g.drawRoundedRectangle (tile, h / 2.0f, heard ? 2.5f : 1.5f);

        label (g, "index", x + 17.0f, 211.0f, juce::String (i + 1), tileColour, Align::centre);
        paintTileGlyph (g, gallery.tiles[static_cast<std::size_t> (i)].glyph, x + 30.0f, tileColour, heard && playing);

        // The small triangle points up at the heard tile from below the row. A picked tile is
        // already filled, so it goes without.
        if (heard && ! picked)
        {
            juce::Path triangle;
            triangle.addTriangle (x + w / 2.0f - 5.0f, tileRowTop + h + 12.0f, x + w / 2.0f + 5.0f, tileRowTop + h + 12.0f,
                                  x + w / 2.0f, tileRowTop + h + 6.0f);
            g.setColour (ink);
            g.fillPath (triangle);
        }
        hitAreas.emplace_back (tile, name);
    }
}

void QuorvaneView::paintTileGlyph (juce::Graphics& g, const guess::Perception::Glyph& glyph, float gx,
                                   juce::Colour colour, bool withPlayhead)
{
    constexpr float baseline = 218.0f;
    // The eleventh glyph value scales the whole shape: 0 gives a height of 13.2 and 1 gives the
    // full 24. The first ten are the outline's points, 4 units apart.
    const float height = 24.0f * (0.55f + 0.45f * glyph[10]);
    juce::Path outline;
    outline.startNewSubPath (gx, baseline);
    for (int k = 0; k < 10; ++k)
        outline.lineTo (gx + 4.0f * static_cast<float> (k), baseline - glyph[static_cast<std::size_t> (k)] * height);
    // Dropping back to the baseline under the last point, at gx + 36, lets the closed path be
    // filled as an area standing on that line.
    outline.lineTo (gx + 36.0f, baseline);
    outline.closeSubPath();

    g.setColour (colour.withMultipliedAlpha (0.28f));
    g.fillPath (outline);
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    if (withPlayhead)
    {
        // The remainder of the clock sets the sweep: at 2250 ms it is 750, half the period, so the
        // line stands at gx + 18. All playheads share this clock, so no start time is stored.
        const float px = gx + 36.0f * static_cast<float> (std::fmod (nowMs(), playheadPeriodMs) / playheadPeriodMs);
        g.drawLine (px, 191.0f, px, 220.0f, 1.5f);
    }
}

// Needs controller.line to be set. A kept position fades the track but not the thumb, which is
// painted after the layer has closed.
void QuorvaneView::paintSlider (juce::Graphics& g, juce::Colour ink, juce::Colour ground)
{
    const auto& activeLine = *controller.line;
    const bool kept = keptOnSlider;
    label (g, "heading", 260.0f, 171.0f, kept ? "Kept. Guessing from here" : "Drag to where it's warmer", ink, Align::left);
    paintSlideRateSwitch (g, ink, ground, 0);

    {
        // The optional lets one block serve both cases. Its end destroys the layer, so the braces
        // must close before the thumb is painted.
        std::optional<FadedLayer> keptFade;
        if (kept)
            keptFade.emplace (g, sliderTrackBounds, 0.55f, layerAreas);
        paintSliderTrack (g, activeLine.line, ink, ground);
    }

    // Position 0.25 puts the thumb at 276 + 78 = 354.
    paintSliderThumb (g, trackLeft + trackLength * clampPosition (activeLine.position), ink);
    hitAreas.emplace_back (slideArea, "slide");
}

void QuorvaneView::paintSliderTrack (juce::Graphics& g, const guess::GuessEngine::Line& line, juce::Colour ink,
                                     juce::Colour ground)
{
    const auto& theme = Theme::get();
    const float th = theme.dimension ("slider-track-height", 8.0f);
    g.setColour (ink);
    g.drawRoundedRectangle (trackLeft, trackY - th / 2.0f, trackLength, th, th / 2.0f, 1.5f);

    // A range narrower than 0.005, about 1.6 units of track, is left out. A slideMin of 0.2 and a
    // slideMax of 0.6 fill from x 338.4 to 463.2.
    if (slideMax - slideMin > 0.005)
    {
        const float x0 = trackLeft + trackLength * clampPosition (slideMin);
        const float x1 = trackLeft + trackLength * clampPosition (slideMax);
        g.setColour (ink.withMultipliedAlpha (0.3f));
        g.fillRoundedRectangle (x0, trackY - th / 2.0f, x1 - x0, th, th / 2.0f);
    }

    // A line from before a restore may name an entry the history no longer has.
    const auto& history = controller.engine.history;
    const bool anchorKnown = line.anchor >= 0 && line.anchor < static_cast<int> (history.size());
    g.setColour (ink);
    // The left end is a ringed dot in the colour of the anchor's confidence when that entry can be
    // looked up, and a plain tick otherwise.
    if (line.hasBest && anchorKnown)
    {
        const float anchorConfidence = history[static_cast<std::size_t> (line.anchor)].confidence;
        g.setColour (theme.temperatureGround[static_cast<std::size_t> (theme.temperatureBand (anchorConfidence))]);
        g.fillEllipse (270.0f, 200.0f, 12.0f, 12.0f);
        g.setColour (ink);
        g.drawEllipse (270.0f, 200.0f, 12.0f, 12.0f, 1.5f);
        g.drawEllipse (266.0f, 196.0f, 20.0f, 20.0f, 2.0f);
    }
    else
    {
        g.drawLine (trackLeft, 199.0f, trackLeft, 213.0f, 1.5f);
    }

    juce::Path newEnd;
    newEnd.addEllipse (582.0f, 200.0f, 12.0f, 12.0f);
    // The ground fill hides the track's outline inside the circle, so this must follow the track
    // and come before the dashes.
    g.setColour (ground);
    g.fillPath (newEnd);
    strokeDashed (g, newEnd, ink);

    juce::String fixedEnd (line.hasBest ? "Best" : "Now");
    // The number is added only when displayNumber gives a positive one, as in "Best (3)".
    if (const int number = displayNumber (line.anchor); number > 0)
        fixedEnd << " (" << number << ")";
    label (g, "note", 270.0f, 236.0f, fixedEnd, ink, Align::left);
    label (g, "note", 594.0f, 236.0f, "New", ink, Align::right);
}

// The thumb moves against its shadow. Hovering lifts it up and left by 1, and sliding pushes it by
// sd to where the shadow lay and drops the shadow. A kept thumb stays flat and swaps its two
// colours.
void QuorvaneView::paintSliderThumb (juce::Graphics& g, float tx, juce::Colour ink)
{
    const auto& theme = Theme::get();
    const float r = theme.dimension ("slider-thumb", 11.0f);
    const float sd = theme.dimension ("slider-thumb-shadow", 3.0f);
    const bool kept = keptOnSlider;
    const bool hovered = hoverName == "slide";
    const float lift = hovered && ! sliding && ! kept ? -1.0f : 0.0f;
    const float shift = sliding ? sd : lift;
    const juce::Point<float> centre (tx + shift, trackY + shift);

    if (! kept && ! sliding)
    {
        // The extra unit cancels the lift, so the shadow stays put while the thumb rises: with sd
        // at 3, -1 + 4 is still 3.
        const float d = hovered ? sd + 1.0f : sd;
        if (d > 0.0f)
        {
            g.setColour (c ("sticker-shadow"));
            g.fillEllipse (tx + lift + d - r, trackY + lift + d - r, 2.0f * r, 2.0f * r);
        }
    }

    const auto body = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);
    g.setColour (kept ? c ("sticker-line") : c ("sticker"));
    g.fillEllipse (body);
    g.setColour (c ("sticker-line"));
    g.drawEllipse (body, 2.0f);

    g.setColour (kept ? c ("sticker") : c ("sticker-line"));
    g.drawLine (centre.x - 2.5f, centre.y - 4.0f, centre.x - 2.5f, centre.y + 4.0f, 1.5f);
    g.drawLine (centre.x + 2.5f, centre.y - 4.0f, centre.x + 2.5f, centre.y + 4.0f, 1.5f);

    if (sliding && processor.player.playing.load())
    {
        const double t = nowMs() / soundBarPeriodMs;
        g.setColour (ink);
        for (int k = 0; k < 3; ++k)
        {
            // Each bar is 1.3 radians ahead of the one before, so they don't rise together.
            // Heights run from 3 to 8. The bars are placed from tx rather than the pushed centre,
            // which keeps them inside answerPlayingArea.
            const float hk = soundBarLeast + soundBarRise * static_cast<float> (std::abs (std::sin (t + 1.3 * k)));
            g.fillRect (tx + soundBarFirstX + soundBarStep * static_cast<float> (k), soundBarBase - hk, soundBarWidth, hk);
        }
    }
}

// A faded pill ignores the hover and registers no hit area, so it can't be clicked, though it
// still shows a selected fill.
void QuorvaneView::paintBandPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                  const juce::String& name, bool selected, juce::Colour ink, juce::Colour selectedText,
                                  juce::Colour hoverFill, bool small, bool ratingFont, bool faded)
{
    const float corner = r.getHeight() / 2.0f;
    std::optional<FadedLayer> fade;
    if (faded)
        fade.emplace (g, r.expanded (pillInkMargin), unavailableOpacity, layerAreas);

    if (selected || (! faded && hoverName == name))
    {
        g.setColour (selected ? ink : hoverFill);
        g.fillRoundedRectangle (r, corner);
    }
    g.setColour (ink);
    g.drawRoundedRectangle (r, corner, 1.5f);

    const auto font = ratingFont ? fontAtPointSize ("rating", 13.0f) : fontFor (small ? "button-small" : "button");
    ui::text (g, font, r.getCentreX(), r.getCentreY() + (ratingFont ? 5.0f : 4.0f), text, selected ? selectedText : ink,
              Align::centre, r.getWidth() - 16.0f);

    // Ends the layer once the pill's ink is complete; without a fade this does nothing.
    fade.reset();
    if (! faded)
        hitAreas.emplace_back (r, name);
}

} // namespace quorvane::ui
