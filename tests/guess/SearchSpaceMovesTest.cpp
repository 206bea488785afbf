/*
 * Exercises the moves that turn one patch into another: single steps, nudges, perturbations,
 * shifts, morphs, section switches and jumps. Most tests run a move over many seeds and compare
 * input with result through changedIndices, checking either a rule that must hold for every seed
 * or a frequency within a tolerance. Randomness comes solely from the generator passed in, so
 * fixed seeds make the outcomes repeatable. Several tests also compare generator states, which
 * makes the number of draws a move consumes part of what is checked.
 */
#include "SearchSpaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace quorvane::guess
{

using namespace testing;

namespace
{
    // Gives the indices in ascending catalogue order, which the tests comparing whole lists rely
    // on. The comparison is exact, so even a rounding difference counts as a change. Both patches
    // must have the same length.
    std::vector<int> changedIndices (const std::vector<float>& before, const std::vector<float>& after)
    {
        std::vector<int> changed;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (! (before[i] == after[i]))
                changed.push_back (static_cast<int> (i));
        return changed;
    }

    // Lists every group index from 0 up, locked or silent ones included, so the move itself has to
    // filter out what it may not touch.
    std::vector<int> allGroups()
    {
        std::vector<int> groups (space().groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g)
            groups[g] = static_cast<int> (g);
        return groups;
    }

    // A step's size is (0.3 + 0.7 u1) * scale and it goes down when u2 < 0.5: the scale that makes the
    // first step of this seed exactly `delta` long.
    double scaleFor (std::uint64_t seed, double delta)
    {
        // Draws from its own generator, so the caller must start a fresh one with the same seed
        // for the step itself. With u1 = 0.5 and a delta of 0.1 the scale is 0.1 / 0.65, about
        // 0.154. The sign of delta is dropped because the seed decides the direction.
        MersenneTwister64 g (seed);
        return std::abs (delta) / (0.3 + 0.7 * uniformDraw (g));
    }

    // The direction is the second draw of a step, so two draws have to be examined even though the
    // condition ignores the first.
    std::uint64_t upwardStepSeed() { return seedWhere ([] (const auto& u) { return u[1] >= 0.5; }, 2); }
    std::uint64_t downwardStepSeed() { return seedWhere ([] (const auto& u) { return u[1] < 0.5; }, 2); }
}

TEST (SearchSpaceMoves, StepTurnsBackAtTheEndOfTheRange)
{
    const auto seed = upwardStepSeed();
    auto patch = defaultsWith ({ { "oscA_pos", 0.95f } });
    MersenneTwister64 g (seed);
    // Upwards, 0.95 + 0.1 would pass the end at 1, so the step is taken downwards in full and
    // lands on 0.85. Clamping would give 1.0 and mirroring the overshoot would give 0.95, so the
    // expected value tells the three apart.
    EXPECT_TRUE (space().step (patch, at ("oscA_pos"), scaleFor (seed, 0.1), g));
    EXPECT_NEAR (value (patch, "oscA_pos"), 0.85f, 1e-6f);

    // Starting exactly at the top, the value has to go down whichever direction the seed draws,
    // and the step has to report a change.
    for (std::uint64_t s = 1; s <= 20; ++s)
    {
        auto top = defaultsWith ({ { "oscA_pos", 1.0f } });
        MersenneTwister64 generator (s);
        EXPECT_TRUE (space().step (top, at ("oscA_pos"), 0.2, generator));
        EXPECT_LT (value (top, "oscA_pos"), 1.0f);
    }
}

TEST (SearchSpaceMoves, StepMovesWholeNumbersAtLeastOneUnit)
{
    // oscA_oct runs -3 ... 3: a step of 0.01 (0.06 octaves) rounds back to where it started.
    {
        // Turned back, the step reaches about 2.94, which rounds to 3 again; the minimum of one
        // unit then makes it 2.
        auto patch = defaultsWith ({ { "oscA_oct", 3.0f } });
        MersenneTwister64 g (upwardStepSeed()); // turned back at the top
        EXPECT_TRUE (space().step (patch, at ("oscA_oct"), 0.01, g));
        EXPECT_EQ (value (patch, "oscA_oct"), 2.0f);
    }
    {
        auto patch = defaultsWith ({ { "oscA_oct", 2.0f } });
        MersenneTwister64 g (upwardStepSeed());
        EXPECT_TRUE (space().step (patch, at ("oscA_oct"), 0.01, g));
        EXPECT_EQ (value (patch, "oscA_oct"), 3.0f);
    }
    {
        // Going down reaches at most -2.06, which rounds to -2, so the value is pushed one unit
        // further in the drawn direction.
        auto patch = defaultsWith ({ { "oscA_oct", -2.0f } });
        MersenneTwister64 g (downwardStepSeed());
        EXPECT_TRUE (space().step (patch, at ("oscA_oct"), 0.01, g));
        EXPECT_EQ (value (patch, "oscA_oct"), -3.0f);
    }
}

TEST (SearchSpaceMoves, MoveAtTheTopOfAWholeNumberGoesDownWithoutASecondDraw)
{
    auto patch = defaultsWith ({ { "oscA_oct", 3.0f } });
    // Both generators start in the same state. Advancing one by hand and comparing afterwards
    // shows how many outputs the move consumed.
    MersenneTwister64 g (1), oneAhead (1);
    oneAhead();
    EXPECT_TRUE (space().move (patch, at ("oscA_oct"), 0.01, g));
    EXPECT_EQ (value (patch, "oscA_oct"), 2.0f);
    EXPECT_EQ (g, oneAhead);

    // In the middle of the range both neighbours fit, and a second draw decides.
    auto middle = defaultsWith ({ { "oscA_oct", 0.0f } });
    MersenneTwister64 h (1), twoAhead (1);
    twoAhead();
    twoAhead();
    EXPECT_TRUE (space().move (middle, at ("oscA_oct"), 0.01, h));
    // Either neighbour is accepted, because the direction depends on the seed.
    EXPECT_EQ (std::abs (value (middle, "oscA_oct")), 1.0f);
    EXPECT_EQ (h, twoAhead);
}

TEST (SearchSpaceMoves, NothingToMoveLeavesPatchAndGeneratorAlone)
{
    const auto patch = space().defaults();
    // Locks exactly the groups that could move in this patch, so the calls below are offered all
    // groups and still find nothing to change.
    auto locked = noLocks();
    for (int g : space().movableGroups (patch, noLocks()))
        locked[static_cast<std::size_t> (g)] = true;

    MersenneTwister64 g (3);
    const auto before = g;
    EXPECT_EQ (space().nudge (patch, allGroups(), 0.3, locked, g), patch);
    EXPECT_EQ (space().nudge (patch, {}, 0.3, noLocks(), g), patch);
    EXPECT_EQ (space().perturb (patch, allGroups(), 0.3, 0.5, locked, g), patch);
    // Only switches and choices are heard in these groups.
    EXPECT_EQ (space().nudge (patch, { 1, 2, 3, 12 }, 0.3, noLocks(), g), patch);

    auto everything = SearchSpace::LockBits (13, true);
    EXPECT_EQ (space().switchSection (patch, everything, g), patch);
    // Covers all the calls above at once: a single draw in any of them would make the states
    // differ. An early return must therefore come before the first draw.
    EXPECT_EQ (g, before);

    // A jump first draws whether to try a section switch; with everything locked that is all it draws.
    auto oneAhead = before;
    oneAhead();
    EXPECT_EQ (space().jump (patch, everything, g), patch);
    EXPECT_EQ (g, oneAhead);
}

TEST (SearchSpaceMoves, NudgeChangesOneToSixContinuousOrSteppedParameters)
{
    std::map<std::size_t, int> counts;
    for (std::uint64_t seed = 1; seed <= 400; ++seed)
    {
        // The generator that made the random patch goes on into the nudge, so one seed fixes the
        // whole case.
        MersenneTwister64 g (seed);
        const auto patch = randomPatch (g);
        const auto result = space().nudge (patch, allGroups(), 0.3, noLocks(), g);
        const auto changed = changedIndices (patch, result);
        ASSERT_LE (changed.size(), 6u);
        ++counts[changed.size()];

        // Activity is taken from the patch before the nudge, as that is what the choice of
        // parameters has to be based on.
        const auto active = space().activity (patch);
        for (int p : changed)
        {
            EXPECT_EQ (space().categorical[static_cast<std::size_t> (p)], 0);
            EXPECT_EQ (active[static_cast<std::size_t> (p)], 1) << params::all()[static_cast<std::size_t> (p)].id;
        }
    }
    // One change 40 % of the time, two 30 %, three 20 %, more 10 %.
    EXPECT_NEAR (counts[1], 160, 40);
    // The expected counts are the shares of 400 runs, for example 0.4 * 400 = 160. The tolerance
    // of 40 is about four standard deviations, wide enough for chance but not for a changed
    // distribution.
    EXPECT_NEAR (counts[2], 120, 40);
    EXPECT_GT (counts[4] + counts[5] + counts[6], 10);
}

TEST (SearchSpaceMoves, NudgePicksWholeNumbersAtAThirdOfTheirWeight)
{
    // With the sub on, its group offers shape 0.5, octave 1.0 (a whole number: 0.3), level 1.0 and
    // pan 0.15. A nudge that changes one parameter picks the octave with 0.3 / 1.95 of the chances.
    const auto patch = defaultsWith ({ { "sub_on", 1.0f } });
    int single = 0, octave = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto changed = changedIndices (patch, space().nudge (patch, { 3 }, 0.3, noLocks(), g));
        // Nudges with several changes are left out: once one parameter is taken the others'
        // chances shift, so the plain ratio of weights holds for a single pick only.
        if (changed.size() != 1)
            continue;
        ++single;
        octave += changed.front() == at ("sub_oct");
    }
    // About 40 % of 2000 runs, some 800, should change one parameter. The limit keeps the sample
    // large enough for the tolerance and the division below away from zero.
    ASSERT_GT (single, 500);
    // The weights add up to 0.5 + 0.3 + 1.0 + 0.15 = 1.95, so the expected share is about 0.154.
    // At full weight the octave would reach 1.0 / 2.65, about 0.377.
    EXPECT_NEAR (static_cast<double> (octave) / single, 0.3 / 1.95, 0.04);
}

