#include "ControllerFixture.h"

#include <algorithm>
#include <functional>
#include <future>

namespace quorvane::testing
{
namespace
{

using guess::Comparison;
using guess::Rating;
using AnswersTest = ControllerFixture;

/** Everything an answer operation may change. */
struct Observed
{
    guess::GuessEngine::Snapshot engine;
    bool lineShown = false;
    double position = 0.0;
    bool galleryShown = false;
    int selected = 0;
    bool comparing = false;
    bool rateMode = false;
    std::set<int> changed;
    GuessController::Patch host;
    float gain = 0.0f;
    bool startRequest = false;
    bool stopRequest = false;
    std::size_t glides = 0;

    friend bool operator== (const Observed&, const Observed&) = default;
};

Observed observe (const GuessController& c, const PreviewPlayer& player)
{
    return { c.engine.snapshot(),
             c.line.has_value(), c.line ? c.line->position : 0.0,
             c.gallery.has_value(), c.gallery ? c.gallery->selected : 0,
             c.comparing, c.rateMode, c.changedParams, c.currentParameters(), c.previewGain.load(),
             player.startRequest.load(), player.stopRequest.load(), c.glides.size() };
}

TEST_F (AnswersTest, RefusedOperationsChangeNothingAndDoNotNotify)
{
    using Setup = std::function<void (ControllerRig&)>;
    using Operation = std::function<void (GuessController&)>;
    struct Row { const char* name; Setup setup; Operation operation; };

    const Setup busy = [] (ControllerRig& f) { f.controller->busy = true; };
    const Setup comparing = [] (ControllerRig& f) { f.controller->comparing = true; f.controller->beforeCompare = f.controller->currentParameters(); };
    const Setup fresh = [] (ControllerRig&) {};
    const Setup bestBehind = [] (ControllerRig& f) { f.rateTwoGuesses(); };
    const Setup slideLine = [] (ControllerRig& f) { f.rateTwoGuesses(); f.showLine (0.5); };
    const Setup rateLine = [] (ControllerRig& f) { f.showLine (1.0); f.controller->rateMode = true; };
    const Setup gallery = [] (ControllerRig& f) { f.rateTwoGuesses(); f.showGallery (1); };

    const Row rows[] = {
        { "rate while busy", busy, [] (GuessController& c) { c.rate (Rating::Hot); } },
        { "rate while comparing", comparing, [] (GuessController& c) { c.rate (Rating::Hot); } },
        { "rate the first sound of a search", fresh, [] (GuessController& c) { c.rate (Rating::Hot); } },
        { "rate a line in slide mode", slideLine, [] (GuessController& c) { c.rate (Rating::Hot); } },
        { "rate under a gallery", gallery, [] (GuessController& c) { c.rate (Rating::Hot); } },
        { "compare while busy", [&] (ControllerRig& f) { bestBehind (f); busy (f); }, [] (GuessController& c) { c.startCompare(); } },
        { "compare with a line shown", slideLine, [] (GuessController& c) { c.startCompare(); } },
        { "compare with a gallery shown", gallery, [] (GuessController& c) { c.startCompare(); } },
        { "compare with no best but the current", fresh, [] (GuessController& c) { c.startCompare(); } },
        { "compare the best with itself", [] (ControllerRig& f) { f.rateTwoGuesses(); f.controller->recall (f.controller->engine.bestIndex()); },
          [] (GuessController& c) { c.startCompare(); } },
        { "compare twice", [&] (ControllerRig& f) { bestBehind (f); f.controller->startCompare(); }, [] (GuessController& c) { c.startCompare(); } },
        { "answer without a comparison", bestBehind, [] (GuessController& c) { c.answerCompare (Comparison::Warmer); } },
        { "cancel without a comparison", bestBehind, [] (GuessController& c) { c.cancelCompare(); } },
        { "slide without a line", fresh, [] (GuessController& c) { c.setLinePosition (0.3); } },
        { "slide in rate mode", rateLine, [] (GuessController& c) { c.setLinePosition (0.3); } },
        { "slide while busy", [&] (ControllerRig& f) { slideLine (f); busy (f); }, [] (GuessController& c) { c.setLinePosition (0.3); } },
        { "the mode it already has", slideLine, [] (GuessController& c) { c.setRateMode (false); } },
        { "a tile without a gallery", fresh, [] (GuessController& c) { c.auditionTile (0); } },
        { "a negative tile", gallery, [] (GuessController& c) { c.auditionTile (-1); } },
        { "the tile after the last", gallery, [] (GuessController& c) { c.auditionTile (4); } },
        { "a tile while busy", [&] (ControllerRig& f) { gallery (f); busy (f); }, [] (GuessController& c) { c.auditionTile (2); } },
        { "recall while busy", [&] (ControllerRig& f) { bestBehind (f); busy (f); }, [] (GuessController& c) { c.recall (0); } },
        { "recall past the history", bestBehind, [] (GuessController& c) { c.recall (99); } },
        { "lock while busy", busy, [] (GuessController& c) { c.setLocked (3, true); } },
        { "unlock all while busy", [&] (ControllerRig& f) { f.controller->setLocked (3, true); busy (f); },
          [] (GuessController& c) { c.unlockAll(); } },
    };

    for (const auto& row : rows)
    {
        auto fixture = std::make_unique<ControllerRig>();
        row.setup (*fixture);
        const auto before = observe (*fixture->controller, fixture->processor->player);
        const int notified = fixture->notifications();

        row.operation (*fixture->controller);

        EXPECT_TRUE (observe (*fixture->controller, fixture->processor->player) == before) << row.name;
        EXPECT_EQ (fixture->notifications(), notified) << row.name;
    }
}

TEST_F (AnswersTest, SameRatingTwiceTakesItBack)
{
    rateTwoGuesses();
    const int current = controller->engine.current;
    controller->rate (Rating::Warmer);
    EXPECT_EQ (controller->engine.history[static_cast<std::size_t> (current)].rating, Rating::Warmer);
    controller->rate (Rating::Warmer);
    EXPECT_FALSE (controller->engine.history[static_cast<std::size_t> (current)].rating.has_value());
}

TEST_F (AnswersTest, RatingWithAPendingEditRatesTheEdit)
{
    rateTwoGuesses();
    controller->rate (Rating::Warmer); // the current sound holds Warmer
    const auto entries = controller->engine.history.size();

    turn (indexOf ("sub_shape"), 0.9f);
    controller->rate (Rating::Warmer);

    ASSERT_EQ (controller->engine.history.size(), entries + 1);
    const auto& edit = controller->engine.history.back();
    EXPECT_TRUE (edit.fromTweak);
    EXPECT_EQ (edit.rating, Rating::Warmer);
    EXPECT_EQ (controller->engine.history[entries - 1].rating, Rating::Warmer) << "the earlier rating stays";
}

TEST_F (AnswersTest, RatingALineInRateModeKeepsTheFarEndsMeasurement)
{
    showLine (1.0);
    controller->setRateMode (true);
    const auto line = *controller->line;

    controller->rate (Rating::Hot);

    EXPECT_FALSE (controller->line.has_value());
    const auto& entry = controller->engine.history[static_cast<std::size_t> (controller->engine.current)];
    EXPECT_EQ (entry.patch, line.line.farEnd.patch);
    EXPECT_EQ (entry.rating, Rating::Hot);
    EXPECT_EQ (entry.loudness, line.endLoudness);
    EXPECT_EQ (entry.features, line.endFeatures);
}

TEST_F (AnswersTest, ComparisonPlaysTheBestAndReturns)
{
    controller->glide = false;
    controller->autoPreview = false;
    rateTwoGuesses();
    const auto before = controller->currentParameters();
    const int best = controller->engine.bestIndex();
    const auto& bestEntry = controller->engine.history[static_cast<std::size_t> (best)];

    controller->startCompare();
    ASSERT_TRUE (controller->comparing);
    EXPECT_TRUE (hostHolds (bestEntry.patch));

    controller->answerCompare (Comparison::Colder);
    EXPECT_FALSE (controller->comparing);
    EXPECT_TRUE (hostHolds (before));
    EXPECT_EQ (controller->engine.history[static_cast<std::size_t> (controller->engine.current)].comparison, Comparison::Colder);
    const auto& current = controller->engine.history[static_cast<std::size_t> (controller->engine.current)];
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (current.loudness));
}

TEST_F (AnswersTest, SliderPositionsAreClampedAndNeverGlide)
{
    showLine (0.5);
    controller->glide = true;
    struct Case { double asked; double position; float gain; };
    const Case cases[] = { { 1.5, 1.0, GuessController::previewGainFor (0.2f) },
                           { -2.0, 0.0, GuessController::previewGainFor (0.05f) },
                           { 0.5, 0.5, GuessController::previewGainFor (0.125f) } };
    for (const auto& c : cases)
    {
        controller->setLinePosition (c.asked);
        EXPECT_EQ (controller->line->position, c.position) << c.asked;
        EXPECT_TRUE (controller->glides.empty()) << c.asked;
        EXPECT_TRUE (hostHolds (controller->engine.lineAt (controller->line->line, c.position))) << c.asked;
        EXPECT_FLOAT_EQ (controller->previewGain.load(), c.gain) << c.asked;
    }
}

// A level that is not known is no level: while an end of the line has none, a move leaves the gain
// matched to what was heard and the ends are measured on the workers; as they arrive, the gain follows
// the thumb. No sound is measured on the message thread.
TEST_F (AnswersTest, ASliderMoveBetweenEndsOfUnknownLevelKeepsTheGainUntilTheyAreMeasured)
{
    showLine (1.0);
    controller->line->startLoudness = 0.0f;
    controller->previewGain = 3.0f;

    controller->setLinePosition (0.3);
    EXPECT_EQ (controller->previewGain.load(), 3.0f);
    EXPECT_EQ (controller->line->startLoudness, 0.0f) << "nothing measured on the message thread";
    ASSERT_TRUE (pumpUntil ([this] { return controller->line->startLoudness > 0.0f; }));

    SoundAnalyser reference;
    const float start = GuessController::previewLoudnessOf (
        reference.analyse (asMeasured (controller->engine.lineAt (controller->line->line, 0.0))));
    EXPECT_EQ (controller->line->startLoudness, start);
    EXPECT_EQ (controller->line->endLoudness, 0.2f) << "a known level is not measured again";
    EXPECT_FLOAT_EQ (controller->previewGain.load(), GuessController::previewGainFor (0.7f * start + 0.3f * 0.2f));
}

// An end that measures silent has no level to interpolate with: it is asked for once, and a preview
// between the ends then measures its own sound and starts at that sound's level.
TEST_F (AnswersTest, ALinePointNextToASilentEndIsMeasuredItself)
{
    controller->autoPreview = false;
    auto& engine = controller->engine;
    auto silent = withValue (controller->currentParameters(), "oscA_on", 0.0f);
    engine.history[static_cast<std::size_t> (engine.current)].patch = silent;
    GuessController::ActiveLine shown;
    shown.line.anchor = engine.current;
    shown.line.farEnd.patch = withValue (withValue (silent, "oscA_on", 1.0f), "oscA_pos", 0.9f);
    shown.position = 0.5;
    shown.endLoudness = 0.2f;
    controller->line = shown;
    controller->applyPatch (engine.lineAt (shown.line, 0.5), false);

    controller->preview();
    ASSERT_TRUE (waitForPreview());
    EXPECT_EQ (controller->line->startLoudness, 0.0f);
    SoundAnalyser reference;
    const float point = GuessController::previewLoudnessOf (reference.analyse (asMeasured (controller->currentParameters())));
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (point));
    ASSERT_TRUE (pumpUntil ([this] { return controller->workers.measurementsUnderWay() == 0; }));

