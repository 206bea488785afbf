#include "plugin/PreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{

constexpr juce::uint8 noteOnStatus = 0x90 | (PreviewPlayer::midiChannel - 1);
constexpr juce::uint8 noteOffStatus = 0x80 | (PreviewPlayer::midiChannel - 1);

// Semitones above the root, per chord index.
struct ChordShape
{
    std::array<int, 4> intervals;
    int size;
};

constexpr std::array<ChordShape, 5> chordShapes { {
    { { 0, 7, 16, 0 }, 3 },  // Maj
    { { 0, 7, 15, 0 }, 3 },  // Min
    { { 0, 7, 14, 0 }, 3 },  // Sus2
    { { 0, 7, 11, 16 }, 4 }, // Maj7
    { { 0, 7, 10, 15 }, 4 }, // Min7
} };

constexpr ChordShape rootAlone { { 0, 0, 0, 0 }, 1 };

// Beats from hit to hit, per hits rate.
constexpr std::array<double, 4> hitBeats { 1.0, 0.5, 0.25, 0.125 };

// Leaves the first hit's note-off and the idle point this far after the bar.
constexpr double hitsTailSeconds = 0.05;

int playedRoot (const PreviewSettings& settings) noexcept
{
    return std::clamp (settings.note, PreviewPlayer::lowestNote, PreviewPlayer::highestNote);
}

const ChordShape& chordShape (int chord) noexcept
{
    return chord >= 0 && chord < static_cast<int> (chordShapes.size()) ? chordShapes[static_cast<std::size_t> (chord)]
                                                                         : rootAlone;
}

double usableTempo (double tempoBpm) noexcept
{
    return std::isfinite (tempoBpm) && tempoBpm > 1.0 ? tempoBpm : 120.0;
}

} // namespace

void PreviewPlayer::start (const PreviewSettings& settings)
{
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        pending = settings;
    }
    stopRequest.store (false);
    startRequest.store (true);
    playing.store (true);
    settleWithoutAudio();
}

void PreviewPlayer::stop() noexcept
{
    startRequest.store (false);
    stopRequest.store (true);
    settleWithoutAudio();
}

void PreviewPlayer::settleWithoutAudio() noexcept
{
    if (! audioRunning.load())
        playing.store (false);
}

void PreviewPlayer::audioStarted() noexcept
{
    startRequest.store (false);
    stopRequest.store (false);
    playing.store (false);
    noteOn.fill (false);
    audioRunning.store (true);
}

void PreviewPlayer::audioStopped() noexcept
{
    audioRunning.store (false);
    startRequest.store (false);
    stopRequest.store (false);
    playing.store (false);
}

void PreviewPlayer::processBlock (juce::MidiBuffer& midi, int numSamples, double sampleRate, double tempoBpm) noexcept
{
    if (stopRequest.exchange (false))
    {
        // A start asked for in the same breath waits for the next block.
        finish (midi, 0);
        return;
    }

    if (startRequest.exchange (false))
        beginPreview (midi);

    if (playing.load())
        advance (midi, numSamples, sampleRate, tempoBpm);
}

void PreviewPlayer::beginPreview (juce::MidiBuffer& midi) noexcept
{
    releaseAll (midi, 0);

    if (lock.tryEnter())
    {
        active = pending;
        lock.exit();
    }

    position = 0.0;
    // The message side set `playing` too, but the previous preview's end may
    // have cleared it since; the notes sent here must reach their end.
    playing.store (true);

    const int root = playedRoot (active);
    if (active.mode == PreviewSettings::modeNote)
    {
        sendNoteOn (midi, root, noteVelocity, 0);
    }
    else if (active.mode != PreviewSettings::modeHits)
    {
        const auto& shape = chordShape (active.chord);
        for (int i = 0; i < shape.size; ++i)
            sendNoteOn (midi, root + shape.intervals[static_cast<std::size_t> (i)], chordVelocity, 0);
    }
}

void PreviewPlayer::advance (juce::MidiBuffer& midi, int numSamples, double sampleRate, double tempoBpm) noexcept
{
    const double from = position;
    position += numSamples;
    const double to = position;

    if (active.mode == PreviewSettings::modeHits)
    {
        advanceHits (midi, from, to, sampleRate, tempoBpm);
        return;
    }

    const float lengthSeconds = active.mode == PreviewSettings::modeNote ? active.noteLength : active.chordLength;
    double end = static_cast<double> (lengthSeconds) * sampleRate;
    // A length that is not a positive number would never end: it ends now.
    if (! std::isfinite (end) || end <= 0.0)
        end = from;

    // An end already behind the block (the flag was set again after the
    // preview had run out) ends at the block's start.
    if (end < to)
        finish (midi, static_cast<int> (std::max (0.0, end - from)));
}

void PreviewPlayer::advanceHits (juce::MidiBuffer& midi, double from, double to, double sampleRate,
                                 double tempoBpm) noexcept
{
    const double gridTempo = std::max (20.0, usableTempo (tempoBpm));
    const double beats = hitBeats[static_cast<std::size_t> (std::clamp (active.hitsRate, 0, 3))];
    const double step = 60.0 / gridTempo * beats * sampleRate;
    const int hits = static_cast<int> (std::lround (4.0 / beats));
    const int root = playedRoot (active);
    const auto inBlock = [from, to] (double t) { return from <= t && t < to; };

    for (int j = 0; j < hits; ++j)
    {
        const double on = j * step;
        const double off = on + step * 0.25;

        if (inBlock (on))
        {
            const int offset = static_cast<int> (on - from);
            // A tempo change between blocks can move the previous hit's off
            // before the block it was due in; end the note before striking it again.
            if (noteOn[static_cast<std::size_t> (root)])
                sendNoteOff (midi, root, offset);

            const auto velocity = ! active.accent ? noteVelocity : (j % 4 == 0 ? accentVelocity : softVelocity);
            sendNoteOn (midi, root, velocity, offset);
        }

        if (inBlock (off))
            sendNoteOff (midi, root, static_cast<int> (off - from));
    }

    if (from >= hits * step + hitsTailSeconds * sampleRate)
        finish (midi, 0);
}

void PreviewPlayer::finish (juce::MidiBuffer& midi, int offset) noexcept
{
    releaseAll (midi, offset);
    playing.store (false);
}

void PreviewPlayer::releaseAll (juce::MidiBuffer& midi, int offset) noexcept
{
    for (int note = 0; note < static_cast<int> (noteOn.size()); ++note)
        if (noteOn[static_cast<std::size_t> (note)])
            sendNoteOff (midi, note, offset);
}

void PreviewPlayer::sendNoteOn (juce::MidiBuffer& midi, int note, juce::uint8 velocity, int offset) noexcept
{
    const juce::uint8 bytes[] { noteOnStatus, static_cast<juce::uint8> (note & 0x7f), velocity };
    midi.addEvent (bytes, 3, offset);
    noteOn[static_cast<std::size_t> (note & 0x7f)] = true;
}

void PreviewPlayer::sendNoteOff (juce::MidiBuffer& midi, int note, int offset) noexcept
{
    const juce::uint8 bytes[] { noteOffStatus, static_cast<juce::uint8> (note & 0x7f), 0 };
    midi.addEvent (bytes, 3, offset);
    noteOn[static_cast<std::size_t> (note & 0x7f)] = false;
}

} // namespace quorvane
