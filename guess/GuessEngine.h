#pragma once

#include "Answers.h"
#include "Archetype.h"
#include "Descriptor.h"
#include "Encoded.h"
#include "EngineSettings.h"
#include "Guess.h"
#include "HistoryEntry.h"
#include "MersenneTwister64.h"
#include "PairDistances.h"
#include "PreferenceModel.h"
#include "SearchSpace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::guess
{

/** The form of the next question. */
enum class ProposalKind : int
{
    Gallery = 0, // four tiles to pick one of
    Line = 1,    // a slider from a known sound to a new one
    Single = 2,  // one new sound, rated against the one before
};

/** One search for a sound: the heard sounds with their descriptions and answers, the user's answers
    as events, the sound now heard, locks and hint, the trust radii, and the preference model fitted
    to the answers, together with the operations that take answers in and propose the next sounds.

    A plain value type without locks or threads. The guess controller uses its live engine on the
    message thread and runs every proposal on a copy (copy construction of every member, the
    describer included), which it moves back afterwards; nothing in here points into the object.

    Members are public because the controller moves them back one by one and the view reads the
    history, `current`, `previous`, `lastConfidence` and `space` directly; change them only through
    the operations. The members marked mutable are caches that the const refit updates.

    Every random decision draws from `rng` in a fixed order (Draws.h), so an engine state, the
    generator's included, always leads to the same proposals. No operation throws: out-of-range
    indices are ignored or clamped. Only construction can throw std::logic_error, when the
    parameter catalogue is inconsistent. */
class GuessEngine
{
public:
    using Patch = std::vector<float>;

    /** One answer, saved by the controller as a raw 16-byte record (four 32-bit ints in this order).
          type 0 rating:     a the rated entry, b the entry heard before it, value the Rating 1 ... 5
          type 1 comparison: a the current entry, b the best entry, value 1 warmer, 0 colder
          type 2 edit:       a the edited entry, b the entry it was made from, value 1
          type 3 pick:       a the preferred entry, b the other one, value 1 */
    struct Event
    {
        int type = 0;
        int a = -1;
        int b = -1;
        int value = 0;

        friend bool operator== (const Event&, const Event&) = default;
    };
    static_assert (sizeof (int) == 4 && sizeof (Event) == 16);

    enum EventType : int
    {
        RatingEvent = 0,
        ComparisonEvent = 1,
        EditEvent = 2,
        PickEvent = 3,
    };

    /** The dynamic state of a search, for undo and for saving. Settings, search space, describer,
        pending gallery guesses, model caches and singlesWithoutSwitch are not part of it. */
    struct Snapshot
    {
        std::vector<HistoryEntry> history;
        std::vector<Event> events;
        int current = -1;
        int previous = -1;
        std::optional<Patch> pendingTweak;
        std::vector<bool> locked;
        std::optional<Archetype> hint;
        std::vector<Archetype> shownArchetypes;
        int guessesMade = 0;
        int lastGuess = -1;
        bool lastGuessFromModel = false;
        bool openingDone = false;
        double radius = 0.3;
        double soundRadius = 0.6;
        int successes = 0;
        int failures = 0;
        float lastConfidence = 0.0f;
        std::vector<double> lengthScales;
        std::string rng; // the generator's 312 state words as decimal text, oldest first; empty for none

        friend bool operator== (const Snapshot&, const Snapshot&) = default;
    };

    /** A patch made by one candidate move, and where the move started. */
    struct Candidate
    {
        Patch patch;
        int source = GuessSource::Nudge; // a GuessSource code
        int origin = -1;                 // history index the move started from; -1 for an archetype
    };

    /** A candidate that passed the change filters, with the model's prediction at it. */
    struct Scored
    {
        int candidate = -1; // index into the candidate list
        PreferenceModel::Prediction prediction;
        Encoded encoded;
    };

    /** A slider from the anchor (position 0) to a proposed sound (position 1). */
    struct Line
    {
        int anchor = -1;     // history index: the best entry, else the current one
        Guess farEnd;
        bool hasBest = false;

        friend bool operator== (const Line&, const Line&) = default;
    };

    /** Starts a search from the catalogue defaults. The generator is seeded with `seed`. */
    explicit GuessEngine (std::uint64_t seed = 1, EngineSettings engineSettings = {});

    // State, history, locks and snapshot ----------------------------------------------------------------

    /** Forgets the search and starts again from the patch, which becomes the only, current entry.
        Lock bits, the generator's position, the describer and singlesWithoutSwitch stay. */
    void newSearch (const Patch& patch);

    /** Appends an entry (described first when a describer is installed and it has no description),
        its patch brought to the catalogue's length and ranges.
        When the history is full, the model is refitted and the oldest entry that is none of current,
        previous, the latest guess and the best is dropped first. Returns the new entry's index. */
    int addEntry (HistoryEntry entry);

    /** Drops entry i with the events that name it; every later index moves down by one. */
    void removeEntry (int index);

    void setHint (std::optional<Archetype> archetype);
    void setLocked (int group, bool isLockedNow);
    bool isLocked (int group) const noexcept;
    void unlockAll();

    /** Installs the describer, describes every undescribed entry in one batch and marks the model stale. */
    void setListener (Describer describer);

    /** Describes every entry without a description, in one batch. */
    void describeMissing();

    /** Stores measured features and loudness of an entry; ignored for an index outside the history. */
    void setFeatures (int index, const SearchSpace::Features& measured, float measuredLoudness);

    Snapshot snapshot() const;

    /** Puts a snapshot back, tolerating damage: an empty history changes nothing, indices are clamped
        or dropped, lock bits and length scales of the wrong count are skipped, radii and length
        scales outside their ranges take their starting values, unreadable generator text is ignored,
        patches are brought to the catalogue's length and ranges, descriptions holding a non-finite
        value are dropped (and made again), and counters are clamped to the values they can take. */
    void restore (const Snapshot& s);

    // Answers, trust region and model ----------------------------------------------------------------------

    /** The user's current parameter values (brought to the catalogue's length and ranges): a pending
        edit, or none when they equal the current patch. */
    void soundChanged (const Patch& patch);

    /** Turns a pending edit into an entry preferred over the sound it was made from. */
    void materialiseTweak();

    /** Whether a rating of the current entry has something it is compared with: the previous entry,
        or a pending edit, which becomes current with its source as the previous one. */
    bool canRate() const;

    /** Rates the current entry against the previous one; nothing without anything to compare. */
    void rate (Rating rating);

    /** Takes back the latest rating of entry i. */
    void clearRating (int index);

    /** Adapts `radius` and `soundRadius` to a rating of a model guess. */
    void updateTrustRegion (Rating rating);

    void compareWithBest (Comparison comparison);

    /** Makes an earlier entry current again (the current one becomes previous). */
    void recall (int index);

    std::vector<Observation> observations() const;

    /** The history indices named by any event, ascending, without repeats. */
    std::vector<int> observedEntries() const;

    /** Refits the model when the history or the answers changed since the last refit. */
    void updateModel() const;

    /** The best sound as of a fresh refit; -1 while there is none. */
    int bestIndex() const;

    /** One value in 0 ... 1 per lock group: how much the fitted model cares about that group. */
    std::vector<float> relevance() const;

    /** A light random variation of the patch over its movable groups, ignoring the lock bits. */
    Patch varied (const Patch& patch);

    // Proposals --------------------------------------------------------------------------------------------

    /** Candidate patches by moves from entry `start` (a valid index), along learned directions, by
        jumps, borrowed groups and archetypes. */
    std::vector<Candidate> generateCandidates (int start);

    /** n proposed sounds (fewer when the model finds fewer distinct candidates). */
    std::vector<Guess> propose (int n);

    /** How sure the model is that the best entry cannot be improved on nearby, 0 ... 1:
        0.65 clamp((f_best - f_0) / 2, 0, 1) + 0.35 w / 200, where f are fitted latent values (entry 0
        is where the search started) and w counts the joint posterior draws over the best entry and
        up to 24 of the points (the highest by mean + 2 sd) in which the best entry comes within 0.15
        of the largest of them. The previous figure while the model cannot say. */
    float estimateConfidence (int bestEntry, const std::vector<const Encoded*>& points,
                              const std::vector<PreferenceModel::Prediction>& predictions) const;

    /** One candidate index chosen by the acquisition rule. */
    int choose (const std::vector<Scored>& scored, double fBest);

    /** Up to n distinct candidate indices. */
    std::vector<int> chooseSeveral (const std::vector<Scored>& scored, double fBest, int n);

    // Questions ---------------------------------------------------------------------------------------------

    ProposalKind nextKind() const;

    /** Proposes one sound, lists its parameter changes, adds it to the history and makes it current. */
    Guess guessNext();

    /** Adds a guess chosen outside the engine (an edited line or gallery sound) and makes it current. */
    void acceptGuess (const Guess& g);

    /** A slider from the best entry (else the current one) to a proposed sound. Nothing is recorded. */
    Line proposeLine();

    /** The patch at position x (clamped to 0 ... 1) of the line; locked groups keep the current sound's values. */
    Patch lineAt (const Line& line, double x) const;

    /** Records the position the user kept on the line. Near its start the anchor counts as kept; when
        the line played it with other locked groups or globals than its own, the sound as heard is
        recorded as a new entry instead, so that the history holds what the user listened to. */
    void commitLine (const Line& line, double x);

    /** n tiles, described, kept pending until the next pick. */
    std::vector<Guess> proposeGallery (int n);

    /** Records the pick of tile i (out of range for none) against the pending tiles. */
    void pickFromGallery (int tile);

    /** Appends a guess to the history as a shown, unanswered entry; returns its index. */
    int addGuess (const Guess& g);

    // State -------------------------------------------------------------------------------------------------

    SearchSpace space;
    EngineSettings settings;
    MersenneTwister64 rng;
    std::vector<HistoryEntry> history;
    std::vector<Encoded> encoded;         // one per history entry: its encoding with its description
    std::vector<Event> events;
    int current = -1;
    int previous = -1;
    std::optional<Patch> pendingTweak;
    std::vector<bool> locked;             // one bit per lock group, set means locked
    std::optional<Archetype> hint;
    std::vector<Archetype> shownArchetypes;
    int guessesMade = 0;
    int lastGuess = -1;
    bool lastGuessFromModel = false;
    int singlesWithoutSwitch = 0;
    bool openingDone = false;
    double radius = 0.3;                  // trust radius, normalised parameter units
    double soundRadius = 0.6;             // largest perceptual change of a described candidate
    int successes = 0;
    int failures = 0;
    Describer listener;
    float lastConfidence = 0.0f;
    std::vector<Guess> pending;           // the last gallery's tiles, not yet in the history
    mutable PreferenceModel model;
    mutable std::vector<double> lengthScales;
    PairDistances pairDistances;          // between every two entries, kept in step with `encoded`
    mutable bool dirty = true;
    mutable bool modelFitted = false;
    mutable int best = -1;

private:
    int channelCount() const noexcept;
    int addEntry (HistoryEntry entry, std::vector<int>& tracked);
    void removeEntry (int index, std::vector<int>& tracked);
    void materialiseTweak (std::vector<int>& tracked);
    Encoded encodeEntry (const HistoryEntry& entry) const;
    void conform (HistoryEntry& entry) const;
    HistoryEntry entryFor (const Guess& g) const;
    void setRadius (double newRadius);
    void channelDistances (const Encoded& a, const Encoded& b, double* out) const;
    void appendPairDistances();
    void rebuildPairDistances();
    std::vector<double> distancesToHistory (const std::vector<const Encoded*>& points) const;
    std::vector<double> distancesBetween (const std::vector<const Encoded*>& points) const;
    void fix (Patch& patch, const Patch& reference) const;
    int jumpFlag (const Patch& patch, const Patch& reference) const;
    Guess archetypeGuess (Archetype archetype, const Patch& reference, int source);
    bool appendUnshownArchetype (std::vector<Guess>& result, const Patch& reference);

    /** A candidate that passed the change filter, with its encoding (described later, if at all). */
    struct Survivor
    {
        std::size_t candidate = 0;
        Encoded encoded;
    };
    std::vector<Guess> proposeHinted (int n, const Patch& currentPatch);
    std::vector<Guess> proposeUnfitted (int n, const Patch& currentPatch);
    std::vector<Guess> proposeFromModel (int n, const Patch& currentPatch);
    std::vector<Survivor> changeFilter (std::vector<Candidate>& candidates, const Patch& currentPatch) const;
    void describeSurvivors (std::vector<Survivor>& survivors, const std::vector<Candidate>& candidates) const;
    Patch patchOnLine (int anchor, const Guess& farEnd, double x) const;
    void makeCurrent (const Guess& g);
    void addPick (int preferred, int other);
    void countGuess() noexcept;
};

} // namespace quorvane::guess
