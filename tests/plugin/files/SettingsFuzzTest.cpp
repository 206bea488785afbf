/*
 * Feeds a settings harness its own seeds and random corruptions of them, and expects an empty
 * string back from each run, any other text being the failure shown. One harness serves the whole
 * test, so its accepted and refused counts add up over all inputs and are checked only at the end.
 */
#include "fuzz/SettingsFuzzHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace quorvane
{

namespace
{
    /** Markup and spellings that have broken readers of outside text. */
    const std::string tokens[] = {
        "<", ">", "</", "/>", "\"", "'", "=", "&", "&amp;", "&lt;", "&#10;", "&#233;", "&#x1F600;", "&#0;", "&#55357;",
        "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE a [<!ENTITY e \"x\">]>", "&e;",
        "\xC0\xBC", "\xE0\x80\xBC", "\xF0\x80\x80\xBC", "\xC0\xA2", "\xED\xA0\x80", "\xEF\xBF\xBE", std::string ("\0", 1),
        "<VALUE name=\"x\" val=\"1\"/>", "<VALUE name=\"x\"><A b=\"1\"/></VALUE>", " val=\"", " name=\"", "filterState",
        "\t", "\r\n", "\xC3\xA9", " escaped=\"%\"", "%01", "%25", "%00", "%", "&#1;", "&#65534;", "audioSetup",
    };

    // Applies one to three edits to its own copy, each to the result of the one before, and stops
    // early once nothing is left.
    std::string mutated (std::string input, std::mt19937& random)
    {
        // `n` must be at least 1: with 0, `n - 1` would wrap to the largest size. The loop's empty
        // check guards this for `input.size()`.
        const auto pick = [&random] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
        for (auto steps = 1 + pick (3); steps > 0 && ! input.empty(); --steps)
        {
            const auto at = pick (input.size());
            switch (pick (4))
            {
                case 0: input[at] = static_cast<char> (input[at] ^ (1 << pick (8))); break;
                case 1: input.insert (at, tokens[pick (std::size (tokens))]); break;
                // A count past the end is cut to what remains, so erasing near the end is fine.
                case 2: input.erase (at, 1 + pick (40)); break;
                // Truncates; with `at` 0 the input becomes empty, which the harness then gets too.
                default: input.resize (at); break;
            }
        }
        return input;
    }

    std::string run (testing::SettingsFuzzHarness& harness, const std::string& input)
    {
        return harness.run (reinterpret_cast<const std::uint8_t*> (input.data()), input.size());
    }

    juce::File workFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quorvane-settings-fuzz", "", false);
    }
}

TEST (SettingsFuzz, SeedsAndMutationsOfThemAreReadWholeOrKeptAsideWhole)
{
    testing::SettingsFuzzHarness harness (workFolder());
    // A fixed seed repeats the same mutations on each run with the same standard library.
    std::mt19937 random (20261217);
    for (const auto& seed : testing::SettingsFuzzHarness::seeds())
    {
        ASSERT_EQ (run (harness, seed), "") << seed.substr (0, 80);
        for (int k = 0; k < 150; ++k)
        {
            const auto input = mutated (seed, random);
            ASSERT_EQ (run (harness, input), "") << input.substr (0, 400);
        }
    }
    // Both ways through: mutations that keep the form, and those that break it.
    EXPECT_GT (harness.acceptedInputs, 50);
    EXPECT_GT (harness.refusedInputs, 100);
}

} // namespace quorvane