TEST (SearchSpaceMoves, PerturbWithProbabilityZeroStillChangesOne)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto patch = space().defaults();
        const auto result = space().perturb (patch, allGroups(), 0.2, 0.0, noLocks(), g);
        // With probability 0 no parameter is chosen by chance, so the one change comes from a
        // fallback, and it has to be large enough to show.
        EXPECT_EQ (changedIndices (patch, result).size(), 1u);
    }
}

TEST (SearchSpaceMoves, ShiftFollowsTheDirectionWhereHeardAndUnlocked)
{
    const auto patch = defaultsWith ({ { "oscA_pos", 0.2f } });
    // The direction has one entry per catalogue parameter, and zero entries leave their parameter
    // alone.
    std::vector<float> direction (params::all().size(), 0.0f);
    direction[static_cast<std::size_t> (at ("oscA_pos"))] = 0.5f;
    direction[static_cast<std::size_t> (at ("flt1_res"))] = -1.0f;
    direction[static_cast<std::size_t> (at ("oscB_pos"))] = 0.5f;    // not heard
    direction[static_cast<std::size_t> (at ("oscA_table"))] = 0.5f;  // a choice
    direction[static_cast<std::size_t> (at ("master_level"))] = 0.5f; // global

    const auto result = space().shifted (patch, direction, 0.4, noLocks());
    // The shift is direction times amount: 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_NEAR (value (result, "oscA_pos"), 0.4f, 1e-6f);
    EXPECT_EQ (value (result, "flt1_res"), 0.0f); // clamped at the bottom
    // The complete list is compared, so the three entries marked above as unheard, choice and
    // global must have had no effect.
    EXPECT_EQ (changedIndices (patch, result), (std::vector<int> { at ("oscA_pos"), at ("flt1_res") }));

    auto locks = noLocks();
    // Group 4 holds the resonance of filter 1, so locking it leaves the oscillator position as the
    // only change.
    locks[4] = true;
    EXPECT_EQ (changedIndices (patch, space().shifted (patch, direction, 0.4, locks)), std::vector<int> { at ("oscA_pos") });

    // Cuts the vector off just before oscA_pos, which also drops the later flt1_res. A direction
    // shorter than the catalogue must be accepted and here changes nothing.
    direction.resize (static_cast<std::size_t> (at ("oscA_pos")));
    EXPECT_EQ (space().shifted (patch, direction, 0.4, noLocks()), patch);
}

