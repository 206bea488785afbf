/*
 * Checks that a processor's state survives being written to a blob and read back, and that damaged
 * or hostile blobs are refused whole. Most tests take a blob from one QuorvaneProcessor, or build
 * one by hand, give it to a fresh processor or straight to treeFromStateBlob, and compare what is
 * saved afterwards byte for byte. The test's own thread is the message thread, so a restore made
 * there is complete when it returns. A restore from a std::thread sets the parameters at once and
 * posts the search and interface settings, which arrive only when pumpMessages runs the message
 * loop. Limits are taken from stateTextLimits where possible, so that the cases move with them.
 */
#include "params/Catalogue.h"
#include "plugin/QuorvaneProcessor.h"
#include "plugin/files/StateBlob.h"
#include "../FullState.h"
#include "../StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvane
{

namespace
{
    using namespace testing;
    // Saves on the calling thread, and the thread matters: the tests of a pending restore call
    // getStateInformation from a std::thread instead of using this helper.
    juce::MemoryBlock stateOf (QuorvaneProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    // Goes through the plugin entry point, which reports nothing back. Tests that need to know
    // whether a blob was taken call restoreState, or check with treeFromStateBlob first, since a
    // refused blob would otherwise look like a restore that changed nothing.
    void restore (QuorvaneProcessor& p, const juce::MemoryBlock& blob)
    {
        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    // Reads bytes 4 to 7, just after the magic, as little-endian on any machine. The blob must
    // hold at least those eight bytes; nothing here checks it.
    juce::uint32 storedLength (const juce::MemoryBlock& blob)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4);
    }

    // Decodes exactly as many bytes as the length field states, starting after the eight bytes of
    // header. It believes that field, so it is for blobs a processor saved and not for the
    // malformed ones built below.
    juce::String xmlTextOf (const juce::MemoryBlock& blob)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (storedLength (blob)));
    }

    // The length field is passed separately from the text so that a test can make the two
    // disagree. A negative value wraps when cast: -1 is stored as 0xffffffff.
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

    // Builds a blob whose length field is true. The length is in UTF-8 bytes and not in
    // characters: a single "é" counts as 2.
    juce::MemoryBlock textBlob (const juce::String& text)
    {
        return blobWithText (text, text.getNumBytesAsUTF8());
    }

    juce::String repeated (const char* piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }

    /** " a0=\"0\" a1=\"1\"" and so on: attributes the program does not know. */
    std::string junkAttributes (int count)
    {
        std::string attributes; // a juce::String would copy itself at every append
        for (int k = 0; k < count; ++k)
            attributes += " a" + std::to_string (k) + "=\"" + std::to_string (k) + "\"";
        return attributes;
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
        // With a depth of 1 this gives <r><!--x></a>--><a></a></r>. A scanner that ends the
        // comment at the first ">" counts the hidden </a> as one level up, so the <a> after it
        // only brings the count back to where it was. With 30000, the real depth of 30001 would
        // never show in such a count.
        return "<r><!--x>" + repeated ("</a>", depth) + "-->" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</r>";
    }

    /** Some of everything a state holds: parameters, a search with answers, interface settings.
        The parameters are the current guess's, as after a proposal, so that no tick of the
        controller finds a pending edit and the saved search stays as it is. */
    void changeEverything (QuorvaneProcessor& p)
    {
        // The engine is driven in the order of real use: a proposal, a rating of it, then a second
        // proposal. The patch applied is the one history holds at the current index, which keeps
        // the parameters and the engine in agreement. The later tests look for these exact values:
        // search 3 and "Grit" in macroName2.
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

    // Lets posted jobs and timers run for the given time. It has to be called on the test's own
    // thread, because the dispatch loop belongs to the message thread.
    void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Sets up JUCE's message manager before each test body and takes it down after it, so
    // processors local to a body are destroyed while it still exists. It also makes the thread
    // running the test the message thread, which is why a std::thread can play the host in the
    // tests below.
    struct StateBlobTest : ::testing::Test
    {
        juce::ScopedJuceInitialiser_GUI juce;
    };
}

// Pins the format byte by byte, because state saved in existing projects depends on it. A change
// that breaks this test changes what is stored on users' disks.
TEST_F (StateBlobTest, BlobLayoutIsMagicLengthOneLineOfXmlAndAZero)
{
    QuorvaneProcessor processor;
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    // Nine bytes are the frame alone: 4 of magic, 4 of length and 1 closing zero. Stopping here
    // keeps the indexing below inside the block and the subtraction of 9 from wrapping round.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (storedLength (blob), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlTextOf (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 60);
    EXPECT_FALSE (text.containsChar ('\n'));

    // The three children are checked by position and not only by name, so their order is part of
    // what is pinned.
    const auto root = juce::ValueTree::fromXml (text);
    EXPECT_EQ (root.getType().toString(), "Quorvane");
    EXPECT_EQ (root["stateVersion"].toString(), "2");
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_EQ (root.getChild (0).getType().toString(), "QuorvaneState");
    EXPECT_EQ (root.getChild (1).getType().toString(), "Session");
    EXPECT_EQ (root.getChild (2).getType().toString(), "Interface");

    const auto parameterTree = root.getChild (0);
    EXPECT_EQ (parameterTree["stateVersion"].toString(), "2");
    // A literal number and not params::all().size(), so that adding or removing a parameter fails
    // here and has to be a deliberate change to the saved format.
    EXPECT_EQ (parameterTree.getNumChildren(), 182);
    for (const auto& param : parameterTree)
    {
        EXPECT_EQ (param.getType().toString(), "PARAM");
        const int index = params::indexOf (param["id"].toString().toStdString());
        // A negative index means the id is not in the catalogue. It must stop the test, since the
        // cast on the next line would turn it into an enormous index.
        ASSERT_GE (index, 0);
        EXPECT_FLOAT_EQ (static_cast<float> (param["value"]), params::all()[static_cast<std::size_t> (index)].defaultValue);
    }
}

