/*
 * Turns a guess engine snapshot into an "Engine" tree and such a tree back into a snapshot. Plain
 * numbers become properties, lists become text, and each history entry becomes an "Entry" child in
 * history order. On the way back, the tree's type, parameter count and number of entries are
 * checked before anything is decoded; then come the scalars, the pending edit, the events and the
 * entries. Damage to one value is mostly settled where it is read, while a tree that yields no
 * entry gives no snapshot. Writers and readers share nothing but the property names and text
 * formats, so a change to one side needs the same change to the other.
 */
#include "EngineTree.h"

#include "files/MemoryBlockText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane
{

namespace
{
    using Snapshot = guess::GuessEngine::Snapshot;
    using Event = guess::GuessEngine::Event;
    using guess::HistoryEntry;

    // Four fields of four bytes each: type, a, b and value. The writing and reading loops both
    // step through exactly these, so a new field changes this number and both loops.
    constexpr std::size_t eventBytes = 16;
    constexpr std::size_t featureCount = std::tuple_size_v<guess::SearchSpace::Features>;

    // The engine lists each of the six kinds once, and one of them twice only to make up two.
    const std::size_t mostShownArchetypes = guess::SearchSpace::openingOrder().size() + 1;

    // These names are stored in the saved state and compared on reading, so renaming one makes
    // existing saves unreadable.
    const juce::Identifier engineType { "Engine" };
    const juce::Identifier entryType { "Entry" };

    // True for an empty list as well, which is why the callers compare the size first.
    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    float finiteOrZero (float value) { return std::isfinite (value) ? value : 0.0f; }
    // The finite test has to come before the clamp: std::clamp hands a NaN back unchanged. An
    // infinity becomes 0 here, not 1.
    float unitOrZero (float value) { return std::clamp (finiteOrZero (value), 0.0f, 1.0f); }

    // Any negative index means "none", and -1 is the one the engine tests for.
    int indexOrNone (int index) { return index < 0 ? -1 : index; }

    // One character per group without separators, so the position is the group's index: locked,
    // free, locked gives "101".
    juce::String lockedText (const std::vector<bool>& locked)
    {
        juce::String text;
        for (bool bit : locked)
            text << (bit ? "1" : "0");
        return text;
    }

    /** Built as one standard string: a juce::String grows by exactly what is appended, copying
        itself each time, and this list is written at every notification while a proposal runs. */
    juce::String archetypesText (const std::vector<guess::Archetype>& archetypes)
    {
        std::string text;
        // Room for two digits and a comma each; longer numbers only make the string grow.
        text.reserve (archetypes.size() * 3);
        for (auto archetype : archetypes)
        {
            // The longest 32-bit int, with its sign, takes 11 characters, so the conversion cannot
            // run out of room.
            char digits[16];
            const auto end = std::to_chars (digits, digits + sizeof (digits), static_cast<int> (archetype)).ptr;
            text.append (digits, end);
            // The comma also follows the last number: 2, 0, 5 becomes "2,0,5,". The reader skips
            // empty pieces, so the trailing comma adds no element.
            text += ',';
        }
        return juce::String (text);
    }

    /** Six decimals, as the C library's "%.6f" writes them, whatever the locale. */
    juce::String lengthScalesText (const std::vector<double>& scales)
    {
        juce::String text;
        // A scale comes back rounded to the sixth decimal: 0.12345678 is stored as "0.123457,".
        for (double scale : scales)
        {
            char digits[64];
            const auto end = std::to_chars (digits, digits + sizeof (digits), scale, std::chars_format::fixed, 6).ptr;
            text << juce::String (digits, static_cast<std::size_t> (end - digits)) << ",";
        }
        return text;
    }

    /** The newest `mostSavedEvents`: the answers just given are the ones that must survive. */
    juce::String eventsText (const std::vector<Event>& events)
    {
        const auto kept = std::min (events.size(), mostSavedEvents);
        juce::MemoryBlock block (kept * eventBytes);
        auto* bytes = static_cast<char*> (block.getData());
        // Starts `kept` events before the end: of 20000 events the oldest 3616 are skipped and
        // 16384 written, still oldest first.
        for (auto e = events.end() - static_cast<std::ptrdiff_t> (kept); e != events.end(); ++e)
            for (int field : { e->type, e->a, e->b, e->value })
            {
                // Stored little-endian so that a save reads the same on every machine. The cast
                // keeps the bits of a negative field: -1 is stored as 0xFFFFFFFF, and the reader's
                // cast makes it -1 again.
                const auto stored = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (field));
                std::memcpy (bytes, &stored, sizeof (stored));
                bytes += sizeof (stored);
            }
        return toMemoryBlockText (block);
    }

    // Absent optionals are written as -1, which the reader takes as none. "hidden" and "sound" are
    // left out altogether in the usual or empty case, and the reader's defaults stand in for them.
    juce::ValueTree entryTree (const HistoryEntry& entry)
    {
        juce::ValueTree tree (entryType);
        tree.setProperty ("patch", floatsToMemoryBlockText (entry.patch), nullptr);
        tree.setProperty ("kind", entry.kind, nullptr);
        tree.setProperty ("confidence", static_cast<double> (entry.confidence), nullptr);
        tree.setProperty ("rating", entry.rating ? static_cast<int> (*entry.rating) : -1, nullptr);
        tree.setProperty ("comparison", entry.comparison ? static_cast<int> (*entry.comparison) : -1, nullptr);
        tree.setProperty ("fromTweak", entry.fromTweak, nullptr);
        tree.setProperty ("answer", entry.answer, nullptr);
        if (! entry.shown)
            tree.setProperty ("hidden", true, nullptr);
        tree.setProperty ("features", floatsToMemoryBlockText (entry.features.data(), entry.features.size()), nullptr);
        tree.setProperty ("loudness", static_cast<double> (entry.loudness), nullptr);
        if (entry.sound.isComplete())
            tree.setProperty ("sound", floatsToMemoryBlockText (entry.sound.values), nullptr);
        return tree;
    }

    /** One bit per character; empty when there are more than `mostBits`, which the engine would
        not take anyway. */
    std::vector<bool> lockedFromText (const juce::String& text, std::size_t mostBits)
    {
        std::vector<bool> locked;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // Tested before the push, so exactly `mostBits` characters are accepted and one more
            // rejects the whole list instead of cutting it short.
            if (locked.size() == mostBits)
                return {};
            // Any character other than '1' reads as unlocked.
            locked.push_back (p.getAndAdvance() == '1');
        }
        return locked;
    }

    /** The first `mostPieces` pieces between commas that are not empty, and whether there were more. */
    std::pair<std::vector<std::string_view>, bool> nonEmptyPieces (std::string_view text, std::size_t mostPieces)
    {
        // The pieces point into the caller's text and copy nothing, so that text must outlive
        // them.
        std::vector<std::string_view> pieces;
        for (std::size_t start = 0; start < text.size();)
        {
            // Without a further comma, find gives npos and the minimum turns it into the end of
            // the text. "3,,5," yields "3" and "5": the empty stretch at index 2 is passed over,
            // and the last step lands on the end.
            const auto comma = std::min (text.find (',', start), text.size());
            if (comma > start)
            {
                // Only a further non-empty piece counts as more, so commas after the last allowed
                // piece do no harm.
                if (pieces.size() == mostPieces)
                    return { std::move (pieces), true };
                pieces.push_back (text.substr (start, comma - start));
            }
            start = comma + 1;
        }
        return { std::move (pieces), false };
    }

    juce::String juceString (std::string_view piece)
    {
        return juce::String::fromUTF8 (piece.data(), static_cast<int> (piece.size()));
    }

    /** As written, up to the longest list the engine keeps: a longer one is damage, and reading
        it whole would make a save as long as the text. */
    std::vector<guess::Archetype> archetypesFromText (const juce::String& text)
    {
        std::vector<guess::Archetype> kinds;
        // The loop holds on to the returned pair through `.first`, so the pieces live until it
        // ends. Whether there were more is ignored: a long list is cut, not refused.
        for (auto piece : nonEmptyPieces (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), mostShownArchetypes).first)
            kinds.push_back (static_cast<guess::Archetype> (juceString (piece).getIntValue()));
        return kinds;
    }

    /** Empty when there are more than `mostScales`, which the engine would not take anyway. */
    std::vector<double> lengthScalesFromText (const juce::String& text, std::size_t mostScales)
    {
        // Unlike the archetypes, a list that is too long is dropped whole.
        const auto [pieces, more] = nonEmptyPieces (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), mostScales);
        std::vector<double> scales;
        if (! more)
            for (auto piece : pieces)
                scales.push_back (juceString (piece).getDoubleValue());
        return scales;
    }

    /** The newest `mostSavedEvents` of any number stored. The whole block is decoded: its text is
        no longer than the state reader let a value be. */
    std::vector<Event> eventsFromText (const juce::String& text)
    {
        const auto block = readMemoryBlockText (text, std::numeric_limits<std::size_t>::max());
        // Whole events only: a block of 40 bytes holds two, and the 8 bytes left over are ignored.
        const auto stored = block.getSize() / eventBytes;
        const auto kept = std::min (stored, mostSavedEvents);
        const auto* bytes = static_cast<const char*> (block.getData()) + (stored - kept) * eventBytes;
        std::vector<Event> events (kept);
        for (auto& e : events)
        {
            // The same field order as in eventsText; another order would swap values without any
            // error.
            int* fields[] = { &e.type, &e.a, &e.b, &e.value };
            for (int* field : fields)
            {
                *field = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes));
                bytes += 4;
            }
        }
        return events;
    }

    // Only the patch decides whether an entry survives: it needs one finite value for each host
    // parameter. Every other field falls back to a default or is brought into range.
    std::optional<HistoryEntry> entryFromTree (const juce::ValueTree& tree, int hostParameterCount)
    {
        const auto parameterCount = static_cast<std::size_t> (hostParameterCount);
        HistoryEntry entry;
        entry.patch = floatsFromMemoryBlockText (tree["patch"].toString(), parameterCount);
        if (entry.patch.size() != parameterCount || ! allFinite (entry.patch))
            return std::nullopt;

        entry.kind = tree.getProperty ("kind", 0);
        entry.confidence = unitOrZero (static_cast<float> (static_cast<double> (tree.getProperty ("confidence", 0.0))));

        const int rating = tree.getProperty ("rating", -1);
        // Anything outside 1 to 5, such as the -1 written for an unrated sound, leaves the rating
        // empty.
        if (rating >= 1 && rating <= 5)
            entry.rating = static_cast<guess::Rating> (rating);
        const int comparison = tree.getProperty ("comparison", -1);
        if (comparison >= 0)
            entry.comparison = static_cast<guess::Comparison> (comparison);

        entry.fromTweak = tree.getProperty ("fromTweak", false);
        entry.answer = std::clamp (static_cast<int> (tree.getProperty ("answer", 0)), 0, 2);
        entry.shown = ! static_cast<bool> (tree.getProperty ("hidden", false));

        const auto features = leadingFloatsFromMemoryBlockText (tree["features"].toString(), featureCount);
        // Features missing from a shorter list keep the value a fresh HistoryEntry gives them.
        for (std::size_t i = 0; i < features.size(); ++i)
            entry.features[i] = unitOrZero (features[i]);

        // A damaged loudness becomes 0, which the controller treats as not yet measured.
        entry.loudness = finiteOrZero (static_cast<float> (static_cast<double> (tree.getProperty ("loudness", 0.0))));

        auto sound = floatsFromMemoryBlockText (tree["sound"].toString(), guess::Descriptor::channelCount);
        // A missing property decodes to the wrong size too, so an absent, short or non-finite
        // descriptor leaves the sound as a fresh entry has it.
        if (sound.size() == guess::Descriptor::channelCount && allFinite (sound))
            entry.sound.values = std::move (sound);
        return entry;
    }

    std::optional<std::vector<float>> pendingTweakFromTree (const juce::ValueTree& tree, int hostParameterCount)
    {
        if (! tree.hasProperty ("pendingTweak"))
            return std::nullopt;
        const auto parameterCount = static_cast<std::size_t> (hostParameterCount);
        auto values = floatsFromMemoryBlockText (tree["pendingTweak"].toString(), parameterCount);
        // A damaged edit costs only the edit; the search itself is still restored.
        if (values.size() != parameterCount || ! allFinite (values))
            return std::nullopt;
        return values;
    }

    void readScalars (const juce::ValueTree& tree, const EngineTreeLimits& limits, Snapshot& s)
    {
        s.current = tree.getProperty ("current", 0);
        s.previous = indexOrNone (tree.getProperty ("previous", -1));
        s.guessesMade = tree.getProperty ("guessesMade", 0);
        s.lastGuess = indexOrNone (tree.getProperty ("lastGuess", -1));
        s.lastGuessFromModel = tree.getProperty ("lastGuessFromModel", false);
        s.openingDone = tree.getProperty ("openingDone", false);
        s.radius = tree.getProperty ("radius", 0.3);
        s.soundRadius = tree.getProperty ("soundRadius", 0.8);
        s.successes = tree.getProperty ("successes", 0);
        s.failures = tree.getProperty ("failures", 0);
        s.lastConfidence = unitOrZero (static_cast<float> (static_cast<double> (tree.getProperty ("lastConfidence", 0.0))));
        s.rng = tree["rng"].toString().toStdString();

        const int hint = tree.getProperty ("hint", -1);
        if (hint >= 0)
            s.hint = static_cast<guess::Archetype> (hint);

        // The limits are the engine's own counts, so an oversized list arrives as an empty one.
        s.locked = lockedFromText (tree["locked"].toString(), limits.lockGroupCount);
        s.shownArchetypes = archetypesFromText (tree["shown"].toString());
        s.lengthScales = lengthScalesFromText (tree["lengthScales"].toString(), limits.lengthScaleCount);
    }
}

