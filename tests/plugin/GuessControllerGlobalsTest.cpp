#include "ControllerFixture.h"
#include "OutputLevel.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace quorvane::testing
{
namespace
{

/** Performance settings the user changes after the sounds on offer were recorded. */
struct LiveSetting
{
    const char* id;
    float value;
};

constexpr LiveSetting liveSettings[] = {
    { "master_level", 0.3f }, { "voice_poly", 12.0f }, { "voice_glide", 0.4f },
    { "voice_bendUp", 7.0f }, { "quality", 0.0f },    { "macro2", 0.65f },
};

/** Turns every live setting away from the recorded sounds; returns the host values then. */
GuessController::Patch setLiveSettings (ControllerRig& rig)
{
    for (const auto& s : liveSettings)
    {
        EXPECT_NE (rig.plain (indexOf (s.id)), s.value) << s.id << " must differ from the recorded sounds";
        rig.turn (indexOf (s.id), s.value);
    }
    return rig.controller->currentParameters();
}

::testing::AssertionResult keepsSettings (const GuessController::Patch& patch, const GuessController::Patch& live)
{
    for (const auto& s : liveSettings)
    {
        const auto i = static_cast<std::size_t> (indexOf (s.id));
        if (patch[i] != live[i])
            return ::testing::AssertionFailure() << s.id << " is " << patch[i] << ", the user set " << live[i];
    }
    return ::testing::AssertionSuccess();
}

const GuessController::Patch& currentEntryPatch (const ControllerRig& rig)
{
    const auto& engine = rig.controller->engine;
    return engine.history[static_cast<std::size_t> (engine.current)].patch;
}

TEST (GuessControllerGlobals, NoSoundOnOfferChangesTheUsersSettings)
{
    using Step = std::function<void (ControllerRig&)>;
    struct Row { const char* name; Step shown; Step operation; };
    const Step nothing = [] (ControllerRig&) {};
    const Row rows[] = {
        { "a proposal", nothing, [] (ControllerRig& r) { r.controller->proposeNext (false); ASSERT_TRUE (r.waitForProposal()); } },
        { "a tile", [] (ControllerRig& r) { r.showGallery (-1); }, [] (ControllerRig& r) { r.controller->auditionTile (2); } },
        { "a slider position", [] (ControllerRig& r) { r.showLine (1.0); }, [] (ControllerRig& r) { r.controller->setLinePosition (0.4); } },
        { "the far end to rate", [] (ControllerRig& r) { r.showLine (0.5); }, [] (ControllerRig& r) { r.controller->setRateMode (true); } },
        { "a recalled entry", [] (ControllerRig& r) { r.rateTwoGuesses(); }, [] (ControllerRig& r) { r.controller->recall (1); } },
        { "the best sound", [] (ControllerRig& r) { r.rateTwoGuesses(); }, [] (ControllerRig& r) { r.controller->startCompare(); } },
        { "the sound from before a comparison",
          [] (ControllerRig& r) { r.rateTwoGuesses(); r.controller->startCompare(); r.tickAfter (1000.0); },
          [] (ControllerRig& r) { r.controller->cancelCompare(); } },
    };
    for (const auto& row : rows)
    {
        ControllerRig rig;
        rig.controller->glide = true;
        row.shown (rig);
        const auto live = setLiveSettings (rig);

        row.operation (rig);
        rig.tickAfter (1000.0); // every glide has ended

        EXPECT_TRUE (keepsSettings (rig.controller->currentParameters(), live)) << row.name;
        EXPECT_FALSE (rig.hostHolds (live)) << row.name << ": the sound itself must change for this row to bite";
    }
}

TEST (GuessControllerGlobals, AnAcceptedTileAndTheEditCarryTheLiveSettings)
{
    ControllerRig rig;
    rig.showGallery (1);
    const auto live = setLiveSettings (rig);
    rig.turn (indexOf ("oscB_pos"), 0.77f);

    rig.controller->syncTweaks();

    ASSERT_FALSE (rig.controller->gallery.has_value()) << "the edit accepted the tile";
    EXPECT_TRUE (keepsSettings (currentEntryPatch (rig), live)) << "the accepted tile";
    ASSERT_TRUE (rig.controller->engine.pendingTweak.has_value());
    EXPECT_TRUE (keepsSettings (*rig.controller->engine.pendingTweak, live)) << "the edit";
}

TEST (GuessControllerGlobals, ARatedFarEndCarriesTheLiveSettings)
{
    ControllerRig rig;
    rig.showLine (1.0);
    rig.controller->setRateMode (true);
    const auto live = setLiveSettings (rig);

    rig.controller->rate (guess::Rating::Warmer);

    ASSERT_FALSE (rig.controller->line.has_value());
    EXPECT_TRUE (keepsSettings (currentEntryPatch (rig), live));
    EXPECT_TRUE (keepsSettings (rig.controller->currentParameters(), live));
}

float currentLevel (const ControllerRig& rig)
{
    const auto& engine = rig.controller->engine;
    return engine.history[static_cast<std::size_t> (engine.current)].loudness;
}

// Every level is measured with the master at its default, and the master scales the matched preview
// after its gain: a new master leaves the stored levels as they are. Any other setting can change the
// sound, and leaves every level to be measured again.
TEST (GuessControllerGlobals, OnlySettingsOtherThanTheMasterForgetTheStoredLevels)
{
    for (const auto& s : liveSettings)
    {
        ControllerRig rig;
        auto& ctl = *rig.controller;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.05f);
        rig.showGallery (1);

        rig.turn (indexOf (s.id), s.value);
        rig.tick();

        const float kept = std::string (s.id) == "master_level" ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ (currentLevel (rig), 0.05f * kept) << s.id;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ (ctl.gallery->loudness[k], 0.02f * static_cast<float> (k + 1) * kept) << s.id << ", tile " << k;
    }
}

/** The plain value of the choice named `choice` of a catalogue entry. */
float choiceValue (const char* id, const std::string& choice)
{
    const auto& choices = params::all()[static_cast<std::size_t> (indexOf (id))].choices;
    const auto found = std::find (choices.begin(), choices.end(), choice);
    EXPECT_NE (found, choices.end()) << id << " has no choice " << choice;
    return static_cast<float> (found - choices.begin());
}

/** A patch whose voice Macro 1 turns down, to a quarter of its gain at full. */
GuessController::Patch turnedDownByMacroOne (GuessController::Patch patch)
{
    patch = ControllerRig::withValue (patch, "mtx4_src", choiceValue ("mtx4_src", "Macro 1"));
    patch = ControllerRig::withValue (patch, "mtx4_dst", choiceValue ("mtx4_dst", "Master level"));
    return ControllerRig::withValue (patch, "mtx4_amt", -0.75f);
}

/** The level of a sound as the user's settings play it now, measured apart from the controller. */
float levelWithTheSettingsNow (ControllerRig& rig, const GuessController::Patch& patch)
{
    const auto measured = rig.asMeasured (patch);
    return GuessController::previewLoudnessOf (rig.controller->workers.measure ({ &measured }).front());
}

/** Runs every message posted so far, such as the hand-backs of measurements that have ended. */
void runMessagesPostedSoFar()
{
    auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    EXPECT_TRUE (ControllerRig::pumpUntil ([reached] { return *reached; }));
}

// A line end keeps the level measured for its sound, and its sound is what the user's settings make of
// it: a setting changed while the line shows makes each end another sound, whether its level had come
// before the change or was on its way. Here Macro 1, turned up, turns the far end down. No level from
// before the change is taken: Space waits for the far end measured again, and plays at the level it has
// now.
TEST (GuessControllerGlobals, ALineEndIsMeasuredAgainAfterASettingChangesWhileItShows)
{
    enum class Before { arrived, onItsWay };
    struct Row { const char* name; Before levelBeforeTheChange; };
    const Row rows[] = { { "a level that had arrived", Before::arrived }, { "a level on its way", Before::onItsWay } };
    for (const auto& row : rows)
    {
        ControllerRig rig;
        auto& ctl = *rig.controller;
        ctl.glide = false;
        ctl.autoPreview = false;
        GuessController::ActiveLine shown; // at its far end, neither end's level known
        shown.line.anchor = ctl.engine.current;
        shown.line.farEnd.patch = turnedDownByMacroOne (rig.guessAt (0.9f).patch);
        const auto farEnd = shown.line.farEnd.patch;
        ctl.line = shown;
        ctl.applyPatch (farEnd, false);
        const float levelAtMacroZero = levelWithTheSettingsNow (rig, farEnd);

        if (row.levelBeforeTheChange == Before::arrived)
        {
            ctl.preview();
            ASSERT_TRUE (rig.waitForPreview()) << row.name;
            ASSERT_GT (ctl.line->endLoudness, 0.0f) << row.name;
            rig.processor->player.startRequest = false;
        }
        else
        {
            ctl.setLinePosition (1.0); // asks for both ends' levels
        }

        rig.turn (indexOf ("macro1"), 1.0f);
        rig.tick();
        ASSERT_TRUE (rig.pumpUntil ([&ctl] { return ctl.workers.measurementsUnderWay() == 0; })) << row.name;
        runMessagesPostedSoFar();
        EXPECT_EQ (ctl.line->endLoudness, 0.0f) << row.name << ": a level measured before the change was taken";

        ctl.preview();
        EXPECT_FALSE (rig.processor->player.startRequest.load()) << row.name << ": started at a level measured before the change";
        ASSERT_TRUE (rig.waitForPreview()) << row.name;
        const float levelNow = levelWithTheSettingsNow (rig, farEnd);
        ASSERT_LT (decibels (levelNow), decibels (levelAtMacroZero) - 6.0f) << "the macro must turn the far end down for this test to bite";
        EXPECT_NEAR (decibels (ctl.line->endLoudness), decibels (levelNow), 0.5f) << row.name;
        EXPECT_FLOAT_EQ (ctl.previewGain.load(), GuessController::previewGainFor (ctl.line->endLoudness)) << row.name;
    }
}

/** The saved copy that a host or the shell reads off the message thread, restored into a fresh
    processor, as the next start does. */
std::unique_ptr<QuorvaneProcessor> restoredFromTheSavedCopy (QuorvaneProcessor& processor)
{
    juce::MemoryBlock blob;
    std::thread saver ([&] { processor.getStateInformation (blob); });
    saver.join();
    auto restored = std::make_unique<QuorvaneProcessor>();
    restored->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    return restored;
}

// A macro dragged over many ticks forgets the levels in its first tick, and the session is saved
// then only, not at every tick; the master, which forgets nothing, saves nothing. The saved copy read
// off the message thread after the drag holds what the session holds: the levels forgotten, and a
// level measured after the drag.
TEST (GuessControllerGlobals, ADraggedGlobalSavesTheSessionOnceAndTheSavedCopyKeepsUp)
{
    for (const char* id : { "macro1", "master_level" })
    {
        ControllerRig rig;
        auto& ctl = *rig.controller;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.05f);
        rig.processor->refreshSavedSession();
        const int savedBefore = rig.sessionNotifications;

        auto& dragged = rig.host (indexOf (id));
        dragged.beginChangeGesture();
        for (int step = 1; step <= 30; ++step)
        {
            dragged.setValueNotifyingHost (0.3f + 0.01f * static_cast<float> (step));
            rig.tickAfter (1000.0 / 60.0);
        }
        dragged.endChangeGesture();
        rig.tickAfter (1000.0 / 60.0);

        const bool forgets = std::string (id) != "master_level";
        EXPECT_EQ (rig.sessionNotifications - savedBefore, forgets ? 1 : 0) << id;
        auto restored = restoredFromTheSavedCopy (*rig.processor);
        const auto& restoredEngine = restored->controller->engine;
        EXPECT_FLOAT_EQ (restoredEngine.history[static_cast<std::size_t> (restoredEngine.current)].loudness, forgets ? 0.0f : 0.05f) << id;
        EXPECT_FLOAT_EQ (restored->parameters.getParameter (id)->getValue(), dragged.getValue()) << id;

        if (forgets)
        {
            ctl.preview();
            ASSERT_TRUE (rig.waitForPreview());
            ASSERT_GT (currentLevel (rig), 0.0f);
            restored = restoredFromTheSavedCopy (*rig.processor);
            const auto& measuredAgain = restored->controller->engine;
            EXPECT_FLOAT_EQ (measuredAgain.history[static_cast<std::size_t> (measuredAgain.current)].loudness, currentLevel (rig));
        }
    }
}

