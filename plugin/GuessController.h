#pragma once

#include "guess/GuessEngine.h"
#include "plugin/DescriberPool.h"
#include "plugin/EngineTree.h"
#include "plugin/PreviewPlayer.h"
#include "plugin/SoundAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvane
{

/** Runs the guess engine for the user, between the host parameters and the engine.

    It owns the live guess engine, the analysers and the two thread pools, brings proposed
    patches to the host parameters (at once or gliding), notices the user's own edits, and
    keeps the answer form the guess panel shows: a single guess, a slider line, a gallery of
    four tiles, or a comparison with the best sound.

    Everything here runs on the message thread. Only `previewGain` (read by the audio block)
    and the flag behind `alive` (read by background jobs and posted calls) are touched by
    other threads. Each proposal runs on a private copy of the engine on `proposalPool`; its
    result replaces the live engine when it comes back, so every operation that would change
    the engine is refused while `busy` is set. A preview level that is not known is measured on
    the worker pool, never on the message thread, and the preview waits for it.

    Every loudness the controller keeps is measured with the master level at its default: the
    preview gain matches the sounds to one another, and the master then scales the matched preview
    after it, as it scales everything else the user plays.

    To notify is to call `onChange`, then `onSessionChange`. */
class GuessController : private juce::Timer
{
public:
    using Patch = std::vector<float>;

    /** A parameter moving from one normalised host value to another. */
    struct Glide
    {
        int param = -1;         // catalogue index
        float from = 0.0f;      // normalised 0..1
        float to = 0.0f;        // normalised 0..1
        double startMs = 0.0;   // high-resolution milliseconds; may lie ahead (staggered start)
        double durationMs = 0.0;
    };

    /** What the view needs to take back a new search. */
    struct SearchUndo
    {
        guess::GuessEngine::Snapshot snapshot;
        int search = 1;          // the search number before the new search
        double expiresMs = 0.0;  // high-resolution milliseconds
    };

    /** A proposed slider line as it is shown. */
    struct ActiveLine
    {
        guess::GuessEngine::Line line;
        double position = 1.0;               // 0 the anchor .. 1 the far end
        float startLoudness = 0.0f;          // measured loudness at the anchor (0 when never measured)
        float endLoudness = 0.0f;            // measured loudness at the far end
        guess::SearchSpace::Features endFeatures {}; // measured features of the far end, kept for rate mode
    };

    /** A proposed gallery as it is shown. */
    struct ActiveGallery
    {
        std::vector<guess::Guess> tiles;
        std::vector<float> loudness;              // one per tile, tile order
        std::optional<guess::Archetype> archetype; // set only when every tile came from the hint
        int selected = 0;                         // the auditioned tile; negative for none
    };

    /** Starts the first search from the current parameter values and the 60 Hz tick. The worker
        pool's size is the machine's rule unless given (benchmarks compare sizes). */
    GuessController (juce::AudioProcessorValueTreeState& parameterState, PreviewPlayer& previewPlayer,
                     int workerCount = DescriberPool::defaultWorkerCount());
    ~GuessController() override;

    GuessController (const GuessController&) = delete;
    GuessController& operator= (const GuessController&) = delete;

    /** The largest search number: read from a saved search, and counted by New search, up to it and
        no further, so that the number neither overflows nor outgrows the header's pill. */
    static constexpr int highestSearchNumber = 99'999;

    /** The output gain that brings a sound of this loudness (previewLoudnessOf) near 0.1 RMS at the
        default master level: 0.1 / loudness clamped to 0.25..4; 1 for silence and for a loudness that
        is no number. */
    static float previewGainFor (float loudness) noexcept;

    /** The loudness the controller keeps of a measured sound and matches its previews by: the RMS of
        the loudest half second of its preview, raised where needed so that the matched gain keeps the
        preview's peaks at or below -1 dBFS; 0 (not measured yet) when the analysis does not know what
        the preview plays. */
    static float previewLoudnessOf (const SoundAnalysis& analysis) noexcept;

    /** The start delay in milliseconds of the glides of a lock group, so that the sections of a
        new sound arrive one after another; 0 for an unknown id. */
    static double staggerFor (const std::string& lockGroupId);

    /** How long a glide over this normalised distance takes: 250 ms plus up to 250 ms. */
    static double glideDurationMs (float normalisedDistance) noexcept;

    /** The engine settings the controller runs the guess engine with. */
    static guess::EngineSettings engineSettings();

    // Host parameters and glides ---------------------------------------------------------------------

    /** The plain value of every host parameter, in catalogue order. */
    Patch currentParameters() const;

    /** Brings the host parameters to a patch of plain values: at once, or with `glide` by gliding
        continuous parameters (choices and whole numbers jump). Running glides are committed first.
        Global parameters (master level, voices, bend ranges, quality, macros ...) are the user's
        performance settings and keep their live values whatever the patch holds. */
    void applyPatch (const Patch& patch, bool withGlide);

    /** The patch with every global parameter replaced by its live value. */
    Patch withLiveGlobals (Patch patch) const;

    /** The live values of the global parameters, in catalogue order: what every sound plays with. */
    std::vector<float> liveGlobals() const;

    /** The globals a loudness is measured with: the live ones with the master level at its default. */
    std::vector<float> globalsToMeasureWith() const;

    /** Keeps every stored loudness (history entries, the shown line's ends and gallery's tiles) true to
        the globals it is measured with: the master level does not enter it, but any other global can
        change the sound, so a change of one leaves every level to be measured again when next
        previewed. Whether a stored level changed (it does not while the levels are already unknown,
        so a global dragged over many ticks forgets them once). Does not notify. */
    bool followLiveGlobals();

    /** Sets every running glide to its target, ends its change gesture and empties the list. */
    void commitGlides();

    /** For a press on a control: commits and ends only that parameter's glide, so the tick does not
        fight the user's drag. Does nothing when the parameter is not gliding. */
    void commitGlide (int param);

    /** Ends every running glide where it stands (gestures end, no value is set), for a restore
        that is about to set the parameters itself. */
    void abandonGlides();

    /** Reports the user's own edits to the engine, only while idle (not busy, not comparing, no
        glide). A searched parameter counts as edited when it lies more than 1/10000 of its range from
        the sound it should hold. An edit of a shown line point or tile first accepts that sound as
        the current entry and dismisses the line and gallery; then any edit of the current entry
        becomes the engine's pending edit and clears the knob's changed mark, and values back within
        the threshold withdraw it. Global parameters never count. Does not notify. */
    void syncTweaks();

    /** One step of the 60 Hz tick at the time `clockMs` gives: advances the glides, starts a
        preview promised for their end, detects edits, keeps the stored levels true to the live
        globals, drops an expired undo record, notifies while something moves or when a stored level
        changed. */
    void tick();

    /** Stops the 60 Hz timer, for a caller that calls `tick` itself: tests driving their own
        clock, or a view that ticks the controller at the start of each of its frames, so that
        every frame shows a glide's next step (two timers at one rate drift against each other,
        and a frame may then find no new step). */
    void stopOwnTick();
    /** Starts the 60 Hz timer again. */
    void startOwnTick();
    /** Whether the controller runs its own 60 Hz timer. */
    bool ticksItself() const;

    /** Takes back the last new search while its undo record is open and no proposal runs: the
        search from before it returns with its number, and its current sound is put back on the
        knobs, so that the sound the new search left there is not taken for an edit. */
    void undoNewSearch();

    /** For an undo or a restored search, which make the shown answer forms meaningless: dismisses
        the line, the gallery and the comparison (without applying the sound from before it), empties
        the changed set, drops the undo record when asked, and makes a running proposal's result be
        dropped when it returns. Does not notify. */
    void searchReplaced (bool dropUndo);

    // Proposals ------------------------------------------------------------------------------------------

    /** Asks for the next proposal; `noneOfThese` answers a shown gallery with "none of these".
        Ignored while busy. */
    void proposeNext (bool noneOfThese);

    // Answers -------------------------------------------------------------------------------------------
    // Each one does nothing, and does not notify, when its guard fails: while busy every operation
    // that would change the engine (rate, startCompare, setLinePosition, auditionTile, recall, the
    // locks); rate while comparing, and a new rating of a sound with none before it to compare it
    // with (the first of a search; a rating it holds can still be taken back); startCompare with a
    // line or gallery shown, without a best entry other than the current one, or when already
    // comparing; answerCompare and cancelCompare unless comparing; setLinePosition without a line
    // or in rate mode; setRateMode to the mode it has; auditionTile for an index that names no tile.
    // Otherwise each applies the resulting sound (gliding with `glide`), sets the preview gain and
    // notifies.

    void rate (guess::Rating rating);
    void startCompare();
    void answerCompare (guess::Comparison comparison);
    void cancelCompare();
    /** Along a line the gain comes from the ends' measured levels only: while one is on its way from
        the workers, the gain stays as it is. */
    void setLinePosition (double position);
    void setRateMode (bool rateFarEnd);
    void auditionTile (int tile);
    void recall (int historyIndex);
    void setLocked (int group, bool isLocked);
    void unlockAll();
    /** Plays what the knobs hold, at its matched gain. A sound whose level is not known is measured on
        the worker pool first, and its preview starts when the level arrives (previewWhenMeasured). */
    void preview();
    void togglePreview();

    /** The master level (linear gain) every loudness is measured at, and that the saved ones were
        measured at: the catalogue's default. */
    static float levelMeasuringMaster();

    // Describer ------------------------------------------------------------------------------------------

    /** The engine's describer: one descriptor per patch, in order. A single patch is rendered on
        the calling thread, a batch is spread over the worker pool while the caller waits. */
    std::vector<guess::Descriptor> listen (const std::vector<const std::vector<float>*>& patches);

    // Saved state ----------------------------------------------------------------------------------------

    juce::ValueTree toState() const;
    void fromState (const juce::ValueTree& session);

    /** The "Session" tree as `toState` writes it once `fromState` has taken `session`, as far as that
        can be told without the live engine: the same settings, and the saved search read and written
        again, or none when it cannot be used (a restore then starts a new search, as `fromState`
        does). Nothing of the restored text is kept as it stands, so what is saved from it stays
        within the state reader's bounds. Any thread: it reads only what the constructor set. */
    juce::ValueTree keptSession (const juce::ValueTree& session) const;

    // State -----------------------------------------------------------------------------------------------

    PreviewSettings previewSettings;
    bool glide = true;
    bool autoPreview = true;
    std::function<void()> onChange;
    std::function<void()> onSessionChange;
    juce::AudioProcessorValueTreeState& parameters;
    PreviewPlayer& player;
    std::vector<juce::RangedAudioParameter*> hostParams;
    std::vector<int> searchedParams;
    DescriberPool workers;
    guess::GuessEngine engine;
    SoundAnalyser jobAnalyser;
    WorkerThreads proposalPool { 1 }; // one thread: proposals run one at a time, in order
    std::shared_ptr<std::atomic<bool>> alive;
    bool busy = false;
    double busySinceMs = 0.0;
    int search = 1; // shown as "Search <n>"; 0 .. highestSearchNumber
    std::optional<guess::Archetype> hint;
    bool hintApplied = false;
    std::optional<SearchUndo> undo;
    bool comparing = false;
    Patch beforeCompare;
    std::optional<ActiveLine> line;
    std::optional<ActiveGallery> gallery;
    bool rateMode = false;
    int generation = 0;
    std::vector<Glide> glides;
    std::set<int> changedParams;
    /** The sound a restore left on the knobs when the restored search neither holds it nor records
        it as an edit: a tile, a line point or a glide's way that the saved search was showing. It is
        no edit of the user's while the knobs hold it; the first turn of a knob ends it, and so does
        every sound the controller applies. */
    std::optional<Patch> restoredSound;
    bool previewAfterGlide = false;
    /** A preview asked for while the level it needs is being measured: it starts as the level arrives. */
    bool previewWhenMeasured = false;
    std::atomic<float> previewGain { 1.0f };

    /** The global parameters' values that every stored loudness was measured with
        (globalsToMeasureWith). */
    std::vector<float> levelGlobals;

    /** Bumped by every restore and undo: a proposal that started under another epoch drops its
        result when it returns. */
    int stateEpoch = 0;

    /** What a saved search must respect to be restored into this controller's engine. */
    EngineTreeLimits savedSearchLimits;

    /** The controller's clock in high-resolution milliseconds; tests replace it. */
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

private:
    struct ProposalRequest;
    struct ProposalResult;

    /** The sound the knobs are meant to hold, and its stored level. */
    struct HeldSound
    {
        float loudness = 0.0f;       // 0 when not measured
        std::optional<Patch> patch;  // none for a line point between the ends or no tile auditioned
        int entry = -1;              // the history entry that keeps the level, if one does
        float* level = nullptr;      // else the line's end or the tile's level
    };

    /** What a measurement of the held sound renders: its own values when the knobs hold them or
        glide to them (the level is then kept), else what the knobs hold; with the level globals. */
    struct SoundToMeasure
    {
        Patch patch;
        bool ownValues = false;
    };

    void timerCallback() override;
    void notify();

    float thresholdOf (int param) const noexcept;
    bool differsFrom (const Patch& values, const Patch& reference) const;
    std::optional<Patch> shownCandidate() const;
    void acceptShownCandidate (const Patch& candidate);
    void markChanged (const Patch& next, const Patch& before);
    void reapplyLinePoint();

    void setHostValue (int param, float normalised);
    void advanceGlides (double nowMs);
    void setPreviewGain (float loudness);
    /** Both return whether any stored level changed; forgetting leaves every level not measured. */
    bool forgetLevels();
    bool scaleLevels (float factor);
    float savedLevelFactor (std::optional<double> savedLevelMaster) const;
    HeldSound heldSound();
    SoundToMeasure soundToMeasure (const HeldSound& held) const;
    void measureHeldSoundLater();
    void levelArrived (const Patch& measured, const SoundAnalysis& analysis);
    void requestPreviewStop();
    void previewWhenSettled();

    /** The two ends of a shown line. */
    enum class LineEnd
    {
        start = 0,
        far = 1
    };
    /** An end's sound as the levels are measured, handed to the workers, and the level it arrived with:
        a line shown next from the same sound takes it from here. */
    struct LineEndMeasurement
    {
        Patch patch;
        bool arrived = false;
        float level = 0.0f; // 0 until arrived, and for a sound that measured silent
    };
    Patch lineEndPatch (LineEnd end) const;
    float& lineEndLevel (LineEnd end);
    /** The level at a position of the shown line: an end's own, or between the ends the two ends'
        interpolated; 0 while one of those is not known. */
    float lineLevelAt (double position) const;
    /** Sets the preview gain from the level of the shown line's sound when it is known, else asks for
        the ends' levels and leaves the gain as it is. */
    void followLineLevel();
    /** Gives each end of the shown line that has no level the one last measured for its sound, else
        asks the workers for it, once for each sound; returns whether the level of an end is on its way. */
    bool measureLineEndsLater();
    void lineEndArrived (LineEnd end, const Patch& measured, const SoundAnalysis& analysis);
    void leaveCompare();
    const guess::HistoryEntry* currentEntry() const;

    /** The patch (as soundToMeasure renders it) whose level is on its way from a worker. */
    std::optional<Patch> levelInMeasurement;
    /** The sounds of the line's ends last handed to the workers, by LineEnd, with their levels once
        arrived. It outlives the line: the next line from the same sound has that level at once. */
    std::array<std::optional<LineEndMeasurement>, 2> lineEndsAsked;

    static void runProposal (ProposalRequest request);
    void applyProposal (std::shared_ptr<guess::GuessEngine> copy, std::shared_ptr<ProposalResult> result,
                        bool handedHintOver, std::optional<guess::Archetype> hintAtRequest, int epoch);
};

} // namespace quorvane
