/*
 * Checks that the engine's table of parameter indices agrees with the catalogue. The table is
 * copied out as a flat array and compared, position by position, with a list of ids written by
 * hand in the same order. Because the match is by position, a member added to the table or moved
 * within it needs the same change in the list. A second test covers the lookup by id, for a known
 * id and for ids it must refuse.
 */
#include "engine/EngineParams.h"

#include "params/Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using quorvane::engine::EngineParams;

namespace
{
// The sum of the list in expectedIds: 51 oscillator, 12 sub and noise, 19 filter, 26 envelope, 14
// LFO, 25 effect, 24 matrix and 11 remaining entries.
constexpr size_t parameterCount = 182;
static_assert (sizeof (EngineParams) == parameterCount * sizeof (EngineParams::Index),
               "EngineParams holds exactly one index per parameter, nothing else");

// The table's members in declaration order.
std::array<EngineParams::Index, parameterCount> members (const EngineParams& table)
{
    std::array<EngineParams::Index, parameterCount> flat;
    // The byte copy depends on the size check above: with padding or a member of another type, the
    // flat positions would no longer be the members.
    std::memcpy (flat.data(), &table, sizeof (table));
    return flat;
}

void append (std::vector<std::string>& ids, const std::string& prefix, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes)
        ids.push_back (prefix + suffix);
}

// The id each member stands for, module by module, written out independently
// of the table's own construction.
std::vector<std::string> expectedIds()
{
    std::vector<std::string> ids;
    for (const char* letter : { "A", "B", "C" })
        append (ids, std::string ("osc") + letter + "_",
                { "on", "table", "pos", "warpMode", "warp", "oct", "semi", "fine", "uniVoices", "uniDetune",
                  "uniBlend", "uniWidth", "phase", "phaseRand", "pan", "level", "route" });
    append (ids, "sub_", { "on", "shape", "oct", "level", "pan", "route" });
    append (ids, "noise_", { "on", "color", "decay", "level", "pan", "route" });
    for (const char* n : { "1", "2" })
        append (ids, std::string ("flt") + n + "_", { "on", "type", "morph", "cutoff", "res", "drive", "key", "env", "mix" });
    ids.push_back ("flt_routing");
    for (const char* n : { "1", "2", "3" })
        append (ids, std::string ("env") + n + "_",
                { "attack", "hold", "decay", "sustain", "release", "attackCurve", "decayCurve", "releaseCurve" });
    append (ids, "", { "env1_velocity", "env3_amount" });
    for (const char* n : { "1", "2" })
        append (ids, std::string ("lfo") + n + "_", { "shape", "mode", "sync", "rateHz", "rateSync", "rise", "phase" });
    append (ids, "fxDist_", { "on", "type", "drive", "tone", "mix" });
    append (ids, "fxChorus_", { "on", "rate", "depth", "feedback", "mix" });
    append (ids, "fxDelay_", { "on", "sync", "timeMs", "timeSync", "feedback", "pingPong", "tone", "mix" });
    append (ids, "fxReverb_", { "on", "size", "decay", "predelay", "damping", "width", "mix" });
    for (const char* n : { "1", "2", "3", "4", "5", "6", "7", "8" })
        append (ids, std::string ("mtx") + n + "_", { "src", "dst", "amt" });
    // An empty prefix lets ids without a common module name go through the same helper.
    append (ids, "", { "master_level", "voice_poly", "voice_mode", "voice_glide", "voice_bendUp", "voice_bendDown",
                       "quality", "macro1", "macro2", "macro3", "macro4" });
    return ids;
}
} // namespace

TEST (EngineParams, EveryMemberPointsAtTheParameterItStandsFor)
{
    const auto& table = EngineParams::get();
    EXPECT_EQ (&EngineParams::get(), &table);

    const auto flat = members (table);
    const auto ids = expectedIds();
    // Stops the test here on a mismatch, since the loop reads ids[k] for the full count.
    ASSERT_EQ (ids.size(), parameterCount);
    const auto& catalogue = quorvane::params::all();
    for (size_t k = 0; k < parameterCount; ++k)
    {
        // The range is asserted before the index is used, so a bad entry ends the test instead of
        // reading outside the catalogue.
        ASSERT_GE (flat[k], 0);
        ASSERT_LT (static_cast<size_t> (flat[k]), catalogue.size());
        EXPECT_EQ (catalogue[static_cast<size_t> (flat[k])].id, ids[k]) << "member " << k;
    }

    // Together the members cover the whole catalogue, each entry once.
    auto sorted = flat;
    // After sorting, position k must hold k. If index 5 occurred twice, position 6 would hold 5
    // and fail.
    std::sort (sorted.begin(), sorted.end());
    for (size_t k = 0; k < parameterCount; ++k)
        EXPECT_EQ (sorted[k], static_cast<EngineParams::Index> (k));

    // These go through the member names, which the flat copy cannot check. Array positions count
    // from 0, so mtx[7] is slot 8.
    EXPECT_EQ (catalogue[static_cast<size_t> (table.osc[1].uniDetune)].id, "oscB_uniDetune");
    EXPECT_EQ (catalogue[static_cast<size_t> (table.mtx[7].amt)].id, "mtx8_amt");
    EXPECT_EQ (catalogue[static_cast<size_t> (table.macro[3])].id, "macro4");
}

TEST (EngineParams, AnUnknownIdIsALogicError)
{
    // A letter past C, an empty id, a padded number and a wrong capital: the lookup has to match
    // the whole id exactly.
    for (const std::string id : { "oscD_on", "", "mtx01_src", "flt1_Cutoff" })
    {
        try
        {
            EngineParams::find (id);
            // Reached when find returns normally. It records the failure without leaving the loop,
            // so the remaining ids are still tried.
            ADD_FAILURE() << "no exception for '" << id << "'";
        }
        catch (const std::logic_error& error)
        {
            EXPECT_EQ (std::string (error.what()), "unknown parameter " + id);
        }
    }
    EXPECT_EQ (EngineParams::find ("flt2_cutoff"), quorvane::params::indexOf ("flt2_cutoff"));
}
