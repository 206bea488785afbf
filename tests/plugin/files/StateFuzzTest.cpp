/*
 * Feeds saved states, good and damaged, to a fuzz harness that reports for each input whether it
 * was accepted and which fault it showed, with empty text for none. One test replays stored
 * regression files and checks how some of them were read, one runs handmade seeds, and one mutates
 * real states with a seeded generator. Each test reuses one harness for its inputs, so a state is
 * loaded over whatever the inputs before it left. Counts at the end make sure the inputs got far
 * enough to test something.
 */
#include "fuzz/StateFuzzHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace quorvane
{

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    /** Values that have broken readers of saved states: non-numbers, negative and huge counts,
        byte fields whose size lies, and texts far longer than any field. */
    const char* const hostileTokens[] = {
        "nan", "-nan", "inf", "-inf", "1e309", "-1", "-2147483648", "2147483647", "4294967296", "",
        "-1.A", "2000000000.A", "20.AB", "728.", "0.", "1.A", "abc", "0x10", " 3", "3 ",
        "1,2,3,", ",,,", "9999999999999999999999", "0.000000", "-0",
    };

    /** The mutations that libFuzzer makes most often, plus the ones a hand-edited or damaged
        file shows: a value replaced in place, a cut, a length field that lies, a repeated element. */
    class Mutator
    {
    public:
        // The seed fixes the whole sequence of choices, so a failing input comes up again at the
        // same place in the next run of the same build.
        explicit Mutator (std::uint32_t seed) : random (seed) {}

        // Applies one to three random steps to its own copy, so the caller's bytes stay as they
        // were. A cut or an erasure can leave nothing, and the loop then stops, because picking an
        // index needs at least one byte.
        Bytes mutate (Bytes input)
        {
            const int steps = 1 + pick (3);
            for (int s = 0; s < steps && ! input.empty(); ++s)
            {
                switch (pick (7))
                {
                    // Flips exactly one bit of one byte, anywhere in the input, header included.
                    case 0: input[index (input)] ^= static_cast<std::uint8_t> (1u << pick (8)); break;
                    case 1: replaceAttributeValue (input); break;
                    // The new size is an index into the old bytes, so this always shortens the
                    // input, possibly to nothing. The length field is left alone and now claims
                    // more than is there.
                    case 2: input.resize (index (input)); break;
                    case 3: setLengthField (input); break;
                    // The byte goes in before an existing one, and the length field is not
                    // adjusted, unlike in the steps that work on ranges.
                    case 4: input.insert (input.begin() + static_cast<long> (index (input)), static_cast<std::uint8_t> (pick (256))); break;
                    case 5: repeatRange (input); break;
                    default: eraseRange (input); break;
                }
            }
            return input;
        }

    private:
        // Gives 0 to n - 1, both included. n must be at least 1, or the bounds of the distribution
        // would be reversed.
        int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }
        std::size_t index (const Bytes& b) { return static_cast<std::size_t> (pick (static_cast<int> (b.size()))); }

        void replaceAttributeValue (Bytes& b)
        {
            // The value of a random attribute: from an opening quote after '=' to the next quote.
            const auto start = index (b);
            // The search goes forward from the random start and does not wrap round, so a start
            // behind the last attribute leaves the input unchanged. Stopping one byte early keeps
            // the look at the following byte in range.
            for (auto i = start; i + 1 < b.size(); ++i)
            {
                if (b[i] != '=' || b[i + 1] != '"')
                    continue;
                const auto valueStart = i + 2;
                auto valueEnd = valueStart;
                // A value whose closing quote is missing, perhaps after an earlier cut, runs to
                // the end of the input.
                while (valueEnd < b.size() && b[valueEnd] != '"')
                    ++valueEnd;
                const std::string token = hostileTokens[pick (static_cast<int> (std::size (hostileTokens)))];
                b.erase (b.begin() + static_cast<long> (valueStart), b.begin() + static_cast<long> (valueEnd));
                b.insert (b.begin() + static_cast<long> (valueStart), token.begin(), token.end());
                // The token rarely has the length of the old value. With the length field
                // corrected, the input is not turned away for its size and the token can reach the
                // code that reads values.
                fixLengthField (b);
                return;
            }
        }

        void setLengthField (Bytes& b)
        {
            if (b.size() < 8)
                return;
            // Candidates are none, one, the largest unsigned value, the lowest negative one if
            // read as signed, the whole size, which is nine more than fixLengthField would write,
            // and a random smaller number.
            const std::uint32_t lengths[] = { 0u, 1u, 0xffffffffu, 0x80000000u, static_cast<std::uint32_t> (b.size()),
                                              static_cast<std::uint32_t> (pick (static_cast<int> (b.size()))) };
            const auto length = lengths[pick (6)];
            // Bytes 4 to 7 hold the length with the lowest byte first: 300, or 0x12c, is stored as
            // 2c 01 00 00.
            for (int k = 0; k < 4; ++k)
                b[4 + static_cast<std::size_t> (k)] = static_cast<std::uint8_t> (length >> (8 * k));
        }

        void fixLengthField (Bytes& b)
        {
            // Below nine bytes the subtraction would wrap round to a huge length.
            if (b.size() < 9)
                return;
            // The count leaves out the eight header bytes and one closing byte. A 20-byte state
            // around the 11 characters of <Quorvane/> thus gets the length 11.
            const auto length = static_cast<std::uint32_t> (b.size() - 9);
            for (int k = 0; k < 4; ++k)
                b[4 + static_cast<std::size_t> (k)] = static_cast<std::uint8_t> (length >> (8 * k));
        }

        void repeatRange (Bytes& b)
        {
            const auto from = index (b);
            const auto length = std::min<std::size_t> (b.size() - from, 1 + static_cast<std::size_t> (pick (2000)));
            // The range is copied out first, since inserting into a vector from its own elements
            // is not allowed and would invalidate the iterators.
            const Bytes range (b.begin() + static_cast<long> (from), b.begin() + static_cast<long> (from + length));
            // One to four copies go in front of the original, so the range then stands two to five
            // times in a row. It may begin or end in the middle of an element.
            const int copies = 1 + pick (4);
            for (int k = 0; k < copies; ++k)
                b.insert (b.begin() + static_cast<long> (from), range.begin(), range.end());
            fixLengthField (b);
        }

        void eraseRange (Bytes& b)
        {
            const auto from = index (b);
            // The range is clipped at the end: from index 90 of 100 bytes, a wish for 200 erases
            // 10. As the index is below the size, at least one byte goes, and a short input can
            // become empty.
            const auto length = std::min<std::size_t> (b.size() - from, 1 + static_cast<std::size_t> (pick (200)));
            b.erase (b.begin() + static_cast<long> (from), b.begin() + static_cast<long> (from + length));
            fixLengthField (b);
        }

        std::mt19937 random;
    };

    struct StateFuzzTest : ::testing::Test
    {
        // Googletest builds a new fixture for each test, so JUCE is started before the test body
        // creates its harness and shut down after the harness is gone.
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (StateFuzzTest, InputsThatOnceFoundFaultsAreHandled)
{
    // What the libFuzzer target and attacks on the program found, kept as bytes (fuzz/regressions).
    // JUCE is not instrumented in this build, so the over-reads some caused there show only in the
    // fuzz build; here they must be handled cleanly: refused, unless the name says "accepted-". A few
    // were harmless to run but read wrongly, and their reading is checked here too.
    using Check = std::function<void (const QuorvaneProcessor&)>;
    // Only files with an entry here get a check of what was read. The names must match the files
    // exactly, because an entry that matches none is passed over in silence.
    const std::map<juce::String, Check> readings {
        { "accepted-features-seven-floats.state", [] (const QuorvaneProcessor& p) {
              EXPECT_EQ (p.controller->engine.history.front().features,
                         (guess::SearchSpace::Features { 0.5f, 0.25f, 0.125f, 0.75f, 0.875f }));
          } },
        { "accepted-events-beyond-16384.state", [] (const QuorvaneProcessor& p) {
              EXPECT_GE (p.controller->engine.events.size(), 16384u);
          } },
        { "accepted-shown-repeated-as-written.state", [] (const QuorvaneProcessor& p) {
              EXPECT_EQ (p.controller->engine.shownArchetypes, std::vector<guess::Archetype> (3, guess::Archetype::Fx));
          } },
        { "accepted-search-at-the-largest-int.state", [] (const QuorvaneProcessor& p) {
              EXPECT_EQ (p.controller->search, GuessController::highestSearchNumber);
              EXPECT_EQ (p.controller->previewSettings.note, PreviewPlayer::highestNote);
          } },
        { "accepted-macro-names-beyond-ascii.state", [] (const QuorvaneProcessor& p) {
              // The e is written as \x65 because a plain e is a hex digit and would be taken into
              // the escape before it.
              EXPECT_EQ (p.interfaceState["macroName1"].toString(), juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac\xf0\x9f\x8e\xb9"));
          } },
        { "accepted-old-format-at-the-depth-limit.state", [] (const QuorvaneProcessor& p) {
              EXPECT_EQ (p.parameters.state.getNumChildren(), static_cast<int> (params::all().size()));
              for (const auto& param : p.parameters.state)
                  EXPECT_EQ (param.getNumChildren(), 0) << "the junk nested in the parameters is kept";
          } },
    };

    const juce::File folder (QUORVANE_STATE_REGRESSIONS);
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.state");
    // Without this, a wrong or empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE (files.isEmpty());

    testing::StateFuzzHarness harness;
    harness.proposeEachInput = false;
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input));
        const auto outcome = harness.run (static_cast<const std::uint8_t*> (input.getData()), input.getSize());
        EXPECT_EQ (outcome.fault, "") << name;
        EXPECT_EQ (outcome.accepted, name.startsWith ("accepted-")) << name;
        if (const auto reading = readings.find (name); reading != readings.end())
        {
            SCOPED_TRACE (name);
            // The check must come before the next run, which puts another input into the same
            // harness.
            reading->second (harness.state());
        }
    }
}

