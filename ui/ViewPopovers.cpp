/*
 * Draws the settings and preview popovers and turns the values they show into text or segment
 * numbers. Each popover painter returns at once when its flag is closed, which also leaves its hit
 * areas out; otherwise it paints the frame first and its rows over it. The rows are built from the
 * shared toggle, stepper and segment painters, which register the click names. The values come
 * from the controller, the parameters and the window scale, and are only read here.
 */
#include "ui/QuorvaneView.h"

#include "ui/ViewTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::ui
{

namespace
{

// The painters below place many rows at fixed canvas positions, so moving or resizing a panel
// means moving those numbers too.
const juce::Rectangle<float> settingsPanel (828.0f, 40.0f, 256.0f, 320.0f);
const juce::Rectangle<float> previewPanel (88.0f, 196.0f, 240.0f, 176.0f);

} // namespace

// Note 60 is "C3" (60 / 12 - 2 = 3), 0 is "C-2" and 127 is "G8". Outside 0 to 127 the text is
// empty, and the check also keeps a negative index from the name list.
juce::String QuorvaneView::noteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[note % 12] + juce::String (note / 12 - 2);
}

juce::String QuorvaneView::lengthText (float seconds)
{
    auto digits = juce::String (seconds, 2);
    // Zeros go first, then the point they leave bare: 1.50 becomes "1.5" and 10.00 becomes "10".
    // The zeros of 10 survive because trimming stops at the point.
    if (digits.containsChar ('.'))
        digits = digits.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return digits + " s";
}

// Scales are matched within 0.01, since floats that went through arithmetic rarely compare equal.
// Without a match the answer is entry 1, which the settings label "100%".
int QuorvaneView::windowScaleEntry (float windowScale)
{
    for (std::size_t i = 0; i < tables::windowScales.size(); ++i)
        if (std::abs (tables::windowScales[i] - windowScale) < 0.01f)
            return static_cast<int> (i);
    return 1;
}

void QuorvaneView::paintPopoverFrame (juce::Graphics& g, juce::Rectangle<float> panel)
{
    g.setColour (c ("popover-ground"));
    g.fillRect (panel);
    g.setColour (c ("popover-line"));
    g.drawRect (panel, 1.0f);
    // The frame's area enters the list ahead of the areas of the controls that the caller draws on
    // it.
    hitAreas.emplace_back (panel, "popover");
}

void QuorvaneView::paintPopoverSegments (juce::Graphics& g, juce::Rectangle<float> r, const juce::StringArray& items,
                                         int selected, const juce::String& prefix, int offeredCount)
{
    paintSegmented (g, r, items, selected, prefix, c ("text"), c ("ground"), c ("field"), c ("line"), 1.0f, offeredCount);
}

// Gives the length of the leading run of accepted scales: if the third is the first refused, the
// result is 2. Without a callback the whole table is offered.
int QuorvaneView::offeredWindowScales() const
{
    if (! offersScale)
        return static_cast<int> (tables::windowScales.size());
    // A larger scale's window is larger: the scales on offer are the smallest ones.
    const auto firstNotOffered = std::find_if_not (tables::windowScales.begin(), tables::windowScales.end(), offersScale);
    return static_cast<int> (firstNotOffered - tables::windowScales.begin());
}

