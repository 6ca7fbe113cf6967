// The 80 x 30 text grid of 8 x 16 cells whose rows 1 to 29 scroll: the cursor, printing in the
// font onto the surface's pixels, and the text layer, the character last printed in each cell,
// which the screens show over the picture. Only the system thread writes it; the display thread
// reads the layer through relaxed atomics (plain loads and stores on x86).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/screen_size.h"

namespace helix16::platform {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kScrollRows = 29;  // rows 1..29 scroll; row 30 never does
inline constexpr int kTextAttribute = 15;

// One cell of the text layer: the character and its attribute, or nothing (0).
using TextCell = uint16_t;
inline constexpr TextCell kNoText = 0;
inline constexpr TextCell MakeTextCell(char c, int attribute) {
  return static_cast<TextCell>(attribute << 8 | static_cast<unsigned char>(c));
}
inline constexpr char CharacterOf(TextCell cell) {
  return static_cast<char>(cell & 0xFF);
}
inline constexpr int AttributeOf(TextCell cell) {
  return cell >> 8;
}

// Row r of a printed character's cell: its glyph's pixels in `ink`, the others attribute 0.
void CellRow(char c, int r, uint8_t ink, uint8_t out[kCellWidth]);

class TextGrid {
 public:
  // The pixels it prints onto: kWidth * kHeight of them, rows from the top.
  using Pixels = std::atomic<uint8_t>*;

  void Clear();                      // the layer emptied, the cursor to row 1 column 1
  void Locate(int row, int column);  // out of the grid is fatal ("Illegal function call")

  // `text` at the cursor in attribute 15. When `fit` and the cursor is past column 1, text that
  // does not fit the rest of the line is preceded by a line end; lineEnd ends the line after it.
  void Print(Pixels pixels, std::string_view text, bool fit, bool lineEnd);
  // One character at the cursor, no fitting; one that would fall past column 80 ends the line
  // first.
  void PutChar(Pixels pixels, char c);
  void LineEnd(Pixels pixels);  // column 1 of the next row; on row 29 scroll rows 1..29 up instead

  int Row() const { return row_; }        // 1..30
  int Column() const { return column_; }  // 1..81; 81 means the row is full
  uint64_t Scrolls() const { return scrolls_; }
  // The layer's cell (row 1..30, column 1..80), or kNoText.
  TextCell At(int row, int column) const {
    return cells_[(row - 1) * kTextColumns + column - 1].load(std::memory_order_relaxed);
  }

 private:
  void PaintCell(Pixels pixels, int row, int column, char c);
  void ScrollUp(Pixels pixels);

  std::atomic<TextCell> cells_[kTextColumns * kTextRows] = {};
  int row_ = 1;
  int column_ = 1;
  uint64_t scrolls_ = 0;
};

}  // namespace helix16::platform
