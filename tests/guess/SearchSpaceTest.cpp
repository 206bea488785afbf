/*
 * Checks how a patch, one float per catalogue entry, becomes something a search can compare. The
 * space is built from the parameter catalogue and lock groups as index tables and weights;
 * activity() then marks which parameters can be heard in a patch, encode() adds normalised values
 * to that mask, and groupDistances() and perceptualChange() compare two encodings. The tests
 * follow that path, mostly starting from the default patch with a few values replaced, and end by
 * building spaces from damaged catalogues. Many expected numbers follow from catalogue order,
 * defaults and weights, so a change there has to be carried over here.
 */
#include "SearchSpaceFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace quorvane::guess
{

using namespace testing;

TEST (SearchSpace, TablesFollowTheCatalogue)
{
    const auto& s = space();
    EXPECT_EQ (s.groups, (std::vector<std::string> { "oscA", "oscB", "oscC", "subNoise", "filter1", "filter2", "ampEnv",
                                                     "modEnv", "pitchEnv", "lfo1", "lfo2", "matrix", "fx" }));
    // The catalogue has 182 entries, of which 11 are global and belong to no group, which leaves
    // 171 searchable ones.
    EXPECT_EQ (s.dims.size(), 171u);
    EXPECT_EQ (s.groupOf[static_cast<std::size_t> (at ("master_level"))], -1);
    // Group membership comes from the lock group, not from position: flt_routing is listed after
    // filter 2's entries, yet belongs to filter1, which is group 4.
    EXPECT_EQ (s.groupOf[static_cast<std::size_t> (at ("flt_routing"))], 4);
    EXPECT_EQ (s.categorical[static_cast<std::size_t> (at ("oscA_table"))], 1);
    EXPECT_EQ (s.categorical[static_cast<std::size_t> (at ("lfo1_rateSync"))], 0); // stepped, though its steps have names

    EXPECT_EQ (s.groupIndex ("matrix"), 11);
    // Global entries carry an empty lock group, so an empty name has to give -1 just as an unknown
    // name does.
    EXPECT_EQ (s.groupIndex (""), -1);
    EXPECT_EQ (s.groupIndex ("global"), -1);

    // An empty prefix matches the whole of dims, so the globals stay out of the result. Matches
    // keep catalogue order, which is why the route entry comes last for oscillator A.
    EXPECT_EQ (s.withPrefix (""), s.dims);
    const auto oscA = s.withPrefix ("oscA_");
    ASSERT_EQ (oscA.size(), 17u);
    EXPECT_EQ (oscA.back(), at ("oscA_route"));
    EXPECT_TRUE (s.withPrefix ("nothing").empty());

    // The pitchEnv lock group has nine entries but this list has eight. That fits the activity
    // rules below, where env3_amount stays heard while the envelope's stages fall silent.
    EXPECT_EQ (s.pitchEnv.size(), 8u);
    EXPECT_EQ (s.modEnv.size(), 8u);
    // These arrays count from zero while the ids count from one, so lfos[1] is LFO 2, slots[7] is
    // matrix slot 8 and effects[2] is the delay.
    EXPECT_EQ (s.lfos[1].rateSync, at ("lfo2_rateSync"));
    EXPECT_EQ (s.slots[7].amt, at ("mtx8_amt"));
    // Eight is the number of fxDelay_ entries including the on switch, so the switch is also a
    // member of params.
    EXPECT_EQ (s.effects[2].params.size(), 8u);
    EXPECT_EQ (s.effects[2].on, at ("fxDelay_on"));
}

TEST (SearchSpace, IndexOfAMissingIdThrows)
{
    try
    {
        space().index ("oscD_on");
        // FAIL records the failure and returns from the test instead of throwing, so the handler
        // below sees only what index() throws.
        FAIL() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "unknown parameter oscD_on");
    }
}

