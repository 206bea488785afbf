#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"

#include <algorithm>
#include <cmath>

namespace quorvane::ui
{

namespace
{

constexpr float slideTrackLeft = 276.0f;
constexpr float slideTrackWidth = 312.0f;
constexpr float knobDragUnitsPerRange = 170.0f;
constexpr float horizontalDragUnitsPerRange = 160.0f;
constexpr float fineDragFactor = 0.15f;
constexpr float wheelStep = 0.01f;
constexpr float fineWheelStep = 0.002f;
constexpr float keyStep = 0.01f;
constexpr float pageKeyStep = 0.1f;
constexpr double slideKeyStep = 0.05;
constexpr double fineSlideKeyStep = 0.01;
constexpr float historyBarUnits = 840.0f;
constexpr float historyWheelUnits = 120.0f;
constexpr float endOfStrip = 1.0e9f;
constexpr juce::uint8 keyboardVelocity = 102;
constexpr int keyboardChannel = 1;

bool tooltipCandidate (const juce::String& name)
{
    return name.startsWith ("lock:") || name.startsWith ("rel:") || name.startsWith ("hist:") || name.startsWith ("tile:")
           || name.startsWith ("answer:") || name == "slide" || name == "none" || name == "guess";
}

// A press that may land while a popover or the dropdown list is open without
// closing it first.
bool pressKeepsOverlaysOpen (const juce::String& name, bool settingsOpen)
{
    if (name.startsWith ("pick:") || name.startsWith ("step:pv") || name.startsWith ("pv_") || name.startsWith ("size:")
        || name.startsWith ("menu:") || name.startsWith ("knob:pv"))
        return true;
    if (name == "glide" || name == "auto" || name == "previewSettings" || name == "settings")
        return true;
    return settingsOpen
           && (name.startsWith ("seg:voice_mode") || name.startsWith ("seg:quality") || name.startsWith ("step:voice")
               || name.startsWith ("knob:voice"));
}

bool isDraggedControl (const juce::String& name)
{
    return name.startsWith ("knob:") || name.startsWith ("hs:");
}

juce::String controlId (const juce::String& name)
{
    return name.fromFirstOccurrenceOf (":", false, false);
}

// Areas that only stop the pointer from reaching what lies beneath them.
bool inert (const juce::String& name)
{
    return name == "popover" || name == "toast" || name == "notice";
}

// What a press on it acts on; a press anywhere else (the ground, a panel's
// background, an overlay's background, a relevance mark) takes the keyboard
// focus off the focused control, as on any desktop.
bool isControl (const juce::String& name)
{
    return name.isNotEmpty() && ! inert (name) && ! name.startsWith ("rel:");
}

bool focusable (const juce::String& name)
{
    return name.isNotEmpty() && ! inert (name) && name != "histbar" && ! name.startsWith ("rel:")
           && ! name.startsWith ("key:") && ! name.startsWith ("hist:") && ! name.startsWith ("step:");
}

// What the answer area draws where the slider's track lies, in one form or another.
bool answerAreaName (const juce::String& name)
{
    return name == "slide" || name.startsWith ("tile:") || name.startsWith ("rate:");
}

bool anyModifier (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
}

} // namespace

// Geometry of the history strip ---------------------------------------------------------------------

QuorvaneView::StripGeometry QuorvaneView::historyStrip() const
{
    const int n = historyItemCount();
    StripGeometry strip;
    strip.cellWidth = std::clamp (784.0f / static_cast<float> (std::max (n, 1)), 24.0f, 92.0f);
    strip.contentWidth = strip.cellWidth * static_cast<float> (n);
    strip.largestScroll = std::max (0.0f, strip.contentWidth - 784.0f);
    return strip;
}

// Pointer ---------------------------------------------------------------------------------------------

void QuorvaneView::mouseMove (const juce::MouseEvent& e)
{
    const auto name = hitNameAt (e.position);
    if (name == hoverName)
        return;

    damageWhereDrawn (hoverName);
    damageWhereDrawn (name);
    hoverName = name;
    hoverMs = nowMs();
    tooltipName = tooltipCandidate (name) ? name : juce::String();
    mousePos = e.position;

    if (name.startsWith ("knob:"))
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (name.startsWith ("hs:"))
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (name.isNotEmpty() && ! inert (name))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QuorvaneView::mouseExit (const juce::MouseEvent&)
{
    damageWhereDrawn (hoverName);
    hoverName.clear();
    tooltipName.clear();
}

void QuorvaneView::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    // A proposal may have arrived since the last tick and frame: the press is about what the controller
    // shows now. A line not drawn yet has no hit area, and the frame's may name what it replaces there
    // (the kept line, the gallery's tiles, the rating chips): a press on its track still grabs it.
    followAnswerForm();
    auto name = hitNameAt (e.position);
    if (generationPainted != controller.generation && answerMode() == AnswerMode::slider && ! overlayOpen()
        && slideArea.contains (e.position) && (name.isEmpty() || answerAreaName (name)))
        name = "slide";
    tooltipName.clear();

    if (! isControl (name))
        clearFocus();
    if (overlayOpen() && name != "popover" && ! pressKeepsOverlaysOpen (name, settingsOpen))
    {
        closeOverlays();
        repaintWhole();
        return;
    }

    if (name.startsWith ("key:"))
    {
        heldNote = controlId (name).getIntValue();
        if (heldNote >= 0 && heldNote <= 127)
            processor.keyboardState.noteOn (keyboardChannel, heldNote, keyboardVelocity / 127.0f);
        repaintWhole();
    }
    else if (isDraggedControl (name) && param (controlId (name)) >= 0)
    {
        const int index = param (controlId (name));
        auto* host = hostParams[static_cast<std::size_t> (index)];
        drag = DragState { name, index, e.position, host->getValue() };
        host->beginChangeGesture();
        controller.changedParams.erase (index);
        damageWhereDrawn (name);
    }
    else if (name == "histbar")
    {
        drag = DragState { name, -1, e.position, historyScrollManual ? historyScroll : endOfStrip };
    }
    else if (name == "slide")
    {
        // A press on the kept line, while the next one is being made, grabs the next one as it arrives:
        // the drag goes on into it.
        sliding = true;
        if (! keptOnSlider)
        {
            setSlideFrom (e.position.x);
            if (! controller.player.isPlaying())
                controller.preview();
        }
        repaintWhole();
    }
    else if (name.startsWith ("menu:") && param (controlId (name)) >= 0)
    {
        toggleMenu (name);
        repaintWhole();
    }
    else
    {
        pressedName = name;
        repaintWhole();
    }
}

void QuorvaneView::toggleMenu (const juce::String& name)
{
    const int index = param (controlId (name));
    if (index < 0)
        return;
    for (const auto& [rect, areaName] : hitAreas)
    {
        if (areaName != name)
            continue;
        settingsOpen = previewSettingsOpen = false;
        if (menuOpen && menuParam == index)
        {
            menuOpen = false;
            continue;
        }
        const auto current = static_cast<int> (std::round (plainValue (index)));
        menuParam = index;
        menuRect = rect;
        menuFirstRow = std::max (0, current - 5);
        menuOpen = true;
    }
}

void QuorvaneView::setSlideFrom (float x)
{
    const float position = std::clamp ((x - slideTrackLeft) / slideTrackWidth, 0.0f, 1.0f);
    controller.setLinePosition (static_cast<double> (position));
    slideMin = std::min (slideMin, static_cast<double> (position));
    slideMax = std::max (slideMax, static_cast<double> (position));
}

void QuorvaneView::mouseDrag (const juce::MouseEvent& e)
{
    // The values and the line position a drag moves are drawn by the next tick.
    if (sliding)
    {
        followAnswerForm();
        if (! keptOnSlider)
            setSlideFrom (e.position.x);
        return;
    }
    if (! drag)
        return;

    if (drag->name == "histbar")
    {
        const auto strip = historyStrip();
        const float base = std::min (strip.largestScroll, drag->startValue);
        historyScroll = std::clamp (base + (e.position.x - drag->start.x) * strip.contentWidth / historyBarUnits, 0.0f,
                                    strip.largestScroll);
        historyScrollManual = true;
        repaintWhole();
    }
    else if (drag->param >= 0)
    {
        float value = 0.0f;
        if (drag->name.startsWith ("hs:"))
        {
            value = drag->startValue + (e.position.x - drag->start.x) / horizontalDragUnitsPerRange;
        }
        else
        {
            const float factor = e.mods.isShiftDown() ? fineDragFactor : 1.0f;
            value = drag->startValue + (drag->start.y - e.position.y) / knobDragUnitsPerRange * factor;
        }
        hostParams[static_cast<std::size_t> (drag->param)]->setValueNotifyingHost (std::clamp (value, 0.0f, 1.0f));
    }
}

void QuorvaneView::mouseUp (const juce::MouseEvent& e)
{
    if (sliding)
    {
        sliding = false;
        followAnswerForm();
        if (! keptOnSlider && controller.line) // the kept line may have been followed by no line at all
        {
            // A line that arrived after the last move still takes the thumb to where it was let go.
            setSlideFrom (e.position.x);
            // A preview still sounding plays where the thumb stopped already: a new one would start over
            // its notes as they ring out.
            if (! controller.player.isPlaying())
                controller.preview();
        }
    }
    else if (heldNote >= 0)
    {
        processor.keyboardState.noteOff (keyboardChannel, heldNote, 0.0f);
        heldNote = -1;
    }
    else if (drag)
    {
        if (drag->param >= 0)
            hostParams[static_cast<std::size_t> (drag->param)]->endChangeGesture();
        drag.reset();
    }
    else
    {
        const auto name = hitNameAt (e.position);
        const auto pressed = std::exchange (pressedName, juce::String());
        if (name.isNotEmpty() && name == pressed)
            click (name);
    }
    repaintWhole();
}

void QuorvaneView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto name = hitNameAt (e.position);
    if (! isDraggedControl (name))
        return;
    const int index = param (controlId (name));
    if (index >= 0)
        setNormalised (index, hostParams[static_cast<std::size_t> (index)]->getDefaultValue());
}

