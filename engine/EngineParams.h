#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorvane::engine
{

// Where each parameter sits in the engine's array of 182 plain values (one
// per catalogue entry, catalogue order): every id resolved once through the
// catalogue, so that rendering reads values by index and never looks an id
// up. Members are named after the ids they resolve, grouped by module.
//
// One table exists per process; it is built on the first get() and read by
// every engine and voice on any thread afterwards.
struct EngineParams
{
    using Index = std::int32_t;

    struct OscillatorIndices // oscA_ / oscB_ / oscC_
    {
        Index on, table, pos, warpMode, warp, oct, semi, fine, uniVoices, uniDetune, uniBlend, uniWidth,
            phase, phaseRand, pan, level, route;
    };

    struct SubIndices // sub_
    {
        Index on, shape, oct, level, pan, route;
    };

    struct NoiseIndices // noise_
    {
        Index on, color, decay, level, pan, route;
    };

    struct FilterIndices // flt1_ / flt2_
    {
        Index on, type, morph, cutoff, res, drive, key, env, mix;
    };

    struct EnvelopeIndices // env1_ / env2_ / env3_
    {
        Index attack, hold, decay, sustain, release, attackCurve, decayCurve, releaseCurve;
    };

    struct LfoIndices // lfo1_ / lfo2_
    {
        Index shape, mode, sync, rateHz, rateSync, rise, phase;
    };

    struct DistortionIndices // fxDist_
    {
        Index on, type, drive, tone, mix;
    };

    struct ChorusIndices // fxChorus_
    {
        Index on, rate, depth, feedback, mix;
    };

    struct DelayIndices // fxDelay_
    {
        Index on, sync, timeMs, timeSync, feedback, pingPong, tone, mix;
    };

    struct ReverbIndices // fxReverb_
    {
        Index on, size, decay, predelay, damping, width, mix;
    };

    struct MatrixSlotIndices // mtx1_ .. mtx8_
    {
        Index src, dst, amt;
    };

    std::array<OscillatorIndices, 3> osc;  // A, B, C
    SubIndices sub;
    NoiseIndices noise;
    std::array<FilterIndices, 2> flt;      // 1, 2
    Index fltRouting;                      // flt_routing
    std::array<EnvelopeIndices, 3> env;    // 1 amp, 2 mod, 3 pitch
    Index env1Velocity;                    // env1_velocity
    Index env3Amount;                      // env3_amount
    std::array<LfoIndices, 2> lfo;         // 1, 2
    DistortionIndices fxDist;
    ChorusIndices fxChorus;
    DelayIndices fxDelay;
    ReverbIndices fxReverb;
    std::array<MatrixSlotIndices, 8> mtx;  // slots 1 .. 8
    Index masterLevel, voicePoly, voiceMode, voiceGlide, voiceBendUp, voiceBendDown, quality;
    std::array<Index, 4> macro;            // macro1 .. macro4

    // The one shared table, built by the first call. A build that fails
    // (an id missing from the catalogue) throws and is tried again by the
    // next call.
    static const EngineParams& get();

    // A new table with every member resolved by find().
    static EngineParams make();

    // Catalogue index of a parameter id. Throws std::logic_error
    // ("unknown parameter " + id) when the catalogue does not know it.
    static int find (const std::string& id);
};

} // namespace quorvane::engine
