#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quorvane::testing
{

// One three-byte MIDI event at an absolute sample position.
struct TimedEvent
{
    long long sample = 0;
    int status = 0;
    int note = 0;
    int velocity = 0;

    bool isNoteOn() const { return (status & 0xf0) == 0x90 && velocity > 0; }
    bool isNoteOff() const { return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && velocity == 0); }
    bool operator== (const TimedEvent&) const = default;
};

// Collects a block's events at their absolute positions, block after block.
inline void appendEvents (std::vector<TimedEvent>& events, const juce::MidiBuffer& midi, long long blockStart)
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        events.push_back ({ blockStart + metadata.samplePosition, data[0], metadata.numBytes > 1 ? data[1] : 0,
                            metadata.numBytes > 2 ? data[2] : 0 });
    }
}

// True when every note's events alternate on, off, on, ... and every note
// that was turned on is off at the end: nothing is left sounding, and no
// note is struck again while it still sounds.
inline bool notesBalanced (const std::vector<TimedEvent>& events)
{
    std::array<bool, 128> down {};
    for (const auto& event : events)
    {
        auto& isDown = down[static_cast<std::size_t> (event.note & 0x7f)];
        if (event.isNoteOn())
        {
            if (isDown)
                return false;
            isDown = true;
        }
        else if (event.isNoteOff())
        {
            isDown = false;
        }
    }
    for (bool isDown : down)
        if (isDown)
            return false;
    return true;
}

} // namespace quorvane::testing