// The blob comparison has to come before the calls to guessNext, because a proposal moves the
// engine on and its state would no longer match the blob. The last comparison then shows that what
// the engine draws its next proposal from came back too, and not just the values that can be seen.
TEST_F (StateBlobTest, RestoringASavedStateBringsEverythingBackAndTheSameNextProposal)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto blob = stateOf (saved);

    QuorvaneProcessor restored;
    EXPECT_TRUE (restored.restoreState (blob.getData(), static_cast<int> (blob.getSize()))) << "a saved state was said to be refused";
    EXPECT_EQ (stateOf (restored), blob);
    EXPECT_EQ (restored.controller->currentParameters(), saved.controller->currentParameters());
    EXPECT_EQ (restored.interfaceState["macroName2"].toString(), "Grit");
    EXPECT_EQ (restored.controller->search, 3);

    const auto mine = saved.controller->engine.guessNext();
    const auto theirs = restored.controller->engine.guessNext();
    EXPECT_EQ (mine.patch, theirs.patch);
}

// The damaged blobs are cut from the state of a processor with everything changed, while the
// target stands at its defaults. If one were taken even in part, the target's saved state would
// differ from the copy made beforehand.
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
    auto cutTo = [&good] (std::size_t size) {
        juce::MemoryBlock blob (good.getData(), size);
        return blob;
    };
    // Each level takes 3 bytes for <a> and 4 for </a>, so the length is 7 times the depth:
    // 1,400,000 bytes for 200000 levels.
    auto deepNesting = [] (int depth) {
        return blobWithText (juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth), 7 * depth);
    };
    // The index counts characters of the text, and 8 skips the header. The two add up to a byte
    // position only while everything before that character is ASCII.
    auto withByteAt = [&good] (int textIndex, char byte) {
        auto blob = good;
        blob[static_cast<std::size_t> (8 + textIndex)] = byte;
        return blob;
    };
    // The text is 7 bytes and the last, 0xe2, opens a three-byte character whose other two bytes
    // are not there. The length claims 1000 and no closing zero follows, so a decoder that trusts
    // the lead byte or the length would read past the end of the block.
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
    // The length cases differ in which side is short. Half the length with all the data shows that
    // a field smaller than the data is obeyed, so the XML is cut. Half the data with the full
    // length is refused for its broken XML and not for the mismatch, since
    // LengthBeyondTheDataReadsTheBytesPresent expects a field that is too large to be accepted.
    // Byte 0x9a is a continuation without a lead, and 0xde is a two-byte lead that here is
    // followed by the "r" of "Grit".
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
        // Well-formed, but nothing in it is state of this processor's.
        { "a root of another kind", stateBlobFromTree (juce::ValueTree ("Other").setProperty ("a", 1, nullptr)) },
        { "a root with no part", textBlob ("<Quorvane stateVersion=\"2\"><Other/></Quorvane>") },
        { "a text file", juce::MemoryBlock ("Quorvane state\n", 15) },
        { "a file of spaces", juce::MemoryBlock (std::string (4096, ' ').data(), 4096) },
    };

    QuorvaneProcessor processor;
    const auto before = stateOf (processor);
    for (const auto& c : cases)
    {
        // Both halves are needed: the return value is what a caller can tell the user, and the
        // saved state shows whether anything was touched on the way to the refusal. One processor
        // serves for all the cases, so damage from one would also show in those after it.
        EXPECT_FALSE (processor.restoreState (c.blob.getData(), static_cast<int> (c.blob.getSize()))) << c.why << ": said to be taken";
        EXPECT_EQ (stateOf (processor), before) << c.why;
    }
    // A null pointer with a size that is not zero must be refused before anything is read through
    // it.
    EXPECT_FALSE (processor.restoreState (nullptr, 100));
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (StateBlobTest, ABlobWithAnyPartOfTheStateIsTaken)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    // Appends a copy, because a ValueTree refers to shared data and can have one parent only.
    // Appending the processor's own interfaceState would put its live tree under this temporary
    // root.
    const auto rootWith = [] (const juce::ValueTree& part) {
        juce::ValueTree root ("Quorvane");
        root.appendChild (part.createCopy(), nullptr);
        return root;
    };
    // The parameters need no wrapper: their tree as the root is the old format, which is still
    // read. The search and the interface count only as parts below a Quorvane root.
    const struct
    {
        const char* why;
        juce::ValueTree root;
    } cases[] = {
        { "the parameters alone", saved.parameters.copyState() },
        { "the search alone", rootWith (saved.controller->toState()) },
        { "the interface alone", rootWith (saved.interfaceState) },
    };
    for (const auto& c : cases)
    {
        QuorvaneProcessor processor;
        const auto before = stateOf (processor);
        const auto blob = stateBlobFromTree (c.root);
        EXPECT_TRUE (processor.restoreState (blob.getData(), static_cast<int> (blob.getSize()))) << c.why;
        EXPECT_NE (stateOf (processor), before) << c.why << ": taken, but nothing changed";
    }
}

// The value "/>" inside each opening tag would make a scanner that ignores quotes take the tag as
// closed on the spot, and so count no depth at all. The first text is exactly as deep as allowed
// and must pass; one more <a> around it must be refused.
TEST_F (StateBlobTest, NestingWithinTheLimitIsParsed)
{
    const auto depth = stateTextLimits.maxDepth;
    const auto text = juce::String::repeatedString ("<a x=\"/>\">", depth) + juce::String::repeatedString ("</a>", depth);
    const auto blob = blobWithText (text, text.getNumBytesAsUTF8());
    EXPECT_TRUE (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid());

    const auto deeper = "<a>" + text + "</a>";
    const auto refused = blobWithText (deeper, deeper.getNumBytesAsUTF8());
    EXPECT_FALSE (treeFromStateBlob (refused.getData(), static_cast<int> (refused.getSize())).isValid());
}