void QuorvaneView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto name = hitNameAt (e.position);
    const int index = isDraggedControl (name) ? param (controlId (name)) : -1;
    const auto& p = e.position;

    if (index >= 0)
    {
        const int direction = (wheel.deltaY > 0.0f) - (wheel.deltaY < 0.0f);
        if (params::all()[static_cast<std::size_t> (index)].integer)
        {
            if (direction == 0)
                return;
            // A fraction of the range would round back to the same whole value
            // on a parameter of few steps.
            step (index, direction);
        }
        else
        {
            const float stepSize = e.mods.isShiftDown() ? fineWheelStep : wheelStep;
            setNormalised (index, hostParams[static_cast<std::size_t> (index)]->getValue() + static_cast<float> (direction) * stepSize);
        }
    }
    else if (name.startsWith ("hist") || (p.y > 52.0f && p.y < 152.0f && p.x < 872.0f))
    {
        const auto strip = historyStrip();
        if (strip.largestScroll <= 0.0f)
            return;
        const float base = historyScrollManual ? historyScroll : strip.largestScroll;
        historyScroll = std::clamp (base - historyWheelUnits * (wheel.deltaX + wheel.deltaY), 0.0f, strip.largestScroll);
        historyScrollManual = true;
        repaintWhole();
    }
    else if (menuOpen)
    {
        menuFirstRow += wheel.deltaY > 0.0f ? -1 : 1;
        repaintWhole();
    }
}

