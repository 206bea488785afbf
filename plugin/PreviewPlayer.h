#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane
{

// What a preview plays. A plain record, copied by value from the guess
// controller to the player when a preview starts.
struct PreviewSettings
{
    static constexpr std::int32_t modeNote = 0;
    static constexpr std::int32_t modeChord = 1;
    static constexpr std::int32_t modeHits = 2;

    std::int32_t mode = modeNote; // 0 Note, 1 Chord, 2 Hits; any other value plays as Chord
    std::int32_t note = 48;       // MIDI note, the chord's root; played clamped to 24..84
    float noteLength = 1.5f;      // seconds, Note mode
    std::int32_t chord = 1;       // 0 Maj, 1 Min, 2 Sus2, 3 Maj7, 4 Min7; any other value: the root alone
    float chordLength = 3.0f;     // seconds, Chord mode (and any mode other than Note and Hits)
    std::int32_t hitsRate = 2;    // 0..3: a hit every 1, 1/2, 1/4 or 1/8 beat, for one bar of four beats
    bool accent = false;          // every fourth hit loud, the others soft

    bool operator== (const PreviewSettings&) const = default;
};

// Plays a preview of the current sound through the live synth engine: one
// note, a chord or a bar of hits, as MIDI on channel 16 that the processor
// merges into each block before the engine renders it.
//
// Two sides share it. The message thread calls start and stop; the audio
// thread calls processBlock once per block. The settings pass under a spin
// lock that the audio side only tries (so a start that collides with the
// copy plays the previous settings); the requests and the playing flag are
// atomics. The audio side allocates, waits and throws nothing.
//
// Blocks run only between audioStarted and audioStopped (the processor's
// prepare and release). Outside that span nothing would ever handle a
// request, so nothing is said to play: a start leaves `playing` clear and a
// stop clears it on the message thread itself.
//
// Every note the audio side turns on is turned off again: at its end time, by
// a stop, by a new start, and whenever the preview goes idle.
class PreviewPlayer
{
public:
    static constexpr int midiChannel = 16;
    static constexpr int lowestNote = 24;
    static constexpr int highestNote = 84;
    static constexpr juce::uint8 noteVelocity = 102;
    static constexpr juce::uint8 chordVelocity = 95;
    static constexpr juce::uint8 accentVelocity = 127;
    static constexpr juce::uint8 softVelocity = 70;

    // The most MIDI bytes one call of processBlock adds: note-offs for all
    // 128 notes twice (a start and the end of the preview in one block), four
    // chord notes and, in hits mode, an off, an on and an off per hit of the
    // densest bar. Each event takes its time, its size and three bytes.
    static constexpr int maxEventsPerBlock = 2 * 128 + 4 + 3 * 32;
    static constexpr int maxMidiBytesPerBlock = maxEventsPerBlock * (4 + 2 + 3);

    // Message thread. Copies the settings for the audio side (waiting for the
    // spin lock), then asks for a start: stopRequest false, startRequest true,
    // playing true, in this order; `playing` is cleared again when no audio runs.
    void start (const PreviewSettings& settings);

    // Message thread. Asks the audio side to end the preview: startRequest
    // false, then stopRequest true. While audio runs, `playing` stays set
    // until the audio side has handled the stop; without audio it clears now.
    void stop() noexcept;

    bool isPlaying() const noexcept { return playing.load(); }
    bool isAudioRunning() const noexcept { return audioRunning.load(); }

    // Called where no block runs, before the first block of a run of audio:
    // drops the requests made while none ran (a preview asked for minutes ago
    // does not burst in when a device opens) and the notes it had on (a fresh
    // run of the engine starts silent), then lets blocks handle requests.
    void audioStarted() noexcept;

    // Called where no block runs, once blocks have stopped: nothing handles a
    // request any more, so the preview ends here.
    void audioStopped() noexcept;

    // Audio thread, once per block: handles a stop or a start request and adds
    // the block's preview events to `midi` (sample offsets 0..numSamples-1).
    // tempoBpm is the block's tempo; a value that is not finite or not above 1
    // counts as 120, and the hit grid uses at least 20.
    void processBlock (juce::MidiBuffer& midi, int numSamples, double sampleRate, double tempoBpm) noexcept;

    // Shared between the two sides. Other code reads `playing` and may write
    // the requests in the orders start and stop use.
    juce::SpinLock lock;            // guards `pending`
    PreviewSettings pending;        // written by the message thread under `lock`
    std::atomic<bool> startRequest { false };
    std::atomic<bool> stopRequest { false };
    std::atomic<bool> playing { false };

private:
    // Clears `playing` when no block will run to clear it. A start that races
    // audioStopped ends with `playing` clear either way: the start sets
    // `playing` before it reads the running flag, audioStopped clears the
    // running flag before `playing`.
    void settleWithoutAudio() noexcept;

    std::atomic<bool> audioRunning { false };

    void beginPreview (juce::MidiBuffer& midi) noexcept;
    void advance (juce::MidiBuffer& midi, int numSamples, double sampleRate, double tempoBpm) noexcept;
    void advanceHits (juce::MidiBuffer& midi, double from, double to, double sampleRate, double tempoBpm) noexcept;
    void finish (juce::MidiBuffer& midi, int offset) noexcept;
    void releaseAll (juce::MidiBuffer& midi, int offset) noexcept;
    void sendNoteOn (juce::MidiBuffer& midi, int note, juce::uint8 velocity, int offset) noexcept;
    void sendNoteOff (juce::MidiBuffer& midi, int note, int offset) noexcept;

    // Audio thread only.
    PreviewSettings active;  // settings of the sounding preview
    double position = 0.0;   // samples since the preview started
    std::array<bool, 128> noteOn {};
};

} // namespace quorvane
