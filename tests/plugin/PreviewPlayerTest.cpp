#include "plugin/PreviewPlayer.h"

#include "MidiRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvane
{
namespace
{

using testing::TimedEvent;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Drives a player block by block as the processor does, recording its events
// at absolute sample positions.
struct PreviewRun
{
    PreviewRun() { player.audioStarted(); } // the processor's prepare: blocks will run

    PreviewPlayer player;
    std::vector<TimedEvent> events;
    long long blockStart = 0;

    void block (double tempoBpm = 120.0, int numSamples = blockSize)
    {
        juce::MidiBuffer midi;
        player.processBlock (midi, numSamples, rate, tempoBpm);
        testing::appendEvents (events, midi, blockStart);
        blockStart += numSamples;
    }

    // Runs blocks until the preview is idle; returns the start of the block
    // that ended it.
    long long runToIdle (double tempoBpm = 120.0, int maxBlocks = 10000)
    {
        for (int i = 0; i < maxBlocks; ++i)
        {
            const auto start = blockStart;
            block (tempoBpm);
            if (! player.isPlaying())
                return start;
        }
        return -1;
    }

    std::vector<TimedEvent> noteOns() const { return filter (true); }
    std::vector<TimedEvent> noteOffs() const { return filter (false); }

private:
    std::vector<TimedEvent> filter (bool on) const
    {
        std::vector<TimedEvent> result;
        for (const auto& event : events)
            if (on ? event.isNoteOn() : event.isNoteOff())
                result.push_back (event);
        return result;
    }
};

PreviewSettings hits (int rate_, bool accent)
{
    PreviewSettings settings;
    settings.mode = PreviewSettings::modeHits;
    settings.hitsRate = rate_;
    settings.accent = accent;
    return settings;
}

TEST (PreviewPlayer, DefaultNoteStartsAtZeroAndEndsAfterOnePointFiveSeconds)
{
    PreviewRun run;
    run.player.start (PreviewSettings {});
    EXPECT_TRUE (run.player.isPlaying());

    const auto endBlock = run.runToIdle();

    const std::vector<TimedEvent> expected { { 0, 0x9f, 0x30, 0x66 }, { 72000, 0x8f, 0x30, 0x00 } };
    EXPECT_EQ (run.events, expected);
    EXPECT_EQ (endBlock, 72000 / blockSize * blockSize);
    EXPECT_FALSE (run.player.isPlaying());
}

TEST (PreviewPlayer, NoteIsClampedToTheMiddleOfTheKeyboardWhenPlayed)
{
    struct Case { int note; int played; };
    for (const auto& c : { Case { 10, 24 }, Case { 100, 84 }, Case { 24, 24 }, Case { 84, 84 }, Case { 60, 60 } })
    {
        PreviewRun run;
        PreviewSettings settings;
        settings.note = c.note;
        run.player.start (settings);
        run.block();

        ASSERT_EQ (run.noteOns().size(), 1u) << c.note;
        EXPECT_EQ (run.noteOns()[0].note, c.played) << c.note;
        EXPECT_EQ (run.player.pending.note, c.note);
    }
}

TEST (PreviewPlayer, ChordTablePlaysEachRowAtVelocity95)
{
    struct Case { int chord; std::vector<int> notes; };
    const std::vector<Case> cases {
        { 0, { 60, 67, 76 } }, { 1, { 60, 67, 75 } }, { 2, { 60, 67, 74 } },
        { 3, { 60, 67, 71, 76 } }, { 4, { 60, 67, 70, 75 } }, { 7, { 60 } }, { -1, { 60 } },
    };
    for (const auto& c : cases)
    {
        PreviewRun run;
        PreviewSettings settings;
        settings.mode = PreviewSettings::modeChord;
        settings.note = 60;
        settings.chord = c.chord;
        run.player.start (settings);
        const auto endBlock = run.runToIdle();

        std::vector<int> played;
        for (const auto& on : run.noteOns())
        {
            EXPECT_EQ (on.sample, 0);
            EXPECT_EQ (on.velocity, 95);
            played.push_back (on.note);
        }
        EXPECT_EQ (played, c.notes) << "chord " << c.chord;

        // Chord length 3 s: every note ends at sample 144000.
        ASSERT_EQ (run.noteOffs().size(), c.notes.size());
        for (const auto& off : run.noteOffs())
            EXPECT_EQ (off.sample, 144000);
        EXPECT_EQ (endBlock, 144000 / blockSize * blockSize);
    }
}

TEST (PreviewPlayer, HitsAt120BpmFillOneBarOnASixteenthGrid)
{
    PreviewRun run;
    run.player.start (hits (2, false));
    const auto endBlock = run.runToIdle();

    const auto ons = run.noteOns();
    const auto offs = run.noteOffs();
    ASSERT_EQ (ons.size(), 16u);
    ASSERT_EQ (offs.size(), 16u);
    for (std::size_t j = 0; j < 16; ++j)
    {
        EXPECT_EQ (ons[j].sample, static_cast<long long> (j) * 6000);
        EXPECT_EQ (ons[j].velocity, 102);
        EXPECT_EQ (ons[j].note, 48);
        EXPECT_EQ (offs[j].sample, static_cast<long long> (j) * 6000 + 1500);
    }
    // The first block that starts at or after 16 x 6000 + 2400 ends it.
    const long long idleAt = (16 * 6000 + 2400 + blockSize - 1) / blockSize * blockSize;
    EXPECT_EQ (endBlock, idleAt);
}

TEST (PreviewPlayer, HitsPerRateAndAccentVelocities)
{
    struct Case { int rate; int hits; long long stepSamples; };
    for (const auto& c : { Case { 0, 4, 24000 }, Case { 1, 8, 12000 }, Case { 3, 32, 3000 }, Case { 9, 32, 3000 } })
    {
        PreviewRun run;
        run.player.start (hits (c.rate, true));
        run.runToIdle();

        const auto ons = run.noteOns();
        ASSERT_EQ (static_cast<int> (ons.size()), c.hits) << "rate " << c.rate;
        for (std::size_t j = 0; j < ons.size(); ++j)
        {
            EXPECT_EQ (ons[j].sample, static_cast<long long> (j) * c.stepSamples);
            EXPECT_EQ (ons[j].velocity, j % 4 == 0 ? 127 : 70) << j;
        }
    }
}

TEST (PreviewPlayer, UnusableTempoFallsBackAndSlowTempoIsHeldAtTwenty)
{
    struct Case { double tempo; long long stepSamples; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : { Case { 10.0, 36000 }, Case { nan, 6000 }, Case { 0.0, 6000 }, Case { -90.0, 6000 },
                           Case { 1.0, 6000 }, Case { inf, 6000 }, Case { 240.0, 3000 } })
    {
        PreviewRun run;
        run.player.start (hits (2, false));
        const auto endBlock = run.runToIdle (c.tempo);

        const auto ons = run.noteOns();
        ASSERT_EQ (ons.size(), 16u) << c.tempo;
        EXPECT_EQ (ons[1].sample, c.stepSamples) << c.tempo;
        EXPECT_GE (endBlock, 16 * c.stepSamples) << c.tempo;
        EXPECT_TRUE (testing::notesBalanced (run.events)) << c.tempo;
    }
}

TEST (PreviewPlayer, LengthThatIsNotAPositiveNumberEndsAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float length : { nan, inf, -inf, 0.0f, -1.0f })
    {
        for (int mode : { PreviewSettings::modeNote, PreviewSettings::modeChord })
        {
            PreviewRun run;
            PreviewSettings settings;
            settings.mode = mode;
            settings.noteLength = length;
            settings.chordLength = length;
            run.player.start (settings);
            run.block();

            EXPECT_FALSE (run.player.isPlaying()) << length << " mode " << mode;
            EXPECT_FALSE (run.noteOns().empty());
            EXPECT_EQ (run.noteOffs().size(), run.noteOns().size());
            EXPECT_TRUE (testing::notesBalanced (run.events));
        }
    }
}

TEST (PreviewPlayer, StopEndsEverySoundingNoteAtTheBlockStart)
{
    PreviewRun run;
    PreviewSettings settings;
    settings.mode = PreviewSettings::modeChord;
    settings.chord = 3;
    run.player.start (settings);
    run.block();
    run.block();

    run.player.stop();
    EXPECT_TRUE (run.player.isPlaying()); // until the audio side has handled it
    run.block();

    EXPECT_FALSE (run.player.isPlaying());
    ASSERT_EQ (run.noteOffs().size(), 4u);
    for (const auto& off : run.noteOffs())
        EXPECT_EQ (off.sample, 2 * blockSize);
    EXPECT_TRUE (testing::notesBalanced (run.events));
}

TEST (PreviewPlayer, StopBeforeAnyBlockRunsSendsNoStartNotes)
{
    PreviewRun run;
    run.player.start (PreviewSettings {});
    run.player.stop();
    EXPECT_TRUE (run.player.isPlaying());

    run.block();

    EXPECT_TRUE (run.events.empty());
    EXPECT_FALSE (run.player.isPlaying());
    run.block();
    EXPECT_TRUE (run.events.empty());
}

// With no audio device open no block ever runs: what the message side asks
// for must settle there, or the play button shows "stop" for good.
TEST (PreviewPlayer, WithoutAudioNothingIsSaidToPlayAndAStopClearsAtOnce)
{
    PreviewPlayer player;
    EXPECT_FALSE (player.isAudioRunning());

    player.start (PreviewSettings {});
    EXPECT_FALSE (player.isPlaying());

    player.playing = true; // a start that raced the audio's stop
    player.stop();
    EXPECT_FALSE (player.isPlaying());
}

// The device goes away while a chord sounds, the user asks for a preview in
// the meantime, then a device opens: the preview ended with the audio, and the
// old request does not burst in with the new device.
TEST (PreviewPlayer, AStopOfAudioEndsThePreviewAndLeavesNoRequestForTheNextStart)
{
    PreviewRun run;
    PreviewSettings chord;
    chord.mode = PreviewSettings::modeChord;
    run.player.start (chord);
    run.block();
    ASSERT_TRUE (run.player.isPlaying());

    run.player.audioStopped();
    EXPECT_FALSE (run.player.isPlaying());
    run.player.start (chord);
    EXPECT_FALSE (run.player.isPlaying());

    const auto eventsBefore = run.events.size();
    run.player.audioStarted();
    run.block();
    EXPECT_EQ (run.events.size(), eventsBefore) << "no stale start, and no note-off for notes the new run never had";
    EXPECT_FALSE (run.player.isPlaying());

    run.player.start (chord);
    EXPECT_TRUE (run.player.isPlaying());
    run.block();
    EXPECT_EQ (run.noteOns().size(), 6u);
}

TEST (PreviewPlayer, StartingAgainWhileAChordSoundsEndsItFirstInTheSameBlock)
{
    PreviewRun run;
    PreviewSettings chord;
    chord.mode = PreviewSettings::modeChord;
    chord.note = 60;
    chord.chord = 0;
    run.player.start (chord);
    run.block();
    run.events.clear();

    PreviewSettings note;
    note.note = 50;
    run.player.start (note);
    run.block();

    const std::vector<TimedEvent> expected {
        { blockSize, 0x8f, 60, 0 }, { blockSize, 0x8f, 67, 0 }, { blockSize, 0x8f, 76, 0 }, { blockSize, 0x9f, 50, 102 },
    };
    EXPECT_EQ (run.events, expected);
}

TEST (PreviewPlayer, StartThatCollidesWithTheSettingsCopyPlaysThePreviousSettings)
{
    PreviewRun run;
    PreviewSettings first;
    first.note = 40;
    run.player.start (first);
    run.block();

    PreviewSettings second;
    second.note = 70;
    run.player.start (second);
    run.player.lock.enter(); // the message thread is copying at this moment
    run.block();
    run.player.lock.exit();

    const auto ons = run.noteOns();
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].note, 40);
    EXPECT_TRUE (run.player.isPlaying());
}

