/*
 * Carries out clicks on the view's named controls. A name is a keyword with an optional argument
 * after the first colon; click() splits it, closes overlays unless the control sits inside one,
 * runs the action, tells the controller's listeners when a saved setting changed, and repaints.
 * Single parameter edits, whether from a switch, segment, list row or stepper, end in
 * setNormalised(), which reports them to the host as one gesture. Starting a new search first
 * settles a running comparison and glides, then records an undo before the engine moves on.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/ViewTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::ui
{

namespace
{

constexpr double undoWindowMs = 5000.0;
// A quarter second is exact in binary, so repeated steps gather no rounding error.
constexpr float previewLengthStepSeconds = 0.25f;
constexpr float previewLengthShortestSeconds = 0.25f;
constexpr float previewLengthLongestSeconds = 4.0f;

// A click inside an open popover or dropdown list must not close it.
bool keepsOverlaysOpen (const juce::String& name, const juce::String& keyword, bool settingsOpen)
{
    // Keywords are compared whole, while the tests below use the start of the full name, since in
    // "step:pv_len:1" the keyword is just "step".
    if (keyword == "pick" || keyword == "popover" || keyword == "glide" || keyword == "auto" || keyword == "size")
        return true;
    // "knob:pv" is the preview stepper's value field: without it a click on the
    // value closed the popover it sits in.
    if (name.startsWith ("step:pv") || name.startsWith ("pv_") || name.startsWith ("knob:pv"))
        return true;
    // These controls keep overlays open only while the settings are showing; otherwise a click on
    // them closes overlays like any other.
    return settingsOpen
           && (name.startsWith ("seg:voice_mode") || name.startsWith ("seg:quality") || name.startsWith ("step:voice"));
}

// Names the clicks whose actions do not notify by themselves. Actions such as togglePlay() and
// toggleHint() call notifyController() on their own and so are left out. The preview steppers are
// matched by name because their keyword is "step".
bool changesSavedSettings (const juce::String& name, const juce::String& keyword)
{
    return keyword == "glide" || keyword == "auto" || keyword == "mode" || keyword.startsWith ("pv_")
           || name.startsWith ("step:pv_");
}

float roundedHalfAway (float value)
{
    return std::round (value); // std::round rounds halves away from zero
}

} // namespace

// Callers here take a negative index to mean an unknown id and do nothing.
int QuorvaneView::param (const juce::String& id) const
{
    return params::indexOf (id.toStdString());
}

void QuorvaneView::notifyController()
{
    if (controller.onChange)
        controller.onChange();
    if (controller.onSessionChange)
        controller.onSessionChange();
}

void QuorvaneView::click (const juce::String& name)
{
    // "seg:quality:1" splits into "seg" and "quality:1". A name without a colon is its own
    // keyword, with an empty argument.
    const auto keyword = name.upToFirstOccurrenceOf (":", false, false);
    const auto argument = name.fromFirstOccurrenceOf (":", false, false);

    // Done before the action, so an overlay that the action opens stays open.
    if (! keepsOverlaysOpen (name, keyword, settingsOpen))
        closeOverlays();

    runAction (name, keyword, argument);

    // Comes after the action so that listeners read the new value.
    if (changesSavedSettings (name, keyword))
        notifyController();
    repaintWhole();
}

void QuorvaneView::runAction (const juce::String& name, const juce::String& keyword, const juce::String& argument)
{
    // Reads as 0 when the argument is empty or starts with text, as in "quality:1"; the handlers
    // that take such arguments parse them themselves.
    const int number = argument.getIntValue();

    // The first match wins, and an unknown name does nothing here. Whole names serve single
    // controls and keywords serve families of them. Envelope tabs and hit rates are numbered from
    // 0 in the names but stored from 1, hence the + 1.
    if (name == "new") newSearch();
    else if (name == "undo") undoNewSearch();
    else if (name == "settings") settingsOpen = ! settingsOpen;
    else if (name == "previewSettings") previewSettingsOpen = ! previewSettingsOpen;
    else if (name == "play") togglePlay();
    else if (name == "guess") guessNext();
    else if (name == "none") { if (controller.gallery) controller.proposeNext (true); }
    else if (keyword == "tile") controller.auditionTile (number);
    else if (keyword == "answer") controller.setRateMode (number == 1);
    else if (name == "ab") { if (controller.comparing) controller.cancelCompare(); else controller.startCompare(); }
    else if (name == "abr:1") controller.answerCompare (guess::Comparison::Warmer);
    else if (name == "abr:0") controller.answerCompare (guess::Comparison::Colder);
    else if (name == "unlock") controller.unlockAll();
    else if (name == "glide") controller.glide = ! controller.glide;
    else if (name == "auto") controller.autoPreview = ! controller.autoPreview;
    else if (name == "kb") processor.interfaceState.setProperty ("keyboard", ! keyboardShown(), nullptr);
    else if (keyword == "hist") controller.recall (number);
    else if (keyword == "rate") controller.rate (static_cast<guess::Rating> (number));
    else if (keyword == "mode") controller.previewSettings.mode = std::clamp (number, PreviewSettings::modeNote, PreviewSettings::modeHits);
    else if (keyword == "page") page = number;
    else if (keyword == "envtab") envelopeTab = number + 1;
    else if (keyword == "size") requestScale (number);
    else if (keyword == "hint") toggleHint (number);
    else if (keyword == "lock") toggleLock (argument);
    else if (keyword == "on") flipSwitch (argument);
    else if (keyword == "seg") chooseSegment (argument);
    else if (keyword == "pick") pickChoice (argument);
    else if (keyword == "step") stepBy (argument);
    else if (keyword == "pv_chord") controller.previewSettings.chord = number;
    else if (keyword == "pv_rate") controller.previewSettings.hitsRate = number + 1;
    else if (keyword == "pv_accent") controller.previewSettings.accent = ! controller.previewSettings.accent;
    else if (keyword == "rename") startRename (number);
}

void QuorvaneView::togglePlay()
{
    if (controller.player.isPlaying())
        controller.player.stop();
    else
        controller.preview();
    notifyController();
}

void QuorvaneView::requestScale (int entry)
{
    // The clamp keeps the table index within 0 to 4 whatever number the name carried: 9 picks
    // entry 4.
    if (onScaleChange)
        onScaleChange (tables::windowScales[static_cast<std::size_t> (std::clamp (entry, 0, 4))]);
}

void QuorvaneView::toggleHint (int chip)
{
    const auto archetype = static_cast<guess::Archetype> (tables::hintArchetypes[static_cast<std::size_t> (std::clamp (chip, 0, 4))]);
    // Clicking the hint that is already set clears it; any other chip replaces it.
    if (controller.hint == archetype)
        controller.hint.reset();
    else
        controller.hint = archetype;
    // Reset in both cases, since the flag would otherwise still speak of the previous hint.
    controller.hintApplied = false;
    notifyController();
}

void QuorvaneView::toggleLock (const juce::String& groupId)
{
    auto& engine = controller.engine;
    const int group = engine.space.groupIndex (groupId.toStdString());
    if (group >= 0)
        controller.setLocked (group, ! engine.isLocked (group));
}

void QuorvaneView::flipSwitch (const juce::String& id)
{
    const int p = param (id);
    // Rounding first lets a plain value of 0.8 count as on and flip to 0, while 0.3 counts as off
    // and flips to 1.
    if (p >= 0)
        setNormalised (p, roundedHalfAway (plainValue (p)) == 1.0f ? 0.0f : 1.0f);
}

void QuorvaneView::chooseSegment (const juce::String& argument)
{
    // Splits at the last colon, so the value is the final part and the rest is the parameter id.
    const int p = param (argument.upToLastOccurrenceOf (":", false, false));
    if (p < 0)
        return;
    const float plain = static_cast<float> (argument.fromLastOccurrenceOf (":", false, false).getIntValue());
    // The name carries a plain value, but setNormalised() takes the host's 0 to 1 scale; on a
    // linear range of 0 to 4 a plain 1 becomes 0.25.
    setNormalised (p, hostParams[static_cast<std::size_t> (p)]->convertTo0to1 (plain));
}

void QuorvaneView::pickChoice (const juce::String& argument)
{
    // Only a row of the list that is open now: a stale or made-up name must
    // not set some other parameter.
    const int p = argument.upToFirstOccurrenceOf (":", false, false).getIntValue();
    // Here the argument starts with a parameter index, not an id, so it must equal the open list's
    // parameter and lie within hostParams before it is used.
    const bool valid = menuOpen && p == menuParam && p >= 0 && p < static_cast<int> (hostParams.size());
    if (valid)
    {
        const float plain = static_cast<float> (argument.fromFirstOccurrenceOf (":", false, false).getIntValue());
        setNormalised (p, hostParams[static_cast<std::size_t> (p)]->convertTo0to1 (plain));
    }
    // The list closes even when the row was rejected.
    menuOpen = false;
}

void QuorvaneView::stepBy (const juce::String& argument)
{
    // "pv_note:-12" gives the id "pv_note" and a step of -12.
    const auto id = argument.upToLastOccurrenceOf (":", false, false);
    const int k = argument.fromLastOccurrenceOf (":", false, false).getIntValue();
    auto& preview = controller.previewSettings;

    if (id == "pv_note")
    {
        // In 64 bits: neither the note nor the step is trusted to leave room for the sum.
        preview.note = static_cast<int> (std::clamp (juce::int64 { preview.note } + k, juce::int64 { PreviewPlayer::lowestNote },
                                                     juce::int64 { PreviewPlayer::highestNote }));
    }
    else if (id == "pv_len")
    {
        // A reference, so the step is written to whichever length the current mode uses: the
        // chord's in chord mode, the note's in the others.
        auto& length = preview.mode == PreviewSettings::modeChord ? preview.chordLength : preview.noteLength;
        length = std::clamp (length + previewLengthStepSeconds * static_cast<float> (k), previewLengthShortestSeconds,
                             previewLengthLongestSeconds);
    }
    else if (const int p = param (id); p >= 0)
    {
        step (p, k);
    }
}

void QuorvaneView::guessNext()
{
    if (controller.busy)
        return;

    if (controller.gallery)
    {
        // Both fields are set before proposeNext() and so describe the choice the user is leaving.
        // A negative selection is stored as -1, the same value used when there is no gallery.
        keptOnSlider = false;
        pickedTile = std::max (controller.gallery->selected, -1);
    }
    else
    {
        keptOnSlider = controller.line.has_value() && ! controller.rateMode;
        pickedTile = -1;
    }
    controller.proposeNext (false);
    repaintWhole();
}

void QuorvaneView::setNormalised (int index, float value)
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return;
    auto* host = hostParams[static_cast<std::size_t> (index)];
    // The begin and end calls must stay paired around the change: hosts use them to group an edit
    // for automation recording.
    host->beginChangeGesture();
    host->setValueNotifyingHost (std::clamp (value, 0.0f, 1.0f));
    host->endChangeGesture();
    // Last, so that a mark set for this parameter during the notification is removed as well.
    controller.changedParams.erase (index);
}

void QuorvaneView::step (int index, int n)
{
    if (index < 0 || index >= static_cast<int> (hostParams.size()))
        return;
    const auto& def = params::all()[static_cast<std::size_t> (index)];
    auto* host = hostParams[static_cast<std::size_t> (index)];
    // Steps start from a whole number: 2.4 stepped by 1 gives 3, not 3.4. At a limit the clamp
    // holds the value, yet the host still receives a gesture.
    const float plain = roundedHalfAway (host->convertFrom0to1 (host->getValue()));
    const float next = std::clamp (plain + static_cast<float> (n), def.minValue, def.maxValue);
    setNormalised (index, host->convertTo0to1 (next));
}

// New search and its undo ---------------------------------------------------------------------------

void QuorvaneView::newSearch()
{
    if (controller.busy)
        return;

    if (controller.comparing)
    {
        // The patch from before the comparison goes back first, so that the new search starts from
        // it and not from a sound under comparison.
        controller.comparing = false;
        controller.applyPatch (controller.beforeCompare, controller.glide);
        notifyController();
    }
    // Must follow applyPatch(), which is given the glide setting, and precede the reading of
    // currentParameters() below.
    controller.commitGlides();
    controller.line.reset();
    controller.gallery.reset();

    auto& engine = controller.engine;
    // Taken before the engine and the search number change, because it holds the old state of
    // both. The last field is a deadline: at 20000 ms it is 25000.
    controller.undo = GuessController::SearchUndo { engine.snapshot(), controller.search, nowMs() + undoWindowMs };
    engine.newSearch (controller.currentParameters());
    // Clamping before adding keeps the result between 1 and the highest number without overflow:
    // the highest number stays where it is, and a negative one becomes 1.
    controller.search = std::clamp (controller.search, 0, GuessController::highestSearchNumber - 1) + 1;
    controller.hint.reset();
    controller.hintApplied = false;
    controller.changedParams.clear();
    // Sent once the hint and change marks are cleared too, so listeners see the new search
    // complete.
    notifyController();
}

void QuorvaneView::undoNewSearch()
{
    // The deadline stored by newSearch() is not tested on this side; the call goes straight to the
    // controller.
    controller.undoNewSearch();
}

} // namespace quorvane::ui