TEST (SearchSpaceMoves, MorphEnds)
{
    const auto a = defaultsWith ({ { "oscA_pos", 0.3f }, { "oscA_table", 4.0f }, { "flt1_cutoff", 500.0f }, { "master_level", 1.5f } });
    const auto b = defaultsWith ({ { "oscA_pos", 0.9f }, { "oscA_table", 2.0f }, { "master_level", 0.2f }, { "oscB_on", 1.0f } });

    const auto start = space().morph (a, b, 0.0);
    EXPECT_FLOAT_EQ (value (start, "oscA_pos"), 0.3f);
    // The tolerance allows for rounding when the cutoff is converted to the normalised range and
    // back.
    EXPECT_NEAR (value (start, "flt1_cutoff"), 500.0f, 0.01f);
    EXPECT_EQ (value (start, "oscA_table"), 4.0f);
    EXPECT_EQ (value (start, "oscB_on"), 0.0f); // no reconciliation at the ends
    // Globals come from the second patch even at position 0, where the other values are those of
    // the first.
    EXPECT_EQ (value (start, "master_level"), 0.2f);

    const auto middle = space().morph (a, b, 0.5);
    // Choices cannot be blended, so they jump to the second patch at 0.5 inclusive; 0.49 below
    // still gives the first patch's table.
    EXPECT_EQ (value (middle, "oscA_table"), 2.0f);
    EXPECT_NEAR (value (middle, "oscA_pos"), 0.6f, 1e-6f);
    EXPECT_EQ (value (space().morph (a, b, 0.49), "oscA_table"), 4.0f);
}