TEST (SearchSpace, WeightsAndGroupTotals)
{
    // weightFor works from the id alone and gives one of three weights here: 1, 0.5 or 0.15. It
    // answers for the global "quality" as well, although globals take no part in distances.
    const std::pair<const char*, float> cases[] = {
        { "oscA_warpMode", 1.0f }, { "oscB_warp", 0.5f }, { "oscC_phaseRand", 0.15f }, { "sub_pan", 0.15f },
        { "sub_shape", 0.5f },     { "sub_oct", 1.0f },   { "noise_level", 1.0f },     { "noise_decay", 0.5f },
        { "flt2_key", 0.15f },     { "flt_routing", 0.5f }, { "env1_velocity", 0.15f }, { "env2_release", 0.5f },
        { "env3_amount", 1.0f },   { "env3_decay", 0.5f }, { "env3_attack", 0.15f },   { "lfo2_rateSync", 0.5f },
        { "lfo1_rise", 0.15f },    { "mtx5_dst", 0.5f },  { "fxDist_drive", 1.0f },    { "fxDist_type", 0.5f },
        { "fxDelay_timeMs", 0.15f }, { "fxDelay_pingPong", 0.15f }, { "fxChorus_on", 1.0f }, { "quality", 0.5f },
    };
    for (const auto& [id, weight] : cases)
        EXPECT_EQ (SearchSpace::weightFor (id), weight) << id;

    // The three tallies add up to 171, so no searchable parameter has a weight outside these three
    // values. Exact float comparison works because the weights are compared with the same literals
    // and not with computed sums.
    int ones = 0, halves = 0, small = 0;
    for (int p : space().dims)
    {
        const float w = space().weights[static_cast<std::size_t> (p)];
        ones += w == 1.0f;
        halves += w == 0.5f;
        small += w == 0.15f;
    }
    EXPECT_EQ (ones, 47);
    EXPECT_EQ (halves, 67);
    EXPECT_EQ (small, 57);
    // In the weight table, unlike in weightFor, a global gets zero.
    EXPECT_EQ (space().weights[static_cast<std::size_t> (at ("macro1"))], 0.0f);

    // Sums of the member weights in group order. They agree with the tallies above: 47 + 67 * 0.5
    // + 57 * 0.15 = 89.05, which is also the sum of this row. Filter 1 exceeds filter 2 by 0.5,
    // the weight of flt_routing.
    const double totals[] = { 9.9, 9.9, 9.9, 7.8, 7.15, 6.65, 4.75, 2.6, 2.55, 2.1, 2.1, 12.0, 11.65 };
    for (std::size_t g = 0; g < 13; ++g)
        EXPECT_NEAR (space().groupWeights[g], totals[g], 1e-6) << space().groups[g];
}

TEST (SearchSpace, DefaultsPatchActivity)
{
    // Switches stay heard even when off, since flipping one changes the sound; what they control
    // does not. Slots 1 and 2 have LFO sources, so their destination and amount count even at
    // amount 0, yet the LFOs themselves are silent until an amount is raised.
    std::set<std::string> expected { "oscA_on", "oscA_table", "oscA_pos", "oscA_warpMode", "oscA_oct", "oscA_semi",
                                     "oscA_fine", "oscA_uniVoices", "oscA_phase", "oscA_phaseRand", "oscA_pan",
                                     "oscA_level", "oscA_route", "oscB_on", "oscC_on", "sub_on", "noise_on", "flt2_on",
                                     "fxDist_on", "fxChorus_on", "fxDelay_on", "fxReverb_on", "env3_amount",
                                     "mtx1_src", "mtx1_dst", "mtx1_amt", "mtx2_src", "mtx2_dst", "mtx2_amt" };
    for (const auto* id : { "flt1_on", "flt1_type", "flt1_morph", "flt1_cutoff", "flt1_res", "flt1_drive", "flt1_key",
                            "flt1_env", "flt1_mix", "env1_attack", "env1_hold", "env1_decay", "env1_sustain",
                            "env1_release", "env1_attackCurve", "env1_decayCurve", "env1_releaseCurve", "env1_velocity" })
        expected.insert (id);
    // Slot 3 has the mod wheel as source and slots 4 to 8 have none. Neither drives anything in
    // this patch, so only the source choice is heard.
    for (int slot = 3; slot <= 8; ++slot)
        expected.insert ("mtx" + std::to_string (slot) + "_src");

    const auto ids = activeIds (space().defaults());
    EXPECT_EQ (ids.size(), 53u);
    EXPECT_EQ (ids, expected);
}

