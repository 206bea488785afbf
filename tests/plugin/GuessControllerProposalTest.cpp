#include "ControllerFixture.h"

#include <cmath>
#include <future>
#include <optional>

namespace quorvane::testing
{
namespace
{

struct ProposalTest : ControllerFixture
{
    ProposalTest()
    {
        controller->glide = false;
    }

    void propose (bool noneOfThese = false)
    {
        controller->proposeNext (noneOfThese);
        ASSERT_TRUE (waitForProposal());
    }
};

TEST_F (ProposalTest, GalleryArrivesWithItsFirstTileAppliedDescribedAndPlayed)
{
    propose();

    ASSERT_TRUE (controller->gallery.has_value());
    const auto& gallery = *controller->gallery;
    ASSERT_EQ (gallery.tiles.size(), 4u);
    ASSERT_EQ (gallery.loudness.size(), 4u);
    EXPECT_EQ (gallery.selected, 0);
    for (const auto& tile : gallery.tiles)
        EXPECT_TRUE (tile.sound.isComplete());
    EXPECT_TRUE (hostHolds (gallery.tiles[0].patch));
    ASSERT_TRUE (waitForPreview()) << "automatic preview without glide starts as soon as the level is known";
    EXPECT_GT (gallery.loudness[0], 0.0f);
    EXPECT_FLOAT_EQ (controller->previewGain.load(), GuessController::previewGainFor (gallery.loudness[0]));
    EXPECT_FALSE (gallery.archetype.has_value()) << "the opening is no hint";
    EXPECT_EQ (controller->generation, 1);

    ASSERT_FALSE (controller->changedParams.empty());
    for (const int i : controller->changedParams)
        EXPECT_NE (params::all()[static_cast<std::size_t> (i)].kind, params::Kind::Global) << params::all()[static_cast<std::size_t> (i)].id;
}

// The tiles carry the settings the search began with; each is measured as it will play, with the
// settings the user has now, but with the master level at its default: the master scales a preview
// after its gain. A tile still growing at the end of its held half second is left to be measured when
// it is previewed.
TEST_F (ProposalTest, GalleryTilesAreMeasuredWithTheLiveSettings)
{
    controller->autoPreview = false;
    turn (indexOf ("master_level"), 0.3f);
    turn (indexOf ("quality"), 0.0f);
    propose();

    ASSERT_TRUE (controller->gallery.has_value());
    SoundAnalyser reference;
    int settled = 0;
    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto& tile = controller->gallery->tiles[k];
        EXPECT_NE (tile.patch[static_cast<std::size_t> (indexOf ("master_level"))], 0.3f) << "the tile's own settings differ";
        const auto played = reference.analyse (asMeasured (tile.patch), SoundAnalyser::PreviewNote::skip);
        EXPECT_EQ (controller->gallery->loudness[k], GuessController::previewLoudnessOf (played)) << "tile " << k;
        settled += played.previewLevelKnown ? 1 : 0;
    }
    EXPECT_GT (settled, 0) << "for the test to bite, some tile's level is known from its first render";
}

// A proposed sound still growing at the end of its held half second arrives with its level unknown.
// The glide towards it starts without measuring it on the message thread, which draws the glide's
// frames: a worker measures it, and the preview starts as the glides end, at the level measured.
TEST_F (ProposalTest, AProposedSoundOfUnknownLevelIsMeasuredOnAWorkerAndPlayedWhenTheGlidesEnd)
{
    controller->glide = true;
    controller->hint = guess::Archetype::Pad;
    std::optional<float> levelAsItArrived;
    bool startedAsItArrived = true;
    controller->onChange = [this, count = controller->onChange, &levelAsItArrived, &startedAsItArrived] {
        count();
        if (controller->generation == 1 && ! levelAsItArrived && controller->gallery)
        {
            levelAsItArrived = controller->gallery->loudness[0];
            startedAsItArrived = processor->player.startRequest.load();
        }
    };

    propose();
    ASSERT_TRUE (controller->gallery.has_value());
    const auto tile = asMeasured (controller->gallery->tiles[0].patch);
    SoundAnalyser reference;
    ASSERT_FALSE (reference.analyse (tile, SoundAnalyser::PreviewNote::skip).previewLevelKnown)
        << "for this test to bite, the first tile's level is not known from its first render";
    ASSERT_TRUE (levelAsItArrived.has_value());
    EXPECT_EQ (*levelAsItArrived, 0.0f) << "the message thread measured nothing as the glide started";
    EXPECT_FALSE (startedAsItArrived);

    ASSERT_TRUE (pumpUntil ([this] { return controller->gallery->loudness[0] > 0.0f; }));
    const float measured = GuessController::previewLoudnessOf (reference.analyse (tile));
    EXPECT_EQ (controller->gallery->loudness[0], measured);
    EXPECT_FALSE (processor->player.startRequest.load()) << "the preview waits for the glides";

    tickAfter (1000.0);
    EXPECT_TRUE (processor->player.startRequest.load());
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (measured));
}

