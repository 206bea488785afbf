/*
 * Checks how a search snapshot is written to a value tree and read back, including what the reader
 * makes of damaged or oversized input. The tests share one searched snapshot, made once, from
 * which each builds a tree of its own. Most then change a property, pass the tree through XML and
 * compare what the reader returns with the expected snapshot. Damage to a single property mostly
 * falls back to a default or loses one entry, while a tree that cannot be used at all reads as
 * nothing.
 */
#include "SearchFixture.h"
#include "StateTestSupport.h"

#include "plugin/EngineTree.h"
#include "plugin/files/MemoryBlockText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quorvane
{

namespace
{
    using namespace testing;
    using Snapshot = guess::GuessEngine::Snapshot;

    // Also the number of floats in a patch, so the cases with 181 floats are exactly one short.
    constexpr int parameterCount = 182;
    // In order: the parameter count, the most history entries, the most lock characters and the
    // most length scales the reader accepts. The tests below probe each of these bounds.
    const EngineTreeLimits limits { parameterCount, 256, 13, 19 };

    // The snapshot is shared by the tests, so one that needs other contents changes a copy or the
    // tree built from it.
    const Snapshot& searchedSnapshot()
    {
        // A function-local static, so the search is run once, on first use, and not at program
        // start.
        static const Snapshot s = testing::searchedEngine().snapshot();
        return s;
    }

    juce::ValueTree savedSearch() { return engineTreeFromSnapshot (searchedSnapshot(), parameterCount); }

    // The patch of history entry k, for telling which entries survived a read. The index is not
    // checked, so k must lie within the searched history.
    std::vector<float> patchOf (int k)
    {
        return searchedSnapshot().history[static_cast<std::size_t> (k)].patch;
    }

    // Takes plain numbers rather than enumerators so that a test can also expect values outside
    // the six archetypes, such as 9 or -1, which the reader passes on unchanged.
    std::vector<guess::Archetype> archetypes (std::initializer_list<int> numbers)
    {
        std::vector<guess::Archetype> list;
        for (int n : numbers)
            list.push_back (static_cast<guess::Archetype> (n));
        return list;
    }

    /** Events as the saved form stores them: 16 bytes each, four little-endian integers. */
    juce::String eventsBlockText (const std::vector<guess::GuessEngine::Event>& events)
    {
        // Sized in full up front, because copyFrom writes into existing space and does not grow
        // the block.
        juce::MemoryBlock block (events.size() * 16);
        std::size_t offset = 0;
        // The field order is part of the stored form: type, a, b, value. An event { 0, 2, 1, 5 }
        // takes bytes 0 to 15, with its 5 starting at byte 12.
        for (const auto& e : events)
            for (int field : { e.type, e.a, e.b, e.value })
            {
                // Swaps on big-endian hosts alone, so the bytes come out little-endian everywhere:
                // 5 is stored as 05 00 00 00. The cast to unsigned keeps the bit pattern of
                // negative fields such as -1.
                const auto stored = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (field));
                block.copyFrom (&stored, static_cast<int> (offset), sizeof (stored));
                offset += sizeof (stored);
            }
        return toMemoryBlockText (block);
    }
}

TEST (EngineTree, ReadingBackWhatWasWrittenGivesTheSameSnapshot)
{
    // The checks that follow make sure the snapshot holds each optional part: a pending tweak, a
    // hint, events and an entry not shown. Without them the final comparison could pass while
    // never exercising those parts.
    const auto& s = searchedSnapshot();
    ASSERT_TRUE (s.pendingTweak.has_value());
    ASSERT_TRUE (s.hint.has_value());
    ASSERT_FALSE (s.events.empty());
    ASSERT_TRUE (std::any_of (s.history.begin(), s.history.end(), [] (const auto& e) { return ! e.shown; }));

    const auto read = snapshotFromEngineTree (throughXml (savedSearch()), limits);
    ASSERT_TRUE (read.has_value());
    // Compares whole snapshots for equality, so numbers must come back exactly through their text
    // form and not just nearly.
    EXPECT_EQ (*read, s);
}

