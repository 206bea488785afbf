#pragma once

#include <cstddef>
#include <optional>

namespace quorvane::ui
{

// The vertical metrics FreeType reports for an SFNT font (TrueType or CFF
// outlines), in font units.
struct EmMetrics
{
    int unitsPerEm = 0;
    int ascender = 0;  // above the baseline, positive
    int descender = 0; // below the baseline, negative
};

// Reads the metrics from the font file's 'head', 'hhea' and 'OS/2' tables the
// way FreeType chooses them: 'hhea', or when both of its values are 0 the
// typographic values of 'OS/2', or when those are 0 too its Windows values.
// Nothing for bytes that are not such a font or give no positive height.
std::optional<EmMetrics> readEmMetrics (const void* fontFile, std::size_t size);

} // namespace quorvane::ui
