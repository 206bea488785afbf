#include "ControllerFixture.h"

#include <functional>
#include <string>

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

// A new master level scales every stored level, as the common gain it is; any other setting can change
// the sound, and leaves every level to be measured again.
TEST (GuessControllerGlobals, StoredLevelsFollowTheLiveSettings)
{
    for (const auto& s : liveSettings)
    {
        ControllerRig rig;
        auto& ctl = *rig.controller;
        ctl.engine.setFeatures (ctl.engine.current, {}, 0.05f);
        rig.showGallery (1);
        const float masterBefore = rig.plain (indexOf ("master_level"));

        rig.turn (indexOf (s.id), s.value);
        rig.tick();

        const float factor = std::string (s.id) == "master_level" ? rig.plain (indexOf ("master_level")) / masterBefore : 0.0f;
        EXPECT_FLOAT_EQ (ctl.engine.history[static_cast<std::size_t> (ctl.engine.current)].loudness, 0.05f * factor) << s.id;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ (ctl.gallery->loudness[k], 0.02f * static_cast<float> (k + 1) * factor) << s.id << ", tile " << k;
    }
}

} // namespace
} // namespace quorvane::testing
