// Text read back off the surface, cell by cell, through the font's exact match.
#include "platform/text_readback.h"

#include "platform/font.h"
#include "platform/surface.h"

namespace helix16::platform {

// Row and column count from 1. A pixel that is neither 0 nor the text attribute ends the read at
// once with 0.
char ReadTextCell(int row, int column) {
  uint8_t bits[kCellHeight] = {};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      // Row 2, column 5 covers x 32 to 39 and y 16 to 31.
      const uint8_t attribute =
          surface.Pixel((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
      if (attribute == kTextAttribute)
        bits[y] |= static_cast<uint8_t>(0x80 >> x);
      else if (attribute != 0)
        return 0;
    }
  }
  return MatchGlyph(bits);
}

std::string ReadTextRow(int row, char unreadable) {
  std::string text(kTextColumns, ' ');
  for (int column = 1; column <= kTextColumns; ++column) {
    const char c = ReadTextCell(row, column);
    // A 0 stored here would embed a terminator, so the caller's mark keeps the column's place.
    text[column - 1] = c != 0 ? c : unreadable;
  }
  return text;
}

}  // namespace helix16::platform
