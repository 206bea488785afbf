/*
 * Checks the conversion between plain parameter values and their normalised 0..1 form, in both
 * directions: clamping, exact ends, skew centres, rounding of whole-number entries and the round
 * trip. Most tests look up a catalogue definition through entry() or walk the whole table with
 * all(), then pass it to toNormalised or fromNormalised. The table is shared but only read here,
 * so the tests need no particular order. Exact comparison is used where a result must hit a
 * specific float, and a scaled tolerance where skewed arithmetic may round.
 */
#include "params/Catalogue.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using quorvane::params::all;
using quorvane::params::fromNormalised;
using quorvane::params::indexOf;
using quorvane::params::ParamDef;
using quorvane::params::toNormalised;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// An unknown id fails the test without ending it, because EXPECT_GE is non-fatal. The index is
// then raised to 0, so the caller carries on with the first entry instead of a huge index made
// from a negative one.
const ParamDef& entry (const std::string& id)
{
    const int index = indexOf (id);
    EXPECT_GE (index, 0) << id;
    return all().at (static_cast<std::size_t> (std::max (index, 0)));
}

struct Case
{
    std::string id;
    float input;
    float expected;
};

TEST (Normalisation, ToNormalisedClampsToTheUnitRange)
{
    // oscA_semi spans -12..12, so 6 gives (6 + 12) / 24 = 0.75 and -13 clamps to 0. NaN has no
    // natural end, so its result is pinned to the top, the same as for infinity.
    const std::vector<Case> cases {
        { "oscA_fine", -100.0f, 0.0f },     { "oscA_fine", 0.0f, 0.5f },         { "oscA_fine", 100.0f, 1.0f },
        { "oscA_fine", -250.0f, 0.0f },     { "oscA_fine", 250.0f, 1.0f },       { "flt1_cutoff", 5.0f, 0.0f },
        { "flt1_cutoff", 1.0e6f, 1.0f },    { "flt1_cutoff", -infinity, 0.0f },  { "flt1_cutoff", infinity, 1.0f },
        { "flt1_cutoff", nan, 1.0f },       { "oscA_semi", -13.0f, 0.0f },       { "oscA_semi", 6.0f, 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toNormalised (entry (c.id), c.input), c.expected) << c.id << " at " << c.input;
}

TEST (Normalisation, FromNormalisedClampsToTheRange)
{
    // Out-of-range and infinite inputs must give the end of the range itself, not a value
    // extrapolated past it. NaN goes to the maximum, matching the other direction.
    const std::vector<Case> cases {
        { "flt1_cutoff", -0.5f, 20.0f },      { "flt1_cutoff", 1.5f, 20000.0f }, { "flt1_cutoff", -infinity, 20.0f },
        { "flt1_cutoff", infinity, 20000.0f }, { "flt1_cutoff", nan, 20000.0f }, { "oscA_pan", -1.0f, -1.0f },
        { "oscA_pan", 2.0f, 1.0f },           { "voice_poly", -0.1f, 1.0f },     { "voice_poly", 7.0f, 32.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fromNormalised (entry (c.id), c.input), c.expected) << c.id << " at " << c.input;
}

TEST (Normalisation, EndsOfTheRangeAreExactForEveryEntry)
{
    // At 0 a skewed entry must not take log (0): the result is exactly the minimum.
    for (const auto& def : all())
    {
        EXPECT_EQ (fromNormalised (def, 0.0f), def.minValue) << def.id;
        EXPECT_EQ (fromNormalised (def, 1.0f), def.maxValue) << def.id;
        EXPECT_EQ (toNormalised (def, def.minValue), 0.0f) << def.id;
        EXPECT_EQ (toNormalised (def, def.maxValue), 1.0f) << def.id;
    }
}

TEST (Normalisation, SkewCentresMapToOneHalf)
{
    struct Centre
    {
        std::string id;
        float centre;
    };

    const std::vector<Centre> centres {
        { "oscA_uniDetune", 0.2f }, { "noise_decay", 0.2f },    { "flt1_cutoff", 1000.0f }, { "flt2_cutoff", 1000.0f },
        { "env1_attack", 0.1f },    { "env1_hold", 0.4f },      { "env1_decay", 0.3f },     { "env1_release", 0.3f },
        { "lfo1_rateHz", 2.0f },    { "lfo1_rise", 0.8f },      { "fxChorus_rate", 0.316228f },
        { "fxDelay_timeMs", 44.7214f }, { "fxReverb_decay", 2.0f }, { "voice_glide", 0.4f },
    };

    for (const auto& c : centres)
    {
        const auto& def = entry (c.id);
        // The tolerance is relative because centres run from 0.1 to 1000 and some are written to
        // six digits: it allows 0.002 at 1000 but only 2e-7 at 0.1.
        EXPECT_NEAR (def.skewCentre, c.centre, 2e-6f * c.centre) << c.id;
        EXPECT_NEAR (fromNormalised (def, 0.5f), c.centre, 2e-6f * c.centre) << c.id;
    }

    for (const auto& def : all())
    {
        // An exponent of exactly 1 marks a linear entry, which has no skew to check.
        if (def.skewExponent != 1.0f)
        {
            // Floats just below 0.5 are about 2.98e-8 apart and those above about 5.96e-8, so this
            // bound accepts one float below and none above.
            EXPECT_NEAR (toNormalised (def, def.skewCentre), 0.5f, 3e-8f) << def.id;
        }
    }

    // The attack centre lands one float below one half.
    for (const auto* id : { "env1_attack", "env2_attack", "env3_attack" })
        EXPECT_EQ (toNormalised (entry (id), entry (id).skewCentre), 0.49999997f) << id;

    EXPECT_EQ (toNormalised (entry ("flt1_cutoff"), 1000.0f), 0.5f);
}

TEST (Normalisation, IntegersRoundHalfAwayFromZero)
{
    // The halves tell rounding modes apart: 8.5 must give 9 and 16.5 must give 17, where
    // half-to-even would give 8 and 16. EXPECT_EQ treats -0 and 0 as equal, so the sign of zero is
    // not checked.
    const std::vector<Case> cases {
        { "oscA_oct", 0.25f, -2.0f },  // -1.5
        { "oscA_oct", 0.75f, 2.0f },   // 1.5
        { "oscA_oct", 0.5f, 0.0f },
        { "oscA_uniVoices", 0.5f, 9.0f }, // 8.5
        { "voice_poly", 0.5f, 17.0f },    // 16.5
        { "oscA_table", 0.5f, 4.0f },     // 3.5
        { "oscA_semi", 0.52f, 0.0f },     // 0.48
        { "oscA_semi", 0.48f, -0.0f },    // -0.48
        { "oscA_fine", 0.5025f, 0.5f },   // continuous: not rounded
    };

    for (const auto& c : cases)
    {
        const float plain = fromNormalised (entry (c.id), c.input);
        EXPECT_EQ (plain, c.expected) << c.id << " at " << c.input;
    }
}

TEST (Normalisation, RoundingStopsJustBelowOneHalf)
{
    // A whole-number 0..1 entry whose plain value equals its normalised one.
    ParamDef def;
    def.integer = true;

    // This is the largest float below 0.5. Adding 0.5 to it in float rounds up to 1, so rounding
    // by floor (x + 0.5) would wrongly give 1 here.
    EXPECT_EQ (fromNormalised (def, 0.49999997f), 0.0f);
    EXPECT_EQ (fromNormalised (def, 0.5f), 1.0f);

    // Over -17..17, 0.25 gives -17 + 34 * 0.25 = -8.5. Rounding it to -9 rules out both
    // half-to-even and half-up, which give -8.
    def.minValue = -17.0f;
    def.maxValue = 17.0f;
    EXPECT_EQ (fromNormalised (def, 0.75f), 9.0f);  // 8.5
    EXPECT_EQ (fromNormalised (def, 0.25f), -9.0f); // -8.5
}

TEST (Normalisation, AutomaticCentreOfARangeFromZero)
{
    // 8 % of the maximum, whatever the maximum: 0.4 s for a 0..5 s range.
    const auto& hold = entry ("env1_hold");
    EXPECT_NEAR (fromNormalised (hold, 0.5f), 0.4f, 1e-6f);
    // The exponent depends only on the centre's share of the range, so two entries with centres of
    // 0.4 and 0.8 can have the same one.
    EXPECT_EQ (hold.skewExponent, entry ("lfo1_rise").skewExponent);
    // The exponent e solves 0.08^e = 0.5, which gives about 0.274.
    EXPECT_NEAR (hold.skewExponent, std::log (0.5) / std::log (0.08), 1e-7);
}

TEST (Normalisation, ConversionsAreInversesAcrossTheRange)
{
    for (const auto& def : all())
    {
        for (int step = 0; step <= 20; ++step)
        {
            float plain = def.minValue + (def.maxValue - def.minValue) * static_cast<float> (step) / 20.0f;
            // A fractional value could not survive the trip through a whole-number entry, so the
            // sample is rounded first and must then come back exactly.
            if (def.integer)
                plain = std::round (plain);

            const float back = fromNormalised (def, toNormalised (def, plain));
            // Scaled by the larger end in magnitude, so a range reaching 20000 allows an error of
            // 0.04.
            const float tolerance = def.integer ? 0.0f : 2e-6f * std::max (std::abs (def.maxValue), std::abs (def.minValue));
            EXPECT_NEAR (back, plain, tolerance) << def.id << " at " << plain;
        }
    }
}

TEST (Normalisation, ReadingTheCatalogueAllocatesNothing)
{
    // Must stay ahead of the counter: the lookup also makes a temporary std::string, which may
    // allocate.
    const auto& cutoff = entry ("flt1_cutoff"); // builds the table first

    quorvane::testing::AllocationCounter counter;
    // Every result feeds this sum, which is checked at the end, so the measured calls have a
    // visible use.
    float sum = 0.0f;

    for (const auto& def : all())
        sum += fromNormalised (def, toNormalised (def, def.defaultValue));

    // Covers a lookup that succeeds and one for an id that is not in the table.
    sum += static_cast<float> (indexOf ("fxReverb_mix") + indexOf ("not_a_parameter"));
    sum += static_cast<float> (quorvane::params::lockGroups().size() + quorvane::params::modDestinationIds().size());
    sum += toNormalised (cutoff, 440.0f);

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

} // namespace
