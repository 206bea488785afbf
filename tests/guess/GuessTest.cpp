#include "guess/Guess.h"

#include <gtest/gtest.h>

namespace quorvane::guess
{

TEST (Guess, DefaultIsAnUndescribedNudge)
{
    const Guess g;
    EXPECT_EQ (g.source, GuessSource::Nudge);
    EXPECT_EQ (g.source, 2);
    EXPECT_FALSE (g.archetype.has_value());
    for (float value : g.glyph)
        EXPECT_EQ (value, 0.0f);
}

TEST (Guess, CopyKeepsEveryField)
{
    Guess g;
    g.patch = { 0.5f, 1.0f, -3.0f };
    g.sound.values.assign (Descriptor::channelCount, -0.25f);
    g.glyph[10] = 0.7f;
    g.archetype = Archetype::Perc;
    g.changes = { { 2, 1.0f, -3.0f } };
    g.kind = 1;
    g.source = GuessSource::Hint;
    g.confidence = 0.4f;

    const Guess copy = g;
    EXPECT_EQ (copy, g);

    Guess otherArchetype = g;
    otherArchetype.archetype = Archetype::Pad;
    EXPECT_NE (otherArchetype, g);

    Guess otherChange = g;
    otherChange.changes[0].to = -2.0f;
    EXPECT_NE (otherChange, g);
}

} // namespace quorvane::guess
