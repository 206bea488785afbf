/*
 * Paints the band along the top 44 units of the view: artwork, search title with its counts,
 * new-search pill, two level meters, master value and settings button. Painting also appends named
 * areas to hitAreas, and the pointer handlers act on those names, so a control that moves here
 * must move its area too. The meter helpers work from the level passed in and the constants here.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::ui
{

namespace
{

constexpr float titleX = 292.46f; // the artwork's width plus 14
constexpr float headerBaseline = 27.0f;
constexpr float meterX = 914.0f;
constexpr float meterWidth = 50.0f;
constexpr std::array<float, 2> meterTops { 17.0f, 24.0f }; // left, right
constexpr float meterHeight = 3.0f;
constexpr float clipLevel = 0.891f; // about -1 dB of full scale

} // namespace

juce::Rectangle<float> QuorvaneView::meterArea()
{
    // Spans both bars and the gap between them, from 17 to 27.
    return { meterX, meterTops.front(), meterWidth, meterTops.back() + meterHeight - meterTops.front() };
}

float QuorvaneView::meterBarWidth (float level)
{
    // The logarithm needs a positive level, so silence takes the -60 dB floor and gives no width.
    // A level of 0.1 is -20 dB and fills 40/60 of the bar, about 33 of 50 units; levels above 1
    // stop at full width.
    const float decibels = level > 0.0f ? std::max (20.0f * std::log10 (level), -60.0f) : -60.0f;
    return meterWidth * std::min (1.0f, (decibels + 60.0f) / 60.0f);
}

juce::Colour QuorvaneView::meterColour (float level)
{
    return level > clipLevel ? c ("meter-clip") : c ("meter");
}

juce::String QuorvaneView::countsText() const
{
    const auto& history = controller.engine.history;
    const auto shown = shownEntries();
    const auto rated = std::count_if (shown.begin(), shown.end(), [&history] (int h) {
        return history[static_cast<std::size_t> (h)].rating.has_value();
    });
    const auto n = shown.size();
    return juce::String (n) + (n == 1 ? " sound, " : " sounds, ") + juce::String (rated) + " rated";
}

void QuorvaneView::paintHeader (juce::Graphics& g)
{
    g.setColour (c ("ground"));
    g.fillRect (0.0f, 0.0f, 1100.0f, 44.0f);
    if (headerArtwork != nullptr)
        headerArtwork->draw (g, 1.0f);

    const auto title = "Search " + juce::String (controller.search);
    const auto titleFont = fontFor ("session");
    text (g, titleFont, titleX, headerBaseline, title, c ("text"), Align::left);
    label (g, "session-meta", titleX + textWidth (titleFont, title) + 10.0f, headerBaseline, countsText(), c ("muted"),
           Align::left);

    paintPill (g, { 752.0f, 10.0f, 104.0f, 24.0f }, "New search", "new", false, false);

    label (g, "label", 872.0f, 26.0f, "Master", c ("muted"), Align::left);
    for (std::size_t channel = 0; channel < meterLevels.size(); ++channel)
    {
        // meterTops has two entries, so meterLevels must not hold more.
        const float y = meterTops[channel];
        const float level = meterLevels[channel];
        g.setColour (c ("line"));
        g.fillRect (meterX, y, meterWidth, meterHeight);
        g.setColour (meterColour (level));
        g.fillRect (meterX, y, meterBarWidth (level), meterHeight);
    }

    const int master = param ("master_level");
    // A drag of the history bar carries param -1; without the check on master, an id that was not
    // found would match it.
    const bool active = hoverName == "knob:master_level" || (drag && master >= 0 && drag->param == master);
    label (g, "value", 1030.0f, 26.0f, formatted (master), active ? c ("accent") : c ("text"), Align::right);
    hitAreas.emplace_back (juce::Rectangle<float> (968.0f, 6.0f, 64.0f, 32.0f), "knob:master_level");

    if (settingsOpen || hoverName == "settings")
    {
        g.setColour (c ("row-hover"));
        g.fillRoundedRectangle (1040.0f, 8.0f, 44.0f, 28.0f, 14.0f);
    }
    g.setColour (c ("text"));
    for (const float x : { 1052.0f, 1060.0f, 1068.0f })
        g.fillEllipse (x, 20.0f, 4.0f, 4.0f);
    hitAreas.emplace_back (juce::Rectangle<float> (1040.0f, 8.0f, 44.0f, 28.0f), "settings");
}

} // namespace quorvane::ui
