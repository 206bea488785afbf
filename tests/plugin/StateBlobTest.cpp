/*
 * Tests how the processor's state is saved to and restored from a blob: a four-byte magic, a
 * little-endian length, one line of XML and a closing zero. Helpers build blobs by hand, so that a
 * test can make the header disagree with the text or the text disagree with what a state may hold.
 * A refused blob must leave the processor exactly as it was, which is checked by saving again and
 * comparing bytes. Restores called on the message thread take effect at once; from another thread
 * the parameters are set immediately and the search and interface follow once messages are
 * dispatched.
 */
#include "params/Catalogue.h"
#include "plugin/QuorvaneProcessor.h"
#include "plugin/StateBlob.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorvane
{

namespace
{
    using namespace testing;
    juce::MemoryBlock stateOf (QuorvaneProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    // What has happened when this returns depends on the calling thread: away from the message
    // thread, part of the restore is only posted.
    void restore (QuorvaneProcessor& p, const juce::MemoryBlock& blob)
    {
        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    // The length sits in bytes 4 to 7, low byte first, so the blob must hold at least eight bytes.
    juce::uint32 storedLength (const juce::MemoryBlock& blob)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4);
    }

    // Takes the length field at its word, so it is meant for blobs the processor wrote itself.
    juce::String xmlTextOf (const juce::MemoryBlock& blob)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (storedLength (blob)));
    }

    // The length is a separate argument so that a case can claim 0, -1 or half of what follows.
    // The text's byte count leaves out its terminator, so the closing zero is appended on its own.
    juce::MemoryBlock blobWithText (const juce::String& text, int lengthField)
    {
        juce::MemoryBlock blob;
        blob.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (lengthField));
        blob.append (&length, 4);
        blob.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        blob.append ("", 1);
        return blob;
    }

    // The blob with a correct length, for cases where the text alone should decide.
    juce::MemoryBlock textBlob (const juce::String& text)
    {
        return blobWithText (text, text.getNumBytesAsUTF8());
    }

    juce::String repeated (const char* piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }

    /** 96 bytes that make JUCE's reader expand an entity into itself until the stack is gone. */
    juce::String selfExpandingEntity()
    {
        return "<!DOCTYPE x [<!ENTITY e \"&ee;\">]><x a=\"1\">&e;</x>";
    }

    /** Well-formed, and `depth` + 1 deep. A comment read as a tag ending at its first ">" lets the
        closing tags inside it cancel the opening tags after it. */
    juce::String commentHidingClosingTags (int depth)
    {
        return "<r><!--x>" + repeated ("</a>", depth) + "-->" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</r>";
    }

    /** Some of everything a state holds: parameters, a search with answers, interface settings.
        The parameters are the current guess's, as after a proposal, so that no tick of the
        controller finds a pending edit and the saved search stays as it is. */
    void changeEverything (QuorvaneProcessor& p)
    {
        // The rating needs a guess to refer to, and the second guess becomes the current entry,
        // whose patch is then applied without a glide so that the parameters match it at once.
        auto& c = *p.controller;
        c.engine.guessNext();
        c.engine.rate (guess::Rating::Warmer);
        c.engine.guessNext();
        c.applyPatch (c.engine.history[static_cast<std::size_t> (c.engine.current)].patch, false);
        c.search = 3;
        c.previewSettings.chord = 2;
        p.interfaceState.setProperty ("scale", 1.25, nullptr);
        p.interfaceState.setProperty ("keyboard", false, nullptr);
        p.interfaceState.setProperty ("macroName2", "Grit", nullptr);
    }

    // Runs the dispatch loop on the calling thread, which lets posted jobs and timer ticks happen.
    // Nothing the processor posts runs in a test until this is called.
    void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Makes the test's own thread the JUCE message thread. The member outlives every processor
    // declared in a test body. The leading colons pick gtest's namespace, since plain testing is
    // also a namespace inside quorvane.
    struct StateBlobTest : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