    processor->player.startRequest = false;
    controller->setLinePosition (0.4);
    controller->preview();
    EXPECT_EQ (controller->workers.measurementsUnderWay(), 1) << "the point, not the silent end again";
    EXPECT_TRUE (waitForPreview());
}

TEST_F (AnswersTest, SwitchingModesPutsTheSliderAtTheFarEnd)
{
    controller->glide = false;
    showLine (0.3);
    controller->setRateMode (true);
    controller->setRateMode (false);
    EXPECT_EQ (controller->line->position, 1.0);
    EXPECT_TRUE (hostHolds (controller->line->line.farEnd.patch));
}

TEST_F (AnswersTest, AuditionedTileIsPreviewedAtOnceWithoutGlide)
{
    controller->glide = false;
    controller->autoPreview = true;
    controller->engine.setFeatures (controller->engine.current, {}, 0.1f); // measured: the preview measures nothing
    showGallery (0);

    controller->auditionTile (2);

    EXPECT_EQ (controller->gallery->selected, 2);
    EXPECT_TRUE (hostHolds (controller->gallery->tiles[2].patch));
    EXPECT_FLOAT_EQ (controller->previewGain.load(), GuessController::previewGainFor (controller->gallery->loudness[2]));
    EXPECT_TRUE (processor->player.startRequest.load());
}