TEST_F (ProposalTest, ProposalWhileBusyIsIgnored)
{
    const auto alive = controller->alive;
    const auto sharesWhenIdle = alive.use_count();
    controller->proposeNext (false);
    EXPECT_TRUE (controller->busy); // no assertion may leave the proposal thread held
    const int notified = notifications();
    const auto copyOfLive = controller->engine.snapshot();

    controller->proposeNext (false);

    EXPECT_EQ (notifications(), notified);
    EXPECT_EQ (controller->engine.snapshot(), copyOfLive);
    ASSERT_TRUE (waitForProposal());
    // Every job and posted result holds a share of the liveness flag until it is done.
    EXPECT_TRUE (pumpUntil ([&] { return alive.use_count() == sharesWhenIdle; }));
    EXPECT_EQ (controller->generation, 1) << "one job ran";
}

TEST_F (ProposalTest, GenerationRisesByOnePerAppliedResult)
{
    for (int k = 1; k <= 3; ++k)
    {
        if (controller->gallery)
            controller->auditionTile (1);
        propose();
        EXPECT_EQ (controller->generation, k);
        EXPECT_FALSE (controller->busy);
    }
}

TEST_F (ProposalTest, NoneOfTheseKeepsTheCurrentEntry)
{
    propose();
    ASSERT_TRUE (controller->gallery.has_value());
    const auto current = controller->engine.history[static_cast<std::size_t> (controller->engine.current)];
    controller->auditionTile (2);

    propose (true);

    EXPECT_EQ (controller->engine.history[static_cast<std::size_t> (controller->engine.current)].patch, current.patch);
}

TEST_F (ProposalTest, APickedTileBecomesCurrentAndIsMeasured)
{
    propose();
    ASSERT_TRUE (controller->gallery.has_value());
    const auto tile = controller->gallery->tiles[2];
    controller->auditionTile (2);

    propose();

    const auto& history = controller->engine.history;
    const auto picked = std::find_if (history.begin(), history.end(), [&] (const auto& e) { return e.patch == tile.patch; });
    ASSERT_NE (picked, history.end());
    EXPECT_EQ (picked->answer, 2);
    EXPECT_GT (picked->loudness, 0.0f) << "the sound answered with is measured on the proposal thread";
}

TEST_F (ProposalTest, UnchangedSkewedKnobsAreNotMarkedChanged)
{
    // A locked filter keeps its cutoff exactly, but the host holds the value through its normalised
    // round trip, a little off.
    const auto start = withValue (controller->currentParameters(), "flt1_cutoff", 1000.0f);
    controller->engine.newSearch (start);
    controller->applyPatch (start, false);
    controller->setLocked (controller->engine.space.groupIndex ("filter1"), true);
    ASSERT_GT (std::abs (plain (indexOf ("flt1_cutoff")) - 1000.0f), 1e-6f);

    propose();

    ASSERT_TRUE (controller->gallery.has_value());
    EXPECT_EQ (controller->gallery->tiles[0].patch[static_cast<std::size_t> (indexOf ("flt1_cutoff"))], 1000.0f);
    EXPECT_EQ (controller->changedParams.count (indexOf ("flt1_cutoff")), 0u);
}

TEST_F (ProposalTest, HintChosenWhileAProposalRunsWaitsForTheNextOne)
{
    controller->hint = guess::Archetype::Bass;
    controller->proposeNext (false);
    controller->hint = guess::Archetype::Lead; // as the hint chips do meanwhile
    controller->hintApplied = false;
    ASSERT_TRUE (waitForProposal());
    EXPECT_FALSE (controller->hintApplied);

    ASSERT_TRUE (controller->gallery.has_value());
    EXPECT_EQ (controller->gallery->archetype, guess::Archetype::Bass) << "every tile came from the hint";

    controller->auditionTile (0);
    propose();
    EXPECT_TRUE (controller->hintApplied);
    ASSERT_TRUE (controller->gallery.has_value());
    EXPECT_EQ (controller->gallery->archetype, guess::Archetype::Lead);
}

