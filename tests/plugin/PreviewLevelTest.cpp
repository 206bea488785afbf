// What a preview sounds like at the output: the processor renders the preview of a sound at the device
// rate, with the gain the controller set from the sound's measurement, and the loudest half second of
// the mono mix must sit near the matched level and the peak below -1 dBFS, both moved by the master
// level's change from its default.

#include "ControllerFixture.h"
#include "OutputLevel.h"
#include "tests/plugin/AnalyserPatches.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing
{
namespace
{

constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 256;
constexpr float matchedRms = 0.1f;
constexpr float peakCeiling = 0.8913f; // -1 dBFS

using Level = OutputLevel;

Level measure (const std::vector<float>& left, const std::vector<float>& right)
{
    return measureOutput (left, right, deviceRate);
}

struct PreviewLevelTest : ControllerFixture
{
    PreviewLevelTest()
    {
        controller->glide = false;
        controller->autoPreview = false;
        processor->setRateAndBufferSizeDetails (deviceRate, deviceBlock);
        processor->prepareToPlay (deviceRate, deviceBlock);
    }

    // Renders the processor's output for a while; returns the two channels.
    std::pair<std::vector<float>, std::vector<float>> run (double seconds)
    {
        std::vector<float> left, right;
        juce::AudioBuffer<float> buffer (2, deviceBlock);
        juce::MidiBuffer midi;
        const int blocks = static_cast<int> (seconds * deviceRate / deviceBlock);
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + deviceBlock);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + deviceBlock);
        }
        return { left, right };
    }

    // Plays the preview of what the host parameters hold until it and its tail have ended; a gain
    // given replaces the controller's. From the engine's reset state, as the analyser renders, two
    // previews of one sound start alike: random phases and noise draw the same values.
    Level playPreview (std::optional<float> gain = std::nullopt)
    {
        run (0.3); // the smoothed parameters arrive
        processor->engine.reset();
        controller->preview();
        EXPECT_TRUE (waitForPreview()) << "the preview starts once its level is known";
        if (gain)
            controller->previewGain = *gain;
        const auto [left, right] = run (4.0);
        return measure (left, right);
    }


    // The peak never passes -1 dBFS (moved by the master's change); the loudest half second lies
    // within 3 dB of the matched level moved by the master's change, unless the gain sits at a bound
    // of its range or is held down for the peaks, where it can only lie below.
    void expectMatched (const Level& level, const SoundAnalysis& analysis, float gain, const std::string& name)
    {
        const float masterDb = decibels (plain (indexOf ("master_level")) / GuessController::levelMeasuringMaster());
        const float offsetDb = decibels (level.loudestHalfSecondRms / matchedRms) - masterDb;
        const auto heard = name + " at gain " + std::to_string (gain) + ": loudest half second " + std::to_string (offsetDb)
                         + " dB from the matched level, peak " + std::to_string (decibels (level.peak)) + " dBFS";
        EXPECT_LE (decibels (level.peak) - std::max (masterDb, 0.0f), decibels (peakCeiling)) << heard;
        EXPECT_LE (offsetDb, 3.0f) << heard;
        const bool heldDown = gain <= 0.25f || gain >= 4.0f || GuessController::previewLoudnessOf (analysis) > analysis.previewRms;
        if (! heldDown)
        {
            EXPECT_GE (offsetDb, -3.0f) << heard;
        }
    }

    // The preview of whatever the knobs hold, at the gain the controller gives it, against a
    // measurement of exactly that: the patch with the user's own settings, the master at its default.
    void expectHeldSoundMatched (const std::string& name)
    {
        SoundAnalyser analyser;
        const auto analysis = analyser.analyse (asMeasured (controller->currentParameters()));
        const auto level = playPreview();
        expectMatched (level, analysis, controller->previewGain.load(), name);
    }

    // The preview of a patch at the gain its measurement gives.
    void expectPatchMatched (const std::vector<float>& patch, const std::string& name)
    {
        SoundAnalyser analyser;
        const auto analysis = analyser.analyse (patch);
        const float gain = GuessController::previewGainFor (GuessController::previewLoudnessOf (analysis));
        controller->applyPatch (patch, false);
        expectMatched (playPreview (gain), analysis, gain, name);
    }
};