TEST_F (StateBlobTest, BlobLayoutIsMagicLengthOneLineOfXmlAndAZero)
{
    QuorvaneProcessor processor;
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // Nine bytes are not text: 4 of magic, 4 of length and the closing zero, which the length does
    // not count.
    EXPECT_EQ (storedLength (blob), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlTextOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 60);
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto root = juce::ValueTree::fromXml (text);
    EXPECT_EQ (root.getType().toString(), "Quorvane");
    EXPECT_EQ (root["stateVersion"].toString(), "2");
    // The order of the children is fixed as well as their number: parameters, then search, then
    // interface.
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_EQ (root.getChild (0).getType().toString(), "QuorvaneState");
    EXPECT_EQ (root.getChild (1).getType().toString(), "Session");
    EXPECT_EQ (root.getChild (2).getType().toString(), "Interface");

    const auto parameterTree = root.getChild (0);
    EXPECT_EQ (parameterTree["stateVersion"].toString(), "2");
    EXPECT_EQ (parameterTree.getNumChildren(), 182);
    for (const auto& param : parameterTree)
    {
        EXPECT_EQ (param.getType().toString(), "PARAM");
        // Each stored id must be in the catalogue. A fresh processor has every parameter at its
        // default, which gives the value to compare with.
        const int index = params::indexOf (param["id"].toString().toStdString());
        ASSERT_GE (index, 0);
        EXPECT_FLOAT_EQ (static_cast<float> (param["value"]), params::all()[static_cast<std::size_t> (index)].defaultValue);
    }
}

TEST_F (StateBlobTest, RestoringASavedStateBringsEverythingBackAndTheSameNextProposal)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto blob = stateOf (saved);

    QuorvaneProcessor restored;
    restore (restored, blob);
    // Saving again has to give the same bytes, so nothing may be lost, rounded or reordered on the
    // way through.
    EXPECT_EQ (stateOf (restored), blob);
    EXPECT_EQ (restored.controller->currentParameters(), saved.controller->currentParameters());
    EXPECT_EQ (restored.interfaceState["macroName2"].toString(), "Grit");
    EXPECT_EQ (restored.controller->search, 3);

    // Done last because guessNext changes the engine. Equal patches show that whatever the next
    // guess is drawn from was restored too, not just the visible history.
    const auto mine = saved.controller->engine.guessNext();
    const auto theirs = restored.controller->engine.guessNext();
    EXPECT_EQ (mine.patch, theirs.patch);
}