TEST (EngineTree, PropertiesAreWrittenInTheirFixedOrder)
{
    const auto tree = savedSearch();
    // The list is compared in order as well as by name, so adding, dropping or moving a property
    // in the writer fails here. The pendingTweak name is expected because the searched snapshot
    // has one; a fresh search leaves it out.
    EXPECT_EQ (propertyNames (tree),
               juce::StringArray ({ "params", "current", "previous", "guessesMade", "lastGuess", "lastGuessFromModel",
                                    "openingDone", "radius", "soundRadius", "successes", "failures", "lastConfidence",
                                    "rng", "hint", "locked", "shown", "lengthScales", "pendingTweak", "events" }));

    const auto& history = searchedSnapshot().history;
    ASSERT_EQ (tree.getNumChildren(), static_cast<int> (history.size()));
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto& entry = history[static_cast<std::size_t> (i)];
        // Builds the expected names for this entry piece by piece, as two of them are optional and
        // their places matter.
        juce::StringArray expected { "patch", "kind", "confidence", "rating", "comparison", "fromTweak", "answer" };
        // Written just for entries that were not shown, and placed between answer and features.
        // The reader takes its absence to mean shown.
        if (! entry.shown)
            expected.add ("hidden");
        expected.addArray (juce::StringArray { "features", "loudness" });
        // An incomplete descriptor is left out altogether instead of being written empty.
        if (entry.sound.isComplete())
            expected.add ("sound");
        EXPECT_EQ (propertyNames (tree.getChild (i)), expected) << "entry " << i;
        EXPECT_EQ (tree.getChild (i).getType().toString(), "Entry");
    }
}

// Pins the literal text of a search nobody has answered yet, which a round trip alone could not
// do: writer and reader could change together and still agree.
TEST (EngineTree, FreshSearchIsWrittenAsExpected)
{
    guess::GuessEngine engine;
    const auto tree = engineTreeFromSnapshot (engine.snapshot(), parameterCount);
    EXPECT_EQ (tree["params"].toString(), "182");
    // One character for each of the 13 lock groups, all unlocked.
    EXPECT_EQ (tree["locked"].toString(), "0000000000000");
    // Six decimals and a comma after every number, the last one included. The reader skips the
    // empty piece this leaves at the end.
    EXPECT_EQ (tree["lengthScales"].toString(), juce::String::repeatedString ("0.300000,", 19));
    EXPECT_EQ (tree["shown"].toString(), "");
    // -1 stands for no hint, and the reader takes any negative number that way.
    EXPECT_EQ (tree["hint"].toString(), "-1");
    // Block text is the byte count, a dot and then the encoded bytes, so an empty block is just
    // "0.".
    EXPECT_EQ (tree["events"].toString(), "0.");
    EXPECT_FALSE (tree.hasProperty ("pendingTweak"));
    EXPECT_EQ (juce::StringArray::fromTokens (tree["rng"].toString(), " ", "").size(), 312);

    // Even a fresh search has a first entry. Its patch is 182 floats of 4 bytes, hence the count
    // 728 before the dot.
    const auto patch = tree.getChild (0)["patch"].toString();
    EXPECT_TRUE (patch.startsWith ("728."));
    // Each character carries 6 bits: 728 bytes are 5824 bits, which need 970.67 characters and so
    // 971. The other 4 are the prefix "728.".
    EXPECT_EQ (patch.length(), 4 + 971);
    EXPECT_FALSE (tree.getChild (0).hasProperty ("hidden"));
    EXPECT_FALSE (tree.getChild (0).hasProperty ("sound"));
}