// Keys ------------------------------------------------------------------------------------------------

bool QuorvaneView::keyPressed (const juce::KeyPress& key)
{
    if (renameEditor != nullptr)
        return false;
    forgetFocusNotDrawn();

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto character = key.getTextCharacter();
    const bool plain = ! anyModifier (mods);
    const bool focusedControl = isDraggedControl (focusName);
    const bool focusHidden = overlayOpen() && focusUnderOverlay();

    if (code == juce::KeyPress::tabKey)
    {
        moveFocus (mods.isShiftDown() ? -1 : 1);
        return true;
    }
    if (focusedControl && plain && ! focusHidden && param (controlId (focusName)) >= 0 && adjustFocusedControl (code))
        return true;
    if (! focusedControl && controller.line && ! controller.rateMode && ! controller.gallery && moveSlideByKey (key))
        return true;

    const bool returnKey = code == juce::KeyPress::returnKey && plain;
    if (returnKey && focusHidden)
        return true;
    if (returnKey && (focusName.isEmpty() || focusName == "slide" || focusName == "guess" || focusName.startsWith ("tile:")))
    {
        guessNext();
        return true;
    }
    // A digit answers what the answer area shows, and nothing beneath an open popover or list.
    const bool digit = character >= '0' && character <= '9';
    if (digit && overlayOpen())
        return false;
    if (controller.gallery && character >= '0' && character <= '4')
    {
        if (character == '0')
            controller.proposeNext (true);
        else
            controller.auditionTile (static_cast<int> (character - '1'));
        return true;
    }
    if (returnKey)
    {
        if (focusName.startsWith ("menu:"))
            toggleMenu (focusName);
        else if (! focusedControl)
            click (focusName);
        repaintWhole();
        return true;
    }
    if (ratingOffered() && character >= '1' && character <= '5')
    {
        controller.rate (static_cast<guess::Rating> (character - '0'));
        repaintWhole();
        return true;
    }
    if (code == juce::KeyPress::escapeKey && plain)
    {
        if (menuOpen || settingsOpen || previewSettingsOpen)
            closeOverlays();
        else if (controller.comparing)
            controller.cancelCompare();
        else
            clearFocus();
        repaintWhole();
        return true;
    }
    if (code == juce::KeyPress::spaceKey && plain)
    {
        controller.togglePreview();
        repaintWhole();
        return true;
    }
    return false;
}