TEST_F (StateBlobTest, HostileTextIsRefusedWholeOrReadWithinItsBounds)
{
    // Each family that got past an earlier reader: syntax spelt in overlong forms, which a check of
    // the raw bytes and a decoding reader read differently; surrogates, which cannot be written back
    // as UTF-8; declarations; values decoded at a size they claim; repeats; depth; size.
    const auto nested = [] (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); };
    // Spells an ASCII character in more bytes than UTF-8 allows. For '<', 0x3c, the low six bits
    // give 0xbc and the rest is zero, so the forms are c0 bc, e0 80 bc and f0 80 80 bc. A lenient
    // decoder turns each of them back into '<', though the byte 0x3c is nowhere in the text.
    const auto overlong = [] (char c, int bytes) -> std::string {
        const auto code = static_cast<unsigned char> (c);
        const auto low = static_cast<char> (0x80 | (code & 0x3f));
        const auto high = static_cast<char> (0x80 | (code >> 6));
        if (bytes == 2)
            return { static_cast<char> (0xc0 | (code >> 6)), low };
        return bytes == 3 ? std::string { '\xe0', high, low } : std::string { '\xf0', '\x80', high, low };
    };

    // The text is held as raw bytes in a std::string, because several cases are not valid UTF-8
    // and must reach the reader unchanged.
    struct Case
    {
        std::string why;
        std::string text;
        bool accepted;
    };
    // Surrogates come in both spellings: the bytes ed a0 bd and the reference &#55357; are both
    // 0xd83d, the first half of U+1F600, while &#x1F600; names the whole character and is
    // accepted. The cases at a bound exceed it by exactly one: the root and maxElements children
    // make maxElements + 1 elements, and the 4 bytes of <r/> with maxTextBytes - 3 spaces make
    // maxTextBytes + 1. Accepted cases stand among the refused ones so that a reader refusing too
    // much fails as well.
    std::vector<Case> cases = {
        { "64 deep", nested (64).toStdString(), true },
        { "65 deep", nested (65).toStdString(), false },
        { "entity that expands itself", selfExpandingEntity().toStdString(), false },
        { "entity holding deep nesting", ("<!DOCTYPE x [<!ENTITY e \"" + nested (30000) + "\">]><x>&e;</x>").toStdString(), false },
        { "declaration without a reference to it", "<!DOCTYPE x [<!ENTITY e \"y\">]><x a=\"1\"/>", false },
        { "unknown entity", "<r a=\"&e;\"/>", false },
        { "comment hiding closing tags", commentHidingClosingTags (100).toStdString(), false },
        { "attribute repeated in one tag", "<Quorvane><Interface scale=\"1.5\" keyboard=\"0\" scale=\"1\"/></Quorvane>", false },
        { "macro name with an encoded surrogate", "<Quorvane><Interface macroName1=\"a\xed\xa0\x80\"/></Quorvane>", false },
        { "macro name with a pair spelt as two encoded halves", "<Quorvane><Interface macroName1=\"\xed\xa0\xbd\xed\xb8\x80\"/></Quorvane>", false },
        { "macro name with a pair spelt as two references", "<Quorvane><Interface macroName1=\"&#55357;&#56832;\"/></Quorvane>", false },
        { "reference beyond Unicode", "<r a=\"&#x110000;\"/>", false },
        { "references XML knows", "<r a=\"&amp;&lt;&#65;&#x1F600;&quot;\">&apos;text&gt;</r>", true },
        { "names of a case XML does not know", "<r a=\"&LT;\"/>", false },
        { "a closing tag naming another element", "<r><a></b></r>", false },
        { "content after the root element", "<r/>" + repeated ("<a>", 100).toStdString(), false },
        { "an instruction before text inside an element", "<r><?p x?>text</r>", true },
        { "CDATA right after its opening, holding syntax",
          "<Quorvane><![CDATA[</Quorvane><!DOCTYPE x><a b=\"&e;\">]]><Interface scale=\"1.5\"/></Quorvane>", true },
        { "a value named base64:, kept as text", "<Quorvane><Interface base64:scale=\"2000000000.A\" base64:x=\"-1.A\"/></Quorvane>", true },
        { "20,000 junk attributes", "<Quorvane><Interface" + junkAttributes (20000) + "/></Quorvane>", false },
        { "20,000 junk children", "<Quorvane><Interface>" + repeated ("<c/>", 20000).toStdString() + "</Interface></Quorvane>", false },
        { "elements beyond the bound", "<r>" + repeated ("<a/>", static_cast<int> (stateTextLimits.maxElements)).toStdString() + "</r>", false },
        { "a value beyond the bound", "<r a=\"" + std::string (stateTextLimits.maxValueBytes + 1, 'x') + "\"/>", false },
        { "text beyond the bound", "<r/>" + std::string (stateTextLimits.maxTextBytes - 3, ' '), false },
    };
    // Repeats the same four texts with the syntax characters in two, three and four bytes, since a
    // decoder may reject one length of overlong form and let another through.
    for (int bytes : { 2, 3, 4 })
    {
        const auto lt = overlong ('<', bytes);
        const auto spelt = " in " + std::to_string (bytes) + " bytes";
        cases.push_back ({ "nesting behind an overlong <" + spelt, "<r>" + repeated ((lt + "a>").c_str(), 100000).toStdString() + "</r>", false });
        cases.push_back ({ "an instruction behind an overlong < and ?" + spelt, "<r>" + lt + overlong ('?', bytes) + "p x?>text</r>", false });
        cases.push_back ({ "a base64: value behind overlong quotes" + spelt,
                           "<Quorvane><Interface scale=" + overlong ('"', bytes) + "1" + overlong ('"', bytes) + " base64:a=\"-1.A\"/></Quorvane>", false });
        cases.push_back ({ "a reference behind an overlong &" + spelt, "<r a=\"" + overlong ('&', bytes) + "#65;\"/>", false });
    }

    for (const auto& c : cases)
    {
        const auto blob = blobOfBytes (c.text);
        EXPECT_EQ (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid(), c.accepted) << c.why;
    }
}