TEST_F (AnswersTest, RecallPastTheHistoryStillEndsTheComparison)
{
    controller->glide = false;
    rateTwoGuesses();
    const auto before = controller->currentParameters();
    controller->startCompare();
    const int notified = notifications();

    controller->recall (99);

    EXPECT_FALSE (controller->comparing);
    EXPECT_TRUE (hostHolds (before));
    EXPECT_EQ (notifications(), notified + 1);
}

TEST_F (AnswersTest, RecallPlaysTheEntry)
{
    controller->glide = false;
    rateTwoGuesses();
    controller->changedParams = { 3 };
    controller->recall (1);
    EXPECT_EQ (controller->engine.current, 1);
    EXPECT_TRUE (hostHolds (controller->engine.history[1].patch));
    EXPECT_TRUE (controller->changedParams.empty());
}

TEST_F (AnswersTest, RecallAtAFullHistoryPlaysTheEntryAskedFor)
{
    // A full history of distinct, described entries.
    auto& engine = controller->engine;
    const auto start = controller->currentParameters();
    for (int k = 1; engine.history.size() < static_cast<std::size_t> (engine.settings.maxHistory); ++k)
    {
        guess::HistoryEntry entry;
        entry.patch = withValue (start, "oscB_pos", 0.003f * static_cast<float> (k));
        entry.sound.values.assign (guess::Descriptor::channelCount, 0.001f * static_cast<float> (k));
        engine.addEntry (entry);
    }

    // An edited tile: recalling first records the tile and the edit, and each new entry drops an old
    // one and renumbers the rest.
    showGallery (1);
    turn (indexOf ("sub_shape"), 0.9f);
    const int asked = 100;
    const auto wanted = engine.history[static_cast<std::size_t> (asked)].patch;

    controller->recall (asked);

    ASSERT_EQ (engine.history.size(), static_cast<std::size_t> (engine.settings.maxHistory));
    ASSERT_NE (engine.history[static_cast<std::size_t> (asked)].patch, wanted) << "the entries moved for this test to bite";
    EXPECT_EQ (engine.history[static_cast<std::size_t> (engine.current)].patch, wanted);
    tickAfter (1000.0); // the glides have ended
    EXPECT_TRUE (hostHolds (wanted));
    EXPECT_FALSE (controller->gallery.has_value());
}