TEST (SearchSpaceMoves, MorphFadesASectionHeardAtOneEndOnly)
{
    const auto a = defaultsWith ({ { "oscB_on", 1.0f }, { "oscB_table", 3.0f }, { "oscB_oct", -2.0f }, { "oscB_pos", 0.7f },
                                   { "oscB_level", 0.8f }, { "oscB_route", 1.0f } });
    const auto b = defaultsWith ({ { "oscB_pos", 0.1f } });

    const auto quarter = space().morph (a, b, 0.25);
    EXPECT_EQ (value (quarter, "oscB_on"), 1.0f);
    EXPECT_EQ (value (quarter, "oscB_table"), 3.0f);
    EXPECT_EQ (value (quarter, "oscB_oct"), -2.0f);
    EXPECT_EQ (value (quarter, "oscB_route"), 1.0f);
    // The silent end's 0.1 is ignored. Blending would give 0.7 - 0.25 * 0.6 = 0.55 and change the
    // sound of the section while it fades.
    EXPECT_EQ (value (quarter, "oscB_pos"), 0.7f);
    // Only the level moves, towards zero and not towards the other patch's stored level: 0.75 *
    // 0.8 = 0.6.
    EXPECT_FLOAT_EQ (value (quarter, "oscB_level"), 0.75f * 0.8f);

    const auto threeQuarters = space().morph (b, a, 0.75); // on at the far end: fades in
    EXPECT_EQ (value (threeQuarters, "oscB_on"), 1.0f);
    EXPECT_FLOAT_EQ (value (threeQuarters, "oscB_level"), 0.75f * 0.8f);

    // The delay's level member is its mix.
    const auto withDelay = defaultsWith ({ { "fxDelay_on", 1.0f }, { "fxDelay_mix", 0.4f } });
    // Halfway, the mix is half of the sounding end's 0.4, whatever mix the silent end stores.
    EXPECT_FLOAT_EQ (value (space().morph (withDelay, space().defaults(), 0.5), "fxDelay_mix"), 0.2f);
}