TEST_F (StateBlobTest, MalformedBlobsChangeNothing)
{
    QuorvaneProcessor other;
    changeEverything (other);
    const auto good = stateOf (other);
    const auto goodText = xmlTextOf (good);

    auto withMagic = [&good] (const char* magic) {
        auto blob = good;
        blob.copyFrom (magic, 0, 4);
        return blob;
    };
    // The header keeps its original length, so the blob claims more than it holds. Cut to eight
    // bytes, it is a header without any text.
    auto cutTo = [&good] (std::size_t size) {
        juce::MemoryBlock blob (good.getData(), size);
        return blob;
    };
    // One level takes 3 bytes to open and 4 to close, so the length is 7 * depth: 1,400,000 bytes
    // for 200000 levels.
    auto deepNesting = [] (int depth) {
        return blobWithText (juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth), 7 * depth);
    };
    // The text starts after the 8-byte header. The index counts characters, which equals bytes as
    // long as the text before it is ASCII. Of the bytes used below, 0x9a can only continue a
    // character, and 0xde opens a two-byte one that the following letter does not complete.
    auto withByteAt = [&good] (int textIndex, char byte) {
        auto blob = good;
        blob[static_cast<std::size_t> (8 + textIndex)] = byte;
        return blob;
    };
    // The last of the seven bytes, 0xe2, opens a three-byte character that has nothing after it,
    // not even a closing zero, while the header claims 1000 bytes. A decoder that goes by the lead
    // byte would read past the block.
    auto cutInsideACharacter = [] {
        juce::MemoryBlock blob;
        blob.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (1000));
        blob.append (&length, 4);
        blob.append ("<a b=\"\xe2", 7);
        return blob;
    };

    struct Case
    {
        const char* why;
        juce::MemoryBlock blob;
    };
    // A length of -1 is stored as 0xffffffff and refused, unlike a merely oversized positive
    // length, which is cut to the bytes present.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", cutTo (8) },
        { "wrong magic", withMagic ("VC1!") },
        { "length 0", blobWithText (goodText, 0) },
        { "length -1", blobWithText (goodText, -1) },
        { "length cuts the XML", blobWithText (goodText, goodText.getNumBytesAsUTF8() / 2) },
        { "truncated data", cutTo (good.getSize() / 2) },
        { "not XML", blobWithText ("Quorvane state", 14) },
        { "nested deeper than any state", deepNesting (200000) },
        { "multi-byte character cut at the end", cutInsideACharacter() },
        { "invalid UTF-8 start byte", withByteAt (goodText.indexOf ("macroName2") + 2, '\x9a') },
        { "invalid UTF-8 continuation", withByteAt (goodText.indexOf ("Grit"), '\xde') },
        { "zero byte inside the text", withByteAt (goodText.length() / 2, '\0') },
        { "entity that expands itself", textBlob (selfExpandingEntity()) },
        { "comment hiding closing tags before deep nesting", textBlob (commentHidingClosingTags (30000)) },
    };

    // One processor goes through all the cases and is compared after each, so even a partly
    // applied blob is noticed and named.
    QuorvaneProcessor processor;
    const auto before = stateOf (processor);
    for (const auto& c : cases)
    {
        restore (processor, c.blob);
        EXPECT_EQ (stateOf (processor), before) << c.why;
    }
    // A null pointer with a nonzero size has to be turned away before the header is read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (StateBlobTest, NestingWithinTheLimitIsParsed)
{
    const auto depth = maxNestingDepth;
    // Each tag carries "/>" inside a quoted attribute. A depth count that ended the tag there
    // would take the element for an empty one and miss its level.
    const auto text = juce::String::repeatedString ("<a x=\"/>\">", depth) + juce::String::repeatedString ("</a>", depth);
    const auto blob = blobWithText (text, text.getNumBytesAsUTF8());
    EXPECT_TRUE (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid());

    // One more element around the same text puts it a single level past the limit, so both sides
    // of the boundary are covered.
    const auto deeper = "<a>" + text + "</a>";
    const auto refused = blobWithText (deeper, deeper.getNumBytesAsUTF8());
    EXPECT_FALSE (treeFromStateBlob (refused.getData(), static_cast<int> (refused.getSize())).isValid());
}

