#include "guess/Draws.h"
#include "guess/MersenneTwister64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

namespace quorvane::guess
{

namespace
{
    // MT19937-64 output tempering, written out independently of the generator under test.
    std::uint64_t temper (std::uint64_t z)
    {
        z ^= (z >> 29) & 0x5555555555555555ull;
        z ^= (z << 17) & 0x71D67FFFEDA60000ull;
        z ^= (z << 37) & 0xFFF7EEE000000000ull;
        return z ^ (z >> 43);
    }

    std::vector<std::uint64_t> words (const std::string& text)
    {
        std::istringstream in (text);
        std::vector<std::uint64_t> result;
        for (std::uint64_t w; in >> w;)
            result.push_back (w);
        return result;
    }

    MersenneTwister64 advanced (std::uint64_t seed, int draws)
    {
        MersenneTwister64 g (seed);
        for (int i = 0; i < draws; ++i)
            g();
        return g;
    }
}

TEST (MersenneTwister64, MatchesTheStandardGenerator)
{
    for (std::uint64_t seed : { std::uint64_t { 1 }, std::uint64_t { 0 }, MersenneTwister64::defaultSeed, ~std::uint64_t { 0 } })
    {
        MersenneTwister64 ours (seed);
        std::mt19937_64 standard (seed);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (ours(), standard()) << "seed " << seed << ", draw " << i;
    }

    MersenneTwister64 byDefault;
    std::mt19937_64 standardDefault;
    EXPECT_EQ (byDefault(), standardDefault());
}

TEST (MersenneTwister64, TextStartsWithTheSeededWords)
{
    const auto w = words (MersenneTwister64 (1).toText());
    ASSERT_EQ (w.size(), 312u);
    EXPECT_EQ (w[0], 1u);
    EXPECT_EQ (w[1], 6364136223846793006ull); // f * (1 ^ (1 >> 62)) + 1
}

TEST (MersenneTwister64, TextHoldsTheLast312WordsOldestFirst)
{
    // After any number of draws the state is the 312 most recent words, so tempering word k of the
    // text must reproduce output N - 312 + k of the standard generator.
    for (int drawn : { 312, 500, 1000 })
    {
        std::mt19937_64 standard (1);
        std::vector<std::uint64_t> outputs;
        for (int i = 0; i < drawn; ++i)
            outputs.push_back (standard());

        const auto text = advanced (1, drawn).toText();
        const auto w = words (text);
        ASSERT_EQ (w.size(), 312u);
        for (std::size_t k = 0; k < w.size(); ++k)
            ASSERT_EQ (temper (w[k]), outputs[outputs.size() - 312 + k]) << "after " << drawn << ", word " << k;

        EXPECT_EQ (text.find ("  "), std::string::npos);
        EXPECT_NE (text.back(), ' ');
    }
}

TEST (MersenneTwister64, RestoredGeneratorContinuesTheSameSequence)
{
    auto original = advanced (1, 777);
    MersenneTwister64 restored (42);
    ASSERT_TRUE (restored.fromText (original.toText()));
    EXPECT_EQ (restored, original);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (restored(), original());

    MersenneTwister64 spaced (3);
    auto text = original.toText();
    std::replace (text.begin(), text.end(), ' ', '\n');
    ASSERT_TRUE (spaced.fromText ("\t" + text + "\n"));
    EXPECT_EQ (spaced, original);
}

TEST (MersenneTwister64, UnreadableTextLeavesTheGeneratorAlone)
{
    const auto valid = advanced (7, 100).toText();
    const auto w = words (valid);
    std::string first311;
    for (std::size_t k = 0; k < 311; ++k)
        first311 += std::to_string (w[k]) + " ";

    const std::string cases[] = {
        "",
        "   ",
        first311,                                  // one number short
        valid + " 5",                              // one too many, such as a text with a position appended
        first311 + "-5",                           // negative
        first311 + "18446744073709551616",         // 2^64 does not fit
        first311 + "12abc",                        // trailing characters
        first311 + "x",
        first311 + "+12",
        [] { std::string zeros; for (int k = 0; k < 312; ++k) zeros += "0 "; return zeros; }(), // would only ever give zeros
    };

    for (const auto& text : cases)
    {
        auto g = advanced (9, 10);
        const auto before = g;
        EXPECT_FALSE (g.fromText (text)) << text.substr (0, 40);
        EXPECT_EQ (g, before);
    }
}

TEST (Draws, NormalConsumesTwoOutputsAndIsStandard)
{
    MersenneTwister64 g (1), twoAhead (1);
    standardNormal (g);
    twoAhead();
    twoAhead();
    EXPECT_EQ (g, twoAhead);

    double sum = 0.0, sumOfSquares = 0.0;
    constexpr int count = 50000;
    for (int i = 0; i < count; ++i)
    {
        const double z = standardNormal (g);
        sum += z;
        sumOfSquares += z * z;
    }
    EXPECT_NEAR (sum / count, 0.0, 0.02);
    EXPECT_NEAR (sumOfSquares / count, 1.0, 0.03);
}

TEST (Draws, AreTheDocumentedFunctionsOfTheGeneratorsOutputs)
{
    // A saved search replays its decisions only if every draw maps the outputs exactly so:
    // u = (x >> 11) 2^-53, an index floor(n u), and z = sqrt(-2 ln u1) cos(2 pi u2) with u1 drawn
    // first. A sine branch or swapped uniforms would pass any test of the distribution alone.
    std::mt19937_64 standard (7);
    auto nextUniform = [&standard] { return std::ldexp (static_cast<double> (standard() >> 11), -53); };
    MersenneTwister64 g (7);

    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ (uniformDraw (g), nextUniform()) << i;
        EXPECT_EQ (indexDraw (g, 7), static_cast<int> (std::floor (7.0 * nextUniform()))) << i;
        const double u1 = nextUniform();
        const double u2 = nextUniform();
        EXPECT_NEAR (standardNormal (g), std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * std::numbers::pi * u2), 1e-12) << i;
    }
}

TEST (Draws, IndexDrawStaysInRange)
{
    MersenneTwister64 g (5);
    std::vector<int> seen (3, 0);
    for (int i = 0; i < 3000; ++i)
    {
        const int index = indexDraw (g, 3);
        ASSERT_GE (index, 0);
        ASSERT_LT (index, 3);
        ++seen[static_cast<std::size_t> (index)];
    }
    for (int count : seen)
        EXPECT_GT (count, 900);
}

} // namespace quorvane::guess
