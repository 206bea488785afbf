/*
 * Compares the parameter catalogue with a hand-written copy of its contents, so that a changed id,
 * range, default, flag, choice list or position fails with the entry's name. The choice lists and
 * the destination table come first because rows() points into them; rows() gives one Row per
 * catalogue entry, and the first test walks it field by field. The later tests count entries by
 * kind and flag, probe id lookup, toggles and lock groups, and pair the modulation destinations
 * with the matrix choices. A deliberate catalogue change usually needs edits in several of these
 * places, since a new entry shifts the indices after it.
 */
#include "params/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace
{
using quorvane::params::all;
using quorvane::params::indexOf;
using quorvane::params::Kind;
using quorvane::params::ParamDef;
using Names = std::vector<std::string>;

// Looks an entry up by id for the tests that need only a few of them. An unknown id is recorded as
// a failure with the id in the message, and the test goes on with entry 0 instead of indexing with
// -1. EXPECT is used because the ASSERT macros can only return from functions without a result.
const ParamDef& entry (const std::string& id)
{
    const int index = indexOf (id);
    EXPECT_GE (index, 0) << id;
    // The clamp turns -1 into 0 before the cast; without it, -1 would become a huge unsigned index
    // and at() would throw, hiding the clearer message above.
    return all().at (static_cast<std::size_t> (std::max (index, 0)));
}

// The choice list of entries that are plain numbers. Rows refer to lists by pointer, so these
// entries point here instead of holding null, and the comparison can dereference without a check.
const Names none;
// The exact list, in this order, that makes an entry a toggle. Index 0 is off and index 1 is on,
// matching the stored values 0 and 1.
const Names offOn { "Off", "On" };
// In this and the following lists the position of a name is the value stored in a patch, so order
// matters as much as spelling. The maximum in the matching rows is the list's size minus one:
// eight wavetables give 0 to 7, twelve warp modes give 0 to 11.
const Names wavetables { "Basic Shapes", "Analog Saws", "Vocal Formants", "Digital Grit",
                         "Bells", "Spectral Pads", "Perc Noises", "Organ Drawbars" };
// The two minus signs are U+2212, written as their UTF-8 bytes.
const Names warpModes { "Off", "Sync", "Bend+", "Bend\xE2\x88\x92", "PWM", "Asym+",
                        "Asym\xE2\x88\x92", "Mirror", "Quantize", "FM", "PM", "RM" };
// Shared by the three oscillators, the sub and the noise. The sub alone defaults to index 3,
// "Direct"; the others default to index 0, "Filter 1".
const Names routes { "Filter 1", "Filter 2", "Both", "Direct" };
const Names filterTypes { "Clean", "Ladder", "Diode", "Vintage", "Sallen-Key", "Comb", "Formant", "Notch" };
// Two choices, but not an off/on pair, so flt_routing must not be taken for a toggle. The same
// goes for syncModes below.
const Names filterRoutings { "Serial", "Parallel" };
const Names lfoShapes { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "S&H", "Smooth Random" };
const Names lfoModes { "Retrigger", "Free", "One-shot" };
const Names syncModes { "Free", "Tempo" };
// These names label the steps of an entry of kind 1, not kind 2: the values are ordered from short
// to long, so neighbouring indices are neighbouring rates. The default index 9 is "1/4".
const Names lfoSyncRates { "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                           "1/4T", "1/4", "1/4D", "1/2", "1 bar", "2 bars", "4 bars", "8 bars" };
const Names distortionTypes { "Soft", "Hard", "Tube", "Fold", "Crush" };
// Not the same list as the LFO rates: it has twelve steps, includes "3/16" and stops at one bar.
// An index therefore means different things in the two lists; 7 is "3/16" here but "1/8D" for an
// LFO.
const Names delaySyncTimes { "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T",
                             "1/8", "3/16", "1/4", "1/4D", "1/2", "1 bar" };
// Fifteen sources, so the source rows run from 0 to 14. The default patch refers to them by
// position: slot 1 uses 4 (LFO 1), slot 2 uses 5 (LFO 2) and slot 3 uses 8 (Mod Wheel).
const Names matrixSources { "None", "ENV 1 (Amp)", "ENV 2 (Mod)", "ENV 3 (Pitch)", "LFO 1",
                            "LFO 2", "Velocity", "Note", "Mod Wheel", "Aftertouch",
                            "Random", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };
const Names voiceModes { "Poly", "Mono", "Legato" };
const Names qualities { "Eco", "Standard", "High" };

// One possible target of a matrix slot. The catalogue holds this information in two places, the
// list of destination ids and the choices of each mtx*_dst entry, and this table ties the two
// together by position.
struct Destination
{
    // The catalogue id, or a name that has no entry: empty for "None" and "allPitch" for the pitch
    // of the oscillators together.
    const char* id;
    // The text shown in the slot's choice list. It is written out because it does not always match
    // the entry's own name: env3_amount is "Pitch Amt" here but "Pitch Env Amount" in its row.
    const char* label;
    // Expected result of indexOf for the id, so the two names without an entry need the same -1
    // that a failed lookup gives.
    int entryIndex; // -1: no catalogue entry
};

// Positions are the values stored in mtx*_dst, so inserting a line in the middle changes what
// later values mean. There are 58 lines: "None" at 0, the modulatable entries at 1 to 55 in
// catalogue order, then allPitch at 56 and master_level at 57. That gives the maximum of 57 in the
// destination rows, and the defaults 1, 56 and 34 of slots 1 to 3 are "Osc A WT Pos", "All osc
// pitch" and "Filter 1 Cutoff".
const std::vector<Destination> destinations {
    { "", "None", -1 },
    { "oscA_pos", "Osc A WT Pos", 2 },
    { "oscA_warp", "Osc A Warp Amt", 4 },
    { "oscA_fine", "Osc A Fine", 7 },
    { "oscA_uniDetune", "Osc A Detune", 9 },
    { "oscA_uniBlend", "Osc A Blend", 10 },
    { "oscA_uniWidth", "Osc A Width", 11 },
    { "oscA_phase", "Osc A Phase", 12 },
    { "oscA_pan", "Osc A Pan", 14 },
    { "oscA_level", "Osc A Level", 15 },
    { "oscB_pos", "Osc B WT Pos", 19 },
    { "oscB_warp", "Osc B Warp Amt", 21 },
    { "oscB_fine", "Osc B Fine", 24 },
    { "oscB_uniDetune", "Osc B Detune", 26 },
    { "oscB_uniBlend", "Osc B Blend", 27 },
    { "oscB_uniWidth", "Osc B Width", 28 },
    { "oscB_phase", "Osc B Phase", 29 },
    { "oscB_pan", "Osc B Pan", 31 },
    { "oscB_level", "Osc B Level", 32 },
    { "oscC_pos", "Osc C WT Pos", 36 },
    { "oscC_warp", "Osc C Warp Amt", 38 },
    { "oscC_fine", "Osc C Fine", 41 },
    { "oscC_uniDetune", "Osc C Detune", 43 },
    { "oscC_uniBlend", "Osc C Blend", 44 },
    { "oscC_uniWidth", "Osc C Width", 45 },
    { "oscC_phase", "Osc C Phase", 46 },
    { "oscC_pan", "Osc C Pan", 48 },
    { "oscC_level", "Osc C Level", 49 },
    { "sub_shape", "Sub Shape", 52 },
    { "sub_level", "Sub Level", 54 },
    { "noise_color", "Noise Color", 58 },
    { "noise_decay", "Noise Decay", 59 },
    { "noise_level", "Noise Level", 60 },
    { "flt1_morph", "Filter 1 Morph", 65 },
    { "flt1_cutoff", "Filter 1 Cutoff", 66 },
    { "flt1_res", "Filter 1 Resonance", 67 },
    { "flt1_drive", "Filter 1 Drive", 68 },
    { "flt1_env", "Filter 1 Env Amt", 70 },
    { "flt1_mix", "Filter 1 Mix", 71 },
    { "flt2_morph", "Filter 2 Morph", 74 },
    { "flt2_cutoff", "Filter 2 Cutoff", 75 },
    { "flt2_res", "Filter 2 Resonance", 76 },
    { "flt2_drive", "Filter 2 Drive", 77 },
    { "flt2_env", "Filter 2 Env Amt", 79 },
    { "flt2_mix", "Filter 2 Mix", 80 },
    { "env3_amount", "Pitch Amt", 107 },
    { "lfo1_rateHz", "LFO 1 Rate", 111 },
    { "lfo2_rateHz", "LFO 2 Rate", 118 },
    { "fxDist_drive", "Dist Drive", 124 },
    { "fxDist_mix", "Dist Mix", 126 },
    { "fxChorus_depth", "Chorus Depth", 129 },
    { "fxChorus_mix", "Chorus Mix", 131 },
    { "fxDelay_feedback", "Delay Feedback", 136 },
    { "fxDelay_mix", "Delay Mix", 139 },
    { "fxReverb_decay", "Reverb Decay", 142 },
    { "fxReverb_mix", "Reverb Mix", 146 },
    { "allPitch", "All osc pitch", -1 },
    { "master_level", "Master level", 171 },
};

// Gives the label column of the destination table as a choice list. Returning a reference to one
// lasting object matters because the eight destination rows keep its address after rows() has
// returned.
const Names& matrixDestinationLabels()
{
    // Built by the lambda on the first call only; later calls reuse the same vector, so its
    // address does not change.
    static const Names labels = []
    {
        Names result;
        for (const auto& d : destinations)
            result.push_back (d.label);
        return result;
    }();
    return labels;
}

// The expected contents of one catalogue entry in a form compact enough for one line. Text is held
// as pointers to string literals and choices as a pointer to one of the lists above, both of which
// last for the whole run, so rows can be copied freely.
struct Row
{
    // Written out instead of taken from the row's place in the table, so that an entry inserted,
    // dropped or swapped in the catalogue is caught. It is also the entry's position in a patch.
    int index;
    const char* id;
    // The short text, which repeats between modules: the three oscillators each have a "Level".
    // The name in the next field tells them apart, as in "Osc A Level".
    const char* label;
    const char* name;
    // The numeric value of the catalogue's kind: 0 for continuous values, 1 for ordered steps, 2
    // for a choice from a list and 3 for global entries. Kind 3 takes precedence over the form of
    // the value, so voice_mode and quality are 3 although they have choice lists.
    int kind;
    // Units outside ASCII are written as UTF-8 bytes, so the degree sign of the phase entries is
    // \xC2\xB0. The comparison is byte for byte.
    const char* unit;
    // In plain units, not normalised. For entries with choices these are indices into the list,
    // and the default picks a name from it.
    float minValue, maxValue, defaultValue;
    // The centre is the plain value that lands in the middle of the normalised range, and the
    // exponent is what makes it do so: ((centre - min) / (max - min)) ^ exponent = 0.5. For a
    // detune with centre 0.2 in 0 to 1, 0.2 ^ 0.430677 is 0.5. Linear entries are listed with
    // centre 0 and exponent 1.
    float skewCentre, skewExponent; // as listed, to six significant digits
    // The order of the letters does not matter, and an empty string means that none of the flags
    // is set. A flag missing here is expected to be false in the catalogue, not ignored.
    const char* flags;              // I integer, H holdAtMax, M modulatable
    // Empty for the global entries, which belong to no lock group. Members of a group need not be
    // adjacent: flt_routing at 81 belongs to filter1, and env1_velocity at 106 belongs to ampEnv
    // although two other envelopes lie between it and the rest.
    const char* lockGroup;
    // Not owned, and must not be null, since the comparison dereferences it; entries without
    // choices point to the empty list.
    const Names* choices;
};

// Every entry as the catalogue lists it, flattened: the repeated modules are
// written out rather than generated, so a slip in the builder's loops shows.
std::vector<Row> rows()
{
    // Fetched once so that the eight matrix slots share one list. The other rows take the address
    // of a list directly.
    const Names* const matrixDestinations = &matrixDestinationLabels();
    // The order is that of the catalogue: oscillators A to C with 17 entries each, sub and noise,
    // the filters, three envelopes, LFOs, effects, eight matrix slots of three entries each, and
    // last the 11 globals from 171 on. Modules that look alike can still differ in their defaults:
    // filter 1 is on and fully open at 20000 Hz while filter 2 is off and at 1000 Hz, and the
    // three envelopes have their own decay, sustain and release times.
    return {
        { 0, "oscA_on", "On", "Osc A On", 2, "", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "I", "oscA", &offOn },
        { 1, "oscA_table", "Wavetable", "Osc A Wavetable", 2, "", 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, "I", "oscA", &wavetables },
        { 2, "oscA_pos", "WT Pos", "Osc A WT Pos", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 3, "oscA_warpMode", "Warp", "Osc A Warp", 2, "", 0.0f, 11.0f, 0.0f, 0.0f, 1.0f, "I", "oscA", &warpModes },
        { 4, "oscA_warp", "Warp Amt", "Osc A Warp Amt", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 5, "oscA_oct", "Octave", "Osc A Octave", 1, "oct", -3.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscA", &none },
        { 6, "oscA_semi", "Semi", "Osc A Semi", 1, "st", -12.0f, 12.0f, 0.0f, 0.0f, 1.0f, "I", "oscA", &none },
        { 7, "oscA_fine", "Fine", "Osc A Fine", 0, "ct", -100.0f, 100.0f, 0.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 8, "oscA_uniVoices", "Unison", "Osc A Unison", 1, "voices", 1.0f, 16.0f, 1.0f, 0.0f, 1.0f, "I", "oscA", &none },
        { 9, "oscA_uniDetune", "Detune", "Osc A Detune", 0, "%", 0.0f, 1.0f, 0.25f, 0.2f, 0.430677f, "M", "oscA", &none },
        { 10, "oscA_uniBlend", "Blend", "Osc A Blend", 0, "%", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscA", &none },
        { 11, "oscA_uniWidth", "Width", "Osc A Width", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 12, "oscA_phase", "Phase", "Osc A Phase", 0, "\xC2\xB0", 0.0f, 360.0f, 0.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 13, "oscA_phaseRand", "Rand", "Osc A Rand", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "", "oscA", &none },
        { 14, "oscA_pan", "Pan", "Osc A Pan", 0, "L/R", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscA", &none },
        { 15, "oscA_level", "Level", "Osc A Level", 0, "dB", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscA", &none },
        { 16, "oscA_route", "Route", "Osc A Route", 2, "", 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscA", &routes },
        { 17, "oscB_on", "On", "Osc B On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &offOn },
        { 18, "oscB_table", "Wavetable", "Osc B Wavetable", 2, "", 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &wavetables },
        { 19, "oscB_pos", "WT Pos", "Osc B WT Pos", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 20, "oscB_warpMode", "Warp", "Osc B Warp", 2, "", 0.0f, 11.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &warpModes },
        { 21, "oscB_warp", "Warp Amt", "Osc B Warp Amt", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 22, "oscB_oct", "Octave", "Osc B Octave", 1, "oct", -3.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &none },
        { 23, "oscB_semi", "Semi", "Osc B Semi", 1, "st", -12.0f, 12.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &none },
        { 24, "oscB_fine", "Fine", "Osc B Fine", 0, "ct", -100.0f, 100.0f, 0.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 25, "oscB_uniVoices", "Unison", "Osc B Unison", 1, "voices", 1.0f, 16.0f, 1.0f, 0.0f, 1.0f, "I", "oscB", &none },
        { 26, "oscB_uniDetune", "Detune", "Osc B Detune", 0, "%", 0.0f, 1.0f, 0.25f, 0.2f, 0.430677f, "M", "oscB", &none },
        { 27, "oscB_uniBlend", "Blend", "Osc B Blend", 0, "%", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscB", &none },
        { 28, "oscB_uniWidth", "Width", "Osc B Width", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 29, "oscB_phase", "Phase", "Osc B Phase", 0, "\xC2\xB0", 0.0f, 360.0f, 0.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 30, "oscB_phaseRand", "Rand", "Osc B Rand", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "", "oscB", &none },
        { 31, "oscB_pan", "Pan", "Osc B Pan", 0, "L/R", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscB", &none },
        { 32, "oscB_level", "Level", "Osc B Level", 0, "dB", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscB", &none },
        { 33, "oscB_route", "Route", "Osc B Route", 2, "", 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscB", &routes },
        { 34, "oscC_on", "On", "Osc C On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &offOn },
        { 35, "oscC_table", "Wavetable", "Osc C Wavetable", 2, "", 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &wavetables },
        { 36, "oscC_pos", "WT Pos", "Osc C WT Pos", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 37, "oscC_warpMode", "Warp", "Osc C Warp", 2, "", 0.0f, 11.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &warpModes },
        { 38, "oscC_warp", "Warp Amt", "Osc C Warp Amt", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 39, "oscC_oct", "Octave", "Osc C Octave", 1, "oct", -3.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &none },
        { 40, "oscC_semi", "Semi", "Osc C Semi", 1, "st", -12.0f, 12.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &none },
        { 41, "oscC_fine", "Fine", "Osc C Fine", 0, "ct", -100.0f, 100.0f, 0.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 42, "oscC_uniVoices", "Unison", "Osc C Unison", 1, "voices", 1.0f, 16.0f, 1.0f, 0.0f, 1.0f, "I", "oscC", &none },
        { 43, "oscC_uniDetune", "Detune", "Osc C Detune", 0, "%", 0.0f, 1.0f, 0.25f, 0.2f, 0.430677f, "M", "oscC", &none },
        { 44, "oscC_uniBlend", "Blend", "Osc C Blend", 0, "%", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscC", &none },
        { 45, "oscC_uniWidth", "Width", "Osc C Width", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 46, "oscC_phase", "Phase", "Osc C Phase", 0, "\xC2\xB0", 0.0f, 360.0f, 0.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 47, "oscC_phaseRand", "Rand", "Osc C Rand", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "", "oscC", &none },
        { 48, "oscC_pan", "Pan", "Osc C Pan", 0, "L/R", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "oscC", &none },
        { 49, "oscC_level", "Level", "Osc C Level", 0, "dB", 0.0f, 1.0f, 0.75f, 0.0f, 1.0f, "M", "oscC", &none },
        { 50, "oscC_route", "Route", "Osc C Route", 2, "", 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "oscC", &routes },
        { 51, "sub_on", "Sub", "Sub On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "subNoise", &offOn },
        { 52, "sub_shape", "Shape", "Sub Shape", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "subNoise", &none },
        { 53, "sub_oct", "Octave", "Sub Octave", 1, "oct", -3.0f, 1.0f, -1.0f, 0.0f, 1.0f, "I", "subNoise", &none },
        { 54, "sub_level", "Level", "Sub Level", 0, "dB", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "M", "subNoise", &none },
        { 55, "sub_pan", "Pan", "Sub Pan", 0, "L/R", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "subNoise", &none },
        { 56, "sub_route", "Route", "Sub Route", 2, "", 0.0f, 3.0f, 3.0f, 0.0f, 1.0f, "I", "subNoise", &routes },
        { 57, "noise_on", "Noise", "Noise On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "subNoise", &offOn },
        { 58, "noise_color", "Color", "Noise Color", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "subNoise", &none },
        { 59, "noise_decay", "Decay", "Noise Decay", 0, "s", 0.005f, 5.0f, 5.0f, 0.2f, 0.213724f, "HM", "subNoise", &none },
        { 60, "noise_level", "Level", "Noise Level", 0, "dB", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "M", "subNoise", &none },
        { 61, "noise_pan", "Pan", "Noise Pan", 0, "L/R", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "subNoise", &none },
        { 62, "noise_route", "Route", "Noise Route", 2, "", 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, "I", "subNoise", &routes },
        { 63, "flt1_on", "On", "Filter 1 On", 2, "", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "I", "filter1", &offOn },
        { 64, "flt1_type", "Type", "Filter 1 Type", 2, "", 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, "I", "filter1", &filterTypes },
        { 65, "flt1_morph", "Morph", "Filter 1 Morph", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter1", &none },
        { 66, "flt1_cutoff", "Cutoff", "Filter 1 Cutoff", 0, "Hz", 20.0f, 20000.0f, 20000.0f, 1000.0f, 0.229905f, "M", "filter1", &none },
        { 67, "flt1_res", "Resonance", "Filter 1 Resonance", 0, "%", 0.0f, 1.0f, 0.1f, 0.0f, 1.0f, "M", "filter1", &none },
        { 68, "flt1_drive", "Drive", "Filter 1 Drive", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter1", &none },
        { 69, "flt1_key", "Keytrack", "Filter 1 Keytrack", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "filter1", &none },
        { 70, "flt1_env", "Env Amt", "Filter 1 Env Amt", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter1", &none },
        { 71, "flt1_mix", "Mix", "Filter 1 Mix", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "filter1", &none },
        { 72, "flt2_on", "On", "Filter 2 On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "filter2", &offOn },
        { 73, "flt2_type", "Type", "Filter 2 Type", 2, "", 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, "I", "filter2", &filterTypes },
        { 74, "flt2_morph", "Morph", "Filter 2 Morph", 0, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter2", &none },
        { 75, "flt2_cutoff", "Cutoff", "Filter 2 Cutoff", 0, "Hz", 20.0f, 20000.0f, 1000.0f, 1000.0f, 0.229905f, "M", "filter2", &none },
        { 76, "flt2_res", "Resonance", "Filter 2 Resonance", 0, "%", 0.0f, 1.0f, 0.1f, 0.0f, 1.0f, "M", "filter2", &none },
        { 77, "flt2_drive", "Drive", "Filter 2 Drive", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter2", &none },
        { 78, "flt2_key", "Keytrack", "Filter 2 Keytrack", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "filter2", &none },
        { 79, "flt2_env", "Env Amt", "Filter 2 Env Amt", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "M", "filter2", &none },
        { 80, "flt2_mix", "Mix", "Filter 2 Mix", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "filter2", &none },
        { 81, "flt_routing", "Routing", "Filter Routing", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "filter1", &filterRoutings },
        { 82, "env1_attack", "Attack", "Amp Env Attack", 0, "s", 0.0005f, 10.0f, 0.002f, 0.1f, 0.150353f, "", "ampEnv", &none },
        { 83, "env1_hold", "Hold", "Amp Env Hold", 0, "s", 0.0f, 5.0f, 0.0f, 0.4f, 0.274435f, "", "ampEnv", &none },
        { 84, "env1_decay", "Decay", "Amp Env Decay", 0, "s", 0.001f, 10.0f, 1.0f, 0.3f, 0.197489f, "", "ampEnv", &none },
        { 85, "env1_sustain", "Sustain", "Amp Env Sustain", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "", "ampEnv", &none },
        { 86, "env1_release", "Release", "Amp Env Release", 0, "s", 0.001f, 20.0f, 0.05f, 0.3f, 0.164917f, "", "ampEnv", &none },
        { 87, "env1_attackCurve", "A Curve", "Amp Env A Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "ampEnv", &none },
        { 88, "env1_decayCurve", "D Curve", "Amp Env D Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "ampEnv", &none },
        { 89, "env1_releaseCurve", "R Curve", "Amp Env R Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "ampEnv", &none },
        { 90, "env2_attack", "Attack", "Mod Env Attack", 0, "s", 0.0005f, 10.0f, 0.002f, 0.1f, 0.150353f, "", "modEnv", &none },
        { 91, "env2_hold", "Hold", "Mod Env Hold", 0, "s", 0.0f, 5.0f, 0.0f, 0.4f, 0.274435f, "", "modEnv", &none },
        { 92, "env2_decay", "Decay", "Mod Env Decay", 0, "s", 0.001f, 10.0f, 0.5f, 0.3f, 0.197489f, "", "modEnv", &none },
        { 93, "env2_sustain", "Sustain", "Mod Env Sustain", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "modEnv", &none },
        { 94, "env2_release", "Release", "Mod Env Release", 0, "s", 0.001f, 20.0f, 0.3f, 0.3f, 0.164917f, "", "modEnv", &none },
        { 95, "env2_attackCurve", "A Curve", "Mod Env A Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "modEnv", &none },
        { 96, "env2_decayCurve", "D Curve", "Mod Env D Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "modEnv", &none },
        { 97, "env2_releaseCurve", "R Curve", "Mod Env R Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "modEnv", &none },
        { 98, "env3_attack", "Attack", "Pitch Env Attack", 0, "s", 0.0005f, 10.0f, 0.0005f, 0.1f, 0.150353f, "", "pitchEnv", &none },
        { 99, "env3_hold", "Hold", "Pitch Env Hold", 0, "s", 0.0f, 5.0f, 0.0f, 0.4f, 0.274435f, "", "pitchEnv", &none },
        { 100, "env3_decay", "Decay", "Pitch Env Decay", 0, "s", 0.001f, 10.0f, 0.08f, 0.3f, 0.197489f, "", "pitchEnv", &none },
        { 101, "env3_sustain", "Sustain", "Pitch Env Sustain", 0, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "pitchEnv", &none },
        { 102, "env3_release", "Release", "Pitch Env Release", 0, "s", 0.001f, 20.0f, 0.05f, 0.3f, 0.164917f, "", "pitchEnv", &none },
        { 103, "env3_attackCurve", "A Curve", "Pitch Env A Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "pitchEnv", &none },
        { 104, "env3_decayCurve", "D Curve", "Pitch Env D Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "pitchEnv", &none },
        { 105, "env3_releaseCurve", "R Curve", "Pitch Env R Curve", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "pitchEnv", &none },
        { 106, "env1_velocity", "Velocity", "Amp Env Velocity", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "", "ampEnv", &none },
        { 107, "env3_amount", "Pitch Amt", "Pitch Env Amount", 0, "st", -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, "M", "pitchEnv", &none },
        { 108, "lfo1_shape", "Shape", "LFO 1 Shape", 2, "", 0.0f, 6.0f, 0.0f, 0.0f, 1.0f, "I", "lfo1", &lfoShapes },
        { 109, "lfo1_mode", "Mode", "LFO 1 Mode", 2, "", 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, "I", "lfo1", &lfoModes },
        { 110, "lfo1_sync", "Sync", "LFO 1 Sync", 2, "", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "I", "lfo1", &syncModes },
        { 111, "lfo1_rateHz", "Rate", "LFO 1 Rate (Hz)", 0, "Hz", 0.01f, 50.0f, 1.0f, 2.0f, 0.215017f, "M", "lfo1", &none },
        { 112, "lfo1_rateSync", "Rate", "LFO 1 Rate (Sync)", 1, "", 0.0f, 15.0f, 9.0f, 0.0f, 1.0f, "I", "lfo1", &lfoSyncRates },
        { 113, "lfo1_rise", "Rise", "LFO 1 Rise", 0, "s", 0.0f, 10.0f, 0.0f, 0.8f, 0.274435f, "", "lfo1", &none },
        { 114, "lfo1_phase", "Phase", "LFO 1 Phase", 0, "\xC2\xB0", 0.0f, 360.0f, 0.0f, 0.0f, 1.0f, "", "lfo1", &none },
        { 115, "lfo2_shape", "Shape", "LFO 2 Shape", 2, "", 0.0f, 6.0f, 0.0f, 0.0f, 1.0f, "I", "lfo2", &lfoShapes },
        { 116, "lfo2_mode", "Mode", "LFO 2 Mode", 2, "", 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, "I", "lfo2", &lfoModes },
        { 117, "lfo2_sync", "Sync", "LFO 2 Sync", 2, "", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "I", "lfo2", &syncModes },
        { 118, "lfo2_rateHz", "Rate", "LFO 2 Rate (Hz)", 0, "Hz", 0.01f, 50.0f, 1.0f, 2.0f, 0.215017f, "M", "lfo2", &none },
        { 119, "lfo2_rateSync", "Rate", "LFO 2 Rate (Sync)", 1, "", 0.0f, 15.0f, 9.0f, 0.0f, 1.0f, "I", "lfo2", &lfoSyncRates },
        { 120, "lfo2_rise", "Rise", "LFO 2 Rise", 0, "s", 0.0f, 10.0f, 0.0f, 0.8f, 0.274435f, "", "lfo2", &none },
        { 121, "lfo2_phase", "Phase", "LFO 2 Phase", 0, "\xC2\xB0", 0.0f, 360.0f, 0.0f, 0.0f, 1.0f, "", "lfo2", &none },
        { 122, "fxDist_on", "Distortion", "Distortion On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &offOn },
        { 123, "fxDist_type", "Type", "Distortion Type", 2, "", 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &distortionTypes },
        { 124, "fxDist_drive", "Drive", "Distortion Drive", 0, "%", 0.0f, 1.0f, 0.3f, 0.0f, 1.0f, "M", "fx", &none },
        { 125, "fxDist_tone", "Tone", "Distortion Tone", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "fx", &none },
        { 126, "fxDist_mix", "Mix", "Distortion Mix", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "M", "fx", &none },
        { 127, "fxChorus_on", "Chorus", "Chorus On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &offOn },
        { 128, "fxChorus_rate", "Rate", "Chorus Rate", 0, "Hz", 0.01f, 10.0f, 0.5f, 0.316228f, 0.198894f, "", "fx", &none },
        { 129, "fxChorus_depth", "Depth", "Chorus Depth", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "M", "fx", &none },
        { 130, "fxChorus_feedback", "Feedback", "Chorus Feedback", 0, "%", 0.0f, 0.95f, 0.2f, 0.0f, 1.0f, "", "fx", &none },
        { 131, "fxChorus_mix", "Mix", "Chorus Mix", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "M", "fx", &none },
        { 132, "fxDelay_on", "Delay", "Delay On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &offOn },
        { 133, "fxDelay_sync", "Sync", "Delay Sync", 2, "", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "I", "fx", &syncModes },
        { 134, "fxDelay_timeMs", "Time", "Delay Time (ms)", 0, "ms", 1.0f, 2000.0f, 375.0f, 44.7214f, 0.181330f, "", "fx", &none },
        { 135, "fxDelay_timeSync", "Time", "Delay Time (Sync)", 1, "", 0.0f, 11.0f, 7.0f, 0.0f, 1.0f, "I", "fx", &delaySyncTimes },
        { 136, "fxDelay_feedback", "Feedback", "Delay Feedback", 0, "%", 0.0f, 0.95f, 0.35f, 0.0f, 1.0f, "M", "fx", &none },
        { 137, "fxDelay_pingPong", "Ping-Pong", "Delay Ping-Pong", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &offOn },
        { 138, "fxDelay_tone", "Tone", "Delay Tone", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "", "fx", &none },
        { 139, "fxDelay_mix", "Mix", "Delay Mix", 0, "%", 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, "M", "fx", &none },
        { 140, "fxReverb_on", "Reverb", "Reverb On", 2, "", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "I", "fx", &offOn },
        { 141, "fxReverb_size", "Size", "Reverb Size", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "", "fx", &none },
        { 142, "fxReverb_decay", "Decay", "Reverb Decay", 0, "s", 0.1f, 20.0f, 2.0f, 2.0f, 0.295099f, "M", "fx", &none },
        { 143, "fxReverb_predelay", "Pre-delay", "Reverb Pre-delay", 0, "ms", 0.0f, 250.0f, 10.0f, 0.0f, 1.0f, "", "fx", &none },
        { 144, "fxReverb_damping", "Damping", "Reverb Damping", 0, "%", 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, "", "fx", &none },
        { 145, "fxReverb_width", "Width", "Reverb Width", 0, "%", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, "", "fx", &none },
        { 146, "fxReverb_mix", "Mix", "Reverb Mix", 0, "%", 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, "M", "fx", &none },
        { 147, "mtx1_src", "Source", "Matrix 1 Source", 2, "", 0.0f, 14.0f, 4.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 148, "mtx1_dst", "Destination", "Matrix 1 Destination", 2, "", 0.0f, 57.0f, 1.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 149, "mtx1_amt", "Amount", "Matrix 1 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 150, "mtx2_src", "Source", "Matrix 2 Source", 2, "", 0.0f, 14.0f, 5.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 151, "mtx2_dst", "Destination", "Matrix 2 Destination", 2, "", 0.0f, 57.0f, 56.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 152, "mtx2_amt", "Amount", "Matrix 2 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 153, "mtx3_src", "Source", "Matrix 3 Source", 2, "", 0.0f, 14.0f, 8.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 154, "mtx3_dst", "Destination", "Matrix 3 Destination", 2, "", 0.0f, 57.0f, 34.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 155, "mtx3_amt", "Amount", "Matrix 3 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 156, "mtx4_src", "Source", "Matrix 4 Source", 2, "", 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 157, "mtx4_dst", "Destination", "Matrix 4 Destination", 2, "", 0.0f, 57.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 158, "mtx4_amt", "Amount", "Matrix 4 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 159, "mtx5_src", "Source", "Matrix 5 Source", 2, "", 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 160, "mtx5_dst", "Destination", "Matrix 5 Destination", 2, "", 0.0f, 57.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 161, "mtx5_amt", "Amount", "Matrix 5 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 162, "mtx6_src", "Source", "Matrix 6 Source", 2, "", 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 163, "mtx6_dst", "Destination", "Matrix 6 Destination", 2, "", 0.0f, 57.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 164, "mtx6_amt", "Amount", "Matrix 6 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 165, "mtx7_src", "Source", "Matrix 7 Source", 2, "", 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 166, "mtx7_dst", "Destination", "Matrix 7 Destination", 2, "", 0.0f, 57.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 167, "mtx7_amt", "Amount", "Matrix 7 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 168, "mtx8_src", "Source", "Matrix 8 Source", 2, "", 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", &matrixSources },
        { 169, "mtx8_dst", "Destination", "Matrix 8 Destination", 2, "", 0.0f, 57.0f, 0.0f, 0.0f, 1.0f, "I", "matrix", matrixDestinations },
        { 170, "mtx8_amt", "Amount", "Matrix 8 Amount", 0, "bip", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "matrix", &none },
        { 171, "master_level", "Master", "Master", 3, "dB", 0.0f, 1.995f, 0.5012f, 0.0f, 1.0f, "", "", &none },
        { 172, "voice_poly", "Voices", "Voices", 3, "", 1.0f, 32.0f, 16.0f, 0.0f, 1.0f, "I", "", &none },
        { 173, "voice_mode", "Mode", "Voice Mode", 3, "", 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, "I", "", &voiceModes },
        { 174, "voice_glide", "Glide", "Glide", 3, "s", 0.0f, 5.0f, 0.0f, 0.4f, 0.274435f, "", "", &none },
        { 175, "voice_bendUp", "Bend up", "Bend up", 3, "st", 0.0f, 48.0f, 2.0f, 0.0f, 1.0f, "I", "", &none },
        { 176, "voice_bendDown", "Bend down", "Bend down", 3, "st", 0.0f, 48.0f, 2.0f, 0.0f, 1.0f, "I", "", &none },
        { 177, "quality", "Quality", "Quality", 3, "", 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, "I", "", &qualities },
        { 178, "macro1", "Macro 1", "Macro 1", 3, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "", &none },
        { 179, "macro2", "Macro 2", "Macro 2", 3, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "", &none },
        { 180, "macro3", "Macro 3", "Macro 3", 3, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "", &none },
        { 181, "macro4", "Macro 4", "Macro 4", 3, "%", 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, "", "", &none },
    };
}

// Tests for one letter in the flags column. An empty string contains no letter, so it gives false
// for each flag.
bool hasFlag (const Row& row, char flag)
{
    return std::string (row.flags).find (flag) != std::string::npos;
}

// The main comparison. Later tests check rules and totals, but this one is what pins down each
// single value.
TEST (Catalogue, EveryEntryHasTheListedFields)
{
    const auto expected = rows();
    // Stops here when the sizes differ, because the loop indexes the catalogue with the listed
    // positions and could otherwise read past its end. With equal sizes and 182 rows listed from 0
    // to 181, an extra catalogue entry cannot go unnoticed either.
    ASSERT_EQ (all().size(), expected.size());

    for (const auto& row : expected)
    {
        // Adds the id to each failure in this round of the loop, since the expectations below
        // print only the differing values.
        SCOPED_TRACE (row.id);
        const auto& def = all()[static_cast<std::size_t> (row.index)];
        // Checks the lookup against the position, while the next line checks the entry at that
        // position. Both are needed: an id listed twice could sit in the right place and still be
        // looked up elsewhere.
        EXPECT_EQ (indexOf (row.id), row.index);
        EXPECT_EQ (def.id, row.id);
        EXPECT_EQ (def.label, row.label);
        EXPECT_EQ (def.name, row.name);
        EXPECT_EQ (static_cast<int> (def.kind), row.kind);
        EXPECT_EQ (def.unit, row.unit);
        // Ranges and defaults are compared exactly. They are literals on both sides, so no
        // rounding tolerance is needed, unlike for the skew below.
        EXPECT_EQ (def.minValue, row.minValue);
        EXPECT_EQ (def.maxValue, row.maxValue);
        EXPECT_EQ (def.defaultValue, row.defaultValue);
        // The tolerance grows with the value because the listed centres are rounded to six
        // significant digits: 44.7214 for the delay time may be off by about 0.0002. For linear
        // entries the centre is 0, so the tolerance is 0 as well and the match must be exact.
        EXPECT_NEAR (def.skewCentre, row.skewCentre, 5e-6f * row.skewCentre);
        // Exponents lie between 0 and 1 and are listed with six decimals, so half a unit in the
        // last place is a fixed 5e-7.
        EXPECT_NEAR (def.skewExponent, row.skewExponent, 5e-7f);
        // Compared as booleans in both directions, so a flag that is set in the catalogue but
        // absent from the row fails too.
        EXPECT_EQ (def.integer, hasFlag (row, 'I'));
        EXPECT_EQ (def.holdAtMax, hasFlag (row, 'H'));
        EXPECT_EQ (def.modulatable, hasFlag (row, 'M'));
        EXPECT_EQ (def.lockGroup, row.lockGroup);
        // Compares the lists themselves, not their addresses, so both the names and their order
        // must match.
        EXPECT_EQ (def.choices, *row.choices);
    }
}

// Recomputes totals from the catalogue alone. They restate the table in a form that is easy to
// check by hand, so an error made in both the catalogue and a row still has to get past these
// numbers.
TEST (Catalogue, CountsByKindAndFlag)
{
    // Starts at zero through the braces. The index is the numeric kind, and at() throws if a kind
    // beyond the four known ones turns up.
    std::array<int, 4> kinds {};
    int integers = 0, modulatable = 0, skewed = 0, toggles = 0;
    std::vector<std::string> holding;

    for (const auto& def : all())
    {
        ++kinds.at (static_cast<std::size_t> (def.kind));
        integers += def.integer ? 1 : 0;
        modulatable += def.modulatable ? 1 : 0;
        // An exponent of exactly 1 is the linear case; anything else counts as skewed.
        skewed += def.skewExponent != 1.0f ? 1 : 0;
        toggles += def.isToggle() ? 1 : 0;
        // Collects ids instead of counting, so a failure shows which entry has gained or lost the
        // flag.
        if (def.holdAtMax)
            holding.push_back (def.id);
    }

    // In the order of the kind values: 108 continuous, 13 stepped, 50 choices and 11 global, which
    // adds up to the 182 entries.
    EXPECT_EQ (kinds, (std::array<int, 4> { 108, 13, 50, 11 }));
    // The 13 stepped and 50 choice entries are integers, and so are five of the globals: voice
    // count, voice mode, both bend ranges and quality. 13 + 50 + 5 = 68.
    EXPECT_EQ (integers, 68);
    // Equal to the number of destinations at positions 1 to 55, which the pairing test relies on
    // to show that no modulatable entry is left out there.
    EXPECT_EQ (modulatable, 55);
    EXPECT_EQ (skewed, 26);
    EXPECT_EQ (toggles, 12);
    EXPECT_EQ (holding, Names { "noise_decay" });
}

// Lookup is by the full id, with case and spaces significant, and gives -1 for anything else. The
// cases include the first and the last entry, an id that differs in one capital letter, one with a
// trailing space, and the empty string. "allPitch" is a valid modulation destination but has no
// entry, so it has to miss too.
TEST (Catalogue, IndexOfFindsOnlyExactIds)
{
    const std::vector<std::pair<std::string, int>> cases {
        { "oscA_on", 0 },     { "flt1_cutoff", 66 }, { "macro4", 181 },
        { "", -1 },           { "allPitch", -1 },    { "flt1_Cutoff", -1 },
        { "FLT1_CUTOFF", -1 }, { "flt1_cutoff ", -1 }, { "macro5", -1 },
    };

    for (const auto& [id, index] : cases)
        EXPECT_EQ (indexOf (id), index) << '"' << id << '"';

    // A view into a longer buffer must be looked up by its own length.
    const std::string text = "flt1_cutoffXYZ";
    // The first 11 characters are "flt1_cutoff", but the buffer continues with "XYZ" and has no
    // terminator at that point. A lookup that read on to the end of the buffer would miss the
    // entry.
    EXPECT_EQ (indexOf (std::string_view (text).substr (0, 11)), 66);
}

// Whether an entry is a toggle follows from its choice list, not from its id. The expected set
// shows this: fxDelay_pingPong belongs to it although its id does not end in "_on".
TEST (Catalogue, TogglesAreExactlyTheOffOnSwitches)
{
    const std::set<std::string> expected { "oscA_on",    "oscB_on",     "oscC_on",     "sub_on",
                                           "noise_on",   "flt1_on",     "flt2_on",     "fxDist_on",
                                           "fxChorus_on", "fxDelay_on", "fxDelay_pingPong", "fxReverb_on" };
    std::set<std::string> toggles;

    for (const auto& def : all())
    {
        // Checked for each entry in both directions, so neither a missed toggle nor a false one
        // passes. The set built alongside then fixes which entries they are.
        EXPECT_EQ (def.isToggle(), def.choices == offOn) << def.id;
        if (def.isToggle())
            toggles.insert (def.id);
    }

    EXPECT_EQ (toggles, expected);

    // These four also have two choices at 0 and 1, but name two modes, such as "Free" and "Tempo",
    // instead of off and on.
    for (const auto* id : { "flt_routing", "lfo1_sync", "lfo2_sync", "fxDelay_sync" })
        EXPECT_FALSE (entry (id).isToggle()) << id;

    // The test is exact and ordered: near misses are not toggles.
    for (const Names& choices : { Names { "On", "Off" }, Names { "off", "on" }, Names { "Off", "On", "Auto" }, Names { "Off" } })
    {
        // A fresh definition for each list, so only the choices vary between rounds. The lists
        // cover reversed order, different case, an extra third name and a missing second one.
        ParamDef def;
        def.choices = choices;
        EXPECT_FALSE (def.isToggle());
    }
}

// The order is part of what is checked, because a group's position serves as its index elsewhere:
// the search space tests expect matrix at 11 and filter1 at 4.
TEST (Catalogue, LockGroupsInTheirFixedOrder)
{
    const std::vector<std::pair<std::string, std::string>> expected {
        { "oscA", "Osc A" },       { "oscB", "Osc B" },       { "oscC", "Osc C" },     { "subNoise", "Sub + noise" },
        { "filter1", "Filter 1" }, { "filter2", "Filter 2" }, { "ampEnv", "Amp env" }, { "modEnv", "Mod env" },
        { "pitchEnv", "Pitch env" }, { "lfo1", "LFO 1" },     { "lfo2", "LFO 2" },     { "matrix", "Matrix" },
        { "fx", "Effects" },
    };
    const auto& groups = quorvane::params::lockGroups();
    // Keeps the loop below, which runs over the catalogue's groups, from reading past the end of
    // the expected list.
    ASSERT_EQ (groups.size(), expected.size());

    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (groups[i].id, expected[i].first);
        EXPECT_EQ (groups[i].label, expected[i].second);
    }

    // Global entries, and only they, stand outside every lock group.
    for (const auto& def : all())
    {
        const bool inAGroup = std::any_of (groups.begin(), groups.end(), [&] (const auto& g) { return g.id == def.lockGroup; });
        // Together the two checks cover both kinds of mistake. A misspelt group on an ordinary
        // entry fails this line, because no group has that id. A global entry with a misspelt
        // group would pass here, and is caught by the next line, which wants an empty name.
        EXPECT_EQ (inAGroup, def.kind != Kind::Global) << def.id;
        EXPECT_EQ (def.lockGroup.empty(), def.kind == Kind::Global) << def.id;
    }
}

// A slot stores only a number, which picks a label from the slot's choices and an id from the
// destination list. The two lists must therefore agree position by position, or the label shown
// would not be the parameter that is modulated.
TEST (Catalogue, ModulationDestinationsPairWithTheMatrixChoices)
{
    const auto& ids = quorvane::params::modDestinationIds();
    // The destination table is indexed by position below, so a longer id list has to stop the test
    // here.
    ASSERT_EQ (ids.size(), destinations.size());

    for (std::size_t position = 0; position < ids.size(); ++position)
    {
        const auto& expected = destinations[position];
        SCOPED_TRACE (expected.label);
        EXPECT_EQ (ids[position], expected.id);
        // For "None" and "allPitch" the expected result is -1, so this also checks that neither
        // name has become a real entry.
        EXPECT_EQ (indexOf (ids[position]), expected.entryIndex);

        // Positions 1..55 are exactly the modulatable entries.
        if (position >= 1 && position <= 55)
        {
            // Shows that each of these 55 is modulatable. The table lists each entry once and the
            // catalogue counts 55 such entries in total, so none is missing.
            EXPECT_TRUE (entry (expected.id).modulatable);
        }
    }

    // master_level is a destination at position 57 without carrying the flag, so the flag alone
    // cannot be used to decide what a slot may target.
    EXPECT_EQ (entry ("master_level").modulatable, false);

    // Each slot has its own choices in the catalogue, so the eight lists are compared one by one.
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ (entry ("mtx" + std::to_string (slot) + "_dst").choices, matrixDestinationLabels());
}

// The rows give defaults as bare numbers; this test reads them through the choice lists, so that a
// list reordered together with its row still has to keep the intended meaning.
TEST (Catalogue, DefaultsNameTheIntendedChoices)
{
    // The default patch: one oscillator into an open filter 1, effects off,
    // and the first three matrix slots routed but at amount 0.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "oscA_on", "On" },          { "oscB_on", "Off" },       { "oscC_on", "Off" },
        { "sub_on", "Off" },          { "noise_on", "Off" },      { "sub_route", "Direct" },
        { "flt1_on", "On" },          { "flt1_type", "Clean" },   { "flt2_on", "Off" },
        { "fxDist_on", "Off" },       { "fxChorus_on", "Off" },   { "fxDelay_on", "Off" },
        { "fxReverb_on", "Off" },     { "lfo1_sync", "Tempo" },   { "lfo1_rateSync", "1/4" },
        { "lfo2_rateSync", "1/4" },   { "fxDelay_sync", "Tempo" }, { "fxDelay_timeSync", "3/16" },
        { "mtx1_src", "LFO 1" },      { "mtx1_dst", "Osc A WT Pos" },
        { "mtx2_src", "LFO 2" },      { "mtx2_dst", "All osc pitch" },
        { "mtx3_src", "Mod Wheel" },  { "mtx3_dst", "Filter 1 Cutoff" },
        { "mtx4_src", "None" },       { "mtx8_dst", "None" },
        { "voice_mode", "Poly" },     { "quality", "Standard" },
    };

    for (const auto& [id, choice] : cases)
    {
        const auto& def = entry (id);
        // Defaults of these entries are whole numbers stored as floats, so the cast loses nothing:
        // fxDelay_timeSync has 7, which is "3/16".
        const auto position = static_cast<std::size_t> (def.defaultValue);
        // Guards the index on the next line. It also fails for an entry without choices, where no
        // position is valid.
        ASSERT_LT (position, def.choices.size()) << id;
        EXPECT_EQ (def.choices[position], choice) << id;
    }

    // A source and a destination are already chosen for slots 1 to 3, so a zero amount is what
    // keeps them from changing the sound. The other five slots are held to the same value.
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ (entry ("mtx" + std::to_string (slot) + "_amt").defaultValue, 0.0f);
}

} // namespace
