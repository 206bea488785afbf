#pragma once

#include "plugin/EditorView.h"
#include "plugin/GuessController.h"
#include "plugin/QuorvaneProcessor.h"
#include "ui/Layout.h"
#include "ui/ModuleDisplay.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quorvane::ui
{

// The whole interface: one custom-drawn component on the 1100 x 700 design
// canvas (the editor scales it with a transform). It keeps no widgets apart
// from the field that renames a macro: every control is drawn by a painter
// below, which records it as a named hit area, and input turns the name under
// the pointer into an action. Everything runs on the message thread; the view
// reads the controller, its engine and the host parameters without locks and
// the audio thread's values only as atomics.
//
// A hit name is a keyword ("guess") or a keyword, a colon and an argument
// ("knob:" followed by a parameter id). Each paint empties `hitAreas` and
// refills it in drawing order, so what is drawn later wins the hit test.
//
// `scale` (the window scale the editor shows the view at) and `onScaleChange`
// (asks the editor for another scale) come from EditorView.
class QuorvaneView : public EditorView, private juce::Timer, private juce::FocusChangeListener
{
public:
    using PageSpec = ui::PageSpec;
    using ModuleSpec = ui::ModuleSpec;
    using ControlSpec = ui::ControlSpec;
    using HitArea = std::pair<juce::Rectangle<float>, juce::String>;

    // A press that drags a knob, a horizontal control or the history scroll bar.
    struct DragState
    {
        juce::String name;             // hit name pressed
        int param = -1;                // catalogue index; -1 for the history scroll bar
        juce::Point<float> start;      // pointer at the press, canvas units
        float startValue = 0.0f;       // normalised value, or the strip's scroll offset, at the press
    };

    // Catalogue indices of one modulation-matrix slot's parameters.
    struct MatrixSlot
    {
        int src = -1;
        int dst = -1;
        int amt = -1;
    };

    static constexpr int tickHz = 60;
    static constexpr int matrixSlotCount = 8;

    explicit QuorvaneView (QuorvaneProcessor& processor);
    ~QuorvaneView() override;

    QuorvaneView (const QuorvaneView&) = delete;
    QuorvaneView& operator= (const QuorvaneView&) = delete;

    // View core ----------------------------------------------------------------------------------------

    // The 60 Hz tick: ticks the controller (its glides), refreshes after
    // controller changes and repaints when a value, the proposal, the preview
    // or undo state, an animation or the meters moved.
    void timerCallback() override;

    // The tick's bookkeeping without the repaint: true when the view must be
    // drawn again.
    bool tick();

    // Takes in a new proposal (the slider's trail, the kept line and the
    // picked tile go) and the end of a proposal run; true when anything
    // changed. The tick calls it, and so does input, which may come before
    // the tick that follows a proposal's arrival.
    bool followAnswerForm();

    // The slider's track and thumb, where a press grabs it.
    static const juce::Rectangle<float> slideArea;

    // Space and Return must work as soon as the window opens and whenever it
    // is activated: the view then takes the keyboard focus, unless the macro
    // rename field holds it. The window itself takes the focus first; this
    // hands it on. `focused` is the component that now has the focus.
    void globalFocusChanged (juce::Component* focused) override;

    // The focus ring shows while the view holds the keyboard focus, which goes
    // with its window's activation: both changes repaint the ring's region.
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    // The focus reaches the view a message after the window takes it; keys that
    // arrive at the window meanwhile, or while another of the window's
    // components holds the focus, are the view's keys too.
    struct WindowKeys : juce::KeyListener
    {
        explicit WindowKeys (QuorvaneView& viewToServe) : view (viewToServe) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        QuorvaneView& view;
    };

    // Listens for keys on the window the view now sits in.
    void parentHierarchyChanged() override;

    // Copies the engine figures (confidence, best index, relevance, band,
    // history length). May refit the preference model.
    void refreshFromController();

    // The name of the last painted hit area that contains p (left and top
    // edges inside, right and bottom outside), searching from the end; "" for none.
    juce::String hitNameAt (juce::Point<float> p) const;

    // Reads the pages of the embedded layout into `pages`.
    void loadSpec();

    // The font of a type style at the current window scale.
    juce::Font fontFor (const char* styleName) const;

    // One line of text in a type style, baseline at y, no width limit.
    void label (juce::Graphics& g, const char* styleName, float x, float y, const juce::String& s,
                juce::Colour colour, Align align) const;

    // Whether the on-screen keyboard is shown (interface property "keyboard", default true).
    bool keyboardShown() const;
    // Whether the pages take their placement that leaves the keyboard's strip
    // free: for the keyboard, or, while it is hidden, for the notice that no
    // audio device is open, which lies there rather than over any control.
    bool keyboardStripFree() const;

    // The clock of glides, animations and the undo expiry: high-resolution
    // milliseconds, the controller's own clock.
    double nowMs() const;

    // Pages and controls ------------------------------------------------------------------------------

    void paintPage (juce::Graphics& g);
    // One module panel of the page: its ground, title, switch, lock and relevance marks and its controls.
    void paintModule (juce::Graphics& g, const PageSpec& spec, const ModuleSpec& module, juce::Rectangle<float> panel);
    void paintControl (juce::Graphics& g, const ControlSpec& control, const ModuleSpec& module);
    // A knob of the page with its caption, or its value while pointed at or dragged.
    void paintKnobControl (juce::Graphics& g, const ControlSpec& control, int index, juce::Rectangle<float> area,
                           juce::Point<float> centre);
    void paintKnob (juce::Graphics& g, float cx, float cy, float radius, int index, bool hover, bool drag);
    void paintMatrix (juce::Graphics& g, juce::Rectangle<float> panel);
    void paintMacros (juce::Graphics& g, juce::Rectangle<float> panel);

    // Whether a control's show condition holds: an envelope tab, or the
    // value text of a choice parameter ("lfo1_sync" Free or Tempo).
    bool controlShown (const ControlSpec& control) const;

    // The plain value of a host parameter, in the catalogue's units.
    float plainValue (int index) const;

    // The parameter's value as shown, 0..1: a gliding parameter moves along the
    // "marcato" curve, overshooting its target by 0.04 at most.
    float shown (int index) const;

    // Lookups over the shown values, for the module displays.
    ValueSource values() const;

    // The catalogue's text of a parameter's current host value.
    juce::String formatted (int index) const;

    // Small controls, shared by every painter.
    void paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, const juce::String& name,
                    bool quiet, bool small);
    void paintStepper (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& valueText,
                       const juce::String& key, bool changed);
    // Segments from `offeredCount` on are shown unavailable: faded, with no hit area.
    void paintSegmented (juce::Graphics& g, juce::Rectangle<float> r, const juce::StringArray& items, int selected,
                         const juce::String& prefix, juce::Colour selection, juce::Colour selectedText,
                         juce::Colour ground, juce::Colour outline, float outlineThickness,
                         int offeredCount = std::numeric_limits<int>::max());
    void paintToggle (juce::Graphics& g, float x, float y, bool on, const juce::String& name);
    void paintMenu (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& valueText,
                    const juce::String& key, bool changed);

    // Guess panel, answer area, header, popovers ------------------------------------------------------

    void paintGuessPanel (juce::Graphics& g);
    std::vector<int> shownEntries() const;
    int displayNumber (int historyIndex) const;
    void paintAnswer (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover);
    void paintBandPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                        const juce::String& name, bool selected, juce::Colour ink, juce::Colour selectedText,
                        juce::Colour hoverFill, bool small, bool ratingFont, bool faded);
    void paintHeader (juce::Graphics& g);
    void paintSettings (juce::Graphics& g);
    void paintPreviewSettings (juce::Graphics& g);

    // The panel's parts, in drawing order.
    void paintTemperatureGround (juce::Graphics& g);
    void paintHistoryStrip (juce::Graphics& g, juce::Colour ink, juce::Colour ground);
    void paintHistoryItem (juce::Graphics& g, const guess::HistoryEntry& entry, int historyIndex, int number, float x,
                           float scaleFactor, juce::Colour ink, juce::Colour ground);
    void paintSureFigure (juce::Graphics& g, juce::Colour ink);
    void paintPreviewControls (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover);
    void paintGuessSticker (juce::Graphics& g);
    void paintHints (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover);

    // "37% sure": the confidence in whole percent, halves to the even neighbour; no number reads 0.
    static juce::String sureText (float confidence);
    // "Matters most: " and the labels of the two most relevant lock groups at 0.4 or above.
    juce::String mattersMostText() const;

    // The answer area's four forms, chosen from the controller's state.
    enum class AnswerMode
    {
        start,
        rating,
        gallery,
        slider
    };
    AnswerMode answerMode() const;
    void paintSlideRateSwitch (juce::Graphics& g, juce::Colour ink, juce::Colour ground, int selected);
    void paintRatingChips (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover);
    void paintGallery (juce::Graphics& g, juce::Colour ink, juce::Colour ground, juce::Colour hover);
    void paintTileGlyph (juce::Graphics& g, const guess::Perception::Glyph& glyph, float gx, juce::Colour colour,
                         bool withPlayhead);
    void paintSlider (juce::Graphics& g, juce::Colour ink, juce::Colour ground);
    void paintSliderTrack (juce::Graphics& g, const guess::GuessEngine::Line& line, juce::Colour ink, juce::Colour ground);
    void paintSliderThumb (juce::Graphics& g, float tx, juce::Colour ink);

    // "12 sounds, 5 rated" over the shown entries.
    juce::String countsText() const;
    // An output meter's bar, 0..50 units over -60..0 dB, and its colour ("meter-clip" above 0.891).
    static float meterBarWidth (float level);
    static juce::Colour meterColour (float level);

    // The notice the frame shows while no audio runs: that nothing can sound, and where to open a device.
    static juce::String noAudioNoticeText();

    // "C3" for note 60; empty outside 0..127.
    static juce::String noteName (int note);
    // "1.5 s": two decimals without trailing zeros.
    static juce::String lengthText (float seconds);
    // The entry of the window scales within 0.01 of a scale; 1 (100 %) for none.
    static int windowScaleEntry (float windowScale);
    void paintPopoverFrame (juce::Graphics& g, juce::Rectangle<float> panel);
    void paintPopoverSegments (juce::Graphics& g, juce::Rectangle<float> r, const juce::StringArray& items, int selected,
                               const juce::String& prefix, int offeredCount = std::numeric_limits<int>::max());
    // How many of the window scales, smallest first, the editor offers.
    int offeredWindowScales() const;

    // A style's typeface at a point height of its own instead of the style's size.
    static juce::Font fontAtPointSize (const char* styleName, float pointSize);
    // The dashed outline of an unanswered sound: 1.5 wide, dashes 2, gaps 2.5.
    static void strokeDashed (juce::Graphics& g, const juce::Path& shape, juce::Colour ink);

    // Frame and overlays -------------------------------------------------------------------------------

    void paint (juce::Graphics& g) override;
    juce::Colour groundColour() const override;

    // One key of the on-screen keyboard (MIDI notes 36..83 across x 16..1084,
    // y 626..692): its note and its whole hit rectangle.
    struct KeyArea
    {
        int note = 0;
        juce::Rectangle<float> area;
        bool black = false;
    };

    // The 28 white keys in note order, then the 20 black keys (drawn on top).
    static std::vector<KeyArea> onScreenKeys();

    // Where the dropdown list of `rows` rows opens for a field: below it, or
    // above it when it would leave the canvas; kept inside x 8..1092.
    static juce::Rectangle<float> dropdownBounds (juce::Rectangle<float> field, int rows);

    // "Locked: " and the locked groups' labels; "" with none locked.
    juce::String lockSummaryText() const;

    // The tooltip of a hit name; "" for names without one.
    juce::String tooltipText (const juce::String& name) const;
    // Whether the tooltip of the pointed name shows at that time: once the
    // pointer has rested on it for the "tooltipDelay" token.
    bool tooltipShown (double atMs) const;
    juce::String historyTooltip (int historyIndex) const;

    void paintPageTabs (juce::Graphics& g);
    void paintLockSummary (juce::Graphics& g);
    void paintKeyboardToggle (juce::Graphics& g);
    void paintKeyboard (juce::Graphics& g);
    void paintToast (juce::Graphics& g);
    void paintNoAudioNotice (juce::Graphics& g);
    // Where the notice that no audio device is open lies, in canvas units.
    juce::Rectangle<float> noAudioNoticeArea() const;
    // The ground left between the notice and the nearest key.
    static constexpr float noAudioNoticeRim = 6.0f;
    void paintDropdown (juce::Graphics& g);
    void paintFocusRing (juce::Graphics& g);
    void paintTooltip (juce::Graphics& g);

    // Partial repaints ---------------------------------------------------------------------------------
    //
    // The timer repaints only the canvas regions that changed since the last
    // frame. Painters draw inside scopes: a scope's bounds hold all its ink, the
    // parameters read while it draws are noted against those bounds (so a later
    // change repaints exactly them), and a paint whose clip misses the bounds
    // skips the scope, taking the hit areas it recorded the last time it drew.
    // A paint whose clip covers the canvas draws everything and starts the
    // notes afresh.

    // The canvas regions the last tick found changed; empty when nothing is to be drawn.
    const juce::RectangleList<int>& damagedRegions() const { return damage; }

    // The window draws a repaint into an image that starts at the top left
    // corner of the areas to repaint, and JUCE's software renderer rasterises
    // relative to that corner: it rounds a glyph's baseline to a whole pixel,
    // halves to even (most baselines lie on a half pixel at 75, 125 and 150 %),
    // and flattens curves in single precision. A region draws as in a whole
    // repaint only from the same corner, so every repaint of the view also
    // takes in the window's top left pixel, where a whole repaint starts.
    void repaintWhole();
    // Asks the window to repaint the regions the last tick found changed.
    void repaintDamage();

    // Something that moves on screen while no parameter changes: while `moving`
    // holds, the tick keeps running and each frame repaints `area` (canvas
    // units; empty for a motion that shows only at its end and repaints then).
    struct Motion
    {
        const char* what;
        bool (*moving) (const QuorvaneView&, double nowMs);
        juce::Rectangle<float> (*area) (const QuorvaneView&);
    };
    static const std::array<Motion, 6>& motions();

    // Where the painters draw what moves, canvas units.
    static juce::Rectangle<float> meterArea();
    static juce::Rectangle<float> historyStripArea();
    // The Guess next sticker at rest, hovered or pressed.
    static juce::Rectangle<float> guessStickerArea();
    // The gallery's tiles, or the bars over the slider's thumb anywhere along its track.
    juce::Rectangle<float> answerPlayingArea() const;

    // Names a scope within a frame. Each kind numbers its own scopes, so keys
    // of different kinds never collide.
    struct ScopeKey
    {
        enum class Kind
        {
            framePart, // header, guess panel, tab row, keyboard
            module,    // a module of the page, by its place
            control,   // a control of the page, by its place
            dial       // a knob's dial, by its parameter's catalogue index
        };
        Kind kind;
        int index;
        auto operator<=> (const ScopeKey&) const = default;
    };

    // Input --------------------------------------------------------------------------------------------

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void setSlideFrom (float x);

    // The history strip as the scroll handlers size it, over the items its
    // painter draws: cells of 24..92 units sharing 784 units.
    struct StripGeometry
    {
        float cellWidth = 92.0f;
        float contentWidth = 0.0f;
        float largestScroll = 0.0f;
    };
    StripGeometry historyStrip() const;
    int historyItemCount() const;

    // Opens the dropdown list of a "menu:" name, or closes it when it is open for it.
    void toggleMenu (const juce::String& name);
    void moveFocus (int direction);
    // Leaves no name focused, so that Return guesses again; the view keeps the
    // window's keyboard focus.
    void clearFocus();
    // A focused control that the last frame did not draw (its page, popover or
    // list has gone) takes no key: the person cannot see what it would change.
    void forgetFocusNotDrawn();
    // Closes the popovers and the dropdown list, and with them the focus on a
    // control inside one, which would otherwise act unseen.
    void closeOverlays();
    bool overlayOpen() const;
    // Whether the answer area shows the rating chips, which the keys 1 to 5 answer.
    bool ratingOffered() const;
    // The first area of the last frame that carries `focusName`.
    std::optional<std::size_t> focusedArea() const;
    // Whether the hit area at that index of the last frame is one of an open
    // popover's or list's own controls, or lies (partly) beneath one.
    bool insideOverlay (std::size_t area) const;
    bool coveredByOverlay (std::size_t area) const;
    // A focus beneath a popover or list takes no key and draws no ring: the
    // person cannot see what it would change.
    bool focusUnderOverlay() const;
    // The area the focus ring goes round in the frame just painted, while the
    // view holds the window's keyboard focus; none when it has nothing to show.
    std::optional<juce::Rectangle<float>> focusRingArea() const;
    bool adjustFocusedControl (int keyCode);
    bool moveSlideByKey (const juce::KeyPress& key);

    // Actions ------------------------------------------------------------------------------------------

    void click (const juce::String& name);
    void guessNext();
    void setNormalised (int index, float value);
    void step (int index, int n);
    int param (const juce::String& id) const;
    void startRename (int macroIndex);

    // Calls the controller's two change callbacks, as its own operations do.
    void notifyController();
    void runAction (const juce::String& name, const juce::String& keyword, const juce::String& argument);
    void togglePlay();
    void requestScale (int entry);
    void toggleHint (int chip);
    void toggleLock (const juce::String& groupId);
    void flipSwitch (const juce::String& id);
    void chooseSegment (const juce::String& argument);
    void pickChoice (const juce::String& argument);
    void stepBy (const juce::String& argument);
    void newSearch();
    void undoNewSearch();

    // The name macro `macroIndex` shows and its rename field opens with: the
    // stored name without the characters the "label" style would draw as a
    // box (a saved state may hold any text), or "Macro n" when nothing else is left.
    juce::String shownMacroName (int macroIndex) const;
    // The rename field's place over the macros module, whole canvas units.
    juce::Rectangle<int> renameBounds (int macroIndex) const;
    void commitRenameText();
    void endRename (int serial, bool keep);

    // Numbers the rename fields, so that a deferred deletion finds its own.
    int renameSerial = 0;

    // State (declaration order is construction order) --------------------------------------------------

    QuorvaneProcessor& processor;
    GuessController& controller;
    juce::AudioProcessorValueTreeState& parameters;
    std::vector<juce::RangedAudioParameter*> hostParams; // catalogue order

    std::vector<PageSpec> pages;

    int page = 0;
    int envelopeTab = 1; // 1 Amp, 2 Mod, 3 Pitch

    juce::String hoverName;
    juce::String pressedName;
    std::vector<HitArea> hitAreas;
    // The clips of the transparency layers the last paint drew in (faded
    // controls, pills and matrix rows), canvas units, filled like `hitAreas`.
    std::vector<juce::Rectangle<int>> layerAreas;
    std::optional<DragState> drag;
    bool menuOpen = false;
    int menuParam = -1;
    juce::Rectangle<float> menuRect;
    int menuFirstRow = 0;
    bool settingsOpen = false;
    bool previewSettingsOpen = false;
    int heldNote = -1;
    float historyScroll = 0.0f;
    bool historyScrollManual = false;
    std::unique_ptr<juce::TextEditor> renameEditor;
    int renameIndex = -1;
    juce::String focusName;

    bool sliding = false;
    double slideMin = 1.0;
    double slideMax = 1.0;
    int generationSeen = -1;
    int generationPainted = -1; // the proposal the hit areas were drawn for
    bool keptOnSlider = false;
    int pickedTile = -1;

    std::vector<float> relevance;
    int bestIndex = -1;
    float confidence = 0.0f;
    int band = 0;
    int previousBand = 0;
    double bandChangeMs = -1.0;
    double historyEnterMs = -1.0;
    std::size_t historyCountSeen = 0;
    bool dirty = true;

    juce::String tooltipName;
    double hoverMs = 0.0;
    juce::Point<float> mousePos;

    std::array<float, 2> meterLevels {};

    std::vector<float> valueCache;
    std::unique_ptr<juce::Drawable> headerArtwork;
    std::array<MatrixSlot, matrixSlotCount> matrixSlots {};
    std::vector<int> modDestinations;

    bool previewPlaying = false;
    bool undoVisible = false;
    // No audio runs, so nothing can sound: the frame says so, and where to open a device.
    bool noAudioNotice = false;

    // Whether the view's timer ticks the controller (it did not tick itself
    // when the view opened: a test driving its own clock).
    bool ticksController = false;

    // Whether the focus was inside the view's window at the last focus change.
    bool windowHadFocus = false;

    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

