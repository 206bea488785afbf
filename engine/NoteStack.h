#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvane::engine
{

// The MIDI notes whose keys are down, in the order they were pressed, each at
// most once. Its room for all 128 notes is fixed, so the audio thread can push
// and remove without ever allocating; a note outside 0..127 is never stored.
class NoteStack
{
public:
    static constexpr int numNotes = 128;

    // Appends the note after removing any earlier entry of it.
    void push (int note) noexcept
    {
        if (note < 0 || note >= numNotes)
            return;
        remove (note);
        notes[static_cast<std::size_t> (count++)] = note;
    }

    void remove (int note) noexcept
    {
        const auto end = notes.begin() + count;
        count = static_cast<int> (std::remove (notes.begin(), end, note) - notes.begin());
    }

    void clear() noexcept { count = 0; }
    bool empty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }

    // The most recently pressed key still down; only valid when not empty.
    int newest() const noexcept { return notes[static_cast<std::size_t> (count - 1)]; }

private:
    std::array<int, numNotes> notes {};
    int count = 0;
};

} // namespace quorvane::engine