juce::ValueTree engineTreeFromSnapshot (const Snapshot& s, int hostParameterCount)
{
    // Each call passes nullptr as the undo manager, so building the tree records no undo steps.
    juce::ValueTree tree (engineType);
    tree.setProperty ("params", hostParameterCount, nullptr);
    tree.setProperty ("current", s.current, nullptr);
    tree.setProperty ("previous", s.previous, nullptr);
    tree.setProperty ("guessesMade", s.guessesMade, nullptr);
    tree.setProperty ("lastGuess", s.lastGuess, nullptr);
    tree.setProperty ("lastGuessFromModel", s.lastGuessFromModel, nullptr);
    tree.setProperty ("openingDone", s.openingDone, nullptr);
    tree.setProperty ("radius", s.radius, nullptr);
    tree.setProperty ("soundRadius", s.soundRadius, nullptr);
    tree.setProperty ("successes", s.successes, nullptr);
    tree.setProperty ("failures", s.failures, nullptr);
    tree.setProperty ("lastConfidence", static_cast<double> (s.lastConfidence), nullptr);
    tree.setProperty ("rng", juce::String (s.rng), nullptr);
    tree.setProperty ("hint", s.hint ? static_cast<int> (*s.hint) : -1, nullptr);
    tree.setProperty ("locked", lockedText (s.locked), nullptr);
    tree.setProperty ("shown", archetypesText (s.shownArchetypes), nullptr);
    tree.setProperty ("lengthScales", lengthScalesText (s.lengthScales), nullptr);
    if (s.pendingTweak)
        tree.setProperty ("pendingTweak", floatsToMemoryBlockText (*s.pendingTweak), nullptr);

    // `current` is an index into the history, so the children must keep its order.
    for (const auto& entry : s.history)
        tree.appendChild (entryTree (entry), nullptr);

    // A ValueTree keeps properties apart from children, so this is simply the last property,
    // although the entries are added first.
    tree.setProperty ("events", eventsText (s.events), nullptr);
    return tree;
}