// The message thread starts a new preview while the audio thread is inside
// the block that ends the old one: the start is requested, but the audio
// side's end of the old preview has cleared `playing` again. The start must
// still end with its note-off.
TEST (PreviewPlayer, StartRequestedAsTheOldPreviewEndsStillEnds)
{
    PreviewRun run;
    run.player.pending = PreviewSettings {};
    run.player.startRequest = true;
    run.player.playing = false;

    run.runToIdle();

    const std::vector<TimedEvent> expected { { 0, 0x9f, 0x30, 0x66 }, { 72000, 0x8f, 0x30, 0x00 } };
    EXPECT_EQ (run.events, expected);
}

// The other order: the audio side has already ended the preview when the
// message side's `playing` store lands. The flag must not stay set.
TEST (PreviewPlayer, PlayingFlagSetAfterThePreviewEndedClearsInTheNextBlock)
{
    PreviewRun run;
    run.player.start (PreviewSettings {});
    run.runToIdle();
    const auto eventsBefore = run.events.size();

    run.player.playing = true;
    run.block();

    EXPECT_FALSE (run.player.isPlaying());
    EXPECT_EQ (run.events.size(), eventsBefore);
}

// A tempo rise moves a sounding hit's off before the block it was due in.
// The hit must still end: when the next hit strikes, and when the bar ends.
TEST (PreviewPlayer, TempoRiseMidBarLeavesNoHitSounding)
{
    struct Case { long long changeAt; double newTempo; };
    // 89600: the block holding the last hit's on (90000) at 120 bpm.
    for (const auto& c : { Case { 512, 600.0 }, Case { 89600, 240.0 }, Case { 24576, 190.0 } })
    {
        PreviewRun run;
        run.player.start (hits (2, false));
        for (int i = 0; i < 10000 && run.player.isPlaying(); ++i)
            run.block (run.blockStart <= c.changeAt ? 120.0 : c.newTempo);

        EXPECT_FALSE (run.player.isPlaying()) << c.changeAt;
        EXPECT_TRUE (testing::notesBalanced (run.events)) << c.changeAt;
    }
}

TEST (PreviewPlayer, EveryEventIsOnChannelSixteenInsideTheBlock)
{
    PreviewRun run;
    run.player.start (hits (3, true));
    for (int i = 0; i < 400; ++i)
    {
        juce::MidiBuffer midi;
        run.player.processBlock (midi, 64, rate, 133.0);
        for (const auto metadata : midi)
        {
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, 64);
            EXPECT_EQ (juce::MidiMessage (metadata.data, metadata.numBytes).getChannel(), 16);
        }
    }
}

} // namespace
} // namespace quorvane