TEST_F (PreviewLevelTest, EveryTileOfARealGalleryPlaysAtTheMatchedLevelBelowFullScale)
{
    controller->proposeNext (false);
    ASSERT_TRUE (waitForProposal());
    ASSERT_TRUE (controller->gallery.has_value());
    SoundAnalyser analyser; // to tell a gain held down for the peaks
    for (int tile = 0; tile < 4; ++tile)
    {
        if (tile > 0)
            controller->auditionTile (tile);
        const float gain = controller->previewGain.load();
        const auto& patch = controller->gallery->tiles[static_cast<std::size_t> (tile)].patch;
        const auto analysis = analyser.analyse (patch);
        expectMatched (playPreview(), analysis, gain, "tile " + std::to_string (tile + 1));

        // Where the analyser skips the preview's own render, its estimate must not fall short of it.
        SoundAnalysis rendered = analysis;
        analyser.measurePreview (patch, rendered);
        EXPECT_GE (controller->gallery->loudness[static_cast<std::size_t> (tile)], 0.89f * GuessController::previewLoudnessOf (rendered))
            << "tile " << tile + 1;
    }
}

// A sound previewed once with no audio device open has its level measured all the same, and saved with
// the session. When the session is restored in a run with a device open at 48 kHz, the first preview
// of that sound, whose level is then known from the start, plays at the matched level like any other:
// never at the gain the program starts with.
TEST_F (PreviewLevelTest, ASoundFirstPreviewedWithNoDevicePlaysAtItsLevelOnceOneIsOpen)
{
    juce::MemoryBlock saved;
    {
        ControllerRig noDevice; // never prepared: no block runs
        auto& first = *noDevice.controller;
        first.autoPreview = false;
        first.preview();
        const auto measured = [&first] { return first.engine.history[static_cast<std::size_t> (first.engine.current)].loudness > 0.0f; };
        ASSERT_TRUE (noDevice.pumpUntil (measured));
        EXPECT_FALSE (noDevice.processor->player.isPlaying());
        noDevice.processor->getStateInformation (saved);
    }
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto& entry = controller->engine.history[static_cast<std::size_t> (controller->engine.current)];
    ASSERT_GT (entry.loudness, 0.0f) << "the level came back with the session";

    SoundAnalyser analyser;
    const auto analysis = analyser.analyse (asMeasured (controller->currentParameters()));
    const auto level = playPreview();
    const float offsetDb = decibels (level.loudestHalfSecondRms / matchedRms);
    EXPECT_NEAR (offsetDb, 0.0f, 1.0f) << "the loudest half second, in dB from the matched level, at gain " << controller->previewGain.load();
    expectMatched (level, analysis, controller->previewGain.load(), "the restored sound");
}

// Master is the user's volume: it moves every preview as it moves what the keyboard plays, and the
// previews of one gallery stay as near one another as at the default level. Each tile of a real gallery
// is previewed (rendered through the processor at the device rate) at the default master, -5, -20 and
// +3 dB; its loudest half second moves by the master's change within 1 dB.
TEST_F (PreviewLevelTest, MasterMovesEveryPreviewByItsOwnChange)
{
    const int master = indexOf ("master_level");
    const float defaultDb = decibels (params::all()[static_cast<std::size_t> (master)].defaultValue);
    controller->proposeNext (false);
    ASSERT_TRUE (waitForProposal());
    ASSERT_TRUE (controller->gallery.has_value());
    const auto tiles = controller->gallery->tiles.size();

    const auto heldLevelsDb = [&] (float masterDb) {
        turn (master, std::pow (10.0f, masterDb / 20.0f));
        tick();
        std::vector<float> levels;
        for (std::size_t tile = 0; tile < tiles; ++tile)
        {
            controller->auditionTile (static_cast<int> (tile));
            levels.push_back (decibels (playPreview().loudestHalfSecondRms));
        }
        return levels;
    };
    const auto spreadOf = [] (const std::vector<float>& levels) {
        const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
        return *highest - *lowest;
    };

    const auto atDefault = heldLevelsDb (defaultDb);
    for (const float masterDb : { -5.0f, -20.0f, 3.0f })
    {
        const auto levels = heldLevelsDb (masterDb);
        for (std::size_t tile = 0; tile < tiles; ++tile)
            EXPECT_NEAR (levels[tile] - atDefault[tile], masterDb - defaultDb, 1.0f)
                << "tile " << tile + 1 << " at master " << masterDb << " dB: " << levels[tile] << " dBFS, "
                << atDefault[tile] << " dBFS at the default";
        EXPECT_LE (spreadOf (levels), spreadOf (atDefault) + 1.0f) << "the tiles' spread at master " << masterDb << " dB";
    }
}

