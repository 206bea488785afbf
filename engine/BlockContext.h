#pragma once

#include <cstdint>

namespace quorvane::engine
{

// What the engine hands every voice for one stretch of rendering: the block's
// parameter snapshot and the performance state shared by all notes. Filled by
// the engine, only read by the voices.
struct BlockContext
{
    const float* values = nullptr;     // the plain values of every parameter, catalogue order
    const float* normalised = nullptr; // their normalised forms, 0..1
    double sampleRate = 48000.0;       // voice rate in Hz: engine rate times the voice oversampling factor
    double bpm = 120.0;                // tempo, beats per minute
    double time = 0.0;                 // seconds rendered since the engine was prepared or reset
    float bend = 0.0f;                 // pitch bend in semitones, already scaled by the bend range
    float modWheel = 0.0f;             // 0..1
    float pressure = 0.0f;             // channel pressure 0..1
    std::int32_t controlInterval = 16; // voice samples between modulation updates
};

} // namespace quorvane::engine