TEST (SearchSpace, ActivityRules)
{
    struct Case
    {
        // Each case names only the parameters its rule is about; heard ids must be marked 1,
        // silent ids 0, and others go unchecked.
        const char* what;
        std::vector<float> patch;
        std::vector<const char*> heard;
        std::vector<const char*> silent;
    };
    // Values are plain catalogue values, with choices given by index: route 0 is filter 1, 1
    // filter 2, 2 both and 3 direct; matrix source 2 is ENV 2, 3 is ENV 3, 9 aftertouch, 10 random
    // and 11 macro 1. The thresholds differ by rule: a macro counts from 0.01, while an LFO amount
    // of exactly 0.01 does not yet count.
    const Case cases[] = {
        { "a single unison voice has no spread", defaultsWith ({ { "oscA_uniVoices", 1.0f } }), {},
          { "oscA_uniDetune", "oscA_uniBlend", "oscA_uniWidth" } },
        { "two unison voices spread", defaultsWith ({ { "oscA_uniVoices", 2.0f } }),
          { "oscA_uniDetune", "oscA_uniBlend", "oscA_uniWidth" }, {} },
        { "warp amount needs a warp mode", defaultsWith ({ { "oscA_warpMode", 1.0f } }), { "oscA_warp" }, {} },
        { "everything routed direct",
          defaultsWith ({ { "oscA_route", 3.0f }, { "flt2_on", 1.0f }, { "flt1_env", 0.5f }, { "flt2_env", 0.5f } }),
          { "flt1_on", "flt2_on" }, { "flt1_cutoff", "flt2_cutoff", "flt_routing", "env2_decay" } },
        { "direct, but ENV 2 used in the matrix",
          defaultsWith ({ { "oscA_route", 3.0f }, { "mtx4_src", 2.0f }, { "mtx4_dst", 1.0f }, { "mtx4_amt", 0.5f } }),
          { "env2_attack", "env2_releaseCurve" }, { "flt1_cutoff" } },
        { "filter envelope amount uses ENV 2", defaultsWith ({ { "flt1_env", 0.02f } }), { "env2_decay" }, {} },
        { "both filters fed and on", defaultsWith ({ { "oscB_on", 1.0f }, { "oscB_route", 1.0f }, { "flt2_on", 1.0f } }),
          { "flt_routing", "flt2_cutoff", "flt1_cutoff", "oscB_level" }, {} },
        { "routed to both", defaultsWith ({ { "oscA_route", 2.0f }, { "flt2_on", 1.0f } }), { "flt_routing", "flt2_res" }, {} },
        { "fed filter 2 that is off", defaultsWith ({ { "oscA_route", 1.0f } }), { "flt2_on" }, { "flt2_res", "flt1_res" } },
        { "macro 1 at 0.005 is silent",
          defaultsWith ({ { "mtx4_src", 11.0f }, { "mtx4_dst", 5.0f }, { "mtx4_amt", 0.5f }, { "macro1", 0.005f } }),
          { "mtx4_src" }, { "mtx4_dst", "mtx4_amt" } },
        { "macro 1 at 0.01 is heard",
          defaultsWith ({ { "mtx4_src", 11.0f }, { "mtx4_dst", 5.0f }, { "mtx4_amt", 0.5f }, { "macro1", 0.01f } }),
          { "mtx4_dst", "mtx4_amt" }, {} },
        { "random source", defaultsWith ({ { "mtx4_src", 10.0f }, { "mtx4_dst", 5.0f } }), { "mtx4_dst", "mtx4_amt" }, {} },
        { "live source without destination", defaultsWith ({ { "mtx4_src", 10.0f } }), { "mtx4_dst" }, { "mtx4_amt" } },
        { "aftertouch", defaultsWith ({ { "mtx4_src", 9.0f }, { "mtx4_dst", 5.0f }, { "mtx4_amt", 0.5f } }), {},
          { "mtx4_dst", "mtx4_amt" } },
        { "pitch amount -0.5 keeps the pitch envelope", defaultsWith ({ { "env3_amount", -0.5f } }), { "env3_decay", "env3_hold" }, {} },
        { "pitch amount -0.49 clears it", defaultsWith ({ { "env3_amount", -0.49f } }), { "env3_amount" }, { "env3_decay" } },
        { "ENV 3 in the matrix keeps it", defaultsWith ({ { "mtx4_src", 3.0f }, { "mtx4_dst", 1.0f }, { "mtx4_amt", 0.3f } }),
          { "env3_decay" }, {} },
        { "tempo-synced LFO 1 in use", defaultsWith ({ { "mtx1_amt", 0.5f } }), { "lfo1_rateSync", "lfo1_rise", "lfo1_shape" },
          { "lfo1_rateHz", "lfo2_shape" } },
        { "free LFO 2 in use", defaultsWith ({ { "mtx2_amt", -0.2f }, { "lfo2_sync", 0.0f } }), { "lfo2_rateHz" }, { "lfo2_rateSync" } },
        { "an LFO amount of 0.01 is not use", defaultsWith ({ { "mtx1_amt", 0.01f } }), {}, { "lfo1_shape" } },
        { "free delay", defaultsWith ({ { "fxDelay_on", 1.0f }, { "fxDelay_sync", 0.0f } }), { "fxDelay_timeMs", "fxDelay_mix" },
          { "fxDelay_timeSync" } },
        { "synced delay", defaultsWith ({ { "fxDelay_on", 1.0f } }), { "fxDelay_timeSync" }, { "fxDelay_timeMs" } },
        { "sub on, routed direct", defaultsWith ({ { "sub_on", 1.0f } }), { "sub_level", "sub_route" }, { "noise_level" } },
        { "NaN switch is off", defaultsWith ({ { "oscA_on", std::numeric_limits<float>::quiet_NaN() } }), { "oscA_on" },
          { "oscA_level", "flt1_cutoff" } },
    };

    for (const auto& c : cases)
    {
        const auto active = space().activity (c.patch);
        for (const auto* id : c.heard)
            EXPECT_EQ (active[static_cast<std::size_t> (at (id))], 1) << c.what << ": " << id;
        for (const auto* id : c.silent)
            EXPECT_EQ (active[static_cast<std::size_t> (at (id))], 0) << c.what << ": " << id;
        // Macros are globals, so they are not marked even in the cases where macro 1 decides
        // whether a slot is heard.
        for (int m : space().macros)
            EXPECT_EQ (active[static_cast<std::size_t> (m)], 0) << c.what;
    }
}