// The master turned down while a preview plays takes that preview down with it, at once: the gain
// matched the sound, and a new master is no reason to change it.
TEST_F (PreviewLevelTest, MasterMovesThePreviewInProgress)
{
    controller->applyPatch (withValues (defaultPatch(), { { "env1_sustain", 1.0f } }), false);
    run (0.3);
    controller->preview();
    ASSERT_TRUE (waitForPreview());
    const float gain = controller->previewGain.load();

    const auto [beforeLeft, beforeRight] = run (0.7);
    turn (indexOf ("master_level"), 0.25f * GuessController::levelMeasuringMaster()); // -12 dB
    tick();
    run (0.1); // the smoothed master arrives
    const auto [afterLeft, afterRight] = run (0.6);

    const auto tail = [] (const std::vector<float>& channel) { return std::vector<float> (channel.end() - 24000, channel.end()); }; // the last half second
    const float changeDb = decibels (measure (tail (afterLeft), tail (afterRight)).loudestHalfSecondRms
                                     / measure (tail (beforeLeft), tail (beforeRight)).loudestHalfSecondRms);
    EXPECT_NEAR (changeDb, -12.0f, 0.5f);
    EXPECT_EQ (controller->previewGain.load(), gain);
}

// The engine's clipper is the output's last stage, after the preview's gain too: however far the
// master is raised and whatever gain a preview is matched at, no sample passes the clipper's 0.999.
// A real gallery's tiles, and a quiet, peaky, wide sound at its own gain and at the top of the gain's
// range, played at the master's +3 dB and at its maximum.
TEST_F (PreviewLevelTest, NoPreviewSampleReachesFullScaleAtARaisedMaster)
{
    constexpr float clipperCeiling = 0.999f; // where the clipper holds what it flattens
    const int master = indexOf ("master_level");
    const float highestMaster = params::all()[static_cast<std::size_t> (master)].maxValue;
    const auto quietPeakyWide = withValues (defaultPatch(), { { "oscA_pan", -1.0f }, { "oscA_phaseRand", 0.0f }, { "oscB_on", 1.0f },
                                                              { "oscB_pan", 1.0f }, { "oscB_phaseRand", 0.0f },
                                                              { "oscB_phase", 180.0f }, { "oscB_level", 0.6f },
                                                              { "env1_attack", 0.0f }, { "env1_decay", 0.06f },
                                                              { "env1_sustain", 0.0f }, { "env1_release", 0.06f } });
    controller->proposeNext (false);
    ASSERT_TRUE (waitForProposal());
    ASSERT_TRUE (controller->gallery.has_value());
    const auto tiles = static_cast<int> (controller->gallery->tiles.size());

    const auto heard = [] (const std::string& name, float masterLevel, const Level& level) {
        return name + " at master " + std::to_string (decibels (masterLevel)) + " dB: peak " + std::to_string (decibels (level.peak)) + " dBFS";
    };
    const float raisedMasters[] = { 1.4125f, highestMaster }; // +3 dB and the top of the range
    for (const float masterLevel : raisedMasters)
    {
        turn (master, masterLevel);
        tick();
        for (int tile = 0; tile < tiles; ++tile)
        {
            controller->auditionTile (tile);
            const auto level = playPreview();
            EXPECT_LE (level.peak, clipperCeiling) << heard ("tile " + std::to_string (tile + 1), masterLevel, level);
            EXPECT_GT (level.peak, 0.1f) << heard ("tile " + std::to_string (tile + 1), masterLevel, level);
        }
    }
    ASSERT_TRUE (controller->gallery.has_value()) << "the tiles were heard as they are";

    controller->applyPatch (quietPeakyWide, false); // a sound of the user's own, measured at each preview
    for (const float masterLevel : raisedMasters)
    {
        turn (master, masterLevel);
        tick();
        const auto ownGain = playPreview();
        EXPECT_LE (ownGain.peak, clipperCeiling) << heard ("the quiet peaky sound at its own gain", masterLevel, ownGain);
        const auto highestGain = playPreview (4.0f);
        EXPECT_LE (highestGain.peak, clipperCeiling) << heard ("the quiet peaky sound at gain 4", masterLevel, highestGain);
    }
}