// Keeps the limits honest from the other side: they must stop hostile text without ever refusing a
// real state. The fullest state the test can make has to use no more than half of each limit,
// which leaves room for the state to grow.
TEST_F (StateBlobTest, AFullStateFitsEveryBoundTwice)
{
    QuorvaneProcessor processor;
    fillToTheLimits (processor);
    const auto blob = stateOf (processor);
    ASSERT_TRUE (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid());

    // A view into the blob and not a copy, so the blob has to outlive it. It leaves out the header
    // and the closing zero.
    const std::string_view text (static_cast<const char*> (blob.getData()) + 8, storedLength (blob));
    // Reads with four of the five limits raised to 2 to the power of 30, so that the figures below
    // measure the state itself and do not depend on the limits they are compared with.
    const auto xml = readOutsideXml (text, { 1u << 30, 64, 1u << 30, 1u << 30, 1u << 30 });
    ASSERT_NE (xml, nullptr);
    std::size_t elements = 0, attributes = 0, mostAttributes = 0, longestValue = 0;
    // A std::function and not a plain lambda held by auto, because the body has to call itself by
    // name for the children. The totals are captured by reference and add up over the whole tree.
    const std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& e) {
        ++elements;
        attributes += static_cast<std::size_t> (e.getNumAttributes());
        mostAttributes = std::max (mostAttributes, static_cast<std::size_t> (e.getNumAttributes()));
        for (int i = 0; i < e.getNumAttributes(); ++i)
            longestValue = std::max (longestValue, e.getAttributeValue (i).getNumBytesAsUTF8());
        for (const auto* child : e.getChildIterator())
            count (*child);
    };
    count (*xml);
    std::cout << "a full state: " << text.size() << " bytes, " << elements << " elements, " << attributes
              << " attributes, at most " << mostAttributes << " on one, the longest value " << longestValue << " bytes\n";

    // Doubling the measured side states the margin: an element with 10 attributes, for example,
    // asks for a limit of at least 20. When one of these fails after the state has grown, the
    // figures printed above show which limit is too tight.
    EXPECT_LE (2 * text.size(), stateTextLimits.maxTextBytes);
    EXPECT_LE (2 * elements, stateTextLimits.maxElements);
    EXPECT_LE (2 * attributes, stateTextLimits.maxAttributes);
    EXPECT_LE (2 * mostAttributes, stateTextLimits.maxAttributesPerElement);
    EXPECT_LE (2 * longestValue, stateTextLimits.maxValueBytes);
}

// Saving has to reach a fixed point after one round: whatever text is accepted, what is saved from
// it must be accepted too and must save as the same bytes again. Otherwise a project could change
// at each save, or write a state that it cannot open later.
TEST_F (StateBlobTest, EveryAcceptedStateSavesTheSameBytesAgain)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto real = xmlTextOf (stateOf (saved)).toStdString();
    // Replaces the first occurrence only. When the text is not found the result is empty, and the
    // loop below stops on that, so a renamed attribute cannot quietly turn a case into a second
    // run of the plain state.
    const auto with = [&real] (const std::string& from, const std::string& to) {
        auto text = real;
        const auto at = text.find (from);
        return at == std::string::npos ? std::string() : text.replace (at, from.size(), to);
    };
    // Replaces the whole value, where withTail below keeps the saved one and adds to it. The tail
    // matters for numbers: a value such as 1.25 followed by quotes can still be read as 1.25, so
    // it is the junk behind it that must not be kept.
    const auto withAttribute = [&real] (const std::string& name, const std::string& value) {
        return withAttributeValue (real, name, [&value] (const std::string&) { return value; });
    };
    const auto withTail = [&real] (const std::string& name, const std::string& tail) {
        return withAttributeValue (real, name, [&tail] (const std::string& own) { return own + tail; });
    };
    // Values as long as the reader lets one be, of characters that JUCE's writer spells longer: a
    // quote (6 bytes), a '>' (4), a four-byte character (9 or 10).
    const auto bound = stateTextLimits.maxValueBytes;
    const auto quotes = [] (std::size_t count) { return std::string (count, '"'); };
    // The 16 is the length of the closing tag itself, which find only points to the start of. The
    // same number further down cuts that tag off again to make room for the junk.
    const auto parameterTree = real.substr (real.find ("<QuorvaneState"), real.find ("</QuorvaneState>") + 16 - real.find ("<QuorvaneState"));
    // There are 63 levels because the parameter tree's root is the first, which makes 64 in all,
    // the deepest nesting that is accepted.
    const auto deepJunk = repeated ("<j>", 63).toStdString() + repeated ("</j>", 63).toStdString();

    struct Case
    {
        const char* why;
        std::string text;
    };
    // Quotes are the worst growth: each is 1 byte here and 6 when written, so a value at the bound
    // would come out six times over it if it were kept as text. The tails leave room for the saved
    // value; scale is saved as 1.25, 4 characters, hence bound - 4. The junk attributes use single
    // quotes outside so that double quotes can stand inside. In the name cut inside a pair's
    // place, the four-byte character is the sixteenth of 17, so counting in 16-bit units would
    // split it.
    const Case cases[] = {
        { "a real state", real },
        { "a macro name of two-, three- and four-byte characters", with ("Grit", "Gr\xc3\xbc\xc3\x9f\xe2\x82\xac \xf0\x9f\x8e\xb9") },
        { "a macro name of references", with ("Grit", "&#xFC;&#8364;&#x1F3B9;&#x10FFFF;&#127;&#128;") },
        { "a macro name with white space", with ("Grit", "a\tb\nc&#9;d&#10;e&#13;") },
        { "a macro name of 16 characters cut inside a pair's place", with ("Grit", "abcdefghijklmno\xf0\x9f\x8e\xb9z") },
        { "old format: the parameter tree as root", parameterTree },
        { "old format nested to the depth limit", parameterTree.substr (0, parameterTree.size() - 16) + deepJunk + "</QuorvaneState>" },
        { "parameters with junk", with ("<PARAM id=\"flt1_cutoff\"", "<PARAM junk=\"1\" id=\"nope\"/><PARAM id=\"flt1_cutoff\" junk=\"2\"><j/></PARAM><PARAM id=\"flt1_cutoff\"") },
        { "shown archetypes repeated", with ("shown=\"", "shown=\"5,5,5,") },
        { "the search number at its end", with ("search=\"3\"", "search=\"2147483647\"") },
        { "the preview note at its end", with ("previewNote=\"48\"", "previewNote=\"-2147483648\"") },
        { "length scales too many", with ("lengthScales=\"", "lengthScales=\"" + repeated ("0.5,", 40).toStdString()) },
        { "keyboard of quotes at the value bound", withAttribute ("keyboard", quotes (bound)) },
        { "keyboard of '>' at the value bound", withAttribute ("keyboard", std::string (bound, '>')) },
        { "keyboard of four-byte characters at the value bound", withAttribute ("keyboard", repeated ("\xf0\x9f\x8e\xb9", static_cast<int> (bound / 4)).toStdString()) },
        { "keyboard of references to quotes", withAttribute ("keyboard", repeated ("&#34;", static_cast<int> (bound / 5)).toStdString()) },
        { "scale as saved, then quotes", withTail ("scale", quotes (bound - 4)) },
        { "scale of Unicode's last character", withAttribute ("scale", repeated ("\xf4\x8f\xbf\xbf", static_cast<int> (bound / 4)).toStdString()) },
        { "a parameter's value as saved, then quotes", withTail ("value", quotes (bound - 32)) },
        { "a macro name of quotes at the value bound", withAttribute ("macroName2", quotes (bound)) },
        { "a search's own attribute of quotes", with ("<Session ", "<Session junk='" + quotes (bound) + "' ") },
        { "the random generator's text of quotes", withAttribute ("rng", quotes (bound)) },
        { "a heard sound's own attribute of quotes", with ("<Entry ", "<Entry junk='" + quotes (bound) + "' ") },
        { "the hint as saved, then quotes", withTail ("hint", quotes (bound - 2)) },
        { "an unknown interface setting of quotes", with ("<Interface ", "<Interface junk='" + quotes (bound) + "' ") },
    };
    for (const auto& c : cases)
    {
        ASSERT_FALSE (c.text.empty()) << c.why;
        QuorvaneProcessor first;
        const auto input = blobOfBytes (c.text);
        // Without this check a refused input would leave the processor at its defaults, and those
        // save the same bytes twice as well, so the case would pass without testing anything.
        ASSERT_TRUE (treeFromStateBlob (input.getData(), static_cast<int> (input.getSize())).isValid()) << c.why;
        restore (first, input);
        const auto once = stateOf (first);

        // A new processor, so that nothing left over in the first can hide a value that was
        // missing from the blob.
        QuorvaneProcessor second;
        ASSERT_TRUE (treeFromStateBlob (once.getData(), static_cast<int> (once.getSize())).isValid())
            << c.why << ": " << once.getSize() << " bytes saved";
        restore (second, once);
        EXPECT_EQ (stateOf (second), once) << c.why;

        // From a host thread the search waits for the message thread: what is saved meanwhile is
        // the restored search as it stands, which must fit the same bounds.
        QuorvaneProcessor third;
        // The message loop is not run in this test, so the search and interface part is still
        // waiting when the state is asked for, and is still waiting when this processor is
        // destroyed at the end of the round. PostedRestoreDoesNothingOnceTheProcessorIsGone covers
        // that last step.
        std::thread host ([&] { restore (third, input); });
        host.join();
        juce::MemoryBlock meanwhile;
        std::thread asker ([&] { third.getStateInformation (meanwhile); });
        asker.join();
        EXPECT_TRUE (treeFromStateBlob (meanwhile.getData(), static_cast<int> (meanwhile.getSize())).isValid())
            << c.why << ": " << meanwhile.getSize() << " bytes saved meanwhile";
    }
}