void QuorvaneView::paintSettings (juce::Graphics& g)
{
    if (! settingsOpen)
        return;

    const float px = settingsPanel.getX(), pw = settingsPanel.getWidth();
    const float left = px + 14.0f;
    paintPopoverFrame (g, settingsPanel);
    label (g, "title", left, 64.0f, "Settings", c ("text"), Align::left);

    paintToggle (g, left, 80.0f, controller.glide, "glide");
    label (g, "label", 874.0f, 90.0f, "Glide to each guess", c ("text"), Align::left);
    paintToggle (g, left, 104.0f, controller.autoPreview, "auto");
    label (g, "label", 874.0f, 114.0f, "Play each guess", c ("text"), Align::left);

    label (g, "label", left, 144.0f, "Window size", c ("muted"), Align::left);
    // These labels must keep the order and number of tables::windowScales, because the selected
    // segment and the offered count are positions in that table.
    paintPopoverSegments (g, { left, 150.0f, 228.0f, 22.0f }, { "75%", "100%", "125%", "150%", "200%" },
                          windowScaleEntry (scale), "size", offeredWindowScales());

    // The rounded plain value serves directly as the segment number, so the labels below must
    // follow the order of the parameter's values.
    const auto rounded = [this] (const char* id) { return static_cast<int> (std::lround (plainValue (param (id)))); };
    label (g, "label", left, 192.0f, "Voice", c ("muted"), Align::left);
    paintPopoverSegments (g, { left, 198.0f, 228.0f, 22.0f }, { "Poly", "Mono", "Legato" }, rounded ("voice_mode"),
                          "seg:voice_mode");

    // A caption with a stepper whose right edge lies 14 units inside the panel, like the left
    // margin. The captions already say semitones, so " st" is cut from the value: "2 st" shows as
    // "2".
    const auto row = [&] (const juce::String& text, const juce::String& id, float y) {
        label (g, "label", left, y + 15.0f, text, c ("text"), Align::left);
        paintStepper (g, { px + pw - 86.0f, y, 72.0f, 20.0f }, formatted (param (id)).replace (" st", ""), id, false);
    };
    row ("Voices", "voice_poly", 230.0f);
    row ("Bend up, semitones", "voice_bendUp", 256.0f);
    row ("Bend down, semitones", "voice_bendDown", 282.0f);

    label (g, "label", left, 324.0f, "Quality", c ("muted"), Align::left);
    paintPopoverSegments (g, { left, 330.0f, 228.0f, 22.0f }, { "Eco", "Standard", "High" }, rounded ("quality"),
                          "seg:quality");
}

void QuorvaneView::paintPreviewSettings (juce::Graphics& g)
{
    if (! previewSettingsOpen)
        return;

    const auto& settings = controller.previewSettings;
    paintPopoverFrame (g, previewPanel);
    label (g, "title", 102.0f, 220.0f, "Preview", c ("text"), Align::left);

    label (g, "label", 102.0f, 246.0f, "Note", c ("text"), Align::left);
    paintStepper (g, { 242.0f, 232.0f, 72.0f, 20.0f }, noteName (settings.note), "pv_note", false);
    label (g, "label", 102.0f, 272.0f, "Length", c ("text"), Align::left);
    // Mode 1, the chord, has a length of its own; other modes show the note length. Both go by the
    // name "pv_len".
    paintStepper (g, { 242.0f, 258.0f, 72.0f, 20.0f },
                  lengthText (settings.mode == 1 ? settings.chordLength : settings.noteLength), "pv_len", false);

    label (g, "label", 102.0f, 300.0f, "Chord", c ("muted"), Align::left);
    paintPopoverSegments (g, { 102.0f, 306.0f, 212.0f, 22.0f }, { "Maj", "Min", "Sus2", "Maj7", "Min7" }, settings.chord,
                          "pv_chord");

    label (g, "label", 102.0f, 354.0f, "Hits", c ("text"), Align::left);
    // The stored rate counts from 1 and the segments from 0: 2 selects "1/16". Rates of 0 or less
    // select the first segment and rates above 3 the last.
    const int rateSegment = settings.hitsRate <= 0 ? 0 : std::min (settings.hitsRate, 3) - 1;
    paintPopoverSegments (g, { 142.0f, 340.0f, 120.0f, 20.0f }, { "1/8", "1/16", "1/32" }, rateSegment, "pv_rate");
    paintToggle (g, 292.0f, 344.0f, settings.accent, "pv_accent");
}

} // namespace quorvane::ui