TEST_F (StateBlobTest, TextIsCheckedAsTheReaderWillReadIt)
{
    struct Case
    {
        const char* why;
        juce::String text;
        bool accepted;
    };
    // The innermost element is at the given depth, so nested (64) is the deepest text accepted and
    // nested (65) the first refused. Wrapped in an r element, nested (63) reaches 64.
    const auto nested = [] (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); };
    // The hiding cases put 100 closing tags where the reader sees no markup. A naive count would
    // go down by 100 and up by 100 again and end where it began, while the reader really descends
    // 101 levels. Other cases guard the opposite mistake, refusing text the reader handles well,
    // such as markup inside skipped comments or anything after the root element.
    const Case cases[] = {
        { "entity that expands itself", selfExpandingEntity(), false },
        { "entity holding deep nesting", "<!DOCTYPE x [<!ENTITY e \"" + nested (30000) + "\">]><x>&e;</x>", false },
        { "declaration without a reference to it", "<!DOCTYPE x [<!ENTITY e \"y\">]><x a=\"1\"/>", false },
        { "declaration after a comment", "<!-- c --><!DOCTYPE x><x/>", false },
        { "declaration inside an element", "<x><!ENTITY e \"y\"></x>", false },
        { "comment hiding closing tags", commentHidingClosingTags (100), false },
        { "CDATA hiding closing tags", "<r><![CDATA[x>" + repeated ("</a>", 100) + "]]>" + nested (100) + "</r>", false },
        { "instruction hiding closing tags", "<r><?p x>" + repeated ("</a>", 100) + "?>" + nested (100) + "</r>", false },
        { "quote inside a comment", "<r><!-- \" -->" + nested (100) + "</r>", false },
        { "unknown entity read as elements", "<r>&<a></a>" + repeated ("</a>", 100) + ";" + nested (100) + "</r>", false },
        { "unknown entity", "<r a=\"&e;\"/>", false },
        { "71 deep", nested (71), false },
        { "65 deep", nested (65), false },
        { "unterminated comment", "<r><!-- </r>", false },
        { "character reference beyond Unicode", "<r a=\"&#x110000;\"/>", false },
        { "character reference to a surrogate", "<r a=\"&#55296;\"/>", false },
        { "attribute decoded as bytes of a claimed size", "<Quorvane><Interface base64:scale=\"2000000000.A\"/></Quorvane>", false },
        { "attribute repeated in one tag", "<Quorvane><Interface scale=\"1.5\" keyboard=\"0\" scale=\"1\"/></Quorvane>", false },
        { "64 deep", nested (64), true },
        { "instruction before text inside an element", "<r><?p x?>text</r>", false },
        { "comments, CDATA and instructions skipped where the reader skips them",
          "<?xml version=\"1.0\"?><!-- </r> --><?p </r>?><r <!-- </r> --> <?q </r>?> b=\"1\"><!-- </r> \" --><![CDATA[</r>]]>"
              + nested (63) + "</r>",
          true },
        { "the same attribute in two tags", "<r a=\"1\"><s a=\"2\" b=\"3\"/></r>", true },
        { "references the reader knows", "<r a=\"&amp;&LT;&#65;&#x42;&quot;\">&apos;text&gt;</r>", true },
        { "a closing tag names nothing the reader checks", "<r><a></b></r>", true },
        { "what follows the root element is not read", "<r/>" + repeated ("<a>", 100), true },
    };
    for (const auto& c : cases)
    {
        const auto blob = textBlob (c.text);
        EXPECT_EQ (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid(), c.accepted) << c.why;
    }
}

TEST_F (StateBlobTest, RestoredInterfaceKeepsOnlyWhatTheViewReads)
{
    // Counts the notifications that the live interface tree sends: each property set or removed
    // and each child added or removed is one.
    struct ChangeCounter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
        int changes = 0;
    };

    std::string attributes; // a juce::String would copy itself at every append
    for (int k = 0; k < 20000; ++k)
        attributes += " a" + std::to_string (k) + "=\"" + std::to_string (k) + "\"";
    const auto text = "<Quorvane><Interface" + juce::String (attributes) + " scale=\"1.5\" keyboard=\"0\" macroName3=\"A name far too long for a knob\">"
                    + repeated ("<c/>", 20000) + "</Interface></Quorvane>";

    QuorvaneProcessor processor;
    // Not in the restored text, so it must be gone afterwards; the three properties left are those
    // the text sets.
    processor.interfaceState.setProperty ("macroName1", "Old", nullptr);
    ChangeCounter counter;
    processor.interfaceState.addListener (&counter);
    restore (processor, textBlob (text));
    // The counter is destroyed before the processor, as locals go in reverse order, so it must not
    // stay registered.
    processor.interfaceState.removeListener (&counter);

    // Three properties to set and an old one to remove take a handful of notifications. Copying
    // the 20000 attributes into the live tree and pruning them there would send tens of thousands.
    EXPECT_LE (counter.changes, 8);
    EXPECT_EQ (processor.interfaceState.getNumProperties(), 3);
    EXPECT_EQ (processor.interfaceState.getNumChildren(), 0);
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 1.5);
    EXPECT_FALSE (static_cast<bool> (processor.interfaceState["keyboard"]));
    // Names are cut to 16 characters, counting spaces.
    EXPECT_EQ (processor.interfaceState["macroName3"].toString(), "A name far too l");

    const auto saved = juce::ValueTree::fromXml (xmlTextOf (stateOf (processor))).getChildWithName ("Interface");
    EXPECT_TRUE (saved.isEquivalentTo (processor.interfaceState));
}