TEST_F (StateBlobTest, AStateThatGrowsWhenWrittenIsSavedAtTheSizeOfWhatItHolds)
{
    // As found: a state file of 415 kB, a real state whose keyboard setting is quotes, was saved as
    // 2.4 MB of text, which the reader refused at the next start.
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto ownBlob = stateOf (saved);
    auto text = xmlTextOf (ownBlob).toStdString();
    const std::string keyboard = "keyboard=\"0\"";
    const auto at = text.find (keyboard);
    ASSERT_NE (at, std::string::npos);
    // The text comes out at exactly 415,000 bytes: the new attribute without its added quotes is
    // 12 bytes long, the same as the one it replaces, and the quotes fill the difference. At 6
    // bytes for each written quote, keeping them would give nearly 2.4 MB. The leading 0 stays so
    // that the value still reads as false.
    text.replace (at, keyboard.size(), "keyboard='0" + std::string (415000 - text.size(), '"') + "'");
    const auto input = blobOfBytes (text);

    QuorvaneProcessor processor;
    restore (processor, input);
    const auto blob = stateOf (processor);
    std::cout << "a state of " << input.getSize() << " bytes is saved as " << blob.getSize() << " bytes; "
              << "the program's own state is " << ownBlob.getSize() << " bytes\n";
    EXPECT_TRUE (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid());
    // Equality with the program's own blob is the stronger check: the quotes are gone altogether,
    // and the setting that was read from them is the false that was there before.
    EXPECT_EQ (blob, ownBlob);
}

