/*
 * Paints the window from its current state: background, header, guess panel, tab row, page and
 * keyboard, then the overlays on top. paint() calls the painters in a fixed order, and many of
 * them append a named rectangle to hitAreas as they draw, so later entries lie above earlier ones.
 * The same names, such as "page:1" or "hist:3", are compared with hoverName and focusName and
 * turned into tooltip texts. Positions are fixed canvas coordinates, so areas that share a row or
 * strip have to be moved together.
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

constexpr float tabTop = 259.0f;
constexpr float tabHeight = 24.0f;
// Shared by the tab titles and the lock summary, which keeps both texts on one line.
constexpr float tabBaseline = 275.0f;
constexpr float keyboardLeft = 16.0f;
constexpr float keyboardWidth = 1068.0f;
constexpr float keyboardTop = 626.0f;
constexpr float keyboardHeight = 66.0f;
// Both ends are inclusive: 36 to 83 is 48 notes, four octaves from a C to a B with 7 white keys in
// each, hence the 28 below. If one of the three changes, the others must follow, or the white keys
// no longer fill keyboardWidth.
constexpr int lowestKey = 36;
constexpr int highestKey = 83;
constexpr int whiteKeyCount = 28;
// dropdownBounds sizes the list by this height and paintDropdown places its rows by it. At the
// limit of 12 rows a list is 12 * 22 + 8 = 272 high; longer ones scroll.
constexpr float dropdownRowHeight = 22.0f;
constexpr int dropdownMaxRows = 12;

// What each part of the frame draws within, and its scope's key.
const juce::Rectangle<float> headerArea (0.0f, 0.0f, 1100.0f, 44.0f);
const juce::Rectangle<float> tabRowArea (0.0f, 252.0f, 1100.0f, 38.0f);
// Two units of margin around the keys: 14 to 1086 across and 624 to 694 down.
const juce::Rectangle<float> keyboardArea (keyboardLeft - 2.0f, keyboardTop - 2.0f, keyboardWidth + 4.0f, keyboardHeight + 4.0f);
using ScopeKind = QuorvaneView::ScopeKey::Kind;
// The second number tells the frame's parts apart, so no two of these keys may share one.
constexpr QuorvaneView::ScopeKey scopeKeyHeader { ScopeKind::framePart, 0 };
constexpr QuorvaneView::ScopeKey scopeKeyGuessPanel { ScopeKind::framePart, 1 };
constexpr QuorvaneView::ScopeKey scopeKeyTabRow { ScopeKind::framePart, 2 };
constexpr QuorvaneView::ScopeKey scopeKeyKeyboard { ScopeKind::framePart, 3 };

bool isWhiteKey (int note)
{
    // The remainder counts semitones above C: 60 gives 0, a white key, and 61 gives 1, a black
    // one.
    switch (note % 12)
    {
        case 0: case 2: case 4: case 5: case 7: case 9: case 11: return true;
        default: return false;
    }
}

bool hasBlackKeyAbove (int note)
{
    // True for C, D, F, G and A. E and B have a white key a semitone up instead. Because the range
    // ends on a B, no black key is added past highestKey.
    switch (note % 12)
    {
        case 0: case 2: case 5: case 7: case 9: return true;
        default: return false;
    }
}

} // namespace

// Geometry and texts ---------------------------------------------------------------------------------

std::vector<QuorvaneView::KeyArea> QuorvaneView::onScreenKeys()
{
    // White keys are 1068 / 28, about 38.14, wide. The result lists the white keys first and the
    // black ones after them, so it is not in ascending order of notes.
    const float w = keyboardWidth / static_cast<float> (whiteKeyCount);
    std::vector<KeyArea> keys;
    int white = 0;
    // The position comes from the count of white keys so far, not from the note: note 38 is the
    // second white key, at 16 + 38.14 = 54.14.
    for (int note = lowestKey; note <= highestKey; ++note)
        if (isWhiteKey (note))
            keys.push_back ({ note, { keyboardLeft + static_cast<float> (white++) * w, keyboardTop, w, keyboardHeight }, false });

    // Taken before the loop appends to the same vector, so that it walks the white keys and not
    // the black ones it adds.
    const auto whiteKeys = keys.size();
    for (std::size_t k = 0; k < whiteKeys; ++k)
    {
        // A copy rather than a reference, since push_back may move the vector's contents.
        const auto key = keys[k];
        // A black key starts 0.66 of the way across the white key below it and is 0.66 as wide, so
        // it straddles the boundary: note 37 spans about 41.2 to 66.3, around the edge at 54.1.
        if (hasBlackKeyAbove (key.note))
            keys.push_back ({ key.note + 1, { key.area.getX() + 0.66f * w, keyboardTop, 0.66f * w, 0.6f * keyboardHeight }, true });
    }
    return keys;
}

juce::Rectangle<float> QuorvaneView::dropdownBounds (juce::Rectangle<float> field, int rows)
{
    // The list is as wide as its field but at least 150, and is shifted to stay between 8 and
    // 1092. A field 60 wide at x = 1000 gives a list from 942 to 1092.
    const float width = std::max (150.0f, field.getWidth());
    const float left = field.getX() < 8.0f ? 8.0f : std::min (field.getX(), 1092.0f - width);
    const float height = dropdownRowHeight * static_cast<float> (rows) + 8.0f;
    float top = field.getBottom() + 4.0f;
    // Without room below, the list goes above the field with the same gap of 4. For 12 rows and a
    // field at y = 500, the top is 500 - 264 - 12 = 224 and the bottom 496.
    if (top + height > static_cast<float> (canvasHeight))
        top = field.getY() - dropdownRowHeight * static_cast<float> (rows) - 12.0f;
    return { left, top, width, height };
}

juce::String QuorvaneView::lockSummaryText() const
{
    const auto& engine = controller.engine;
    juce::StringArray labels;
    const auto& groups = params::lockGroups();
    // The position in lockGroups() is also the group number the engine is asked about, so labels
    // come out in catalogue order.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (engine.isLocked (static_cast<int> (i)))
            labels.add (groups[i].label);

    // paintLockSummary takes an empty text as the sign that nothing is locked and leaves out its
    // button too.
    if (labels.isEmpty())
        return {};
    if (labels.size() <= 2)
        return "Locked: " + labels.joinIntoString (", ");
    // Reached with three or more labels, so the remainder is at least 1: five locked groups name
    // two "and 3 more".
    return "Locked: " + labels[0] + ", " + labels[1] + " and " + juce::String (labels.size() - 2) + " more";
}

juce::String QuorvaneView::tooltipText (const juce::String& name) const
{
    // Names have the form "prefix:argument". Those without a colon give an empty argument and are
    // matched whole further down.
    const auto argument = name.fromFirstOccurrenceOf (":", false, false);
    const auto& engine = controller.engine;

    if (name.startsWith ("lock:"))
    {
        const int group = engine.space.groupIndex (argument.toStdString());
        // A group that isn't found has a negative index and gets the text for an unlocked one; the
        // test comes first so that isLocked is not asked about it.
        return group >= 0 && engine.isLocked (group) ? "Unlock: guesses may change it" : "Lock: guesses leave it alone";
    }
    if (name.startsWith ("rel:"))
    {
        const int group = engine.space.groupIndex (argument.toStdString());
        if (group < 0 || group >= static_cast<int> (params::lockGroups().size()))
            return {};
        const auto g = static_cast<std::size_t> (group);
        // relevance may hold fewer values than there are groups; a missing one counts as 0, while
        // 0.456 reads as 46%.
        const float r = g < relevance.size() ? relevance[g] : 0.0f;
        return juce::String (params::lockGroups()[g].label) + " matters " + juce::String (juce::roundToInt (r * 100.0f))
               + "% to this search";
    }
    if (name.startsWith ("hist:"))
        return historyTooltip (argument.getIntValue());
    if (name.startsWith ("tile:"))
    {
        // The name counts from 0 and the text from 1, so "tile:0" is "Sound 1".
        const auto n = juce::String (argument.getIntValue() + 1);
        const auto tiles = controller.gallery ? std::min<std::size_t> (controller.gallery->tiles.size(), 4) : 4;
        return "Sound " + n + " of " + juce::String (tiles) + ". Click or press " + n + " to hear it.";
    }
    if (name == "slide") return "Drag to hear the sounds between. Arrows step; Return keeps it.";
    if (name == "none") return "None is close: guess again from further away (0)";
    if (name == "answer:0") return "Answer by sliding between two sounds";
    if (name == "answer:1") return "Rate this sound instead (1 to 5)";
    if (name == "guess") return "Keep what you're hearing and guess again (Return)";
    // An empty text means no tooltip: paintTooltip then draws nothing.
    return {};
}

juce::String QuorvaneView::historyTooltip (int index) const
{
    const auto& history = controller.engine.history;
    // The index is parsed from a name, so it is checked against the history as it is now.
    if (index < 0 || index >= static_cast<int> (history.size()))
        return {};

    const auto& entry = history[static_cast<std::size_t> (index)];
    juce::String answer;
    if (entry.answer == 2)
        answer = "picked from four";
    else if (entry.answer == 1)
        answer = "kept on the slider";
    else
    {
        // A missing rating becomes 0, which the range test below turns into "unrated". The test
        // also guards the table, whose first entry belongs to rating 1.
        const int rating = entry.rating ? static_cast<int> (*entry.rating) : 0;
        answer = rating >= 1 && rating <= 5 ? tables::ratingNames[rating - 1] : juce::String ("unrated");
        if (entry.kind == 1)
            answer << ", a jump";
        if (entry.fromTweak)
            answer << ", your edit";
    }
    return "Sound " + juce::String (displayNumber (index)) + ": " + answer;
}

// The frame -------------------------------------------------------------------------------------------

void QuorvaneView::paint (juce::Graphics& g)
{
    // A paint is partial unless its clip holds the whole canvas. Only a full one resets the
    // recorded regions and scopes; a partial one keeps those it finds.
    partialPaint = ! g.getClipBounds().contains (juce::Rectangle<int> (canvasWidth, canvasHeight));
    if (! partialPaint)
    {
        readRegions.assign (hostParams.size(), {});
        scopes.clear();
        regionsKnown = true;
    }
    // Emptied on partial paints as well, and before any painter runs, or old rectangles would pile
    // up beneath the new ones.
    hitAreas.clear();
    layerAreas.clear();
    generationPainted = controller.generation;
    // The outermost scope is the whole canvas. It must be in place before the first paintWithin
    // and is dropped again at the end.
    scopeStack.assign (1, juce::Rectangle<float> (static_cast<float> (canvasWidth), static_cast<float> (canvasHeight)));
    g.fillAll (c ("ground"));

    paintWithin (g, headerArea, scopeKeyHeader, [&] { paintHeader (g); });
    paintWithin (g, tables::guessPanelArea, scopeKeyGuessPanel, [&] { paintGuessPanel (g); });
    paintWithin (g, tabRowArea, scopeKeyTabRow, [&] {
        paintPageTabs (g);
        paintLockSummary (g);
        paintKeyboardToggle (g);
    });
    paintPage (g);
    if (keyboardShown())
        paintWithin (g, keyboardArea, scopeKeyKeyboard, [&] { paintKeyboard (g); });

    // The overlays draw on every paint: they lie over anything.
    if (controller.undo && controller.undo->expiresMs > nowMs())
        paintToast (g);
    if (noAudioNotice)
        paintNoAudioNotice (g);
    if (menuOpen)
        paintDropdown (g);
    paintSettings (g);
    paintPreviewSettings (g);
    // Comes after the painters that fill hitAreas, because the ring is looked up there, and before
    // the tooltip, which stays on top.
    paintFocusRing (g);
    paintTooltip (g);
    scopeStack.clear();
}

juce::Colour QuorvaneView::groundColour() const
{
    return c ("ground");
}

void QuorvaneView::paintPageTabs (juce::Graphics& g)
{
    const auto font = fontFor ("tab");
    float x = 16.0f;
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        const auto name = "page:" + juce::String (static_cast<int> (i));
        const auto& title = pages[i].name;
        // 13 units of padding on each side of the title, with the width rounded up. A title 40.2
        // wide gives a pill of 67, and the next starts at 16 + 67 + 4 = 87.
        const float width = std::ceil (textWidth (font, title)) + 26.0f;
        const juce::Rectangle<float> pill (x, tabTop, width, tabHeight);

        auto ink = c ("muted");
        // The current page is tested first, so hovering over its tab does not change its look.
        if (static_cast<int> (i) == page)
        {
            g.setColour (c ("text"));
            g.fillRoundedRectangle (pill, 12.0f);
            ink = c ("ground");
        }
        else if (hoverName == name)
        {
            g.setColour (c ("row-hover"));
            g.fillRoundedRectangle (pill, 12.0f);
            ink = c ("text");
        }
        text (g, font, x + width / 2.0f, tabBaseline, title, ink, Align::centre);
        hitAreas.emplace_back (pill, name);
        x += width + 4.0f;
    }
}

void QuorvaneView::paintLockSummary (juce::Graphics& g)
{
    const auto summary = lockSummaryText();
    if (summary.isEmpty())
        return;
    // Right aligned to end 8 units before the button, so a longer summary grows to the left and
    // never under it.
    label (g, "note", 838.0f, tabBaseline, summary, c ("muted"), Align::right);
    paintPill (g, { 846.0f, 260.0f, 88.0f, 22.0f }, "Unlock all", "unlock", true, true);
}

void QuorvaneView::paintKeyboardToggle (juce::Graphics& g)
{
    const auto caption = keyboardShown() ? juce::String ("Hide keyboard") : juce::String ("Show keyboard");
    const float width = std::max (104.0f, std::ceil (textWidth (fontFor ("button-small"), caption)) + 26.0f);
    // The right edge stays at 1084 and the left one moves with the caption's width.
    paintPill (g, { 1084.0f - width, 260.0f, width, 22.0f }, caption, "kb", false, true);
}

void QuorvaneView::paintKeyboard (juce::Graphics& g)
{
    // The mask 0xffff covers all 16 MIDI channels, so a key lights whichever channel plays it.
    const auto isDown = [this] (int note) { return processor.keyboardState.isNoteOnForChannels (0xffff, note); };
    auto keys = onScreenKeys();
    // The notice that no audio device is open takes the strip's right end: the keys it would lie
    // over are left out, rather than drawn half hidden and still taking clicks.
    if (noAudioNotice)
    {
        const auto notice = noAudioNoticeArea().expanded (noAudioNoticeRim);
        keys.erase (std::remove_if (keys.begin(), keys.end(), [&] (const KeyArea& key) { return key.area.intersects (notice); }),
                    keys.end());
    }

    for (const auto& key : keys)
    {
        if (key.black)
            continue;
        const auto& r = key.area;
        g.setColour (isDown (key.note) ? c ("key-down") : c ("key-white"));
        // The fill is inset by half a unit on each side to leave a thin gap between keys, but the
        // hit area below keeps the full width, so the gap still takes clicks.
        g.fillRect (r.getX() + 0.5f, r.getY(), r.getWidth() - 1.0f, r.getHeight());
        hitAreas.emplace_back (r, "key:" + juce::String (key.note));
    }
    // C keys alone are labelled: 36 / 12 - 2 makes the lowest "C1", and note 60 is "C3".
    for (const auto& key : keys)
        if (! key.black && key.note % 12 == 0)
            label (g, "index", key.area.getX() + 4.0f, 686.0f, "C" + juce::String (key.note / 12 - 2), c ("key-label"),
                   Align::left);
    // Black keys need their own later pass: they overlap two white keys, and must be above both in
    // the drawing and in hitAreas.
    for (const auto& key : keys)
    {
        if (! key.black)
            continue;
        g.setColour (isDown (key.note) ? c ("key-down") : c ("key-black"));
        g.fillRect (key.area);
        hitAreas.emplace_back (key.area, "key:" + juce::String (key.note));
    }
}

void QuorvaneView::paintToast (juce::Graphics& g)
{
    // With the keyboard shown the toast ends at 610, above its strip at 624. Otherwise it sits at
    // 654, level with the notice about audio.
    const float y = keyboardShown() ? 578.0f : 654.0f;
    const juce::Rectangle<float> pill (16.0f, y, 260.0f, 32.0f);
    g.setColour (c ("tooltip-ground"));
    g.fillRoundedRectangle (pill, 16.0f);
    // The toast covers controls: the whole of it is inert, so that the wheel or a
    // drag over its text does not reach the control hidden beneath.
    hitAreas.emplace_back (pill, "toast");
    label (g, "tooltip", 32.0f, y + 20.0f, "Started a new search.", c ("tooltip-text"), Align::left);
    text (g, fontAtPointSize ("heading", 11.0f), 258.0f, y + 20.0f, "Undo", c ("tooltip-text"), Align::right);
    // Appended after "toast", so the pill's right end, 216 to 276, answers as Undo above the inert
    // area.
    hitAreas.emplace_back (juce::Rectangle<float> (216.0f, y, 60.0f, 32.0f), "undo");
}

juce::String QuorvaneView::noAudioNoticeText()
{
    // The window's Options button, then its menu item. The interface's faces have no arrow (U+2192):
    // a single angle quotation mark (U+203A) leads from one to the other.
    return juce::CharPointer_UTF8 ("No audio device is open. Choose one in Options \xe2\x80\xba Audio/MIDI Settings.");
}

juce::Rectangle<float> QuorvaneView::noAudioNoticeArea() const
{
    // 16 units of padding on each side of the text. paintKeyboard uses this same area to choose
    // which keys to drop, so both follow a change of text or font.
    const float width = std::ceil (textWidth (fontFor ("tooltip"), noAudioNoticeText())) + 32.0f;
    return { 1084.0f - width, 654.0f, width, 32.0f };
}

// Drawn as the toast is, at the foot of the window and from its right margin, in the keyboard's
// strip: beside the keys it leaves (which cannot sound without audio anyway), or, where the keyboard
// is hidden, in the strip the pages leave free for it (beside a new search's toast), never over a
// control.
void QuorvaneView::paintNoAudioNotice (juce::Graphics& g)
{
    const auto pill = noAudioNoticeArea();
    g.setColour (c ("tooltip-ground"));
    g.fillRoundedRectangle (pill, 16.0f);
    hitAreas.emplace_back (pill, "notice");
    text (g, fontFor ("tooltip"), pill.getX() + 16.0f, pill.getY() + 20.0f, noAudioNoticeText(), c ("tooltip-text"), Align::left);
}

void QuorvaneView::paintDropdown (juce::Graphics& g)
{
    const auto& catalogue = params::all();
    if (menuParam < 0 || menuParam >= static_cast<int> (catalogue.size()))
        return;

    const auto& choices = catalogue[static_cast<std::size_t> (menuParam)].choices;
    const int n = static_cast<int> (choices.size());
    const int rows = std::min (n, dropdownMaxRows);
    // The scroll position is corrected here, at each paint: with 30 choices and 12 rows it stays
    // within 0 to 18, and a list that fits is held at 0.
    menuFirstRow = std::clamp (menuFirstRow, 0, std::max (n - rows, 0));

    const auto list = dropdownBounds (menuRect, rows);
    g.setColour (c ("popover-ground"));
    g.fillRect (list);
    g.setColour (c ("popover-line"));
    g.drawRect (list, 1.0f);
    // Added before the rows, so the margins around them belong to the popover and not to what lies
    // beneath.
    hitAreas.emplace_back (list, "popover");

    // std::round sends halves away from zero, so 2.5 marks choice 3; roundToInt then just
    // converts.
    const int current = juce::roundToInt (std::round (plainValue (menuParam)));
    const auto font = fontFor ("menu");
    for (int r = 0; r < rows; ++r)
    {
        const int choice = menuFirstRow + r;
        const juce::Rectangle<float> row (list.getX() + 4.0f, list.getY() + 4.0f + dropdownRowHeight * static_cast<float> (r),
                                          list.getWidth() - 8.0f, dropdownRowHeight);
        // Carries the choice's own number, not the row's, so it stays right when the list is
        // scrolled.
        const auto name = "pick:" + juce::String (menuParam) + ":" + juce::String (choice);
        if (hoverName == name)
        {
            g.setColour (c ("row-hover"));
            g.fillRect (row);
        }
        if (choice == current)
        {
            g.setColour (c ("text"));
            g.fillEllipse (list.getX() + 11.0f, row.getY() + 8.0f, 6.0f, 6.0f);
        }
        text (g, font, list.getX() + 26.0f, row.getY() + 15.0f, juce::String (choices[static_cast<std::size_t> (choice)]),
              choice == current ? c ("text") : c ("muted"), Align::left);
        hitAreas.emplace_back (row, name);
    }

    if (n > dropdownMaxRows)
    {
        const float rowsHeight = dropdownRowHeight * static_cast<float> (rows);
        g.setColour (c ("muted"));
        // The thumb takes the same share of the track as the visible rows do of the list. With 24
        // choices, 12 rows and the first at 6, it starts 66 down the 264 track and is 132 high.
        g.fillRect (list.getRight() - 4.0f, list.getY() + 4.0f + static_cast<float> (menuFirstRow) * rowsHeight / static_cast<float> (n),
                    2.0f, static_cast<float> (rows) * rowsHeight / static_cast<float> (n));
    }
}

std::optional<juce::Rectangle<float>> QuorvaneView::focusRingArea() const
{
    // focusedArea yields a position in hitAreas, valid only until the list is next changed. A
    // control under an overlay gets no ring, which would otherwise show on top of the overlay.
    const auto focused = focusedArea();
    if (! focused || coveredByOverlay (*focused))
        return std::nullopt;
    return hitAreas[*focused].first;
}

void QuorvaneView::paintFocusRing (juce::Graphics& g)
{
    // Passing false asks about this component itself, not its children.
    if (focusName.isEmpty() || ! hasKeyboardFocus (false))
        return;

    const auto focused = focusRingArea();
    if (! focused)
        return;

    auto ring = focused->expanded (3.0f);
    ring.setSize (std::max (ring.getWidth(), 0.0f), std::max (ring.getHeight(), 0.0f));
    g.setColour (c ("focus"));
    const bool square = focusName.startsWith ("knob:") || focusName.startsWith ("lock:") || focusName.startsWith ("on:")
                        || focusName == "play";
    juce::Path outline;
    if (square)
        outline.addRectangle (ring);
    else
        outline.addRoundedRectangle (ring, ring.getHeight() / 2.0f);
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

bool QuorvaneView::tooltipShown (double atMs) const
{
    // The time is a parameter, so a caller can ask about a moment other than now.
    return tooltipName.isNotEmpty() && atMs - hoverMs >= Theme::get().duration ("tooltipDelay");
}

void QuorvaneView::paintTooltip (juce::Graphics& g)
{
    if (! tooltipShown (nowMs()))
        return;
    const auto tip = tooltipText (tooltipName);
    if (tip.isEmpty())
        return;

    const auto font = fontFor ("tooltip");
    const float w = textWidth (font, tip) + 20.0f;
    // Centred on the pointer but kept between 4 and 1096. For a tip 200 wide, a pointer at 50
    // gives x = 4, and one at 1090 gives 896.
    const float x = mousePos.x - w / 2.0f < 4.0f ? 4.0f : std::min (mousePos.x - w / 2.0f, 1096.0f - w);
    // At 22 high, the tip ends 4 units above the pointer.
    const float y = mousePos.y - 26.0f;
    g.setColour (c ("tooltip-ground"));
    g.fillRoundedRectangle ({ x, y, w, 22.0f }, 11.0f);
    text (g, font, x + w / 2.0f, y + 15.0f, tip, c ("tooltip-text"), Align::centre);
}

} // namespace quorvane::ui
