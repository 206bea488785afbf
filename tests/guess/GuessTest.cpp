/*
 * Pins down the guess record as data that gets stored and compared. One test fixes the integer
 * behind each source code and the default source. The other builds a guess, copies it and alters
 * one detail at a time, so a field left out of the equality operator shows up as an unexpected
 * match.
 */
#include "guess/Guess.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace quorvane::guess
{

TEST (Guess, SourceCodesKeepTheirNumbers)
{
    // The codes travel as plain ints into saved searches and to the controller, which labels a
    // gallery by its Hint tiles: renumbering them would misread every saved guess.
    const std::pair<int, int> codes[] = {
        { GuessSource::Opening, 0 }, { GuessSource::Hint, 1 }, { GuessSource::Nudge, 2 }, { GuessSource::NudgeCurrent, 3 },
        { GuessSource::Jump, 4 }, { GuessSource::RandomArchetype, 5 }, { GuessSource::BorrowGroup, 6 },
        { GuessSource::FallbackNudge, 7 }, { GuessSource::Shift, 8 }, { GuessSource::FocusPerturb, 9 }, { GuessSource::SwitchSection, 10 },
    };
    for (const auto& [code, number] : codes)
        EXPECT_EQ (code, number);
    // The default is code 2 rather than 0, so a guess that was merely zeroed would read as an
    // Opening.
    EXPECT_EQ (Guess {}.source, GuessSource::Nudge);
}

TEST (Guess, EveryFieldTravelsWithACopyAndTakesPartInEquality)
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

    // Any one field changed makes another guess.
    const std::function<void (Guess&)> changes[] = {
        [] (Guess& x) { x.patch[1] = 0.9f; },
        [] (Guess& x) { x.sound.values[49] = 0.0f; },
        [] (Guess& x) { x.glyph[3] = 0.1f; },
        [] (Guess& x) { x.archetype = Archetype::Pad; },
        [] (Guess& x) { x.archetype.reset(); },
        [] (Guess& x) { x.changes[0].to = -2.0f; },
        [] (Guess& x) { x.changes[0].index = 3; },
        [] (Guess& x) { x.kind = 0; },
        [] (Guess& x) { x.source = GuessSource::Opening; },
        [] (Guess& x) { x.confidence = 0.5f; },
    };
    // Each change starts from a fresh copy, so a difference can come only from that one change,
    // and the printed index tells which one went unnoticed.
    for (std::size_t k = 0; k < std::size (changes); ++k)
    {
        Guess other = copy;
        changes[k] (other);
        EXPECT_NE (other, g) << "change " << k;
    }
}

} // namespace quorvane::guess