// While a popover or list is open the walk keeps to its own controls: the
// ones beneath it cannot be seen, and those beside it wait for it to close.
// Before its first frame it has no controls yet, and the focus stays put.
void QuorvaneView::moveFocus (int direction)
{
    const bool withinOverlay = overlayOpen();
    juce::StringArray names;
    for (std::size_t i = 0; i < hitAreas.size(); ++i)
        if (focusable (hitAreas[i].second) && insideOverlay (i) == withinOverlay)
            names.addIfNotAlreadyThere (hitAreas[i].second);
    if (names.isEmpty())
        return;

    const int at = names.indexOf (focusName);
    int next = 0;
    if (at < 0)
        next = direction > 0 ? 0 : names.size() - 1;
    else
        next = (at + direction + names.size()) % names.size();
    damageFocusRing (focusName);
    focusName = names[next];
    damageFocusRing (focusName);
}

void QuorvaneView::clearFocus()
{
    damageFocusRing (focusName);
    focusName.clear();
}

void QuorvaneView::forgetFocusNotDrawn()
{
    const bool drawn = std::any_of (hitAreas.begin(), hitAreas.end(), [this] (const HitArea& area) { return area.second == focusName; });
    if (! drawn)
        focusName.clear();
}

void QuorvaneView::closeOverlays()
{
    if (const auto focused = focusedArea(); focused && insideOverlay (*focused))
        clearFocus();
    menuOpen = settingsOpen = previewSettingsOpen = false;
}

