/*
 * Checks the conversions between bytes or floats and the framework's base64 text, in which a
 * decimal byte count and a dot come before the data characters. The writer and the reader are
 * compared with JUCE's own on the same bytes, then the reader is given damaged texts. The validity
 * check and the reader take the same size limit, and a refused text reads as an empty block rather
 * than as an error. The float functions use the same text, four bytes to a float.
 */
#include "plugin/files/MemoryBlockText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane
{

namespace
{
    juce::String textOfBytes (std::size_t count)
    {
        juce::MemoryBlock block (count);
        // The multiplier 37 is odd, so 256 bytes in a row all differ; the first are 11, 48, 85 and
        // 122. A dropped or swapped byte therefore shows.
        for (std::size_t i = 0; i < count; ++i)
            block[i] = static_cast<char> (i * 37 + 11);
        return block.toBase64Encoding();
    }
}

TEST (MemoryBlockText, WriterMatchesTheFrameworksTextForEveryLength)
{
    juce::Random random (7);
    // A character carries six bits, so three bytes fill four characters and the end of the text
    // depends on the count modulo three. Lengths up to 64 meet each remainder many times, and zero
    // too.
    for (std::size_t count = 0; count <= 64; ++count)
    {
        juce::MemoryBlock block (count);
        for (std::size_t i = 0; i < count; ++i)
            block[i] = static_cast<char> (random.nextInt (256));
        EXPECT_EQ (toMemoryBlockText (block), block.toBase64Encoding()) << count;
    }
}

TEST (MemoryBlockText, ReadsEveryTextTheWriterMakes)
{
    for (std::size_t count : { 0u, 1u, 2u, 3u, 4u, 5u, 20u, 200u, 728u })
    {
        const auto text = textOfBytes (count);
        SCOPED_TRACE (text.toStdString());
        juce::MemoryBlock expected;
        expected.fromBase64Encoding (text);
        EXPECT_TRUE (isMemoryBlockText (text, 728));
        EXPECT_EQ (readMemoryBlockText (text, 728), expected);
        // Both decoders could agree on an empty block, so the size is also held against the count
        // that was encoded.
        EXPECT_EQ (readMemoryBlockText (text, 728).getSize(), count);
    }
}

TEST (MemoryBlockText, MalformedTextReadsAsEmpty)
{
    const auto valid4 = textOfBytes (4); // "4." and six characters
    struct Case
    {
        const char* why;
        juce::String text;
        std::size_t maxBytes;
    };
    const Case cases[] = {
        { "negative size", "-1.A", 728 },
        { "huge size", "2000000000.A", 728 },
        { "size beyond the field", textOfBytes (729), 728 },
        { "size with more digits than any field", "99999999999999999999999." + juce::String::repeatedString ("A", 40), 728 },
        { "too few characters", "20.AB", 728 },
        { "one character short", valid4.dropLastCharacters (1), 728 },
        { "one character too many", valid4 + "A", 728 },
        { "no dot", "4AAAAAA", 728 },
        { "no size", ".AAAAAA", 728 },
        { "empty", "", 728 },
        { "plus sign before the size", "+" + valid4, 728 },
        { "blank before the size", " " + valid4, 728 },
        { "letter in the size", "4x" + valid4.substring (1), 728 },
        { "hexadecimal size", "0x4.AAAAAA", 728 },
        { "character outside the alphabet", valid4.dropLastCharacters (1) + "/", 728 },
        { "blank inside the data", valid4.substring (0, 4) + " " + valid4.substring (5), 728 },
        { "trailing blank", valid4 + " ", 728 },
        { "standard base64 padding", "4.AAAAA=", 728 },
        { "second dot inside the size", "1.2.AAAAAA", 728 },
        { "non-ASCII character", juce::String ("4.AAAAA") + juce::String::charToString (0x00e9), 728 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        EXPECT_FALSE (isMemoryBlockText (c.text, c.maxBytes)) << c.text;
        // Emptiness alone does not mark bad text, since the text of zero bytes is valid and reads
        // as empty too.
        EXPECT_EQ (readMemoryBlockText (c.text, c.maxBytes).getSize(), 0u) << c.text;
    }
}

TEST (MemoryBlockText, LeadingZerosAndTheLargestSizeAreAccepted)
{
    EXPECT_TRUE (isMemoryBlockText ("0" + textOfBytes (4), 4));
    EXPECT_TRUE (isMemoryBlockText (textOfBytes (20), 20));
    EXPECT_FALSE (isMemoryBlockText (textOfBytes (21), 20));
}

TEST (MemoryBlockText, FloatsTravelAsLittleEndianWordsAndComeBackExactly)
{
    const std::vector<float> values { 0.0f, -0.0f, 1.0f, -2.5f, 0.3f, 1.0e-38f, 3.4e38f,
                                      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    const auto text = floatsToMemoryBlockText (values);

    juce::MemoryBlock raw;
    raw.fromBase64Encoding (text);
    ASSERT_EQ (raw.getSize(), values.size() * 4);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (raw.getData()) + 8), 0x3f800000u); // 1.0f

    const auto back = floatsFromMemoryBlockText (text, values.size());
    ASSERT_EQ (back.size(), values.size());
    // Bits are compared because NaN is unequal to itself and -0.0f equals 0.0f under ==.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (std::memcmp (&back[i], &values[i], sizeof (float)), 0) << i;
}

TEST (MemoryBlockText, FloatReaderDropsAPartialWordAndRefusesTooManyFloats)
{
    EXPECT_EQ (floatsFromMemoryBlockText (textOfBytes (7), 5).size(), 1u);
    // Six floats take 24 bytes where five allow 20; the result is empty, not the first five.
    EXPECT_EQ (floatsFromMemoryBlockText (floatsToMemoryBlockText (std::vector<float> (6, 1.0f)), 5).size(), 0u);
    EXPECT_EQ (floatsFromMemoryBlockText ("-1.A", 5).size(), 0u);
}

} // namespace quorvane
