/*
 * Reads a font's em size, ascender and descender straight from the bytes of its file. Tables are
 * located through the directory and checked against the file's size before their fields are read;
 * a missing or short required table gives no result.
 */
#include "ui/FontMetrics.h"

#include <cstdint>
#include <cstring>

namespace quorvane::ui
{
namespace
{

struct Bytes
{
    const unsigned char* data;
    std::size_t size;

    // Subtracts instead of adding, so a huge offset or count cannot wrap around. With size 100,
    // offset 90 and count 20, 20 exceeds the 10 bytes left. The readers below do no check of their
    // own.
    bool has (std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    unsigned u16 (std::size_t offset) const { return (unsigned) (data[offset] << 8 | data[offset + 1]); }
    int s16 (std::size_t offset) const { return (int) (std::int16_t) u16 (offset); }

    std::uint32_t u32 (std::size_t offset) const
    {
        return (std::uint32_t) u16 (offset) << 16 | (std::uint32_t) u16 (offset + 2);
    }
};

struct Table
{
    std::size_t offset = 0;
    std::size_t length = 0;
    bool found = false;
};

// Looks a table up in the SFNT directory; found only when the whole table lies
// inside the file.
Table findTable (const Bytes& file, const char* tag)
{
    if (! file.has (0, 12))
        return {};

    const auto numTables = file.u16 (4);
    for (unsigned i = 0; i < numTables; ++i)
    {
        const std::size_t record = 12 + 16 * (std::size_t) i;
        if (! file.has (record, 16))
            return {};
        if (std::memcmp (file.data + record, tag, 4) != 0)
            continue;

        const Table table { file.u32 (record + 8), file.u32 (record + 12), true };
        return file.has (table.offset, table.length) ? table : Table {};
    }
    return {};
}

} // namespace

std::optional<EmMetrics> readEmMetrics (const void* fontFile, std::size_t size)
{
    if (fontFile == nullptr)
        return std::nullopt;

    const Bytes file { static_cast<const unsigned char*> (fontFile), size };
    const auto head = findTable (file, "head");
    const auto hhea = findTable (file, "hhea");
    // The lengths cover the last fields read: bytes 18 and 19 of head, 6 and 7 of hhea.
    if (! head.found || head.length < 20 || ! hhea.found || hhea.length < 8)
        return std::nullopt;

    EmMetrics metrics;
    metrics.unitsPerEm = (int) file.u16 (head.offset + 18);
    metrics.ascender = file.s16 (hhea.offset + 4);
    metrics.descender = file.s16 (hhea.offset + 6);

    const auto os2 = findTable (file, "OS/2");
    // OS/2 is only a fallback for an hhea with both values zero.
    if (metrics.ascender == 0 && metrics.descender == 0 && os2.found && os2.length >= 78)
    {
        metrics.ascender = file.s16 (os2.offset + 68);
        metrics.descender = file.s16 (os2.offset + 70);
        if (metrics.ascender == 0 && metrics.descender == 0)
        {
            metrics.ascender = (int) file.u16 (os2.offset + 74);
            // This field counts downwards as a positive number, so it is negated to match the
            // other descenders.
            metrics.descender = -(int) file.u16 (os2.offset + 76);
        }
    }

    // A descender below the baseline is negative: 800 and -200 give a height of 1000.
    if (metrics.unitsPerEm <= 0 || metrics.ascender - metrics.descender <= 0)
        return std::nullopt;
    return metrics;
}

} // namespace quorvane::ui
