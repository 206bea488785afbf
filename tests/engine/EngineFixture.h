/*
 * Drives a SynthEngine from a script of timed steps and measures what comes out. Patch holds one
 * value per catalogue entry, and its array is what the engine receives with each render call.
 * renderScript walks through the requested length block by block, applies the steps that fall into
 * the block, renders it and copies the samples into vectors, which the frequency and peak helpers
 * can then measure. An unknown parameter or destination id throws, so a misspelt id cannot go
 * unnoticed.
 */
#pragma once

#include "engine/SynthEngine.h"
#include "params/Catalogue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::engine::testing
{

// The catalogue defaults with some values changed by id.
struct Patch
{
    Patch()
    {
        // Catalogue order matters: set and get use the index of an id as the position of its
        // value.
        for (const auto& definition : params::all())
            values.push_back (definition.defaultValue);
    }

    Patch& set (std::string_view id, float value)
    {
        values.at (static_cast<std::size_t> (indexOf (id))) = value;
        return *this;
    }

    float get (std::string_view id) const { return values.at (static_cast<std::size_t> (indexOf (id))); }

    static int indexOf (std::string_view id)
    {
        const int index = params::indexOf (id);
        // Without this check the callers' cast to size_t would turn a negative index into a huge
        // position.
        if (index < 0)
            throw std::invalid_argument ("no parameter " + std::string (id));
        return index;
    }

    std::vector<float> values;
};

// One step of a script: a MIDI message at an absolute sample position, or a
// parameter change that takes effect from the block holding that position.
struct Step
{
    int sample = 0;
    std::vector<juce::uint8> midi;
    // An empty id marks a MIDI step; with an id set, renderScript ignores the midi bytes.
    std::string id;
    float value = 0.0f;
};

inline Step raw (int sample, std::vector<juce::uint8> bytes)
{
    Step step;
    step.sample = sample;
    step.midi = std::move (bytes);
    return step;
}

inline Step noteOn (int sample, int note, int velocity = 100)
{
    return raw (sample, { 0x90, static_cast<juce::uint8> (note), static_cast<juce::uint8> (velocity) });
}

inline Step noteOff (int sample, int note) { return raw (sample, { 0x80, static_cast<juce::uint8> (note), 0 }); }

inline Step controller (int sample, int number, int value)
{
    return raw (sample, { 0xB0, static_cast<juce::uint8> (number), static_cast<juce::uint8> (value) });
}

inline Step pitchBend (int sample, int value)
{
    // The 14-bit value goes out low seven bits first: the centre 8192 becomes 0 and 64, the top
    // 16383 becomes 127 and 127.
    return raw (sample, { 0xE0, static_cast<juce::uint8> (value & 127), static_cast<juce::uint8> (value >> 7) });
}

inline Step setParameter (int sample, std::string id, float value)
{
    Step step;
    step.sample = sample;
    step.id = std::move (id);
    step.value = value;
    return step;
}

// Matrix source choices.
enum MatrixSource
{
    // route writes these numbers straight into a slot's src parameter, so they must match the
    // order of its choices.
    sourceLfo1 = 4,
    sourceLfo2 = 5,
    sourceVelocity = 6,
    sourceModWheel = 8,
    sourceAftertouch = 9,
    sourceMacro1 = 11
};

// The matrix destination choice of a destination id.
inline float destinationOf (std::string_view id)
{
    const auto& ids = params::modDestinationIds();
    const auto found = std::find (ids.begin(), ids.end(), id);
    if (found == ids.end())
        throw std::invalid_argument ("no destination " + std::string (id));
    return static_cast<float> (found - ids.begin());
}

// Routes matrix slot 1..8 from a source to a destination id.
inline Patch& route (Patch& patch, int slot, int source, std::string_view destination, float amount)
{
    // Slot 3 gives mtx3_src, mtx3_dst and mtx3_amt. A slot outside 1 to 8 forms an id that
    // patch.set rejects with an exception.
    const std::string prefix = "mtx" + std::to_string (slot) + "_";
    patch.set (prefix + "src", static_cast<float> (source));
    patch.set (prefix + "dst", destinationOf (destination));
    patch.set (prefix + "amt", amount);
    return patch;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders `length` samples in blocks of blockSize, applying the steps.
inline Stereo renderScript (SynthEngine& engine, Patch patch, const std::vector<Step>& steps, int length,
                            int blockSize, double bpm = 120.0, int channels = 2)
{
    // Both sides start at zero, so a render with no channels returns silence of the full length.
    Stereo out { std::vector<float> (static_cast<std::size_t> (length)), std::vector<float> (static_cast<std::size_t> (length)) };
    juce::AudioBuffer<float> buffer (channels, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        const int count = std::min (blockSize, length - start);
        juce::MidiBuffer midi;
        for (const auto& step : steps)
        {
            // The block owns its first sample but not the one after its last: with blocks of 64, a
            // step at 64 lands in the second block at offset 0. A step at or beyond length is not
            // applied.
            if (step.sample < start || step.sample >= start + count)
                continue;
            // patch is this call's own copy, so the change lasts for the rest of the render and
            // leaves the caller's patch as it was. If two steps in a block set the same id, the
            // later one in the list wins.
            if (! step.id.empty())
                patch.set (step.id, step.value);
            else
                midi.addEvent (step.midi.data(), static_cast<int> (step.midi.size()), step.sample - start);
        }

        // The last argument keeps the allocated memory when the final block is shorter. Old
        // samples are not cleared, so the engine has to overwrite them.
        buffer.setSize (channels, count, false, false, true);
        engine.render (buffer, midi, patch.values.data(), SynthEngine::Transport { bpm });
        for (int i = 0; i < count && channels > 0; ++i)
        {
            out.left[static_cast<std::size_t> (start + i)] = buffer.getSample (0, i);
            // With one channel the index falls back to 0, and right becomes a copy of left.
            out.right[static_cast<std::size_t> (start + i)] = buffer.getSample (std::min (1, channels - 1), i);
        }
    }
    return out;
}

inline std::string stageName (Envelope::Stage stage)
{
    switch (stage)
    {
        case Envelope::Idle:    return "idle";
        case Envelope::Attack:  return "attack";
        case Envelope::Hold:    return "hold";
        case Envelope::Decay:   return "decay";
        case Envelope::Sustain: return "sustain";
        case Envelope::Release: return "release";
    }
    return "?";
}

// The sounding voices in index order, each as "note stage velocity #order",
// the velocity in MIDI units.
inline std::string describeVoices (const SynthEngine& engine)
{
    std::string description;
    for (int i = 0; i < SynthEngine::numVoices; ++i)
    {
        const auto& voice = engine.getVoice (i);
        if (! voice.active)
            continue;
        if (! description.empty())
            description += ", ";
        // Rounding, not truncation, makes a velocity stored slightly below 100 / 127 still print
        // as v100.
        description += std::to_string (voice.note) + " " + stageName (voice.ampEnv.stage) + " v"
                       + std::to_string (static_cast<int> (std::lround (voice.velocity * 127.0f))) + " #"
                       + std::to_string (voice.order);
    }
    return description;
}

// Frequency from the rising zero crossings between from and to, located by
// linear interpolation.
inline double frequencyOf (const std::vector<float>& samples, double sampleRate, std::size_t from, std::size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t n = from + 1; n < to; ++n)
    {
        const float a = samples[n - 1], b = samples[n];
        if (a < 0.0f && b >= 0.0f)
        {
            // Here a is negative and b is not, so the divisor cannot be zero. With a = -0.25 and b
            // = 0.75 the crossing lies 0.25 of a sample after n - 1.
            const double at = static_cast<double> (n - 1) + a / static_cast<double> (a - b);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // Crossings enclose one period fewer than their number: 11 of them spanning 1000 samples at
    // 48000 Hz give 10 * 48000 / 1000 = 480 Hz. Below two there is no whole period to measure, and
    // the result is 0.
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

inline float peakOf (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t n = from; n < to; ++n)
        peak = std::max (peak, std::abs (samples[n]));
    return peak;
}

// 880 against 440 gives 12. A frequency of 0, as frequencyOf may return, gives minus infinity.
inline double semitonesBetween (double frequency, double reference) { return 12.0 * std::log2 (frequency / reference); }

} // namespace quorvane::engine::testing