// Not at the first sound of a search, which nothing can be compared with yet,
// nor while the panel asks for a comparison in their place.
bool QuorvaneView::ratingOffered() const
{
    return answerMode() == AnswerMode::rating && ! controller.comparing;
}

bool QuorvaneView::overlayOpen() const
{
    return menuOpen || settingsOpen || previewSettingsOpen;
}

std::optional<std::size_t> QuorvaneView::focusedArea() const
{
    const auto found = std::find_if (hitAreas.begin(), hitAreas.end(), [this] (const HitArea& area) { return area.second == focusName; });
    if (focusName.isEmpty() || found == hitAreas.end())
        return std::nullopt;
    return static_cast<std::size_t> (found - hitAreas.begin());
}

// A popover or list registers its panel first and its own controls after it;
// what was registered before the panel lies beneath it, even where the panel
// holds it whole (the hint pills under the settings).
bool QuorvaneView::insideOverlay (std::size_t area) const
{
    const auto& control = hitAreas[area].first;
    return std::any_of (hitAreas.begin(), hitAreas.begin() + static_cast<std::ptrdiff_t> (area),
                        [&] (const HitArea& panel) { return panel.second == "popover" && panel.first.contains (control); });
}

bool QuorvaneView::coveredByOverlay (std::size_t area) const
{
    const auto& control = hitAreas[area].first;
    return std::any_of (hitAreas.begin() + static_cast<std::ptrdiff_t> (area) + 1, hitAreas.end(),
                        [&] (const HitArea& panel) { return panel.second == "popover" && panel.first.intersects (control); });
}

bool QuorvaneView::focusUnderOverlay() const
{
    const auto focused = focusedArea();
    return focused && coveredByOverlay (*focused);
}

bool QuorvaneView::adjustFocusedControl (int keyCode)
{
    const int index = param (controlId (focusName));
    const auto& def = params::all()[static_cast<std::size_t> (index)];
    auto* host = hostParams[static_cast<std::size_t> (index)];
    const float v = host->getValue();

    // On whole-number entries every step is one plain value (a tenth of the
    // range for the Page keys), so that short ranges do not snap back.
    const int pageSteps = std::max (1, static_cast<int> (std::round ((def.maxValue - def.minValue) / 10.0f)));
    if (keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::rightKey)
        def.integer ? step (index, 1) : setNormalised (index, v + keyStep);
    else if (keyCode == juce::KeyPress::downKey || keyCode == juce::KeyPress::leftKey)
        def.integer ? step (index, -1) : setNormalised (index, v - keyStep);
    else if (keyCode == juce::KeyPress::pageUpKey)
        def.integer ? step (index, pageSteps) : setNormalised (index, v + pageKeyStep);
    else if (keyCode == juce::KeyPress::pageDownKey)
        def.integer ? step (index, -pageSteps) : setNormalised (index, v - pageKeyStep);
    else if (keyCode == juce::KeyPress::homeKey)
        setNormalised (index, 0.0f);
    else if (keyCode == juce::KeyPress::endKey)
        setNormalised (index, 1.0f);
    else if (keyCode == juce::KeyPress::deleteKey || keyCode == juce::KeyPress::backspaceKey)
        setNormalised (index, host->getDefaultValue());
    else
        return false;
    return true;
}

bool QuorvaneView::moveSlideByKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const double at = controller.line->position;
    double position = at;

    if ((code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey)
        && ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        const double stepSize = mods.isShiftDown() ? fineSlideKeyStep : slideKeyStep;
        position = at + (code == juce::KeyPress::rightKey ? stepSize : -stepSize);
    }
    else if ((code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey) && ! anyModifier (mods))
    {
        position = code == juce::KeyPress::homeKey ? 0.0 : 1.0;
    }
    else
    {
        return false;
    }

    position = std::clamp (position, 0.0, 1.0);
    controller.setLinePosition (position);
    slideMin = std::min (slideMin, position);
    slideMax = std::max (slideMax, position);
    return true;
}

} // namespace quorvane::ui
