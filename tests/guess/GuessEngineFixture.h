/*
 * Supplies the engine tests with describers to use as an engine's listener, with checks of the
 * engine's internal state and with readers for parts of a patch. The checks measure everything
 * again through space() and Perception and compare it exactly with what the engine keeps, so they
 * can follow any series of operations that adds, drops or renumbers entries.
 */
#pragma once

#include "SearchSpaceFixture.h"
#include "SyntheticDescriber.h"

#include "guess/GuessEngine.h"
#include "guess/Perception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::guess::testing
{

// Built on first use and then shared by all tests of the program.
inline const SyntheticDescriber& synthetic()
{
    static const SyntheticDescriber instance (space());
    return instance;
}

/** A describer that counts its batches, shared by an engine and all its copies. */
struct CountingDescriber
{
    // Shared pointers, because copying an engine copies its describer too: plain counters would
    // split up, and the test's own copy would miss the calls.
    std::shared_ptr<std::size_t> batches = std::make_shared<std::size_t> (0);
    std::shared_ptr<std::size_t> patches = std::make_shared<std::size_t> (0);

    // Can count although it is const, since only the numbers pointed to change, not the pointers.
    std::vector<Descriptor> operator() (const std::vector<const std::vector<float>*>& batch) const
    {
        ++*batches;
        *patches += batch.size();
        return synthetic() (batch);
    }
};

inline int groupIndex (const char* id) { return space().groupIndex (id); }

/** Every index the engine holds names an entry that exists, and the caches match the history. */
inline void expectConsistent (const GuessEngine& engine, const std::string& where = {})
{
    SCOPED_TRACE (where);
    const int n = static_cast<int> (engine.history.size());
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_GT (n, 0);
    EXPECT_LE (n, engine.settings.maxHistory);
    EXPECT_EQ (engine.encoded.size(), engine.history.size());
    EXPECT_GE (engine.current, 0);
    EXPECT_LT (engine.current, n);
    // These may be -1 for none, unlike current, which has to name an entry.
    for (int index : { engine.previous, engine.lastGuess, engine.best })
    {
        EXPECT_GE (index, -1);
        EXPECT_LT (index, n);
    }
    // Only the upper end of b is checked: a rating without a previous sound has -1 there.
    for (const auto& e : engine.events)
    {
        EXPECT_GE (e.a, 0);
        EXPECT_LT (e.a, n);
        EXPECT_LT (e.b, n);
    }
    for (std::size_t i = 0; i < engine.history.size(); ++i)
        EXPECT_EQ (engine.encoded[i].values, space().encode (engine.history[i].patch).values) << "entry " << i;
}

/** The engine's kept pair distances are, bit for bit, what measuring every pair afresh gives. */
inline void expectPairDistancesMatch (const GuessEngine& engine, const std::string& where = {})
{
    SCOPED_TRACE (where);
    const int n = static_cast<int> (engine.encoded.size());
    const auto groups = space().groups.size();
    // The parameter groups come first in a pair's channels, followed by the perception groups.
    const auto channels = groups + static_cast<std::size_t> (Perception::groupCount);
    ASSERT_EQ (engine.pairDistances.size(), n);
    ASSERT_EQ (engine.pairDistances.channels(), static_cast<int> (channels));

    std::vector<double> measured (channels);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
        {
            const auto& a = engine.encoded[static_cast<std::size_t> (i)];
            const auto& b = engine.encoded[static_cast<std::size_t> (j)];
            space().groupDistances (a, b, measured.data());
            // Writes behind the parameter distances, so one buffer holds the whole pair in the
            // engine's order.
            Perception::groupDistances (a.descriptor, b.descriptor, measured.data() + groups);
            // Each pair is measured once but looked up both ways round, as the distances must not
            // depend on the order of the entries.
            for (auto [first, second] : { std::pair { i, j }, std::pair { j, i } })
            {
                const double* kept = engine.pairDistances.pair (first, second);
                ASSERT_EQ (std::vector<double> (kept, kept + channels), measured) << "pair " << first << ", " << second;
            }
        }
}

/** The values of every parameter of a lock group. */
inline std::vector<float> groupValues (const std::vector<float>& patch, int group)
{
    std::vector<float> values;
    // Keeps the order of the parameters, so the results for two patches can be compared directly.
    // Global parameters have group -1.
    for (std::size_t p = 0; p < patch.size(); ++p)
        if (space().groupOf[p] == group)
            values.push_back (patch[p]);
    return values;
}

/** The values of every global parameter. */
inline std::vector<float> globalValues (const std::vector<float>& patch) { return groupValues (patch, -1); }

} // namespace quorvane::guess::testing