TEST_F (ProposalTest, RestoreDuringAProposalKeepsTheRestoredSearch)
{
    const auto before = controller->engine.snapshot();
    controller->engine.acceptGuess (guessAt (0.77f));
    controller->engine.rate (guess::Rating::Warmer);
    const auto saved = controller->engine.snapshot();
    const auto session = controller->toState();
    controller->engine.restore (before);

    controller->proposeNext (false);
    controller->fromState (session);
    const int notified = notifications();
    ASSERT_TRUE (waitForProposal());

    EXPECT_EQ (controller->engine.history.size(), saved.history.size());
    EXPECT_EQ (controller->engine.events, saved.events);
    EXPECT_EQ (controller->generation, 0) << "the stale result was dropped";
    EXPECT_FALSE (controller->gallery.has_value());
    EXPECT_GT (notifications(), notified);

    propose();
    EXPECT_EQ (controller->generation, 1) << "the next proposal runs on the restored search";
}

TEST_F (ProposalTest, LineArrivesAtItsFarEndWithBothLoudnesses)
{
    auto& engine = controller->engine;
    engine.openingDone = true; // past the opening galleries, the search asks with lines
    constexpr float anchorLoudness = 0.037f;
    engine.setFeatures (engine.current, {}, anchorLoudness);
    controller->rateMode = true;

    propose();

    ASSERT_TRUE (controller->line.has_value());
    const auto& shown = *controller->line;
    EXPECT_EQ (shown.position, 1.0);
    EXPECT_TRUE (controller->rateMode) << "the answer mode the user chose stays";
    EXPECT_EQ (shown.startLoudness, anchorLoudness) << "the anchor's stored loudness";

    ASSERT_TRUE (waitForPreview()) << "the far end's level is known once its preview starts";
    SoundAnalyser reference;
    const auto farEnd = reference.analyse (asMeasured (shown.line.farEnd.patch));
    EXPECT_GT (farEnd.loudness, 0.0f);
    EXPECT_EQ (shown.endLoudness, GuessController::previewLoudnessOf (farEnd)) << "measured on the far end";
    EXPECT_EQ (shown.endFeatures, farEnd.features);
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (shown.endLoudness));
    EXPECT_TRUE (hostHolds (controller->withLiveGlobals (shown.line.farEnd.patch)));
    EXPECT_FALSE (controller->gallery.has_value());
    EXPECT_EQ (controller->generation, 1);
}

// Every point between a line's ends plays at the ends' levels as the thumb reaches it, so a line whose
// anchor was never measured has both ends measured on the workers as it arrives, before the slider is
// touched, also without automatic preview; nothing plays meanwhile.
TEST_F (ProposalTest, ALineWhoseAnchorWasNeverMeasuredHasItsEndsMeasuredAsItArrives)
{
    auto& engine = controller->engine;
    engine.openingDone = true;
    controller->autoPreview = false;
    ASSERT_EQ (engine.history[static_cast<std::size_t> (engine.current)].loudness, 0.0f);

    propose();
    ASSERT_TRUE (controller->line.has_value());
    ASSERT_TRUE (pumpUntil ([this] { return controller->line->startLoudness > 0.0f && controller->line->endLoudness > 0.0f; }));

    SoundAnalyser reference;
    const auto start = reference.analyse (asMeasured (engine.lineAt (controller->line->line, 0.0)));
    EXPECT_EQ (controller->line->startLoudness, GuessController::previewLoudnessOf (start));
    EXPECT_FALSE (processor->player.startRequest.load());
}

// The level measured for a line's start is kept with the line, not in the anchor's entry. After a recall
// of the anchor the next line from it starts at the same sound: that line too has the start's level,
// known at once or asked for again, and a move between its ends sets the gain interpolated between
// theirs.
TEST_F (ProposalTest, ALineFromARecalledAnchorHasTheLevelsOfBothEnds)
{
    auto& engine = controller->engine;
    engine.openingDone = true; // a line at each proposal that answers nothing
    controller->autoPreview = false;
    const auto bothEndsKnown = [this] { return controller->line->startLoudness > 0.0f && controller->line->endLoudness > 0.0f; };

    propose();
    ASSERT_TRUE (controller->line.has_value());
    ASSERT_TRUE (pumpUntil (bothEndsKnown));
    const int anchor = controller->line->line.anchor;
    const auto start = engine.lineAt (controller->line->line, 0.0);
    const float startLevel = controller->line->startLoudness;

    controller->recall (anchor);
    ASSERT_EQ (engine.history[static_cast<std::size_t> (anchor)].loudness, 0.0f) << "the anchor's entry was never measured";
    propose();
    ASSERT_TRUE (controller->line.has_value());
    ASSERT_EQ (controller->line->line.anchor, anchor);
    ASSERT_EQ (engine.lineAt (controller->line->line, 0.0), start) << "the same start as before";
    ASSERT_TRUE (controller->line->startLoudness > 0.0f || controller->workers.measurementsUnderWay() > 0)
        << "the start's level is neither known nor asked for";
    ASSERT_TRUE (pumpUntil (bothEndsKnown));
    EXPECT_EQ (controller->line->startLoudness, startLevel);

    controller->previewGain = 3.0f;
    controller->setLinePosition (0.5);
    const float between = 0.5f * controller->line->startLoudness + 0.5f * controller->line->endLoudness;
    EXPECT_FLOAT_EQ (controller->previewGain.load(), GuessController::previewGainFor (between));
}