// Whatever the knobs hold is measured when its own level is not known, on a worker, and the preview
// waits for it; the level is kept only where that very sound's level is kept (a point between a line's
// ends takes its level from theirs, which are measured and kept): no level at all is known in these
// cases.
TEST_F (AnswersTest, PreviewMeasuresAnUnmeasuredSoundAndKeepsOnlyItsOwnLevel)
{
    using Level = std::function<float (const GuessController&)>;
    const Level nowhere;
    const Level tile2 = [] (const GuessController& c) { return c.gallery->loudness[2]; };
    const Level farEnd = [] (const GuessController& c) { return c.line->endLoudness; };
    const Level anchor = [] (const GuessController& c) { return c.line->startLoudness; };
    const Level bothEnds = [] (const GuessController& c) { return std::min (c.line->startLoudness, c.line->endLoudness); };
    const Level best = [] (const GuessController& c) { return c.engine.history[static_cast<std::size_t> (c.engine.bestIndex())].loudness; };
    const auto unmeasuredLine = [] (ControllerRig& f, double position) {
        f.showLine (position);
        f.controller->line->startLoudness = 0.0f;
        f.controller->line->endLoudness = 0.0f;
    };

    struct Case { const char* name; std::function<void (ControllerRig&)> setup; bool entryStored; Level stored; };
    const Case cases[] = {
        { "the entry as it is", [] (ControllerRig&) {}, true, nowhere },
        { "a tile auditioned", [] (ControllerRig& f) { f.showGallery (2); f.controller->gallery->loudness[2] = 0.0f; }, false, tile2 },
        { "a gallery shown, no tile auditioned", [] (ControllerRig& f) { f.showGallery (-1); }, false, nowhere },
        { "a line point shown", [&] (ControllerRig& f) { unmeasuredLine (f, 0.5); }, false, bothEnds },
        { "a line at its far end", [&] (ControllerRig& f) { unmeasuredLine (f, 1.0); }, false, farEnd },
        { "a line at its anchor", [&] (ControllerRig& f) { unmeasuredLine (f, 0.0); }, false, anchor },
        { "an unreported edit", [] (ControllerRig& f) { f.turn (indexOf ("oscA_level"), 0.1f); }, false, nowhere },
        { "the best sound compared",
          [] (ControllerRig& f) {
              f.rateTwoGuesses();
              for (std::size_t i = 0; i < f.controller->engine.history.size(); ++i)
                  f.controller->engine.setFeatures (static_cast<int> (i), {}, 0.0f);
              f.controller->startCompare();
          },
          false, best },
    };
    for (const auto& c : cases)
    {
        auto fixture = std::make_unique<ControllerRig>();
        auto& ctl = *fixture->controller;
        ctl.glide = false;
        ctl.autoPreview = false;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.0f);
        c.setup (*fixture);
        ctl.previewGain = 123.0f;
        fixture->processor->player.startRequest = false;

        ctl.preview();
        EXPECT_FALSE (fixture->processor->player.startRequest.load()) << c.name << ": the preview waits for its level";
        EXPECT_TRUE (fixture->waitForPreview()) << c.name;

        const auto& entry = ctl.engine.history[static_cast<std::size_t> (ctl.engine.current)];
        EXPECT_EQ (entry.loudness > 0.0f, c.entryStored) << c.name;
        if (c.stored)
        {
            EXPECT_GT (c.stored (ctl), 0.0f) << c.name;
        }
        EXPECT_NE (ctl.previewGain.load(), 123.0f) << c.name << ": the gain is set in every case";
    }
}