// Pads whose attack outlasts the held half second, all the descriptor's render holds: that half second
// is far quieter than what the preview's 1.5 s note reaches. The second one's attack ends soon after
// and its chorus makes the level waver, as the opening gallery's first tile does.
TEST_F (PreviewLevelTest, SlowAttackPadIsMatchedByWhatItsPreviewReaches)
{
    expectPatchMatched (withValues (defaultPatch(), { { "env1_attack", 1.0f }, { "env1_sustain", 1.0f }, { "env1_release", 1.5f },
                                                      { "fxReverb_on", 1.0f } }),
                        "pad with a 1 s attack");
    expectPatchMatched (withValues (defaultPatch(), { { "env1_attack", 0.6f }, { "env1_decay", 2.0f }, { "env1_sustain", 0.8f },
                                                      { "env1_release", 1.2f }, { "fxChorus_on", 1.0f }, { "fxReverb_on", 1.0f } }),
                        "pad with a 0.6 s attack and chorus");
}

// The user's own settings are what every preview plays with, whatever the search recorded when it
// began: a search started with the master at -15 dB and Eco quality, then Mono, 18 voices, High
// quality and the master at -5 dB (previews 1 dB above the matched level); a pad gallery after the Pad
// hint, two lines and a comparison with the best sound.
TEST_F (PreviewLevelTest, PreviewsAreMatchedWithTheUsersOwnSettings)
{
    turn (indexOf ("master_level"), 0.1778f); // -15 dB
    turn (indexOf ("quality"), 0.0f);         // Eco
    tick();
    controller->engine.newSearch (controller->currentParameters());

    turn (indexOf ("voice_mode"), 1.0f); // Mono
    turn (indexOf ("voice_poly"), 18.0f);
    turn (indexOf ("quality"), 2.0f); // High
    turn (indexOf ("master_level"), 0.5623f); // -5 dB
    tick();

    controller->hint = guess::Archetype::Pad;
    controller->hintApplied = false;
    controller->proposeNext (false);
    ASSERT_TRUE (waitForProposal());
    ASSERT_TRUE (controller->gallery.has_value());
    for (int tile = 0; tile < 4; ++tile)
    {
        if (tile > 0)
            controller->auditionTile (tile);
        expectHeldSoundMatched ("pad tile " + std::to_string (tile + 1));
    }

    // The picked pad's line, its far end rated hot; the next line's far end rated way off.
    controller->setRateMode (true);
    for (const auto rating : { guess::Rating::Hot, guess::Rating::WayOff })
    {
        controller->proposeNext (false);
        ASSERT_TRUE (waitForProposal());
        ASSERT_TRUE (controller->line.has_value());
        expectHeldSoundMatched (std::string ("far end to be rated ") + (rating == guess::Rating::Hot ? "hot" : "way off"));
        controller->rate (rating);
    }

    controller->startCompare();
    ASSERT_TRUE (controller->comparing);
    expectHeldSoundMatched ("the best sound, compared");
}

// A quiet, short, wide sound: a little of mono level for sharp peaks on each channel, where matching
// the level alone would raise the peaks far above full scale.
TEST_F (PreviewLevelTest, QuietPeakyWidePatchKeepsItsPeaksBelowMinusOneDecibel)
{
    expectPatchMatched (withValues (defaultPatch(), { { "oscA_pan", -1.0f }, { "oscA_phaseRand", 0.0f }, { "oscB_on", 1.0f },
                                                      { "oscB_pan", 1.0f }, { "oscB_phaseRand", 0.0f },
                                                      { "oscB_phase", 180.0f }, { "oscB_level", 0.6f },
                                                      { "env1_attack", 0.0f }, { "env1_decay", 0.06f },
                                                      { "env1_sustain", 0.0f }, { "env1_release", 0.06f } }),
                        "quiet peaky wide");
}