private:
    // Partial repaints' bookkeeping ---------------------------------------------------------------------

    // What a partial frame cannot follow: a change of one of these repaints the
    // whole view.
    struct FrameShape
    {
        bool keyboard = true;
        std::uint64_t locks = 0; // bit i: lock group i is locked
        bool undoVisible = false;
        bool noAudioNotice = false;
        bool operator== (const FrameShape&) const = default;
    };
    // What the header, the guess panel and the tab row show besides parameters:
    // a change repaints them.
    struct PanelShape
    {
        std::size_t history = 0;
        std::size_t events = 0;
        int current = -1;
        int best = -1;
        float confidence = 0.0f;
        int search = 0;
        bool busy = false;
        bool comparing = false;
        int hint = -1;
        double linePosition = -1.0;
        int gallerySelected = -2;
        int generation = 0;
        bool playing = false;
        bool operator== (const PanelShape&) const = default;
    };
    FrameShape frameShape() const;
    PanelShape panelShape() const;

    // The canvas regions the last tick found changed.
    juce::RectangleList<int> damage;
    // Adds the region of everything drawn from parameter `index` to `damage`.
    void damageParameter (int index);
    void damageArea (juce::Rectangle<float> area);
    // Fills `damage` from what changed since the last tick.
    void collectDamage (bool controllerChanged, double now);
    bool anythingMoving (double nowMs) const;
    void damageMotions (double nowMs);
    // Steps the meters' fall and takes in the audio's peaks; notes in `metersMoved` whether a bar changed.
    void updateMeters();

    // Input changes the look of what it points at or focuses; the next tick
    // repaints those regions with the rest of its frame.
    juce::RectangleList<int> inputDamage;
    // Adds the innermost scopes that drew a hit area of that name, or the
    // whole canvas for a name drawn outside every scope (an overlay).
    void damageWhereDrawn (const juce::String& name);
    // The bounds of the innermost scopes that drew a hit area of that name;
    // none when one of its hit areas was drawn outside every scope.
    std::vector<juce::Rectangle<float>> innermostScopesDrawing (const juce::String& name) const;
    // Adds the region of the focus ring around a hit area of that name.
    void damageFocusRing (const juce::String& name);
    // Widens the regions to the whole of every transparency layer they reach.
    // The renderer makes a layer's image as large as the clip and places
    // glyphs relative to its corner: a region that cut through a layer would
    // start it at another corner than a whole repaint does, and text whose
    // baseline falls on a half pixel would come out a pixel off (the focus
    // ring's region crossing the faded controls of a switched-off module did
    // that). Only the regions of input are widened: a changed parameter
    // repaints a knob's dial alone inside its control's layer, but a dial holds
    // no text, and widening it took in whole switched-off modules on every
    // frame of a glide.
    void takeInWholeLayers (juce::RectangleList<int>& regions) const;

    void repaintWindowCorner();

    // Runs `paintScope` unless this paint's clip misses `bounds`; `key` names
    // the scope within the frame, so that a skipped scope finds its hit areas.
    void paintWithin (juce::Graphics& g, juce::Rectangle<float> bounds, ScopeKey key, const std::function<void()>& paintScope);
    // Notes that the painter of the innermost scope read parameter `index`.
    void noteRead (int index) const;
    // The bounds a control's painter keeps its ink within.
    juce::Rectangle<float> controlInkBounds (const ControlSpec& control) const;

    bool partialPaint = false;
    std::vector<juce::Rectangle<float>> scopeStack;
    mutable std::vector<std::vector<juce::Rectangle<int>>> readRegions; // per catalogue index
    // What a scope drew the last time it was painted: its bounds and hit areas.
    struct ScopeRecord
    {
        juce::Rectangle<float> bounds;
        std::vector<HitArea> hits;
        std::vector<juce::Rectangle<int>> layers;
    };
    std::map<ScopeKey, ScopeRecord> scopes;
    bool regionsKnown = false;
    FrameShape lastFrameShape;
    PanelShape lastPanelShape;
    std::vector<float> relevanceSeen;
    std::vector<int> glidingNow;  // sorted catalogue indices
    std::vector<int> glidingSeen;
    std::set<int> changedSeen;
    bool tooltipShownSeen = false;
    bool metersMoved = false;
    std::array<float, 2> meterWidthsShown {}; // canvas units
};

} // namespace quorvane::ui
