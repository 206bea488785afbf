/*
 * Builds the interface component, wires it to the controller, its window and the keyboard focus,
 * and runs the frame loop. Each timer callback advances the controller first, then compares the
 * current state with what the last tick saw, and asks for a repaint only when that comparison
 * finds something. Controller changes arrive through a flag, while host parameters, the preview,
 * the undo expiry, audio state and meter peaks are polled. Input handlers leave their regions in
 * `inputDamage`, which the next tick merges into `damage`. The constructor takes over the
 * controller's ticking and the destructor hands it back.
 */
#include "ui/QuorvaneView.h"

#include "params/Catalogue.h"
#include "ui/ViewTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::ui
{

namespace tables
{
const juce::StringArray ratingNames { "Way off", "Colder", "Same", "Warmer", "Hot" };
const juce::StringArray hintNames { "Pad", "Perc", "Bass", "Lead", "FX" };
const juce::StringArray previewModes { "Note", "Chord", "Hits" };
} // namespace tables

namespace
{

// At 60 ticks a second this is a fall of about 0.9 dB per tick, or roughly 55 dB per second.
constexpr float meterDecayPerTick = 0.9f;

// Keeps catalogue order, so a position here is also the catalogue index used by `valueCache` and
// `damageParameter`. The tick dereferences the entries unchecked, so each catalogue id must exist
// in the state.
std::vector<juce::RangedAudioParameter*> hostParametersOf (juce::AudioProcessorValueTreeState& state)
{
    std::vector<juce::RangedAudioParameter*> list;
    list.reserve (params::all().size());
    for (const auto& def : params::all())
        list.push_back (state.getParameter (def.id));
    return list;
}

// Returns null when the artwork does not parse as XML, so the result needs a check before drawing.
std::unique_ptr<juce::Drawable> loadHeaderArtwork()
{
    if (auto xml = juce::XmlDocument::parse (Theme::assetText ("header-lockup.svg")))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

std::array<QuorvaneView::MatrixSlot, QuorvaneView::matrixSlotCount> matrixSlotIndices()
{
    std::array<QuorvaneView::MatrixSlot, QuorvaneView::matrixSlotCount> slots {};
    for (int n = 1; n <= QuorvaneView::matrixSlotCount; ++n)
    {
        // Parameter ids count slots from 1 and the array from 0: "mtx3_src" lands in slots[2].
        const auto prefix = "mtx" + std::to_string (n) + "_";
        slots[static_cast<std::size_t> (n - 1)] = { params::indexOf (prefix + "src"), params::indexOf (prefix + "dst"),
                                                    params::indexOf (prefix + "amt") };
    }
    return slots;
}

// An empty id becomes -1 instead of being dropped, so positions stay aligned with
// params::modDestinationIds().
std::vector<int> modDestinationIndices()
{
    std::vector<int> indices;
    for (const auto& id : params::modDestinationIds())
        indices.push_back (id.empty() ? -1 : params::indexOf (id));
    return indices;
}

} // namespace

QuorvaneView::QuorvaneView (QuorvaneProcessor& processorToShow)
    : processor (processorToShow),
      controller (*processorToShow.controller),
      parameters (processorToShow.parameters),
      hostParams (hostParametersOf (processorToShow.parameters))
{
    loadSpec();
    Theme::get();
    headerArtwork = loadHeaderArtwork();
    matrixSlots = matrixSlotIndices();
    modDestinations = modDestinationIndices();
    // Normalised values lie in 0..1, so -1 matches none of them and the first tick treats each
    // parameter as changed.
    valueCache.assign (hostParams.size(), -1.0f);
    relevance.assign (params::lockGroups().size(), 0.0f);
    noAudioNotice = ! processor.isAudioRunning();

    setWantsKeyboardFocus (true);
    setSize (canvasWidth, canvasHeight);

    refreshFromController();
    // Only raises a flag, so several changes between two ticks cost one refresh.
    controller.onChange = [this] { dirty = true; };
    // The view's frames tick the controller, so that each frame shows the
    // next step of a glide: a second timer at the same rate drifts against
    // this one, and a frame may then find no new step.
    ticksController = controller.ticksItself();
    // ticksItself() has to be asked before this call, because the destructor restarts the
    // controller's own tick only if it was running here.
    controller.stopOwnTick();
    startTimerHz (tickHz);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

QuorvaneView::~QuorvaneView()
{
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // The callback captures this view, and the controller outlives it, so it must be cleared here.
    controller.onChange = nullptr;
    stopTimer();
    if (ticksController)
        controller.startOwnTick();
}

void QuorvaneView::globalFocusChanged (juce::Component* focused)
{
    auto* window = getTopLevelComponent();
    const bool inWindow = focused != nullptr && (focused == window || window->isParentOf (focused));
    // True only for the focus change that enters the window from outside; later moves within it
    // leave the focus where it went unless it lands on a parent of the view.
    const bool activated = inWindow && ! windowHadFocus;
    windowHadFocus = inWindow;
    if (! inWindow || focused == this || (renameEditor != nullptr && focused == renameEditor.get()))
        return;

    // An opening or activated window focuses itself (or what held the focus
    // when it was left); a focus that lands on one of the view's parents means
    // nothing inside has it.
    if (activated || focused->isParentOf (this))
        grabKeyboardFocus();
}

void QuorvaneView::focusGained (FocusChangeType)
{
    damageFocusRing (focusName);
}

void QuorvaneView::focusLost (FocusChangeType)
{
    damageFocusRing (focusName);
}

void QuorvaneView::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    // A view without a parent is its own top-level component, which counts here as having no
    // window.
    if (window == this)
        window = nullptr;
    // Moving within the same window stops here, leaving the listener registered as it is.
    if (window == keyWindow.getComponent())
        return;
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    keyWindow = window;
    if (keyWindow != nullptr)
        keyWindow->addKeyListener (&windowKeys);
}

bool QuorvaneView::WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // A key from the view or its rename field has been offered to the view already.
    if (origin == &view || view.isParentOf (origin))
        return false;
    return view.keyPressed (key);
}

void QuorvaneView::loadSpec()
{
    for (auto& loaded : loadEmbeddedLayout())
        pages.push_back (std::move (loaded));
}

double QuorvaneView::nowMs() const
{
    return controller.clockMs ? controller.clockMs() : juce::Time::getMillisecondCounterHiRes();
}

juce::Font QuorvaneView::fontFor (const char* styleName) const
{
    return Theme::get().fontFor (styleName, scale);
}

void QuorvaneView::label (juce::Graphics& g, const char* styleName, float x, float y, const juce::String& s,
                          juce::Colour colour, Align align) const
{
    text (g, fontFor (styleName), x, y, s, colour, align);
}

bool QuorvaneView::keyboardShown() const
{
    return static_cast<bool> (processor.interfaceState.getProperty ("keyboard", true));
}

bool QuorvaneView::keyboardStripFree() const
{
    return keyboardShown() || noAudioNotice;
}

juce::String QuorvaneView::hitNameAt (juce::Point<float> p) const
{
    for (auto it = hitAreas.rbegin(); it != hitAreas.rend(); ++it)
    {
        const auto& r = it->first;
        if (p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom())
            return it->second;
    }
    return {};
}

void QuorvaneView::refreshFromController()
{
    auto& engine = controller.engine;
    confidence = engine.lastConfidence;
    bestIndex = engine.bestIndex();
    relevance = engine.relevance();

    const int newBand = Theme::get().temperatureBand (confidence);
    // The time stamp moves only when the band differs, so a refresh within the same band does not
    // restart the transition.
    if (newBand != band)
    {
        previousBand = band;
        band = newBand;
        bandChangeMs = nowMs();
    }

    const auto historyCount = engine.history.size();
    // Only growth counts as an arrival. If the history shrinks from 5 entries to 0, the count just
    // follows, and the next entry is again seen as new.
    if (historyCount > historyCountSeen)
    {
        historyEnterMs = nowMs();
        historyScrollManual = false;
    }
    historyCountSeen = historyCount;
}

void QuorvaneView::timerCallback()
{
    if (ticksController)
        controller.tick();
    if (tick())
        repaintDamage();
}

bool QuorvaneView::tick()
{
    damage.clear();
    const bool controllerChanged = dirty;
    bool changed = dirty;
    if (dirty)
    {
        // Cleared before the refresh, so a change reported during it stays flagged for the next
        // tick.
        dirty = false;
        refreshFromController();
    }

    for (std::size_t i = 0; i < hostParams.size(); ++i)
    {
        const float value = hostParams[i]->getValue();
        if (! (value == valueCache[i]))
        {
            valueCache[i] = value;
            changed = true;
            damageParameter (static_cast<int> (i));
        }
    }

    // The call stands left of the || because it must run even when `changed` is already true.
    changed = followAnswerForm() || changed;

    const double now = nowMs();
    const bool playing = controller.player.playing.load();
    // The undo offer lapses by time alone, without a controller callback, so it is checked on each
    // tick.
    const bool undoOpen = controller.undo && controller.undo->expiresMs > now;
    const bool noAudio = ! processor.isAudioRunning();
    if (playing != previewPlaying || undoOpen != undoVisible || noAudio != noAudioNotice)
    {
        previewPlaying = playing;
        undoVisible = undoOpen;
        noAudioNotice = noAudio;
        changed = true;
    }

    // Runs before the motion check and damage collection, so that `metersMoved` already describes
    // this tick.
    updateMeters();
    const bool animating = anythingMoving (now);

    collectDamage (controllerChanged, now);
    const bool pointedOrFocused = ! inputDamage.isEmpty();
    takeInWholeLayers (inputDamage);
    damage.add (inputDamage);
    inputDamage.clear();
    return changed || animating || pointedOrFocused || ! damage.isEmpty();
}

bool QuorvaneView::followAnswerForm()
{
    if (controller.generation != generationSeen)
    {
        generationSeen = controller.generation;
        // A new line starts the trail at its own position with no width; without a line both ends
        // rest at 1.0.
        slideMin = slideMax = controller.line ? controller.line->position : 1.0;
        keptOnSlider = false;
        pickedTile = -1;
        return true;
    }
    // Reached when a run has ended without a new generation: the kept line or picked tile is
    // released, since no proposal came to replace it.
    if (! controller.busy && (keptOnSlider || pickedTile >= 0))
    {
        keptOnSlider = false;
        pickedTile = -1;
        return true;
    }
    return false;
}

void QuorvaneView::updateMeters()
{
    // A meter is drawn again whenever its bar's width changes, down to rest: a
    // bar left standing until something else repaints shows a level long gone.
    metersMoved = false;
    for (std::size_t channel = 0; channel < meterLevels.size(); ++channel)
    {
        // A louder peak shows at once, while a quieter one lets the bar fall: from 1.0 with
        // silence the levels go 0.9, 0.81, 0.729.
        meterLevels[channel] = std::max (meterDecayPerTick * meterLevels[channel], processor.peaks[channel].load());
        const float width = meterBarWidth (meterLevels[channel]);
        metersMoved = metersMoved || width != meterWidthsShown[channel];
        meterWidthsShown[channel] = width;
    }
}

} // namespace quorvane::ui