// The preview stops as the next guess is asked for, and its tail rings out at the gain it had: a line
// end's level that arrives meanwhile is kept with the line, but sets no gain. The proposal is held back
// until the level has arrived.
TEST_F (ProposalTest, AnEndLevelArrivingWhileTheNextGuessIsMadeLeavesTheGain)
{
    showLine (1.0);
    controller->line->startLoudness = 0.0f;
    controller->previewGain = 3.0f;
    controller->setLinePosition (0.4); // the start's level is asked for
    ASSERT_EQ (controller->previewGain.load(), 3.0f);

    std::promise<void> letGo;
    const auto gate = letGo.get_future().share();
    controller->proposalPool.add ([gate] { gate.wait(); });
    controller->proposeNext (false);
    EXPECT_TRUE (controller->busy); // no assertion may leave the proposal thread held

    const bool arrived = pumpUntil ([this] { return controller->line->startLoudness > 0.0f; });
    EXPECT_TRUE (arrived) << "the start's level is kept with the line";
    EXPECT_EQ (controller->previewGain.load(), 3.0f) << "the stopped preview's gain changed";

    letGo.set_value();
    ASSERT_TRUE (waitForProposal());
}

TEST_F (ProposalTest, SingleGuessArrivesMeasuredAndApplied)
{
    // An edit pending makes the search answer with a single guess.
    turn (indexOf ("oscA_pos"), 0.83f);
    controller->syncTweaks();
    ASSERT_TRUE (controller->engine.pendingTweak.has_value());
    const auto entriesBefore = controller->engine.history.size();

    propose();

    EXPECT_FALSE (controller->line.has_value());
    EXPECT_FALSE (controller->gallery.has_value());
    const auto& engine = controller->engine;
    ASSERT_EQ (engine.history.size(), entriesBefore + 2) << "the edit and the guess";
    const auto& guessed = engine.history[static_cast<std::size_t> (engine.current)];
    EXPECT_EQ (engine.current, engine.lastGuess);

    ASSERT_TRUE (waitForPreview()) << "the guess's level is known once its preview starts";
    SoundAnalyser reference;
    const auto measured = reference.analyse (asMeasured (guessed.patch));
    EXPECT_GT (measured.loudness, 0.0f);
    EXPECT_EQ (guessed.loudness, GuessController::previewLoudnessOf (measured))
        << "measured on the proposal thread, or a worker for its preview, and stored";
    EXPECT_EQ (guessed.features, measured.features);
    EXPECT_EQ (controller->previewGain.load(), GuessController::previewGainFor (guessed.loudness));
    EXPECT_TRUE (hostHolds (controller->withLiveGlobals (guessed.patch)));
    EXPECT_FALSE (controller->changedParams.empty());
}

TEST_F (ProposalTest, DestroyingTheProcessorMidProposalIsClean)
{
    // Destroyed before the job starts, while it runs, or after it posted its result: which one a
    // delay gives depends on the machine, and every one must end the same way.
    for (const int delayMs : { 0, 30, 150, 400 })
    {
        auto rig = std::make_unique<ControllerRig>();
        const auto alive = rig->controller->alive;
        rig->controller->proposeNext (false);
        pump (delayMs);

        const int notified = rig->notifications();
        rig->processor.reset();

        EXPECT_FALSE (alive->load()) << delayMs << ": jobs and posted results are told";
        // Once the queue has run, nothing holds the controller's share: the job has ended and a
        // posted result has run and released the engine copy.
        EXPECT_TRUE (pumpUntil ([&] { return alive.use_count() == 1; })) << delayMs;
        EXPECT_EQ (rig->notifications(), notified) << delayMs << ": a result for a gone controller does nothing";
    }
}

} // namespace
} // namespace quorvane::testing