TEST_F (StateBlobTest, AMacroNameComesBackAsTypedOrWithoutWhatXmlCannotCarry)
{
    // Whatever a name holds, the saved blob is read back: a character XML 1.0 cannot carry (C0
    // controls but tab, line feed and return; U+FFFE and U+FFFF; halves of surrogate pairs) would be
    // written as a reference that the reader refuses, taking the whole saved state with it.
    const auto utf32 = [] (const char32_t* text) {
        return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text)));
    };
    struct Case
    {
        const char32_t* name;
        const char32_t* restored;
    };
    // The literals with \xd800 and \xdfff are split because a hexadecimal escape takes every digit
    // it can, and the letters b and c after them are digits. The last name has a control character
    // and then 16 letters: dropping the control before cutting to 16 keeps all the letters, while
    // cutting first would lose the p.
    const Case cases[] = {
        { U"<&>\"'", U"<&>\"'" },
        { U"&amp;&#65;", U"&amp;&#65;" },
        { U"a\tb\nc\rd", U"a\tb\nc\rd" },
        { U"\u007f\u0085\u00a0\u2028\ufffd", U"\u007f\u0085\u00a0\u2028\ufffd" },
        { U"\ue000\U0001F3B9\U0010FFFF", U"\ue000\U0001F3B9\U0010FFFF" },
        { U"Bass\u0001", U"Bass" },
        { U"\u001f\u000b\u000cLead", U"Lead" },
        { U"Pad\ufffe\uffff", U"Pad" },
        { U"a\xd800" U"b\xdfff" U"c", U"abc" },
        { U"\u0001abcdefghijklmnop", U"abcdefghijklmnop" },
    };
    for (const auto& c : cases)
    {
        const auto name = utf32 (c.name);
        QuorvaneProcessor saved;
        // Sets the property directly, past the cleaning that a restore does, so it is the saving
        // side that has to drop what XML cannot carry.
        saved.interfaceState.setProperty ("macroName3", name, nullptr);
        const auto blob = stateOf (saved);
        ASSERT_TRUE (treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).isValid()) << name;

        QuorvaneProcessor restored;
        restore (restored, blob);
        EXPECT_EQ (restored.interfaceState["macroName3"].toString(), utf32 (c.restored)) << name;
        EXPECT_EQ (stateOf (restored), blob) << name;
    }
}

// Junk is put at each level of the tree: on the root, on a known parameter, as a second entry for
// the same id, as an unknown id and as a foreign child. None of it may stay in the processor's
// tree, since it would be written out again with every later save.
TEST_F (StateBlobTest, RestoredParametersKeepOnlyTheIdAndValueOfKnownOnes)
{
    QuorvaneProcessor source;
    setPlainValue (source, "flt1_cutoff", 900.0f);
    auto parameterTree = source.parameters.copyState();
    parameterTree.setProperty ("junk", "x", nullptr);
    // This refers to the child inside parameterTree and is not a copy, so the junk added through
    // it ends up in the blob. The source processor is not touched, because copyState gave a
    // separate tree.
    auto cutoff = parameterTree.getChildWithProperty ("id", "flt1_cutoff");
    cutoff.setProperty ("junk", "y", nullptr);
    cutoff.appendChild (juce::ValueTree ("Junk"), nullptr);
    juce::ValueTree later ("PARAM");
    later.setProperty ("id", "flt1_cutoff", nullptr);
    later.setProperty ("value", 5000.0, nullptr);
    parameterTree.appendChild (later, nullptr);
    juce::ValueTree unknown ("PARAM");
    unknown.setProperty ("id", "no_such_parameter", nullptr);
    unknown.setProperty ("value", 1.0, nullptr);
    parameterTree.appendChild (unknown, nullptr);
    parameterTree.appendChild (juce::ValueTree ("Junk"), nullptr);

    QuorvaneProcessor processor;
    restore (processor, stateBlobFromTree (parameterTree));
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 900.0f, 0.5f) << "the first of an id counts";

    const auto saved = juce::ValueTree::fromXml (xmlTextOf (stateOf (processor))).getChildWithName ("QuorvaneState");
    EXPECT_EQ (propertyNames (saved), juce::StringArray ({ "stateVersion" }));
    EXPECT_EQ (saved.getNumChildren(), static_cast<int> (params::all().size()));
    for (const auto& param : saved)
    {
        EXPECT_EQ (param.getType().toString(), "PARAM");
        EXPECT_EQ (propertyNames (param), juce::StringArray ({ "id", "value" }));
        EXPECT_EQ (param.getNumChildren(), 0);
    }
}

// JUCE's own conversion from XML takes the prefix "base64:" as a mark of binary data and the
// number before the dot as its size, so this value would ask for 2,000,000,000 bytes to hold one
// character. It would also be stored under the name without the prefix and collide with scale.
// Finding both attributes as plain text shows that this conversion is not used.
TEST_F (StateBlobTest, AttributesAreTextWhateverTheirNames)
{
    const auto blob = textBlob ("<Quorvane><Interface base64:scale=\"2000000000.A\" scale=\"1.5\"/></Quorvane>");
    const auto interface = treeFromStateBlob (blob.getData(), static_cast<int> (blob.getSize())).getChildWithName ("Interface");
    EXPECT_EQ (interface["base64:scale"].toString(), "2000000000.A");
    EXPECT_EQ (interface["scale"].toString(), "1.5");
}

TEST_F (StateBlobTest, RestoredInterfaceKeepsOnlyWhatTheViewReads)
{
    // Counts each property or child change on the live tree. The final content cannot show whether
    // the junk was first put into the tree and then removed, with a notification for each piece.
    struct ChangeCounter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
        int changes = 0;
    };

    // As much junk as the reader lets through.
    const auto attributes = junkAttributes (static_cast<int> (stateTextLimits.maxAttributesPerElement) - 3);
    const auto text = "<Quorvane><Interface" + juce::String (attributes) + " scale=\"1.5\" keyboard=\"0\" macroName3=\"A name far too long for a knob\">"
                    + repeated ("<c/>", static_cast<int> (stateTextLimits.maxElements) - 2) + "</Interface></Quorvane>";

    QuorvaneProcessor processor;
    // An earlier setting that the restored text does not have. It must be gone afterwards, which
    // the count of exactly 3 properties confirms.
    processor.interfaceState.setProperty ("macroName1", "Old", nullptr);
    ChangeCounter counter;
    processor.interfaceState.addListener (&counter);
    restore (processor, textBlob (text));
    // The counter is declared after the processor and so is destroyed first; it must not still be
    // registered with the processor's tree at that point.
    processor.interfaceState.removeListener (&counter);

    // Room for removing the old name and setting the three new values, but far from one change for
    // each piece of junk.
    EXPECT_LE (counter.changes, 8);
    EXPECT_EQ (processor.interfaceState.getNumProperties(), 3);
    EXPECT_EQ (processor.interfaceState.getNumChildren(), 0);
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 1.5);
    EXPECT_FALSE (static_cast<bool> (processor.interfaceState["keyboard"]));
    // The name is cut to its first 16 characters, spaces included.
    EXPECT_EQ (processor.interfaceState["macroName3"].toString(), "A name far too l");

    const auto saved = juce::ValueTree::fromXml (xmlTextOf (stateOf (processor))).getChildWithName ("Interface");
    EXPECT_TRUE (saved.isEquivalentTo (processor.interfaceState));
}