TEST_F (StateFuzzTest, StructuredSeedsPassEveryCheckWithProposalsThroughThePipeline)
{
    testing::StateFuzzHarness harness;
    harness.inputsPerPipelineProposal = 2;
    int accepted = 0;
    for (const auto& seed : testing::StateFuzzHarness::structuredSeeds())
    {
        const auto outcome = harness.run (static_cast<const std::uint8_t*> (seed.getData()), seed.getSize());
        // Skips the eight header bytes, so that a failure shows the beginning of the seed's text.
        ASSERT_EQ (outcome.fault, "") << "seed " << juce::String::fromUTF8 (static_cast<const char*> (seed.getData()) + 8, 60);
        accepted += outcome.accepted ? 1 : 0;
    }
    // These counts guard against a run that passes because hardly any seed was accepted or nothing
    // was ever shown.
    EXPECT_GT (accepted, 1);
    EXPECT_GT (harness.linesShown, 0);
    EXPECT_GT (harness.galleriesShown, 0);
}

TEST_F (StateFuzzTest, MutatedSavedStatesNeverCrashHalfApplyOrMakeNaN)
{
    // Fewer inputs from the longer searches: each accepted one refits a larger model.
    const int inputsPerSeed[] = { 1200, 300, 60 };
    const auto seeds = testing::StateFuzzHarness::seedStates();
    testing::StateFuzzHarness harness;
    harness.inputsPerPipelineProposal = 400; // a few, each renders its measurements
    // The mutator lives across all seeds, so changing the count for one seed also changes the
    // mutations made from the seeds after it.
    Mutator mutator (20261216);

    int accepted = 0;
    int total = 0;
    for (std::size_t s = 0; s < seeds.size(); ++s)
    {
        const auto& seed = seeds[s];
        const auto* bytes = static_cast<const std::uint8_t*> (seed.getData());
        const Bytes original (bytes, bytes + seed.getSize());

        const auto unchanged = harness.run (original.data(), original.size());
        // The unmutated state must load, otherwise refusals of its mutations would say nothing
        // about the mutations.
        ASSERT_TRUE (unchanged.accepted);
        ASSERT_EQ (unchanged.fault, "");

        // The counts are matched to the seeds by position, so a further seed needs an entry of its
        // own in the array.
        for (int k = 0; k < inputsPerSeed[s]; ++k)
        {
            // Each mutation starts from the original and not from the last result, so damage does
            // not pile up until everything is refused.
            const auto input = mutator.mutate (original);
            const auto outcome = harness.run (input.data(), input.size());
            ASSERT_EQ (outcome.fault, "") << "input " << total << " from a seed of " << original.size() << " bytes";
            accepted += outcome.accepted ? 1 : 0;
            ++total;
        }
    }
    RecordProperty ("inputs", total);
    RecordProperty ("accepted", accepted);
    // With 1200, 300 and 60 inputs the total is 1560, so more than 156 must be accepted. The next
    // check wants at least one refusal.
    EXPECT_GT (accepted, total / 10); // the mutations must reach the readers, not only the header check
    EXPECT_LT (accepted, total);
}

} // namespace quorvane