// The knobs moved on while the level was measured: that level belongs to no sound held now and is
// dropped, and the preview that waits plays what the knobs hold, at its own level.
TEST_F (AnswersTest, ALevelMeasuredForASoundLeftMeanwhileIsDropped)
{
    controller->glide = false;
    controller->autoPreview = false;
    showGallery (2);
    controller->gallery->loudness[2] = 0.0f;
    controller->preview();
    turn (indexOf ("oscA_level"), 0.1f); // an edit, not yet reported

    ASSERT_TRUE (waitForPreview());
    EXPECT_EQ (controller->gallery->loudness[2], 0.0f) << "the edited sound is not the tile";
    SoundAnalyser reference;
    const auto heard = GuessController::previewLoudnessOf (reference.analyse (asMeasured (controller->currentParameters())));
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (heard));
}

// A preview asked for again while its sound's level is on its way waits for that level: Space pressed
// twice, or a tile's glides that end before the level measured as they started. One measurement, and
// the preview starts as it arrives. Every worker is held busy meanwhile, so that no level arrives early.
TEST_F (AnswersTest, ASoundWhoseLevelIsOnItsWayIsMeasuredOnce)
{
    struct Case { const char* name; std::function<void (ControllerRig&)> askTwice; };
    const Case cases[] = {
        { "Space pressed twice",
          [] (ControllerRig& f) {
              f.controller->preview();
              f.controller->togglePreview();
          } },
        { "a tile's glides end first",
          [] (ControllerRig& f) {
              f.controller->glide = true;
              f.controller->autoPreview = true;
              f.showGallery (-1);
              f.controller->gallery->loudness[2] = 0.0f;
              f.controller->auditionTile (2);
              f.tickAfter (1000.0);
              EXPECT_TRUE (f.controller->glides.empty());
          } },
    };
    for (const auto& c : cases)
    {
        ControllerRig rig;
        auto& ctl = *rig.controller;
        ctl.glide = false;
        ctl.autoPreview = false;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.0f);

        std::promise<void> letGo;
        const auto gate = letGo.get_future().share();
        const int busyWorkers = ctl.workers.getWorkerCount();
        for (int w = 0; w < busyWorkers; ++w)
            ctl.workers.measureLater (ctl.currentParameters(), [gate] (SoundAnalysis) { gate.wait(); });

        c.askTwice (rig);
        EXPECT_EQ (ctl.workers.measurementsUnderWay() - busyWorkers, 1) << c.name;
        EXPECT_FALSE (rig.processor->player.startRequest.load()) << c.name;

        letGo.set_value();
        EXPECT_TRUE (rig.waitForPreview()) << c.name;
        EXPECT_TRUE (rig.pumpUntil ([&] { return ctl.workers.measurementsUnderWay() == 0; })) << c.name;
    }
}