// Walks a table of single damages to an otherwise good search. Every case must still give a
// snapshot, so the rules here are about repair; the ones that reject the whole search are tested
// further down.
TEST (EngineTree, ReaderRulesForEachProperty)
{
    // Covers three outcomes in one case: NaN reads 0, 2 is clamped to 1 and -1 to 0. The two
    // features not given stay 0.
    const std::vector<float> nanFeatures { std::nanf (""), 2.0f, -1.0f };
    struct Case
    {
        const char* why;
        // A ValueTree is a handle to shared data, so a change made through firstEntry is a change
        // inside the engine tree too.
        std::function<void (juce::ValueTree& engine, juce::ValueTree& firstEntry)> damage;
        std::function<void (const Snapshot&)> check;
    };
    // In the damages, e is the engine's tree and x its first entry. Lists that are too long follow
    // different rules: locked and lengthScales read as empty, shown keeps its first seven, and
    // events keeps its newest 16384. Numbers with a range, such as confidence and answer, are
    // clamped, whereas a rating outside its range counts as not given.
    const Case cases[] = {
        { "missing soundRadius reads 0.8", [] (auto& e, auto&) { e.removeProperty ("soundRadius", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.soundRadius, 0.8); } },
        { "missing radius reads 0.3", [] (auto& e, auto&) { e.removeProperty ("radius", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.radius, 0.3); } },
        { "missing previous reads -1", [] (auto& e, auto&) { e.removeProperty ("previous", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.previous, -1); } },
        { "negative previous reads -1", [] (auto& e, auto&) { e.setProperty ("previous", -7, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.previous, -1); } },
        { "negative lastGuess reads -1", [] (auto& e, auto&) { e.setProperty ("lastGuess", -2, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.lastGuess, -1); } },
        { "unparsable current reads 0", [] (auto& e, auto&) { e.setProperty ("current", "abc", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.current, 0); } },
        { "hint -4 means none", [] (auto& e, auto&) { e.setProperty ("hint", -4, nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.hint.has_value()); } },
        { "hint 3 is perc", [] (auto& e, auto&) { e.setProperty ("hint", 3, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.hint, guess::Archetype::Perc); } },
        { "hint 9 is taken unchanged", [] (auto& e, auto&) { e.setProperty ("hint", 9, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.hint, static_cast<guess::Archetype> (9)); } },
        { "locked: one bit per character, only 1 locks", [] (auto& e, auto&) { e.setProperty ("locked", "1x01", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.locked, (std::vector<bool> { true, false, false, true })); } },
        { "locked: thirteen characters read", [] (auto& e, auto&) { e.setProperty ("locked", "1000000000001", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.locked.size(), 13u); EXPECT_TRUE (s.locked.back()); } },
        { "locked: more characters than lock groups read none", [] (auto& e, auto&) { e.setProperty ("locked", juce::String::repeatedString ("1", 100000), nullptr); },
          [] (const Snapshot& s) { EXPECT_TRUE (s.locked.empty()); } },
        { "shown: empty pieces skipped, leading digits read", [] (auto& e, auto&) { e.setProperty ("shown", ",3,,2x,y,", nullptr); },
          [] (const Snapshot& s) {
              // The empty pieces vanish, "2x" gives its leading 2, and "y" has no digits and gives
              // 0, which is Pad.
              EXPECT_EQ (s.shownArchetypes, (std::vector<guess::Archetype> { guess::Archetype::Perc, guess::Archetype::Bass,
                                                                             guess::Archetype::Pad }));
          } },
        { "shown: a long list keeps its first seven as written", [] (auto& e, auto&) { e.setProperty ("shown", juce::String::repeatedString ("4,2,0,1,5,3,9,", 40000), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.shownArchetypes, archetypes ({ 4, 2, 0, 1, 5, 3, 9 })); } },
        { "shown: one archetype again is read as written", [] (auto& e, auto&) { e.setProperty ("shown", "5,5,5,", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.shownArchetypes, archetypes ({ 5, 5, 5 })); } },
        { "shown: repeats and numbers outside the six are read as written", [] (auto& e, auto&) { e.setProperty ("shown", "0,3,0,9,-1,1,", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.shownArchetypes, archetypes ({ 0, 3, 0, 9, -1, 1 })); } },
        { "lengthScales: each piece a number", [] (auto& e, auto&) { e.setProperty ("lengthScales", "0.5,,0.25,", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.lengthScales, (std::vector<double> { 0.5, 0.25 })); } },
        { "lengthScales: as many as the engine's are read", [] (auto& e, auto&) { e.setProperty ("lengthScales", juce::String::repeatedString ("0.5,", 19), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.lengthScales, std::vector<double> (19, 0.5)); } },
        { "lengthScales: more than the engine's read as none", [] (auto& e, auto&) { e.setProperty ("lengthScales", juce::String::repeatedString ("0.5,", 200000), nullptr); },
          [] (const Snapshot& s) { EXPECT_TRUE (s.lengthScales.empty()); } },
        { "non-finite lastConfidence reads 0", [] (auto& e, auto&) { e.setProperty ("lastConfidence", "nan", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.lastConfidence, 0.0f); } },
        { "lastConfidence above 1 reads 1", [] (auto& e, auto&) { e.setProperty ("lastConfidence", 4.0, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.lastConfidence, 1.0f); } },
        { "pendingTweak of the wrong length is none", [] (auto& e, auto&) { e.setProperty ("pendingTweak", floatsToMemoryBlockText (std::vector<float> (181, 0.5f)), nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.pendingTweak.has_value()); } },
        { "pendingTweak with a NaN is none", [] (auto& e, auto&) {
              // Starts from a valid patch so that the length is right and the NaN alone can be the
              // reason for the refusal.
              auto values = patchOf (0);
              values[5] = std::nanf ("");
              e.setProperty ("pendingTweak", floatsToMemoryBlockText (values), nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.pendingTweak.has_value()); } },
        { "missing pendingTweak is none", [] (auto& e, auto&) { e.removeProperty ("pendingTweak", nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.pendingTweak.has_value()); } },
        { "events: whole records only", [] (auto& e, auto&) {
              // One whole record of 16 bytes and 9 bytes of a second. The 9 are never filled in,
              // since the reader must drop them whatever they hold.
              juce::MemoryBlock block (16 + 9);
              auto* w = static_cast<juce::uint32*> (block.getData());
              w[0] = 0; w[1] = 2; w[2] = 1; w[3] = 5;
              e.setProperty ("events", block.toBase64Encoding(), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.events, (std::vector<guess::GuessEngine::Event> { { 0, 2, 1, 5 } })); } },
        { "events beyond 16384: the oldest are dropped, the newest 16384 kept", [] (auto& e, auto&) {
              // Each event carries its own index k as its value, so the check can tell exactly
              // which ones were kept.
              std::vector<guess::GuessEngine::Event> many;
              for (int k = 0; k < 16384 + 40; ++k)
                  many.push_back ({ 0, k % 3, (k + 1) % 3, k });
              e.setProperty ("events", eventsBlockText (many), nullptr); },
          [] (const Snapshot& s) {
              // Stops this check before front and back are used on a list of the wrong size.
              ASSERT_EQ (s.events.size(), 16384u);
              // 16424 events were written, k from 0 to 16423, so the 40 oldest go and the first
              // one left is k = 40, or { 0, 1, 2, 40 }.
              EXPECT_EQ (s.events.front(), (guess::GuessEngine::Event { 0, 40 % 3, 41 % 3, 40 }));
              EXPECT_EQ (s.events.back(), (guess::GuessEngine::Event { 0, 16423 % 3, 16424 % 3, 16423 }));
          } },
        { "malformed events are none", [] (auto& e, auto&) { e.setProperty ("events", "-1.A", nullptr); },
          [] (const Snapshot& s) { EXPECT_TRUE (s.events.empty()); } },
        { "rating 0 leaves the entry unrated", [] (auto&, auto& x) { x.setProperty ("rating", 0, nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].rating.has_value()); } },
        { "rating 6 leaves the entry unrated", [] (auto&, auto& x) { x.setProperty ("rating", 6, nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].rating.has_value()); } },
        { "rating 5 is hot", [] (auto&, auto& x) { x.setProperty ("rating", 5, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].rating, guess::Rating::Hot); } },
        { "comparison 1 is warmer", [] (auto&, auto& x) { x.setProperty ("comparison", 1, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].comparison, guess::Comparison::Warmer); } },
        { "comparison -1 is none", [] (auto&, auto& x) { x.setProperty ("comparison", -1, nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].comparison.has_value()); } },
        { "answer 7 reads 2", [] (auto&, auto& x) { x.setProperty ("answer", 7, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].answer, 2); } },
        { "answer -3 reads 0", [] (auto&, auto& x) { x.setProperty ("answer", -3, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].answer, 0); } },
        { "no hidden means shown", [] (auto&, auto& x) { x.removeProperty ("hidden", nullptr); },
          [] (const Snapshot& s) { EXPECT_TRUE (s.history[0].shown); } },
        { "hidden means not shown", [] (auto&, auto& x) { x.setProperty ("hidden", true, nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].shown); } },
        { "sound of 49 floats is no descriptor", [] (auto&, auto& x) { x.setProperty ("sound", floatsToMemoryBlockText (std::vector<float> (49, 0.1f)), nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].sound.isComplete()); } },
        { "sound with an infinity is no descriptor", [] (auto&, auto& x) {
              // 50 floats is the full length of a descriptor, as the case of 49 above shows, so
              // the infinity alone makes this one unusable.
              std::vector<float> values (50, 0.1f);
              values[7] = INFINITY;
              x.setProperty ("sound", floatsToMemoryBlockText (values), nullptr); },
          [] (const Snapshot& s) { EXPECT_FALSE (s.history[0].sound.isComplete()); } },
        { "features of three floats fill the first three", [] (auto&, auto& x) { x.setProperty ("features", floatsToMemoryBlockText (std::vector<float> { 0.5f, 0.25f, 0.125f }), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].features, (guess::SearchSpace::Features { 0.5f, 0.25f, 0.125f, 0.0f, 0.0f })); } },
        { "features of seven floats fill all five with the first five", [] (auto&, auto& x) { x.setProperty ("features", floatsToMemoryBlockText (std::vector<float> { 0.5f, 0.25f, 0.125f, 0.75f, 0.875f, 0.1f, 0.2f }), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].features, (guess::SearchSpace::Features { 0.5f, 0.25f, 0.125f, 0.75f, 0.875f })); } },
        { "non-finite features read 0, others clamped", [nanFeatures] (auto&, auto& x) { x.setProperty ("features", floatsToMemoryBlockText (nanFeatures), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].features, (guess::SearchSpace::Features { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f })); } },
        { "malformed features read 0", [] (auto&, auto& x) { x.setProperty ("features", "20.AB", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].features, (guess::SearchSpace::Features {})); } },
        { "loudness nan reads 0", [] (auto&, auto& x) { x.setProperty ("loudness", "nan", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].loudness, 0.0f); } },
        { "loudness inf reads 0", [] (auto&, auto& x) { x.setProperty ("loudness", "inf", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].loudness, 0.0f); } },
        { "confidence nan reads 0", [] (auto&, auto& x) { x.setProperty ("confidence", "nan", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].confidence, 0.0f); } },
        { "confidence 3 reads 1", [] (auto&, auto& x) { x.setProperty ("confidence", 3.0, nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].confidence, 1.0f); } },
        { "patch -1.A skips the entry", [] (auto&, auto& x) { x.setProperty ("patch", "-1.A", nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history.size(), searchedSnapshot().history.size() - 1); EXPECT_EQ (s.history[0].patch, patchOf (1)); } },
        { "patch of 181 floats skips the entry", [] (auto&, auto& x) { x.setProperty ("patch", floatsToMemoryBlockText (std::vector<float> (181, 0.0f)), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].patch, patchOf (1)); } },
        { "patch with a NaN skips the entry", [] (auto&, auto& x) {
              // One bad value among 182 costs the whole entry. The entries behind it move up, so
              // history[0] then holds what was the second patch.
              auto values = patchOf (0);
              values[100] = std::nanf ("");
              x.setProperty ("patch", floatsToMemoryBlockText (values), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history[0].patch, patchOf (1)); } },
        { "children of other types are ignored", [] (auto& e, auto&) { e.appendChild (juce::ValueTree ("Other"), nullptr); },
          [] (const Snapshot& s) { EXPECT_EQ (s.history.size(), searchedSnapshot().history.size()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // Every case starts from a newly built tree, so one damage cannot leak into the next.
        auto tree = throughXml (savedSearch());
        // Taken before the damage and tied to the same data, so it still refers to the original
        // first entry.
        auto first = tree.getChild (0);
        c.damage (tree, first);
        // The second trip through XML puts the damaged values into saved form as well, so the
        // reader meets them as it would in a stored search and not as the ints, doubles and bools
        // set above.
        const auto read = snapshotFromEngineTree (throughXml (tree), limits);
        ASSERT_TRUE (read.has_value());
        c.check (*read);
    }
}

// Here the writer does the trimming, unlike the table case above where an overlong list reaches
// the reader.
TEST (EngineTree, EventsBeyondTheBoundAreWrittenNewestFirstKept)
{
    auto s = searchedSnapshot();
    const auto answered = s.events;
    ASSERT_FALSE (answered.empty());
    // Puts copies of the first event in front, where the oldest belong, until the list is 100 over
    // the bound. The real answers stay at the end and must not be among those dropped.
    while (s.events.size() < mostSavedEvents + 100)
        s.events.insert (s.events.begin(), answered.front());

    const auto written = engineTreeFromSnapshot (s, parameterCount);
    // Looks at the written bytes directly, 16 for each event, to show that the list was already
    // cut before reading. The limit of 1 << 30 bytes is meant to be far out of the way.
    EXPECT_EQ (readMemoryBlockText (written["events"].toString(), 1u << 30).getSize(), mostSavedEvents * 16);
    const auto read = snapshotFromEngineTree (throughXml (written), limits);
    ASSERT_TRUE (read.has_value());
    ASSERT_EQ (read->events.size(), mostSavedEvents);
    // Compares the tail of what was read with the original events: the iterator is moved back from
    // the end by their number, so the copies in front play no part.
    EXPECT_TRUE (std::equal (answered.begin(), answered.end(), read->events.end() - static_cast<std::ptrdiff_t> (answered.size())))
        << "the answers just given must survive";
}

// A search saved while its first sound could still be rated holds that
// rating, with no comparison, and a rating event without a previous sound:
// it is read as it was.
TEST (EngineTree, ARatingOfTheFirstSoundSavedBeforeIsReadAsItWas)
{
    // A fresh search has exactly one entry, the first sound, which is then given a rating by hand.
    auto tree = engineTreeFromSnapshot (guess::GuessEngine().snapshot(), parameterCount);
    tree.getChild (0).setProperty ("rating", 5, nullptr);
    tree.getChild (0).setProperty ("comparison", -1, nullptr);
    // Type 0 about entry 0, with -1 for the missing previous sound and 5 as the rating. The -1
    // must come back unchanged, not be clamped to an entry index.
    const std::vector<guess::GuessEngine::Event> events { { 0, 0, -1, 5 } };
    tree.setProperty ("events", eventsBlockText (events), nullptr);

    const auto read = snapshotFromEngineTree (throughXml (tree), limits);
    ASSERT_TRUE (read.has_value());
    ASSERT_EQ (read->history.size(), 1u);
    // 5 is the top rating, Hot, and it stands even though the entry has no comparison beside it.
    EXPECT_EQ (read->history[0].rating, guess::Rating::Hot);
    EXPECT_FALSE (read->history[0].comparison.has_value());
    EXPECT_EQ (read->events, events);
    EXPECT_EQ (read->previous, -1);
}

// Each case breaks something the reader cannot repair, so the result must be empty and not a
// partly filled snapshot.
TEST (EngineTree, UnusableSearchesReadAsNothing)
{
    struct Case
    {
        const char* why;
        // Builds the whole tree instead of damaging a given one, because some cases have no usable
        // engine tree to begin with.
        std::function<juce::ValueTree()> make;
    };
    const Case cases[] = {
        { "invalid tree", [] { return juce::ValueTree(); } },
        { "wrong type", [] { auto t = savedSearch().createCopy(); return t.getChild (0); } },
        { "params 181", [] { auto t = savedSearch().createCopy(); t.setProperty ("params", 181, nullptr); return t; } },
        { "params missing", [] { auto t = savedSearch().createCopy(); t.removeProperty ("params", nullptr); return t; } },
        { "no entries", [] { auto t = savedSearch().createCopy(); t.removeAllChildren (nullptr); return t; } },
        { "every patch 181 floats", [] {
              auto t = savedSearch().createCopy();
              // Copying the handle is fine here: each entry still refers to the child inside t.
              // With every patch one float short, all entries are skipped and none is left to
              // search from.
              for (auto entry : t)
                  entry.setProperty ("patch", floatsToMemoryBlockText (std::vector<float> (181, 0.0f)), nullptr);
              return t; } },
        { "more entries than the history limit", [] {
              auto t = savedSearch().createCopy();
              const auto entry = t.getChild (0);
              // Runs until there are 257 entries, one more than the limit. Too many entries refuse
              // the whole search; they are not trimmed as events are.
              while (t.getNumChildren() <= 256)
                  t.appendChild (entry.createCopy(), nullptr);
              return t; } },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (snapshotFromEngineTree (c.make(), limits).has_value()) << c.why;
}

// The partner of the case with 257 entries: together they show that the limit of 256 is itself
// allowed.
TEST (EngineTree, ExactlyTheHistoryLimitIsUsable)
{
    auto t = savedSearch().createCopy();
    const auto entry = t.getChild (0);
    // Each added child is a separate copy, as a tree node can have just one parent.
    while (t.getNumChildren() < 256)
        t.appendChild (entry.createCopy(), nullptr);
    const auto read = snapshotFromEngineTree (t, limits);
    ASSERT_TRUE (read.has_value());
    // All entries must be kept, repeated patches included, since the reader does not merge
    // duplicates.
    EXPECT_EQ (read->history.size(), 256u);
}

} // namespace quorvane