TEST_F (StateBlobTest, BlobWithoutParametersOrSearchLeavesRunningGlidesAlone)
{
    QuorvaneProcessor processor;
    auto& c = *processor.controller;
    double nowMs = 1000.0;
    // Glides go by this clock, so the test decides how far they have come, however long the
    // machine takes.
    c.clockMs = [&nowMs] { return nowMs; };

    // A proposal taken: the engine's current entry is the sound the glides are heading for.
    guess::Guess proposal;
    // The proposal is accepted by the engine as well as applied, so that the parameters match the
    // current entry once the glide arrives. Halfway there they differ, which a restore must not
    // take for an edit by hand.
    proposal.patch = c.currentParameters();
    proposal.patch[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))] = 5000.0f;
    c.engine.acceptGuess (proposal);
    c.applyPatch (proposal.patch, true);
    ASSERT_FALSE (c.glides.empty());
    nowMs += 100.0; // part of the way

    // The root holds only an interface, so the restore has no reason to touch parameters, glides
    // or search.
    juce::ValueTree root ("Quorvane");
    root.appendChild (juce::ValueTree ("Interface"), nullptr);
    restore (processor, stateBlobFromTree (root));
    EXPECT_FALSE (c.glides.empty());

    // Moves the clock past the end of the glide, which still needs a controller tick to finish.
    // The loop waits for one in steps of 20 ms, up to 4 seconds in all.
    nowMs += 1000.0;
    for (int wait = 0; wait < 200 && ! c.glides.empty(); ++wait)
        pumpMessages (20);
    EXPECT_TRUE (c.glides.empty());
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 5000.0f, 1.0f);
    EXPECT_FALSE (c.engine.pendingTweak.has_value()) << "an edit nobody made";
}

TEST_F (StateBlobTest, LengthBeyondTheDataReadsTheBytesPresent)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    auto blob = stateOf (saved);
    const auto huge = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (0x7fffffff));
    // Overwrites bytes 4 to 7 with 2147483647, the largest positive 32-bit length. It must be
    // limited to the data present without overflowing when the header size is added.
    blob.copyFrom (&huge, 4, 4);

    QuorvaneProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (restored.controller->search, 3);
}

TEST_F (StateBlobTest, BareParameterTreeRestoresOnlyTheParameters)
{
    QuorvaneProcessor processor;
    processor.controller->search = 6;
    processor.interfaceState.setProperty ("scale", 1.5, nullptr);

    // The parameter tree is the root here, without the Quorvane element around it. The search and
    // scale set above differ from a fresh processor's, so resetting them would show.
    auto parameterTree = processor.parameters.copyState();
    parameterTree.getChildWithProperty ("id", "flt1_cutoff").setProperty ("value", 2500.0, nullptr);
    restore (processor, stateBlobFromTree (parameterTree));

    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 2500.0f, 0.5f);
    EXPECT_EQ (processor.controller->search, 6);
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 1.5);
}

TEST_F (StateBlobTest, RestoredInterfaceReplacesEveryProperty)
{
    QuorvaneProcessor processor;
    processor.interfaceState.setProperty ("keyboard", false, nullptr);
    processor.interfaceState.setProperty ("scale", 2.0, nullptr);

    // The saved interface has no keyboard property. Setting only what it holds would leave the old
    // false in place, so the old properties have to go as well.
    juce::ValueTree root ("Quorvane");
    juce::ValueTree interface ("Interface");
    interface.setProperty ("scale", 0.9, nullptr);
    root.appendChild (interface, nullptr);
    restore (processor, stateBlobFromTree (root));

    EXPECT_FALSE (processor.interfaceState.hasProperty ("keyboard"));
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 0.9);
}