std::optional<Snapshot> snapshotFromEngineTree (const juce::ValueTree& tree, const EngineTreeLimits& limits)
{
    // An invalid tree has no type and fails here. A missing "params" reads as 0, which matches no
    // real parameter count.
    if (! tree.hasType (engineType) || static_cast<int> (tree.getProperty ("params", 0)) != limits.hostParameterCount)
        return std::nullopt;

    // Counted before any decoding, so an oversized search is refused cheaply. Damaged entries
    // count too, children of other types do not: with a limit of 256, 257 entries are refused.
    int entryCount = 0;
    for (const auto& child : tree)
        entryCount += child.hasType (entryType) ? 1 : 0;
    if (entryCount > limits.historyLimit)
        return std::nullopt;

    Snapshot s;
    readScalars (tree, limits, s);
    s.pendingTweak = pendingTweakFromTree (tree, limits.hostParameterCount);
    s.events = eventsFromText (tree["events"].toString());

    for (const auto& child : tree)
        if (child.hasType (entryType))
            if (auto entry = entryFromTree (child, limits.hostParameterCount))
                s.history.push_back (std::move (*entry));

    // Asked only now, because a tree may have entries and still lose all of them to damaged
    // patches.
    if (s.history.empty())
        return std::nullopt;
    return s;
}

} // namespace quorvane