TEST (SearchSpaceMoves, SwitchSectionNeverSilencesTheOnlySource)
{
    // Only oscillator A sounds: it weighs 0, the four silent sources 3 each, filters and effects 1.
    std::map<int, int> switched;
    const auto patch = space().defaults();
    for (std::uint64_t seed = 1; seed <= 3600; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto result = space().switchSection (patch, noLocks(), g);
        EXPECT_EQ (value (result, "oscA_on"), 1.0f);
        for (int on : { at ("oscB_on"), at ("sub_on"), at ("flt1_on"), at ("fxReverb_on") })
            if (result[static_cast<std::size_t> (on)] != patch[static_cast<std::size_t> (on)])
                ++switched[on];
    }
    // The expected counts correspond to a total weight of 18: a silent source has 3 / 18 of 3600
    // runs, which is 600, and a filter or effect 1 / 18, which is 200.
    EXPECT_NEAR (switched[at ("oscB_on")], 600, 90);
    EXPECT_NEAR (switched[at ("sub_on")], 600, 90);
    EXPECT_NEAR (switched[at ("flt1_on")], 200, 50);
    EXPECT_NEAR (switched[at ("fxReverb_on")], 200, 50);

    // With the sub sounding too, either may go.
    const auto two = defaultsWith ({ { "sub_on", 1.0f } });
    // Once two sources sound, neither is the last one, so each must be seen switched off at least
    // once in the 200 runs.
    bool oscAOff = false, subOff = false;
    for (std::uint64_t seed = 1; seed <= 200; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto result = space().switchSection (two, noLocks(), g);
        oscAOff = oscAOff || value (result, "oscA_on") == 0.0f;
        subOff = subOff || value (result, "sub_on") == 0.0f;
    }
    EXPECT_TRUE (oscAOff && subOff);
}

TEST (SearchSpaceMoves, SwitchedOnSourceIsHeardAndKeepsItsRoute)
{
    // Starts with the sub's level and the reverb's mix at zero, so that a correction made while
    // switching on shows in the result.
    const auto patch = defaultsWith ({ { "sub_level", 0.0f }, { "sub_route", 1.0f }, { "fxReverb_mix", 0.0f } });
    int subs = 0, quietReverbs = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto result = space().switchSection (patch, noLocks(), g);
        if (value (result, "sub_on") == 1.0f)
        {
            ++subs;
            EXPECT_EQ (value (result, "sub_route"), 1.0f);
            // The level was 0, so a value between 0.35 and 0.8 of the normalised range can only
            // have been set by the switch.
            EXPECT_GE (normalisedOf (result, "sub_level"), 0.35f);
            EXPECT_LE (normalisedOf (result, "sub_level"), 0.8f);
        }
        if (value (result, "fxReverb_on") == 1.0f && value (result, "fxReverb_mix") < 0.35f)
            ++quietReverbs; // an effect's mix gets no level correction
    }
    // Makes sure the checks inside the loop ran often enough to mean something.
    EXPECT_GT (subs, 20);
    EXPECT_GT (quietReverbs, 0);
}

TEST (SearchSpaceMoves, JumpAvoidsPerformanceSourcesAndMakesSlotsHeard)
{
    auto locks = SearchSpace::LockBits (13, true);
    locks[11] = false; // only the matrix may change
    const auto patch = space().defaults();
    int newSources = 0;

    for (std::uint64_t seed = 1; seed <= 1500; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto result = space().jump (patch, locks, g);
        for (std::size_t s = 0; s < space().slots.size(); ++s)
        {
            const auto& slot = space().slots[s];
            const float src = result[static_cast<std::size_t> (slot.src)];
            // An untouched slot keeps whatever the patch held, so the rules below apply to newly
            // chosen sources only.
            if (src == patch[static_cast<std::size_t> (slot.src)])
                continue;
            EXPECT_TRUE (src < 8.0f || src == 10.0f) << "slot " << s + 1 << " source " << src;
            // A source of 0 means the slot is now empty, and its destination and amount do not
            // matter. The sources are whole numbers stored as floats, hence the comparison with
            // 0.5.
            if (src >= 0.5f)
            {
                ++newSources;
                EXPECT_GE (result[static_cast<std::size_t> (slot.dst)], 1.0f);
                // The amount may have either sign, so its size is what has to lie between 0.2 and
                // 0.7.
                const float amount = std::abs (result[static_cast<std::size_t> (slot.amt)]);
                EXPECT_GE (amount, 0.2f);
                EXPECT_LE (amount, 0.7f);
            }
        }
    }
    EXPECT_GT (newSources, 100);
}

TEST (SearchSpaceMoves, MovableGroupsOfTheDefaults)
{
    const auto patch = space().defaults();
    EXPECT_EQ (space().movableGroups (patch, noLocks()), (std::vector<int> { 0, 4, 6, 8, 11 }));
    auto locks = noLocks();
    locks[4] = true;
    // Locking removes just that group and leaves the others in ascending order.
    EXPECT_EQ (space().movableGroups (patch, locks), (std::vector<int> { 0, 6, 8, 11 }));
}