TEST_F (StateBlobTest, NonFiniteParameterValueTakesItsDefault)
{
    QuorvaneProcessor processor;
    // Both start away from their defaults, so a restore that skipped the bad values would leave
    // 900 and fail below.
    setPlainValue (processor, "flt1_cutoff", 900.0f);
    setPlainValue (processor, "master_level", 1.0f);
    auto root = juce::ValueTree::fromXml (xmlTextOf (stateOf (processor)));
    auto parameterTree = root.getChildWithName ("QuorvaneState");
    parameterTree.getChildWithProperty ("id", "flt1_cutoff").setProperty ("value", "nan", nullptr);
    parameterTree.getChildWithProperty ("id", "master_level").setProperty ("value", "-inf", nullptr);
    // A usable value next to the bad ones, to show that they are replaced one by one and do not
    // cause the whole tree to be refused.
    parameterTree.getChildWithProperty ("id", "oscA_table").setProperty ("value", 5.0, nullptr);
    restore (processor, stateBlobFromTree (root));

    const auto& defs = params::all();
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), defs[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))].defaultValue, 0.5f);
    EXPECT_NEAR (plainValue (processor, "master_level"), defs[static_cast<std::size_t> (params::indexOf ("master_level"))].defaultValue, 1e-4f);
    EXPECT_EQ (plainValue (processor, "oscA_table"), 5.0f);
    for (auto* raw : processor.rawValues)
        EXPECT_TRUE (std::isfinite (raw->load()));
}

TEST_F (StateBlobTest, RestoreEndsRunningGlidesSoTheyCannotOverwriteTheRestoredValues)
{
    QuorvaneProcessor saved;
    setPlainValue (saved, "flt1_cutoff", 400.0f);
    const auto blob = stateOf (saved);

    QuorvaneProcessor processor;
    auto target = processor.controller->currentParameters();
    // The glide heads for 8000 while the blob holds 400. If it survived the restore, its next tick
    // would write over the restored cutoff.
    target[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))] = 8000.0f;
    processor.controller->applyPatch (target, true);
    ASSERT_FALSE (processor.controller->glides.empty());

    restore (processor, blob);
    pumpMessages (700); // longer than any glide
    EXPECT_TRUE (processor.controller->glides.empty());
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 400.0f, 0.5f);
}

TEST_F (StateBlobTest, RestoreFromAHostThreadSetsParametersAtOnceAndTheRestOnTheMessageThread)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto blob = stateOf (saved);

    QuorvaneProcessor processor;
    // The join makes sure that the call has returned, yet the posted part cannot have run: this
    // thread is the message thread and has not dispatched anything since.
    std::thread host ([&] { restore (processor, blob); });
    host.join();

    EXPECT_EQ (processor.controller->currentParameters(), saved.controller->currentParameters());
    EXPECT_EQ (processor.controller->search, 1); // not yet: the search waits for the message thread

    juce::MemoryBlock savedMeanwhile;
    // A host may save before the posted part has run. The answer must then be the blob just
    // restored, not a mix of new parameters and the old search.
    std::thread asker ([&] { processor.getStateInformation (savedMeanwhile); });
    asker.join();
    EXPECT_EQ (savedMeanwhile, blob);

    // Dispatching runs the posted part, after which the processor's own state gives the same
    // bytes.
    pumpMessages();
    EXPECT_EQ (processor.controller->search, 3);
    EXPECT_EQ (processor.interfaceState["macroName2"].toString(), "Grit");
    EXPECT_EQ (stateOf (processor), blob);
}

TEST_F (StateBlobTest, PostedRestoreDoesNothingOnceTheProcessorIsGone)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto blob = stateOf (saved);

    auto processor = std::make_unique<QuorvaneProcessor>();
    std::thread host ([&] { restore (*processor, blob); });
    host.join();
    // Destroyed after the job was posted and before any message is dispatched, so the job is
    // certain to find its processor gone.
    processor.reset();
    pumpMessages(); // the posted job runs now and must not touch the destroyed processor
    SUCCEED();
}

} // namespace quorvane