// A restore has to end the glides only when it brings values that they would overwrite. This blob
// has nothing but an interface part, so a glide under way must carry on to its target and must not
// be taken for an edit by the user.
TEST_F (StateBlobTest, BlobWithoutParametersOrSearchLeavesRunningGlidesAlone)
{
    QuorvaneProcessor processor;
    auto& c = *processor.controller;
    double nowMs = 1000.0;
    // Puts the glides on a clock that the test moves by hand, so they stay part of the way for as
    // long as the test needs, however slow the machine is.
    c.clockMs = [&nowMs] { return nowMs; };

    // A proposal taken: the engine's current entry is the sound the glides are heading for.
    guess::Guess proposal;
    proposal.patch = c.currentParameters();
    proposal.patch[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))] = 5000.0f;
    c.engine.acceptGuess (proposal);
    c.applyPatch (proposal.patch, true);
    ASSERT_FALSE (c.glides.empty());
    nowMs += 100.0; // part of the way

    juce::ValueTree root ("Quorvane");
    root.appendChild (juce::ValueTree ("Interface"), nullptr);
    restore (processor, stateBlobFromTree (root));
    EXPECT_FALSE (c.glides.empty());

    // Moving the clock on is not enough, since the glides finish only as messages are handled. The
    // loop therefore pumps in steps of 20 ms, leaves as soon as no glide remains, and gives up
    // after 200 steps, about 4 seconds.
    nowMs += 1000.0;
    for (int wait = 0; wait < 200 && ! c.glides.empty(); ++wait)
        pumpMessages (20);
    EXPECT_TRUE (c.glides.empty());
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 5000.0f, 1.0f);
    EXPECT_FALSE (c.engine.pendingTweak.has_value()) << "an edit nobody made";
}

// A length field that is too large is no reason to refuse when the text itself is whole. The
// claimed 2,147,483,647 bytes also take in the closing zero, which must not count against the text
// as a zero byte in its middle does.
TEST_F (StateBlobTest, LengthBeyondTheDataReadsTheBytesPresent)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    auto blob = stateOf (saved);
    const auto huge = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (0x7fffffff));
    blob.copyFrom (&huge, 4, 4);

    QuorvaneProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (restored.controller->search, 3);
}

// The parameter tree as the root is the old format and holds neither search nor interface
// settings. Both are set to unusual values first, so that a restore which reset them to defaults
// would be noticed.
TEST_F (StateBlobTest, BareParameterTreeRestoresOnlyTheParameters)
{
    QuorvaneProcessor processor;
    processor.controller->search = 6;
    processor.interfaceState.setProperty ("scale", 1.5, nullptr);

    auto parameterTree = processor.parameters.copyState();
    parameterTree.getChildWithProperty ("id", "flt1_cutoff").setProperty ("value", 2500.0, nullptr);
    restore (processor, stateBlobFromTree (parameterTree));

    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), 2500.0f, 0.5f);
    EXPECT_EQ (processor.controller->search, 6);
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 1.5);
}

TEST_F (StateBlobTest, RestoredInterfaceSettingsAreKeptInTheFormsTheProgramWrites)
{
    // Each reads as the view and the editor read the text, and is saved as the program writes it: a
    // scale that is no finite number is left out, which opens the editor at its default all the same.
    struct Case
    {
        const char* attribute;
        juce::var kept; // void: left out
    };
    // Numbers are read from the start of the text, so "0.8 and more" gives 0.8, while 1e999 is
    // beyond a double and becomes infinite, which counts as no finite number. For keyboard,
    // surrounding spaces and letter case do not matter and a number other than zero is true. The
    // macro name is 17 characters once its references are decoded and loses the last, so the limit
    // applies to the decoded text.
    const Case cases[] = {
        { "scale=\"1.5\"", 1.5 },
        { "scale=\"0.8 and more\"", 0.8 },
        { "scale=\"nan\"", {} },
        { "scale=\"-inf\"", {} },
        { "scale=\"1e999\"", {} },
        { "keyboard=\"0\"", false },
        { "keyboard=\" yes \"", true },
        { "keyboard=\"TRUE\"", true },
        { "keyboard=\"2\"", true },
        { "keyboard=\"no\"", false },
        { "macroName4=\"&lt;Seventeen chars&gt;\"", "<Seventeen chars" },
    };
    for (const auto& c : cases)
    {
        QuorvaneProcessor processor;
        restore (processor, textBlob ("<Quorvane><Interface " + juce::String (c.attribute) + "/></Quorvane>"));
        if (c.kept.isVoid())
        {
            EXPECT_EQ (processor.interfaceState.getNumProperties(), 0) << c.attribute;
            continue;
        }
        // Has to stop the test when the count is wrong, because the next line asks for the
        // property at position 0.
        ASSERT_EQ (processor.interfaceState.getNumProperties(), 1) << c.attribute;
        const auto& kept = processor.interfaceState[processor.interfaceState.getPropertyName (0)];
        // JUCE's var compares across types, so the text "1.5" can equal the number 1.5. The type
        // check makes sure that the setting was converted and not kept as the text that came in.
        EXPECT_TRUE (kept == c.kept && kept.hasSameTypeAs (c.kept)) << c.attribute << " kept as " << kept.toString();
    }
}