// A preview stopped while it waits for its level (the next guess was asked for) never starts.
TEST_F (AnswersTest, APreviewStoppedWhileItsLevelIsMeasuredNeverStarts)
{
    controller->autoPreview = false;
    const auto alive = controller->alive;
    const auto sharesWhenIdle = alive.use_count();
    controller->preview();
    controller->proposeNext (false);

    ASSERT_TRUE (waitForProposal());
    // The measurement and its posted result hold shares of the liveness flag until they are done.
    ASSERT_TRUE (pumpUntil ([&] { return alive.use_count() == sharesWhenIdle; }));
    EXPECT_FALSE (processor->player.startRequest.load());
}

// The processor may go while a worker measures a level, or after it posted it: nothing of the
// controller is touched then.
TEST_F (AnswersTest, DestroyingTheProcessorWhileALevelIsMeasuredIsClean)
{
    for (const int delayMs : { 0, 5, 30 })
    {
        auto rig = std::make_unique<ControllerRig>();
        const auto alive = rig->controller->alive;
        rig->controller->preview();
        pump (delayMs);

        const int notified = rig->notifications();
        rig->processor.reset();

        EXPECT_TRUE (pumpUntil ([&] { return alive.use_count() == 1; })) << delayMs;
        EXPECT_EQ (rig->notifications(), notified) << delayMs << ": a level for a gone controller does nothing";
    }
}

// A sound whose level is not known is measured as its glides start, so that its preview starts as
// they end, not a render later; and it is measured on a worker, never on the message thread, whose
// frames the glide draws: the level is not known when auditionTile returns, only once a worker's
// result has been posted back.
TEST_F (AnswersTest, AnUnmeasuredTileIsMeasuredOnAWorkerAsItsGlidesStart)
{
    controller->glide = true;
    showGallery (-1);
    controller->gallery->loudness[2] = 0.0f;

    controller->auditionTile (2);
    ASSERT_FALSE (controller->glides.empty());
    ASSERT_TRUE (controller->previewAfterGlide);
    EXPECT_EQ (controller->gallery->loudness[2], 0.0f) << "nothing measured on the message thread";

    ASSERT_TRUE (pumpUntil ([this] { return controller->gallery->loudness[2] > 0.0f; }));
    SoundAnalyser reference;
    const float measured = GuessController::previewLoudnessOf (reference.analyse (asMeasured (controller->gallery->tiles[2].patch)));
    EXPECT_EQ (controller->gallery->loudness[2], measured);
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (measured));
    EXPECT_FALSE (processor->player.startRequest.load()) << "the preview waits for the glides";

    tickAfter (1000.0);
    EXPECT_TRUE (processor->player.startRequest.load()) << "the preview starts in the tick the glides end";
    EXPECT_EQ (controller->gallery->loudness[2], measured);
}

// A sound whose level is known is not measured again: it plays at once, at the gain its level gives,
// whatever gain stood before (a restored session's sounds have levels from the run that saved them,
// while the gain is still the one the program starts with).
TEST_F (AnswersTest, PreviewDoesNotMeasureASoundWhoseLevelIsKnown)
{
    struct Case { const char* name; std::function<void (ControllerRig&)> setup; float level; };
    const Case cases[] = {
        { "the entry", [] (ControllerRig&) {}, 0.05f },
        { "a tile auditioned", [] (ControllerRig& f) { f.showGallery (2); }, 0.06f },
        { "a line point between measured ends", [] (ControllerRig& f) { f.showLine (0.5); }, 0.5f * 0.05f + 0.5f * 0.2f },
        { "a line's far end", [] (ControllerRig& f) { f.showLine (1.0); }, 0.2f },
    };
    for (const auto& c : cases)
    {
        auto fixture = std::make_unique<ControllerRig>();
        auto& ctl = *fixture->controller;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.05f);
        c.setup (*fixture);
        ctl.previewGain = 3.0f;
        ctl.preview();
        EXPECT_TRUE (fixture->processor->player.startRequest.load()) << c.name;
        EXPECT_EQ (ctl.workers.measurementsUnderWay(), 0) << c.name;
        EXPECT_FLOAT_EQ (ctl.previewGain.load(), GuessController::previewGainFor (c.level)) << c.name;
        EXPECT_EQ (ctl.engine.history[0].loudness, 0.05f) << c.name;
    }
}

TEST_F (AnswersTest, ToggleWhilePlayingStops)
{
    processor->player.playing = true;
    controller->togglePreview();
    EXPECT_TRUE (processor->player.stopRequest.load());
    EXPECT_FALSE (processor->player.startRequest.load());
}

} // namespace
} // namespace quorvane::testing