// Whether the sound of a preview is audible, told apart from every part of the preview's own road: a
// fresh engine at unity gain given the same values plays the preview's root (clamped to the notes a
// preview plays) for the length of its note or chord.
Level rootRenderedApart (const std::vector<float>& values, const PreviewSettings& settings, double seconds)
{
    engine::SynthEngine apart;
    apart.prepare (deviceRate, deviceBlock);
    const int root = std::clamp (settings.note, PreviewPlayer::lowestNote, PreviewPlayer::highestNote);
    const auto held = settings.mode == PreviewSettings::modeChord ? settings.chordLength : settings.noteLength;
    const int noteOffBlock = static_cast<int> (held * deviceRate / deviceBlock);
    std::vector<float> left, right;
    juce::AudioBuffer<float> buffer (2, deviceBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < static_cast<int> (seconds * deviceRate / deviceBlock); ++b)
    {
        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, root, PreviewPlayer::noteVelocity), 0);
        if (b == noteOffBlock)
            midi.addEvent (juce::MidiMessage::noteOff (1, root), 0);
        apart.render (buffer, midi, values.data(), {});
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + deviceBlock);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + deviceBlock);
    }
    return measure (left, right);
}

// A session as a person has it, the default gliding and automatic preview on: the bass hint, handed
// over again every twelve guesses, the preview on C2 and on C3 in Note and Chord mode, each guess
// answered in turn (way off, colder, warmer, a tile picked or none of them, a point kept on the
// slider, a far end rated). Every guess plays its preview through the processor as its glides end,
// and wherever its sound is audible rendered apart, the preview is heard at its gain (a chord at least
// as loud as its root): none is silent.
TEST_F (PreviewLevelTest, NoGuessWhoseSoundIsAudibleIsPreviewedSilent)
{
    constexpr float audible = 0.001f; // -60 dBFS
    controller->glide = true;
    controller->autoPreview = true;
    controller->hint = guess::Archetype::Bass;
    const guess::Rating ratings[] = { guess::Rating::WayOff, guess::Rating::Colder, guess::Rating::Warmer, guess::Rating::WayOff };

    int heardGuesses = 0;
    for (int g = 0; g < 48; ++g)
    {
        controller->hintApplied = g % 12 != 0; // the hint handed over again brings a gallery
        controller->previewSettings.note = g % 3 == 0 ? 48 : 36;
        controller->previewSettings.mode = g % 4 == 3 ? PreviewSettings::modeChord : PreviewSettings::modeNote;
        if (controller->gallery)
            controller->auditionTile (g % 4);
        else if (controller->line && g % 2 == 0)
            controller->setLinePosition (0.2 + 0.15 * (g % 5));
        else
        {
            controller->setRateMode (true);
            controller->rate (ratings[g % 4]);
            controller->setRateMode (false);
        }
        tickAfter (1000.0); // an audition's glides end
        controller->proposeNext (controller->gallery && g % 3 == 2);
        ASSERT_TRUE (waitForProposal());

        // The glides run on the controller's clock, the blocks on theirs, until the preview starts.
        juce::AudioBuffer<float> buffer (2, deviceBlock);
        juce::MidiBuffer midi;
        ASSERT_TRUE (pumpUntil ([&] {
            tickAfter (1000.0 * deviceBlock / deviceRate);
            midi.clear();
            processor->processBlock (buffer, midi);
            return processor->player.isPlaying() && ! processor->player.startRequest.load();
        })) << "guess " << g << " plays";

        const auto seconds = controller->previewSettings.mode == PreviewSettings::modeChord ? 3.5 : 2.0;
        const auto [left, right] = run (seconds);
        const auto heard = measure (left, right);
        const float gain = controller->previewGain.load();
        const auto apart = rootRenderedApart (controller->currentParameters(), controller->previewSettings, seconds);
        if (apart.loudestHalfSecondRms < audible)
            continue;
        ++heardGuesses;
        EXPECT_GT (heard.loudestHalfSecondRms, 0.25f * gain * apart.loudestHalfSecondRms)
            << "guess " << g << " on note " << controller->previewSettings.note << ": heard " << decibels (heard.loudestHalfSecondRms)
            << " dBFS, rendered apart " << decibels (apart.loudestHalfSecondRms) << " dBFS at gain " << gain;
        run (2.0); // its tail
    }
    EXPECT_GE (heardGuesses, 40);
}

} // namespace
} // namespace quorvane::testing