// Over many random patches and lock sets, no move touches a locked group or a global parameter,
// and every result is a full patch of values within their ranges.
TEST (SearchSpaceMoves, MovesRespectLocksAndGlobals)
{
    const auto& catalogue = params::all();
    for (std::uint64_t seed = 1; seed <= 300; ++seed)
    {
        MersenneTwister64 g (seed);
        const auto patch = randomPatch (g);
        const auto other = randomPatch (g);
        auto locks = noLocks();
        // Locks each group with a chance of 40 %, so most seeds mix locked and free groups.
        for (std::size_t k = 0; k < locks.size(); ++k)
            locks[k] = uniformDraw (g) < 0.4;

        std::vector<float> direction (catalogue.size());
        for (auto& d : direction)
            d = static_cast<float> (uniformDraw (g) - 0.5);
        const auto movable = space().movableGroups (patch, locks);

        // The entries of a braced list are evaluated from first to last, so the moves draw from
        // the shared generator in a fixed order. Each starts from the same unmodified patch.
        const std::pair<const char*, std::vector<float>> results[] = {
            { "nudge", space().nudge (patch, allGroups(), 0.4, locks, g) },
            { "nudge movable", space().nudge (patch, movable, 0.1, locks, g) },
            { "perturb", space().perturb (patch, allGroups(), 0.3, 0.5, locks, g) },
            { "shifted", space().shifted (patch, direction, 0.7, locks) },
            { "switchSection", space().switchSection (patch, locks, g) },
            { "jump", space().jump (patch, locks, g) },
        };

        for (const auto& [what, result] : results)
        {
            ASSERT_EQ (result.size(), catalogue.size()) << what;
            for (int p : changedIndices (patch, result))
            {
                const auto i = static_cast<std::size_t> (p);
                const int group = space().groupOf[i];
                // Has to come before the lock lookup: a global's negative group would turn into a
                // huge index when cast to size_t.
                ASSERT_GE (group, 0) << what << " changed global " << catalogue[i].id;
                ASSERT_FALSE (locks[static_cast<std::size_t> (group)]) << what << " changed locked " << catalogue[i].id;
                ASSERT_GE (result[i], catalogue[i].minValue) << what << " " << catalogue[i].id;
                ASSERT_LE (result[i], catalogue[i].maxValue) << what << " " << catalogue[i].id;
            }
        }

        // morph keeps the globals of its second patch.
        const auto morphed = space().morph (patch, other, uniformDraw (g));
        for (std::size_t i = 0; i < catalogue.size(); ++i)
            if (space().groupOf[i] < 0)
            {
                ASSERT_EQ (morphed[i], other[i]) << catalogue[i].id;
            }
    }
}

TEST (SearchSpaceMoves, MovesFollowTheGeneratorTheyAreGiven)
{
    // A move is a function of its inputs and the generator's state, and it consumes what it draws:
    // equal states give equal patches and equal states afterwards, one draw apart gives other patches.
    MersenneTwister64 a (99), b (99), ahead (99);
    ahead();
    const auto patch = space().archetype (Archetype::Lead);
    int differing = 0;
    for (int round = 0; round < 20; ++round)
    {
        // Copied before the moves, so that the comparison after them shows the generator has
        // advanced.
        const auto before = a;
        const auto jumped = space().jump (patch, noLocks(), a);
        const auto nudged = space().nudge (patch, allGroups(), 0.3, noLocks(), a);
        EXPECT_NE (a, before);
        // The calls on b must follow the same order as those on a, as the nudge starts from the
        // state the jump leaves behind.
        EXPECT_EQ (space().jump (patch, noLocks(), b), jumped);
        EXPECT_EQ (space().nudge (patch, allGroups(), 0.3, noLocks(), b), nudged);
        differing += space().jump (patch, noLocks(), ahead) != jumped;
        differing += space().nudge (patch, allGroups(), 0.3, noLocks(), ahead) != nudged;
    }
    EXPECT_EQ (a, b);
    // The loop makes 40 comparisons. Different draws may now and then lead to the same patch, so
    // not all of them are required to differ.
    EXPECT_GT (differing, 30);
}

} // namespace quorvane::guess