// A setting missing from the blob must go back to its default and not keep the value from before
// the restore, or the result would depend on what the processor held earlier.
TEST_F (StateBlobTest, RestoredInterfaceReplacesEveryProperty)
{
    QuorvaneProcessor processor;
    processor.interfaceState.setProperty ("keyboard", false, nullptr);
    processor.interfaceState.setProperty ("scale", 2.0, nullptr);

    juce::ValueTree root ("Quorvane");
    juce::ValueTree interface ("Interface");
    interface.setProperty ("scale", 0.9, nullptr);
    root.appendChild (interface, nullptr);
    restore (processor, stateBlobFromTree (root));

    EXPECT_FALSE (processor.interfaceState.hasProperty ("keyboard"));
    // An exact comparison is intended: 0.9 has no exact binary form, so this also shows that the
    // number goes through the text and back without losing digits.
    EXPECT_EQ (static_cast<double> (processor.interfaceState["scale"]), 0.9);
}

// Both parameters are moved by hand first, so that skipping the bad value and leaving the old one
// in place can be told from setting the default. The table index is changed in the same blob to
// show that a bad value does not stop its neighbours from being restored.
TEST_F (StateBlobTest, NonFiniteParameterValueTakesItsDefault)
{
    QuorvaneProcessor processor;
    setPlainValue (processor, "flt1_cutoff", 900.0f);
    setPlainValue (processor, "master_level", 1.0f);
    auto root = juce::ValueTree::fromXml (xmlTextOf (stateOf (processor)));
    auto parameterTree = root.getChildWithName ("QuorvaneState");
    parameterTree.getChildWithProperty ("id", "flt1_cutoff").setProperty ("value", "nan", nullptr);
    parameterTree.getChildWithProperty ("id", "master_level").setProperty ("value", "-inf", nullptr);
    parameterTree.getChildWithProperty ("id", "oscA_table").setProperty ("value", 5.0, nullptr);
    restore (processor, stateBlobFromTree (root));

    const auto& defs = params::all();
    EXPECT_NEAR (plainValue (processor, "flt1_cutoff"), defs[static_cast<std::size_t> (params::indexOf ("flt1_cutoff"))].defaultValue, 0.5f);
    EXPECT_NEAR (plainValue (processor, "master_level"), defs[static_cast<std::size_t> (params::indexOf ("master_level"))].defaultValue, 1e-4f);
    EXPECT_EQ (plainValue (processor, "oscA_table"), 5.0f);
    // Looks at every raw value and not only the two that were spoilt, since one that is not finite
    // would pass straight into the audio.
    for (auto* raw : processor.rawValues)
        EXPECT_TRUE (std::isfinite (raw->load()));
}

// The glide heads for 8000 while the blob says 400. Looking only right after the restore would
// prove little, because a glide that was still alive would write its next step later; hence the
// wait before the value is read.
TEST_F (StateBlobTest, RestoreEndsRunningGlidesSoTheyCannotOverwriteTheRestoredValues)
{
    QuorvaneProcessor saved;
    setPlainValue (saved, "flt1_cutoff", 400.0f);
    const auto blob = stateOf (saved);

    QuorvaneProcessor processor;
    auto target = processor.controller->currentParameters();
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
    // Joining before any check makes the thread's writes visible here and means that the restore
    // call has returned. No message has been handled yet at that point.
    std::thread host ([&] { restore (processor, blob); });
    host.join();

    EXPECT_EQ (processor.controller->currentParameters(), saved.controller->currentParameters());
    EXPECT_EQ (processor.controller->search, 1); // not yet: the search waits for the message thread

    // A host may save right after it restores, before the message thread has had a turn. The blob
    // has to hold the state just restored, although the controller still shows the old search;
    // otherwise such a save would lose it.
    juce::MemoryBlock savedMeanwhile;
    std::thread asker ([&] { processor.getStateInformation (savedMeanwhile); });
    asker.join();
    EXPECT_EQ (savedMeanwhile, blob);

    // Runs the posted job. The state saved after it must equal the one saved while it was waiting,
    // so the moment at which a host asks makes no difference.
    pumpMessages();
    EXPECT_EQ (processor.controller->search, 3);
    EXPECT_EQ (processor.interfaceState["macroName2"].toString(), "Grit");
    EXPECT_EQ (stateOf (processor), blob);
}

TEST_F (StateBlobTest, AFullStateRestoredFromAHostThreadIsSavedMeanwhileByteForByte)
{
    // What is saved meanwhile is the search read and written again, not the restored text: for a
    // state the program wrote, every field must come out as it went in.
    QuorvaneProcessor saved;
    fillToTheLimits (saved);
    auto& engine = saved.controller->engine;
    // Sets the fields that filling to the limits may leave at their defaults, where a lost value
    // could not be seen. The engine's hint and the controller's hint differ on purpose, so that
    // mixing them up would show, and 0.7 has no exact binary form, so that a loss of digits would
    // too.
    engine.setLocked (2, true);
    engine.setHint (guess::Archetype::Pad);
    engine.pendingTweak = engine.history.front().patch;
    saved.controller->hint = guess::Archetype::Bass;
    saved.controller->previewSettings.noteLength = 0.7f;
    const auto blob = stateOf (saved);

    QuorvaneProcessor processor;
    std::thread host ([&] { restore (processor, blob); });
    host.join();
    juce::MemoryBlock savedMeanwhile;
    std::thread asker ([&] { processor.getStateInformation (savedMeanwhile); });
    asker.join();
    // The sizes are compared first for a readable message. The contents are compared inside
    // EXPECT_TRUE, so that a failure does not print two very large blocks.
    EXPECT_EQ (savedMeanwhile.getSize(), blob.getSize());
    EXPECT_TRUE (savedMeanwhile == blob);
}

// A host can close the plugin between a restore and the next turn of the message thread. The
// processor is held by pointer so that it can be destroyed at exactly that moment, after the job
// is posted and before it runs. There is no value to check: the test passes by getting to its end
// without a crash.
TEST_F (StateBlobTest, PostedRestoreDoesNothingOnceTheProcessorIsGone)
{
    QuorvaneProcessor saved;
    changeEverything (saved);
    const auto blob = stateOf (saved);

    auto processor = std::make_unique<QuorvaneProcessor>();
    std::thread host ([&] { restore (*processor, blob); });
    host.join();
    processor.reset();
    pumpMessages(); // the posted job runs now and must not touch the destroyed processor
    SUCCEED();
}

} // namespace quorvane