// A restored search brings its levels with the settings they were measured with, which the restored
// parameters hold: the first tick after the restore must not take those settings for a change.
TEST (GuessControllerGlobals, RestoredLevelsSurviveTheFirstTick)
{
    ControllerRig saved;
    saved.controller->engine.setFeatures (saved.controller->engine.current, {}, 0.05f);
    saved.turn (indexOf ("macro3"), 0.7f);
    saved.turn (indexOf ("voice_poly"), 9.0f);
    saved.turn (indexOf ("master_level"), 0.2f);
    saved.tick();
    saved.controller->engine.setFeatures (saved.controller->engine.current, {}, 0.05f);
    juce::MemoryBlock blob;
    saved.processor->getStateInformation (blob);

    ControllerRig next;
    next.processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_FLOAT_EQ (currentLevel (next), 0.05f);
    next.tick();
    EXPECT_FLOAT_EQ (currentLevel (next), 0.05f);
}

// Sessions saved before the levels were measured at the default master hold them at the master they
// were saved with (the restored parameters hold it). A level measured at a lower master is raised by
// the ratio, which can only overstate it (a quieter preview, never a louder one); one measured at a
// higher master may have been held down by the clipper, and is measured again; a master value that
// tells nothing leaves every level to be measured again.
TEST (GuessControllerGlobals, OlderSavedLevelsAreBroughtToTheDefaultMaster)
{
    const double defaultMaster = GuessController::levelMeasuringMaster();
    enum Outcome { kept, raisedByTheRatio, forgotten };
    struct Row { const char* name; float master; juce::var savedAt; Outcome outcome; };
    const Row rows[] = {
        { "older, at the default", GuessController::levelMeasuringMaster(), {}, kept },
        { "older, at -20 dB", 0.1f, {}, raisedByTheRatio },
        { "older, at +3 dB", 1.4125f, {}, forgotten },
        { "older, at silence", 0.0f, {}, forgotten },
        { "current, at -20 dB", 0.1f, defaultMaster, kept },
        { "current, at +3 dB", 1.4125f, defaultMaster, kept },
        { "damaged, a word", GuessController::levelMeasuringMaster(), "loud", forgotten },
        { "damaged, negative", GuessController::levelMeasuringMaster(), -0.5, forgotten },
        { "damaged, no number", GuessController::levelMeasuringMaster(), std::numeric_limits<double>::quiet_NaN(), forgotten },
    };
    for (const auto& row : rows)
    {
        ControllerRig rig;
        rig.controller->engine.setFeatures (rig.controller->engine.current, {}, 0.05f);
        auto session = rig.controller->toState();
        ASSERT_TRUE (session.hasProperty ("levelMaster"));
        session.removeProperty ("levelMaster", nullptr);
        if (! row.savedAt.isVoid())
            session.setProperty ("levelMaster", row.savedAt, nullptr);
        rig.turn (indexOf ("master_level"), row.master);

        rig.controller->fromState (session);
        rig.tick();

        const float ratio = GuessController::levelMeasuringMaster() / rig.plain (indexOf ("master_level"));
        const float factor = row.outcome == kept ? 1.0f : row.outcome == raisedByTheRatio ? ratio : 0.0f;
        EXPECT_FLOAT_EQ (currentLevel (rig), 0.05f * factor) << row.name;
    }
}

} // namespace
} // namespace quorvane::testing
