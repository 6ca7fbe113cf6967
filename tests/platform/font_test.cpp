// Tests of the 8 x 16 font: the glyphs drawn by GlyphRow and their exact read-back by
// MatchGlyph. Relies on font.h only.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace helix16::platform {
namespace {

using Cell = std::array<uint8_t, 16>;

// Row 0 comes first and each row is one byte, the layout that MatchGlyph reads back through
// data().
Cell Glyph(char c) {
  Cell cell{};
  for (int r = 0; r < 16; ++r) cell[r] = GlyphRow(c, r);
  return cell;
}

bool IsEmpty(const Cell& cell) {
  for (uint8_t row : cell) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font, EveryGlyphIsDistinctAndOnlySpaceIsEmpty) {
  std::map<Cell, char> seen;
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const char c = static_cast<char>(code);
    const Cell cell = Glyph(c);
    EXPECT_EQ(IsEmpty(cell), c == ' ') << "glyph of '" << c << "'";
    // The whole bitmap is the key. emplace keeps the earlier entry on a duplicate, so the message
    // can name both characters.
    const auto [it, inserted] = seen.emplace(cell, c);
    EXPECT_TRUE(inserted) << "'" << c << "' looks the same as '" << it->second << "'";
  }
}

TEST(Font, MatchGlyphReadsBackEveryGlyph) {
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(MatchGlyph(Glyph(c).data()), c) << "glyph of '" << c << "'";
  }
}

// Every single-pixel change of every glyph, the empty space included, is no glyph at all.
TEST(Font, GlyphWithOnePixelChangedMatchesNothing) {
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const char c = static_cast<char>(code);
    for (int r = 0; r < 16; ++r) {
      for (int x = 0; x < 8; ++x) {
        // Drawn afresh for each pixel, so flips never add up.
        Cell cell = Glyph(c);
        // Bit 0x80 is column 0, so x = 3 flips 0x10. XOR clears a set pixel and sets a clear one.
        cell[r] = static_cast<uint8_t>(cell[r] ^ (0x80 >> x));
        // Together with the exact read-back above, this means two glyphs differ in at least two
        // pixels.
        EXPECT_EQ(MatchGlyph(cell.data()), 0)
            << "'" << c << "' with pixel (row " << r << ", column " << x << ") flipped";
      }
    }
  }
}

TEST(Font, EmptyCellIsBlankAndFullCellIsNothing) {
  Cell cell{};
  EXPECT_EQ(MatchGlyph(cell.data()), ' ');
  cell.fill(0xFF);
  EXPECT_EQ(MatchGlyph(cell.data()), 0);
}

TEST(Font, CharactersOutsidePrintableAsciiDrawAsQuestionMark) {
  const Cell question = Glyph('?');
  // '\x1f' and '\x7f' lie just outside the printable range; '\x80' and '\xff' are negative where
  // char is signed.
  for (char c : {'\0', '\t', '\n', '\x1f', '\x7f', '\x80', '\xff'}) {
    EXPECT_EQ(Glyph(c), question) << "character code " << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace helix16::platform
