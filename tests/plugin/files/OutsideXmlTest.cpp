/*
 * Checks the XML reader that takes text under a set of limits and returns either a JUCE element
 * tree or null. Small builders make the inputs: repeated pieces, nested tags, and ASCII characters
 * spelt in too many UTF-8 bytes. The tests cover the tree built from good text, each limit at its
 * bound and one past it, and many kinds of text that must give null. Since null carries no reason,
 * the tests pair a refusal with a nearly identical accepted text where the cause matters.
 */
#include "plugin/files/OutsideXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane
{

namespace
{
    // Five limits are given and the sixth, the attributes of all elements together, is left to the
    // type's own default. The order is text bytes, depth, elements, attributes of one element,
    // bytes of a value.
    constexpr OutsideXmlLimits roomy { 1u << 20, 64, 10000, 100, 1u << 16 };

    std::unique_ptr<juce::XmlElement> read (const std::string& text, const OutsideXmlLimits& limits = roomy)
    {
        return readOutsideXml (text, limits);
    }

    std::string repeated (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

    /** `c` (ASCII) spelt in `bytes` bytes of UTF-8 instead of one. */
    std::string overlong (char c, int bytes)
    {
        // The unsigned type keeps the shifts free of sign extension. For '<', 0x3c, low is 0xbc
        // and high is 0x80, which gives C0 BC, E0 80 BC or F0 80 80 BC. A lenient decoder turns
        // each of them back into '<'.
        const auto code = static_cast<unsigned char> (c);
        const auto low = static_cast<char> (0x80 | (code & 0x3f));
        const auto high = static_cast<char> (0x80 | (code >> 6));
        switch (bytes)
        {
            case 2: return { static_cast<char> (0xc0 | (code >> 6)), low };
            case 3: return { '\xe0', high, low };
            default: return { '\xf0', '\x80', high, low };
        }
    }

    /** The text with the one "@" in it replaced by `spelling`. */
    std::string spelt (std::string text, const std::string& spelling)
    {
        // The text must hold an '@': without one, find gives npos and replace throws.
        return text.replace (text.find ('@'), 1, spelling);
    }

    std::vector<std::string> childTags (const juce::XmlElement& element)
    {
        std::vector<std::string> tags;
        for (const auto* child : element.getChildIterator())
            tags.push_back (child->isTextElement() ? "text:" + child->getText().toStdString() : child->getTagName().toStdString());
        return tags;
    }
}

TEST (OutsideXmlTest, BuildsElementsAttributesAndTextInDocumentOrder)
{
    const auto root = read ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><r a=\"1\" b='x &amp; &lt;&#65;&#x1F600;\xc3\xa9'>"
                            "<c/>\n  <d>one<![CDATA[<&>]]>&gt;<?p two?></d>tail<e><f/><g/></e></r>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "r");
    EXPECT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getAttributeValue (0), "1");
    EXPECT_EQ (root->getStringAttribute ("b"), juce::String::fromUTF8 ("x & <A\xf0\x9f\x98\x80\xc3\xa9"));
    // The line break and blanks between "c" and "d" leave no child, while "tail" does. Inside "d"
    // the plain text, the CDATA section and the reference join into one text element, and the
    // processing instruction vanishes.
    EXPECT_EQ (childTags (*root), (std::vector<std::string> { "c", "d", "text:tail", "e" }));
    EXPECT_EQ (childTags (*root->getChildByName ("d")), (std::vector<std::string> { "text:one<&>>" }));
    EXPECT_EQ (childTags (*root->getChildByName ("e")), (std::vector<std::string> { "f", "g" }));
}

TEST (OutsideXmlTest, CdataRightAfterItsOpeningIsTextWhateverItHolds)
{
    // A CDATA section cannot hold its own end mark, so "]]>" is split: the first section ends in
    // "]]" and the second holds ">". Both must join into a single text child.
    const auto root = read ("<r><![CDATA[</r><!DOCTYPE x><a b=\"&e;\">]]]]><![CDATA[>]]></r>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getAllSubText(), "</r><!DOCTYPE x><a b=\"&e;\">]]>");
}

TEST (OutsideXmlTest, EveryLimitHoldsAtItsBoundAndRefusesOneMore)
{
    constexpr OutsideXmlLimits tight { 200, 4, 6, 3, 10, 5 };
    const std::string atTextBound = "<r>" + repeated ("x", 193) + "</r>";
    ASSERT_EQ (atTextBound.size(), tight.maxTextBytes);

    struct Case
    {
        const char* why;
        std::string atBound;
        std::string beyond;
    };
    // Only the named limit may be what refuses the second text. The sizes are counted in UTF-8
    // bytes after references are resolved: "&amp;&#x10000;12345" is 1 + 4 + 5 = 10 bytes, and the
    // text in pieces reaches 10 because "&#233;" counts two. The text size case uses trailing
    // blanks, 3 + 10 + 4 + 183 = 200, so that the limit of 10 on an element's text is not met
    // first. The root counts as an element and as a level of depth.
    const Case cases[] = {
        { "text size", "<r>" + repeated ("x", 10) + "</r>" + repeated (" ", 183), "<r>" + repeated ("x", 10) + "</r>" + repeated (" ", 184) },
        { "depth", nested (4), nested (5) },
        { "depth beside siblings", "<r><a/><a><b><c/></b></a></r>", "<r><a/><a><b><c><d/></c></b></a></r>" },
        { "elements", "<r>" + repeated ("<a/>", 5) + "</r>", "<r>" + repeated ("<a/>", 6) + "</r>" },
        { "attributes of one element", "<r a='1' b='2' c='3'/>", "<r a='1' b='2' c='3' d='4'/>" },
        { "attributes of all elements", "<r a='1' b='2'><s a='1' b='2' c='3'/></r>", "<r a='1' b='2' c='3'><s a='1' b='2' c='3'/></r>" },
        { "attribute value", "<r a='0123456789'/>", "<r a='0123456789x'/>" },
        { "attribute value after references", "<r a='&amp;&#x10000;12345'/>", "<r a='&amp;&#x10000;123456'/>" },
        { "text of an element", "<r>0123456789</r>", "<r>0123456789x</r>" },
        { "text in pieces", "<r>01<![CDATA[23]]>4&lt;<!-- -->6&#233;9</r>", "<r>01<![CDATA[23]]>4&lt;<!-- -->6&#233;9x</r>" },
    };
    for (const auto& c : cases)
    {
        EXPECT_NE (read (c.atBound, tight), nullptr) << c.why;
        EXPECT_EQ (read (c.beyond, tight), nullptr) << c.why;
    }
}

TEST (OutsideXmlTest, SyntaxSpeltInOverlongFormsIsRefused)
{
    // Each text reads as XML with the real character in place of "@".
    const char* const texts[] = {
        "<r>@a/></r>",     "<r><a/@</r>",      "<r><a@></r>",      "<r a=@1\"/>",  "<r a='1@/>",
        "<r a@\"1\"/>",    "<r>@amp;</r>",     "<r><?p x@></r>",   "<r><@-- --></r>",
    };
    const char syntax[] = { '<', '>', '/', '"', '\'', '=', '&', '?', '!' };
    for (std::size_t i = 0; i < std::size (texts); ++i)
    {
        // The real character must parse first; otherwise the refusals below could come from a
        // broken text and prove nothing about the spelling. Both arrays go by the same index, so
        // they have to stay in step.
        ASSERT_NE (read (spelt (texts[i], std::string (1, syntax[i]))), nullptr) << texts[i];
        for (int bytes : { 2, 3, 4 })
            EXPECT_EQ (read (spelt (texts[i], overlong (syntax[i], bytes))), nullptr) << texts[i] << " in " << bytes << " bytes";
    }
}

TEST (OutsideXmlTest, RefusesWhatIsNotPlainWellFormedUtf8Xml)
{
    struct Case
    {
        const char* why;
        std::string text;
    };
    // Strings with zero bytes are given their length, as a plain literal would end at the first
    // zero. 4294967361 is 2^32 + 65, which would pass as "A" if the number were kept in 32 bits.
    // 55357 and 56832 are 0xD83D and 0xDE00, the two halves of U+1F600, which count as a character
    // only in UTF-16.
    const Case cases[] = {
        { "empty", "" },
        { "not XML", "Quorvane state" },
        { "never closed", "<r><a></r>" },
        { "two roots", "<r/><r/>" },
        { "zero byte", std::string ("<r>a\0b</r>", 10) },
        { "repeated attribute", "<r a='1' b='2' a='3'/>" },
        { "document type", "<!DOCTYPE r><r/>" },
        { "document type after a comment", "<!-- c --><!DOCTYPE r><r/>" },
        { "entity declared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>" },
        { "entity declared, not used", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>" },
        { "entity that expands itself", "<!DOCTYPE x [<!ENTITY e \"&e;\">]><x>&e;</x>" },
        { "external entity", "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>" },
        { "undeclared entity", "<r>&e;</r>" },
        { "undeclared entity in a value", "<r a='&e;'/>" },
        { "encoded high surrogate", "<r a='\xed\xa0\x80'/>" },
        { "encoded low surrogate", "<r>\xed\xb0\x80</r>" },
        { "surrogate pair as two encoded halves", "<r a='\xed\xa0\xbd\xed\xb8\x80'/>" },
        { "reference to a high surrogate", "<r a='&#55357;'/>" },
        { "reference to a low surrogate", "<r>&#xDE00;</r>" },
        { "surrogate pair as two references", "<r a='&#55357;&#56832;'/>" },
        { "reference beyond Unicode", "<r a='&#x110000;'/>" },
        { "reference to zero", "<r>&#0;</r>" },
        { "reference to a control character", "<r>&#1;</r>" },
        { "reference to U+FFFE", "<r>&#xFFFE;</r>" },
        { "reference wrapping round 32 bits to a letter", "<r>&#4294967361;</r>" },
        { "byte beyond U+10FFFF", "<r a='\xf4\x90\x80\x80'/>" },
        { "lone continuation byte", "<r a='\x80'/>" },
        { "character cut at the end", "<r a='\xe2" },
        { "UTF-16 with a byte order mark", std::string ("\xff\xfe<\0r\0/\0>\0", 10) },
        { "UTF-16 without one", std::string ("<\0r\0/\0>\0", 8) },
        { "big-endian UTF-16 with a byte order mark", std::string ("\xfe\xff\0<\0r\0/\0>", 10) },
        { "Latin-1 byte under a Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a='\xe9'/>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (read (c.text), nullptr) << c.why;
}

TEST (OutsideXmlTest, ReadsUtf8WhateverTheTextDeclares)
{
    for (const char* encoding : { "ISO-8859-1", "US-ASCII", "UTF-16" })
    {
        const auto root = read (std::string ("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><r a='\xc3\xa9'/>");
        ASSERT_NE (root, nullptr) << encoding;
        EXPECT_EQ (root->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9")) << encoding;
    }
}

TEST (OutsideXmlTest, DeepNestingFarBeyondTheStackIsRefusedAtTheLimit)
{
    // A million levels take 7,000,000 bytes, below the 2^24 allowed here for both bytes and
    // elements, so the depth of 64 is the limit that refuses. The next line shows that 64 levels
    // exactly still pass.
    EXPECT_EQ (read (nested (1'000'000), { 1u << 24, 64, 1u << 24, 100, 1u << 16 }), nullptr);
    EXPECT_NE (read (nested (64)), nullptr);
}

} // namespace quorvane
