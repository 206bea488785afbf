#pragma once

#include "SearchSpaceFixture.h"
#include "SyntheticDescriber.h"

#include "guess/GuessEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvane::guess::testing
{

inline const SyntheticDescriber& synthetic()
{
    static const SyntheticDescriber instance (space());
    return instance;
}

/** A describer that counts its batches, shared by an engine and all its copies. */
struct CountingDescriber
{
    std::shared_ptr<std::size_t> batches = std::make_shared<std::size_t> (0);
    std::shared_ptr<std::size_t> patches = std::make_shared<std::size_t> (0);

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
    ASSERT_GT (n, 0);
    EXPECT_LE (n, engine.settings.maxHistory);
    EXPECT_EQ (engine.encoded.size(), engine.history.size());
    EXPECT_GE (engine.current, 0);
    EXPECT_LT (engine.current, n);
    for (int index : { engine.previous, engine.lastGuess, engine.best })
    {
        EXPECT_GE (index, -1);
        EXPECT_LT (index, n);
    }
    for (const auto& e : engine.events)
    {
        EXPECT_GE (e.a, 0);
        EXPECT_LT (e.a, n);
        EXPECT_LT (e.b, n);
    }
    for (std::size_t i = 0; i < engine.history.size(); ++i)
        EXPECT_EQ (engine.encoded[i].values, space().encode (engine.history[i].patch).values) << "entry " << i;
}

/** The values of every parameter of a lock group. */
inline std::vector<float> groupValues (const std::vector<float>& patch, int group)
{
    std::vector<float> values;
    for (std::size_t p = 0; p < patch.size(); ++p)
        if (space().groupOf[p] == group)
            values.push_back (patch[p]);
    return values;
}

/** The values of every global parameter. */
inline std::vector<float> globalValues (const std::vector<float>& patch) { return groupValues (patch, -1); }

} // namespace quorvane::guess::testing
