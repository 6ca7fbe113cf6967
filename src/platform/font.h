// The 8 x 16 font of the text grid: a glyph for every printable ASCII character (32..126), and
// the read-back that tells which character, if any, a cell of pixels shows exactly.
#pragma once

#include <cstdint>

namespace helix16::platform {

inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 126;

// Row r (0 = top) of the glyph of c as 8 bits, bit 7 the leftmost pixel. Characters outside
// 32..126 are drawn as the glyph of '?'.
uint8_t GlyphRow(char c, int r);

// rows[r] holds the 8 pixels of cell row r as bits, bit 7 leftmost, 1 where the pixel shows the
// text attribute 15 and 0 where it shows 0. Returns the character whose glyph matches exactly,
// ' ' for an empty cell, or 0 when no glyph matches.
char MatchGlyph(const uint8_t rows[16]);

}  // namespace helix16::platform
