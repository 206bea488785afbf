/*
 * Tests how readEmMetrics finds units per em, ascender and descender in the raw bytes of a font.
 * Assets from Theme are passed whole, cut short or patched in memory: tableOffset looks a table up
 * in the font's directory and writeS16 overwrites one of its fields, which forces a fallback or an
 * invalid font.
 */
#include "ui/FontMetrics.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace quorvane::ui;

TEST (FontMetrics, EmbeddedFontsGiveTheirHheaMetrics)
{
    struct Case
    {
        const char* file;
        int unitsPerEm, ascender, descender;
    };
    for (const auto& test : { Case { "Anybody-Label-500-w100.ttf", 2000, 1590, -480 },
                              Case { "Anybody-Guess-900-w130.ttf", 2000, 1590, -480 },
                              Case { "DepartureMono-Regular.otf", 550, 550, -150 } })
    {
        const auto bytes = Theme::asset (test.file);
        const auto metrics = readEmMetrics (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (metrics) << test.file;
        EXPECT_EQ (metrics->unitsPerEm, test.unitsPerEm) << test.file;
        EXPECT_EQ (metrics->ascender, test.ascender) << test.file;
        EXPECT_EQ (metrics->descender, test.descender) << test.file;
    }
}

// Offset of a table in an SFNT file, found through its directory.
size_t tableOffset (const juce::MemoryBlock& font, const char* tag)
{
    const auto* bytes = static_cast<const unsigned char*> (font.getData());
    const int tables = bytes[4] << 8 | bytes[5];
    for (int i = 0; i < tables; ++i)
    {
        // The directory follows a 12-byte header and takes 16 bytes a table, with the big-endian
        // file offset at byte 8 of a record.
        const auto* record = bytes + 12 + 16 * i;
        if (std::memcmp (record, tag, 4) == 0)
            return (size_t) (record[8] << 24 | record[9] << 16 | record[10] << 8 | record[11]);
    }
    // The header lies at 0, so no table starts there and 0 can mean "not found".
    return 0;
}

void writeS16 (juce::MemoryBlock& font, size_t offset, int value)
{
    font[offset] = (char) ((value >> 8) & 0xFF);
    font[offset + 1] = (char) (value & 0xFF);
}

TEST (FontMetrics, ZeroHheaFallsBackToOs2LikeFreeType)
{
    auto font = Theme::asset ("Anybody-Body-400-w100.ttf");
    const auto hhea = tableOffset (font, "hhea"), os2 = tableOffset (font, "OS/2");
    ASSERT_GT (hhea, 0u);
    ASSERT_GT (os2, 0u);
    // With ascender and descender both 0 in hhea, the typographic pair of OS/2 at 68 and 70
    // counts.
    writeS16 (font, hhea + 4, 0);
    writeS16 (font, hhea + 6, 0);
    writeS16 (font, os2 + 68, 1500);
    writeS16 (font, os2 + 70, -500);
    auto metrics = readEmMetrics (font.getData(), font.getSize());
    ASSERT_TRUE (metrics);
    EXPECT_EQ (metrics->ascender, 1500);
    EXPECT_EQ (metrics->descender, -500);

    // With that pair 0 too, the Windows pair at 74 and 76 is left. Its descent is positive
    // downwards, so 685 comes back as -685.
    writeS16 (font, os2 + 68, 0);
    writeS16 (font, os2 + 70, 0);
    writeS16 (font, os2 + 74, 2190);
    writeS16 (font, os2 + 76, 685);
    metrics = readEmMetrics (font.getData(), font.getSize());
    ASSERT_TRUE (metrics);
    EXPECT_EQ (metrics->ascender, 2190);
    EXPECT_EQ (metrics->descender, -685);
}

TEST (FontMetrics, BytesThatAreNoFontGiveNothing)
{
    const auto font = Theme::asset ("Anybody-Label-500-w100.ttf");
    EXPECT_FALSE (readEmMetrics (nullptr, 100));
    // 11 bytes are one short of the header, and 12 hold the header without a directory.
    for (size_t size : { size_t (0), size_t (11), size_t (12), size_t (200) })
        EXPECT_FALSE (readEmMetrics (font.getData(), size)) << size;

    const auto text = Theme::asset ("spec.json");
    EXPECT_FALSE (readEmMetrics (text.getData(), text.getSize()));

    auto flat = font;
    writeS16 (flat, tableOffset (flat, "hhea") + 4, -480); // ascent minus descent is 0
    EXPECT_FALSE (readEmMetrics (flat.getData(), flat.getSize()));
}

} // namespace