TEST (SearchSpace, ShortPatchReadsAsDefaults)
{
    auto patch = space().defaults();
    // Cuts the patch inside the pitch envelope, at index 100. Reads past the end have to fall back
    // to the defaults, and the encoding still covers the full catalogue.
    patch.resize (100);
    EXPECT_EQ (space().activity (patch), space().activity (space().defaults()));
    const auto e = space().encode (patch);
    EXPECT_EQ (e.values.size(), params::all().size());
    // encode() leaves the descriptor empty; it holds only what can be derived from the patch.
    EXPECT_TRUE (e.descriptor.empty());
}

TEST (SearchSpace, EncodingNormalisesEveryValue)
{
    const auto patch = defaultsWith ({ { "flt1_cutoff", 1000.0f }, { "oscA_oct", -3.0f }, { "master_level", 1.995f } });
    const auto e = space().encode (patch);
    // 1000 Hz is the skew centre of the cutoff, which maps to the middle of the range. The other
    // two values sit at their minimum and maximum, and master_level shows that globals are
    // normalised too.
    EXPECT_NEAR (e.values[static_cast<std::size_t> (at ("flt1_cutoff"))], 0.5f, 1e-6f);
    EXPECT_EQ (e.values[static_cast<std::size_t> (at ("oscA_oct"))], 0.0f);
    EXPECT_EQ (e.values[static_cast<std::size_t> (at ("master_level"))], 1.0f);
    EXPECT_EQ (e.active, space().activity (patch));
}

