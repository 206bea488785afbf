/*
 * Checks the archetype patches, their names and order, and the numeric features that proxyFeatures
 * computes from a patch. The tests read the shared space() instance and build inputs with
 * defaultsWith, so a patch here is a full vector in catalogue order. Expected numbers are written
 * out literally, which ties them to the tables and formulas of SearchSpace: a change there has to
 * be matched here.
 */
#include "SearchSpaceFixture.h"

#include <gtest/gtest.h>

namespace quorvane::guess
{

using namespace testing;

TEST (SearchSpaceArchetypes, NamesAndOpeningOrder)
{
    // The position in this array is the archetype's numeric value, so renumbering the enum breaks
    // the loop below.
    const char* names[] = { "pad", "pluck", "bass", "perc", "lead", "fx" };
    for (int a = 0; a < 6; ++a)
        EXPECT_STREQ (SearchSpace::name (static_cast<Archetype> (a)), names[a]);
    // One past the last archetype and one below the first: both ends must give the placeholder.
    EXPECT_STREQ (SearchSpace::name (static_cast<Archetype> (6)), "?");
    EXPECT_STREQ (SearchSpace::name (static_cast<Archetype> (-1)), "?");

    EXPECT_EQ (SearchSpace::openingOrder(), (std::vector<Archetype> { Archetype::Pad, Archetype::Perc, Archetype::Bass,
                                                                      Archetype::Lead, Archetype::Pluck, Archetype::Fx }));
}

TEST (SearchSpaceArchetypes, DefaultsAreTheCatalogueDefaults)
{
    const auto patch = space().defaults();
    // Stops the test on a size mismatch, before the loop indexes the catalogue with positions of
    // the patch.
    ASSERT_EQ (patch.size(), params::all().size());
    for (std::size_t i = 0; i < patch.size(); ++i)
        EXPECT_EQ (patch[i], params::all()[i].defaultValue);
}

TEST (SearchSpaceArchetypes, PatchesDifferFromTheDefaultsByTheirTables)
{
    // Entries that repeat a default (perc's table and position and pitch decay, bass's attack and
    // drive) do not count as differences.
    struct Case
    {
        Archetype archetype;
        std::size_t differences;
        // One parameter checked by value, since the count alone would still match if a table entry
        // held a wrong number.
        const char* id;
        float value;
    };
    const Case cases[] = {
        { Archetype::Pad, 18, "oscB_oct", 1.0f },       { Archetype::Pluck, 12, "flt1_env", 0.55f },
        { Archetype::Bass, 15, "flt1_type", 1.0f },     { Archetype::Perc, 12, "env3_amount", 30.0f },
        { Archetype::Lead, 16, "lfo2_rateHz", 5.5f },   { Archetype::Fx, 14, "oscA_warpMode", 9.0f },
    };

    const auto defaults = space().defaults();
    for (const auto& c : cases)
    {
        const auto patch = space().archetype (c.archetype);
        std::size_t differences = 0;
        for (std::size_t i = 0; i < patch.size(); ++i)
        {
            differences += patch[i] != defaults[i];
            // A negative group marks a global parameter.
            if (space().groupOf[i] < 0)
            {
                EXPECT_EQ (patch[i], defaults[i]) << "archetypes leave the globals alone";
            }
        }
        EXPECT_EQ (differences, c.differences) << SearchSpace::name (c.archetype);
        EXPECT_EQ (value (patch, c.id), c.value) << SearchSpace::name (c.archetype);
    }

    EXPECT_EQ (value (space().archetype (Archetype::Perc), "env1_attack"), 0.0005f);
    // Numbers outside the enum, above or below, fall back to the pad patch.
    EXPECT_EQ (space().archetype (static_cast<Archetype> (7)), space().archetype (Archetype::Pad));
    EXPECT_EQ (space().archetype (static_cast<Archetype> (-3)), space().archetype (Archetype::Pad));
}

TEST (SearchSpaceArchetypes, ProxyFeatures)
{
    const auto defaults = space().proxyFeatures (space().defaults());
    EXPECT_FLOAT_EQ (defaults[0], 0.75f); // filter 1 open at 20 kHz, table position 0
    EXPECT_EQ (defaults[1], 0.0f);
    EXPECT_NEAR (defaults[2], 0.627f, 0.001f);
    EXPECT_NEAR (defaults[3], 0.783f, 0.001f);
    EXPECT_EQ (defaults[4], 1.0f);

    EXPECT_FLOAT_EQ (space().proxyFeatures (defaultsWith ({ { "flt1_on", 0.0f } }))[0], 0.85f);

    // Noise at full level, phase modulation at full depth and the noise table add up past 1.
    const auto noisy = space().proxyFeatures (defaultsWith ({ { "noise_on", 1.0f }, { "noise_level", 1.0f },
                                                              { "oscA_warpMode", 10.0f }, { "oscA_warp", 1.0f },
                                                              { "oscA_table", 6.0f }, { "env3_amount", -48.0f } }));
    EXPECT_EQ (noisy[1], 1.0f);
    // By the formula used for partly below, a second feature of 1 leaves 1 - 0.9 = 0.1, and the
    // negative envelope amount has to use up that rest.
    EXPECT_EQ (noisy[4], 0.0f);

    const auto partly = space().proxyFeatures (defaultsWith ({ { "noise_on", 1.0f }, { "noise_level", 0.2f },
                                                               { "oscA_warpMode", 8.0f }, { "oscA_warp", 1.0f },
                                                               { "env3_amount", 24.0f } }));
    EXPECT_FLOAT_EQ (partly[1], 0.17f);
    // Works out as 1 - 0.153 - 0.15 = 0.697.
    EXPECT_FLOAT_EQ (partly[4], 1.0f - 0.9f * 0.17f - 0.15f);

    const auto slow = space().proxyFeatures (defaultsWith ({ { "env1_attack", 10.0f } }));
    EXPECT_EQ (slow[2], 0.0f); // 1 - 1.4, clamped
}

} // namespace quorvane::guess
