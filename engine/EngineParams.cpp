/*
 * Builds the table of catalogue indices that rendering reads parameters through. Each module has a
 * constant list pairing a member of its index record with an id suffix, and resolve() joins prefix
 * and suffix, looks the id up with find() and stores the result. make() runs this over all modules
 * and looks up the few ids outside the lists directly. get() keeps one finished table for the
 * whole process, so the string work happens once.
 */
#include "engine/EngineParams.h"

#include "params/Catalogue.h"

#include <stdexcept>

namespace quorvane::engine
{
namespace
{
using Params = EngineParams;

// One member of a module's record and the id suffix it resolves; a module's
// ids are its prefix (with its letter or number) followed by each suffix.
template <typename Record>
struct Member
{
    // A pointer to member, not an address, so one list serves every instance of a module, such as
    // all three oscillators.
    EngineParams::Index Record::*field;
    const char* suffix;
};

// The array is taken by reference so that its length is deduced and a list can grow without a
// separate count. With prefix "oscB_", the row for warp looks up "oscB_warp" and writes its index
// into that oscillator's record. A failed lookup throws out of the loop.
template <typename Record, size_t count>
void resolve (Record& record, const std::string& prefix, const Member<Record> (&members)[count])
{
    for (const auto& member : members)
        record.*member.field = EngineParams::find (prefix + member.suffix);
}

using OscIds = Params::OscillatorIndices;
// Row order is free, but every member of the record needs a row. One left out would keep the 0
// that make() starts from, which is a valid index, so it would silently read the catalogue's first
// parameter.
constexpr Member<OscIds> oscillatorMembers[] = {
    { &OscIds::on, "on" }, { &OscIds::table, "table" }, { &OscIds::pos, "pos" }, { &OscIds::warpMode, "warpMode" },
    { &OscIds::warp, "warp" }, { &OscIds::oct, "oct" }, { &OscIds::semi, "semi" }, { &OscIds::fine, "fine" },
    { &OscIds::uniVoices, "uniVoices" }, { &OscIds::uniDetune, "uniDetune" }, { &OscIds::uniBlend, "uniBlend" },
    { &OscIds::uniWidth, "uniWidth" }, { &OscIds::phase, "phase" }, { &OscIds::phaseRand, "phaseRand" },
    { &OscIds::pan, "pan" }, { &OscIds::level, "level" }, { &OscIds::route, "route" },
};

using SubIds = Params::SubIndices;
constexpr Member<SubIds> subMembers[] = {
    { &SubIds::on, "on" }, { &SubIds::shape, "shape" }, { &SubIds::oct, "oct" },
    { &SubIds::level, "level" }, { &SubIds::pan, "pan" }, { &SubIds::route, "route" },
};

using NoiseIds = Params::NoiseIndices;
constexpr Member<NoiseIds> noiseMembers[] = {
    { &NoiseIds::on, "on" }, { &NoiseIds::color, "color" }, { &NoiseIds::decay, "decay" },
    { &NoiseIds::level, "level" }, { &NoiseIds::pan, "pan" }, { &NoiseIds::route, "route" },
};

using FltIds = Params::FilterIndices;
constexpr Member<FltIds> filterMembers[] = {
    { &FltIds::on, "on" }, { &FltIds::type, "type" }, { &FltIds::morph, "morph" }, { &FltIds::cutoff, "cutoff" },
    { &FltIds::res, "res" }, { &FltIds::drive, "drive" }, { &FltIds::key, "key" }, { &FltIds::env, "env" }, { &FltIds::mix, "mix" },
};

using EnvIds = Params::EnvelopeIndices;
constexpr Member<EnvIds> envelopeMembers[] = {
    { &EnvIds::attack, "attack" }, { &EnvIds::hold, "hold" }, { &EnvIds::decay, "decay" }, { &EnvIds::sustain, "sustain" },
    { &EnvIds::release, "release" }, { &EnvIds::attackCurve, "attackCurve" }, { &EnvIds::decayCurve, "decayCurve" },
    { &EnvIds::releaseCurve, "releaseCurve" },
};

using LfoIds = Params::LfoIndices;
constexpr Member<LfoIds> lfoMembers[] = {
    { &LfoIds::shape, "shape" }, { &LfoIds::mode, "mode" }, { &LfoIds::sync, "sync" }, { &LfoIds::rateHz, "rateHz" },
    { &LfoIds::rateSync, "rateSync" }, { &LfoIds::rise, "rise" }, { &LfoIds::phase, "phase" },
};

using DistIds = Params::DistortionIndices;
constexpr Member<DistIds> distortionMembers[] = {
    { &DistIds::on, "on" }, { &DistIds::type, "type" }, { &DistIds::drive, "drive" }, { &DistIds::tone, "tone" }, { &DistIds::mix, "mix" },
};

using ChorusIds = Params::ChorusIndices;
constexpr Member<ChorusIds> chorusMembers[] = {
    { &ChorusIds::on, "on" }, { &ChorusIds::rate, "rate" }, { &ChorusIds::depth, "depth" },
    { &ChorusIds::feedback, "feedback" }, { &ChorusIds::mix, "mix" },
};

using DelayIds = Params::DelayIndices;
constexpr Member<DelayIds> delayMembers[] = {
    { &DelayIds::on, "on" }, { &DelayIds::sync, "sync" }, { &DelayIds::timeMs, "timeMs" }, { &DelayIds::timeSync, "timeSync" },
    { &DelayIds::feedback, "feedback" }, { &DelayIds::pingPong, "pingPong" }, { &DelayIds::tone, "tone" }, { &DelayIds::mix, "mix" },
};

using ReverbIds = Params::ReverbIndices;
constexpr Member<ReverbIds> reverbMembers[] = {
    { &ReverbIds::on, "on" }, { &ReverbIds::size, "size" }, { &ReverbIds::decay, "decay" }, { &ReverbIds::predelay, "predelay" },
    { &ReverbIds::damping, "damping" }, { &ReverbIds::width, "width" }, { &ReverbIds::mix, "mix" },
};

using SlotIds = Params::MatrixSlotIndices;
constexpr Member<SlotIds> slotMembers[] = { { &SlotIds::src, "src" }, { &SlotIds::dst, "dst" }, { &SlotIds::amt, "amt" } };

using GlobalIds = Params;
// These ids share no prefix, so the suffixes are whole ids and the record is the EngineParams
// table itself.
constexpr Member<GlobalIds> globalMembers[] = {
    { &GlobalIds::masterLevel, "master_level" }, { &GlobalIds::voicePoly, "voice_poly" },
    { &GlobalIds::voiceMode, "voice_mode" }, { &GlobalIds::voiceGlide, "voice_glide" },
    { &GlobalIds::voiceBendUp, "voice_bendUp" }, { &GlobalIds::voiceBendDown, "voice_bendDown" },
    { &GlobalIds::quality, "quality" },
};

// The number of a repeated module, written in plain decimal: "flt" + 1 + "_".
std::string numbered (const char* module, size_t index, const char* separator = "_")
{
    // The index counts from 0 and the ids from 1, so index 0 of "env" gives "env1_".
    return module + std::to_string (index + 1) + separator;
}
} // namespace

int EngineParams::find (const std::string& id)
{
    const int index = params::indexOf (id);
    // A negative index marks an unknown id. Throwing here keeps it out of the table, where it
    // would later be used as an array subscript.
    if (index < 0)
        throw std::logic_error ("unknown parameter " + id);
    return index;
}

EngineParams EngineParams::make()
{
    EngineParams table {};

    // Oscillators are lettered, so index 1 picks 'B' and gives "oscB_". The literal has to hold a
    // letter for each element of osc.
    for (size_t i = 0; i < table.osc.size(); ++i)
        resolve (table.osc[i], std::string ("osc") + "ABC"[i] + "_", oscillatorMembers);
    resolve (table.sub, "sub_", subMembers);
    resolve (table.noise, "noise_", noiseMembers);
    for (size_t i = 0; i < table.flt.size(); ++i)
        resolve (table.flt[i], numbered ("flt", i), filterMembers);
    // Belongs to neither filter, so it has no place in the per-filter list. The velocity and
    // amount ids below likewise exist for one envelope only.
    table.fltRouting = find ("flt_routing");
    for (size_t i = 0; i < table.env.size(); ++i)
        resolve (table.env[i], numbered ("env", i), envelopeMembers);
    table.env1Velocity = find ("env1_velocity");
    table.env3Amount = find ("env3_amount");
    for (size_t i = 0; i < table.lfo.size(); ++i)
        resolve (table.lfo[i], numbered ("lfo", i), lfoMembers);
    resolve (table.fxDist, "fxDist_", distortionMembers);
    resolve (table.fxChorus, "fxChorus_", chorusMembers);
    resolve (table.fxDelay, "fxDelay_", delayMembers);
    resolve (table.fxReverb, "fxReverb_", reverbMembers);
    for (size_t i = 0; i < table.mtx.size(); ++i)
        resolve (table.mtx[i], numbered ("mtx", i), slotMembers);
    resolve (table, "", globalMembers);
    // A macro is a bare index without a record, so the empty separator makes the whole id, as in
    // "macro1".
    for (size_t i = 0; i < table.macro.size(); ++i)
        table.macro[i] = find (numbered ("macro", i, ""));

    // All 182 entries are set here: 51 for oscillators, 12 for sub and noise, 19 for filters, 26
    // for envelopes, 14 for LFOs, 25 for effects, 24 for the matrix, 7 global and 4 macros.
    return table;
}

const EngineParams& EngineParams::get()
{
    // Initialisation of a local static is thread-safe: threads arriving during the build wait for
    // it to finish.
    static const EngineParams table = make();
    return table;
}

} // namespace quorvane::engine