TEST (SearchSpace, GroupDistances)
{
    const auto& s = space();
    auto distances = [&] (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Prefilled with -1 so that a group left unwritten cannot pass for a distance of zero.
        std::vector<double> out (s.groups.size(), -1.0);
        s.groupDistances (s.encode (a), s.encode (b), out.data());
        return out;
    };
    const auto base = s.defaults();

    EXPECT_EQ (distances (base, base), std::vector<double> (13, 0.0));
    EXPECT_EQ (s.perceptualChange (s.encode (base), s.encode (base)), 0.0);

    // A choice that differs counts its full weight, however near the values.
    const auto table = distances (base, defaultsWith ({ { "oscA_table", 1.0f } }));
    // Distances are divided by the group's total weight, here 9.9, and oscA_table weighs 1.
    EXPECT_NEAR (table[0], 1.0 / 9.9, 1e-7);
    EXPECT_EQ (distances (base, defaultsWith ({ { "oscA_table", 7.0f } }))[0], table[0]);

    // A continuous value counts its squared normalised difference.
    EXPECT_NEAR (distances (base, defaultsWith ({ { "oscA_pos", 0.5f } }))[0], 0.25 / 9.9, 1e-7);

    // Switching oscillator B on makes its heard members count in full on one side: every member but
    // the warp amount and the three unison spreads, 9.9 - (0.5 + 0.5 + 0.15 + 0.15) = 8.6.
    const auto on = defaultsWith ({ { "oscB_on", 1.0f } });
    const auto oscB = distances (base, on);
    EXPECT_NEAR (oscB[1], 8.6 / 9.9, 1e-6);
    // The distance is symmetric: it does not matter which side has the oscillator switched on.
    EXPECT_EQ (distances (on, base), oscB);
    // Oscillator B defaults to filter 1, which oscillator A already feeds, so no parameter outside
    // the group changes between heard and silent.
    for (std::size_t g = 0; g < 13; ++g)
        if (g != 1)
        {
            EXPECT_EQ (oscB[g], 0.0) << g;
        }
    // perceptualChange gives the weighted sum without dividing by the group total, hence 8.6 and
    // not 8.6 / 9.9.
    EXPECT_NEAR (s.perceptualChange (s.encode (base), s.encode (on)), 8.6, 1e-6);

    // Globals never count.
    EXPECT_EQ (distances (base, defaultsWith ({ { "master_level", 1.0f }, { "macro2", 1.0f } })), std::vector<double> (13, 0.0));
}

namespace
{
    std::string constructionError (const std::function<void (std::vector<params::ParamDef>&)>& spoil)
    {
        // A copy, so the damage stays within this call and the real catalogue is untouched.
        auto catalogue = params::all();
        spoil (catalogue);
        try
        {
            SearchSpace s (catalogue, params::lockGroups());
        }
        catch (const std::logic_error& e)
        {
            // Only logic_error is turned into text; an exception of another type escapes and fails
            // the test.
            return e.what();
        }
        return "no error";
    }

    params::ParamDef& entry (std::vector<params::ParamDef>& catalogue, const char* id)
    {
        // The position is looked up in the real catalogue, not in the copy, so it holds only while
        // the copy keeps its order. The id must be one that exists there.
        return catalogue[static_cast<std::size_t> (params::indexOf (id))];
    }
}

TEST (SearchSpace, InconsistentCatalogueIsReportedAtConstruction)
{
    // The unchanged catalogue has to build, otherwise the messages below would prove nothing about
    // the damage.
    EXPECT_EQ (constructionError ([] (auto&) {}), "no error");
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "oscA_pos").lockGroup = "oscD"; }),
               "parameter oscA_pos has an unknown lock group");
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "flt_routing").id = "flt_route"; }), "unknown parameter flt_routing");
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "macro4").id = "macro5"; }), "unknown parameter macro4");
    // With the route renamed, the source is reported by its on switch, the entry that identifies
    // it.
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "sub_route").id = "sub_destination"; }),
               "expected a route parameter at the end of sub_on");
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "oscB_route").id = "oscB_target"; }),
               "expected a route parameter at the end of oscB_on");
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "mtx1_src").choices[4] = "LFO One"; }),
               "matrix source indices are out of date");
    // Cutting the list to 11 leaves "None" to "Random" and removes the four macros, so a missing
    // source is caught as well as a renamed one.
    EXPECT_EQ (constructionError ([] (auto& c) { entry (c, "mtx1_src").choices.resize (11); }),
               "matrix source indices are out of date");
}

} // namespace quorvane::guess
