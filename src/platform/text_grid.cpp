// The text grid. Relies on the font (GlyphRow) for the cells' pixels and on Fatal for a cursor
// placed off the grid.
#include "platform/text_grid.h"

#include "platform/font.h"
#include "platform/program.h"

namespace helix16::platform {

namespace {

constexpr uint8_t kBackground = 0;
constexpr int kScrollPixelRows = kScrollRows * kCellHeight;

}  // namespace

void CellRow(char c, int r, uint8_t ink, uint8_t out[kCellWidth]) {
  const unsigned bits = GlyphRow(c, r);
  for (int b = 0; b < kCellWidth; ++b) out[b] = (bits & (0x80u >> b)) != 0 ? ink : kBackground;
}

void TextGrid::Clear() {
  for (auto& cell : cells_) cell.store(kNoText, std::memory_order_relaxed);
  row_ = 1;
  column_ = 1;
}

void TextGrid::Locate(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns)
    Fatal("Illegal function call");
  row_ = row;
  column_ = column;
}

void TextGrid::Print(Pixels pixels, std::string_view text, bool fit, bool lineEnd) {
  const int length = static_cast<int>(text.size());
  if (fit && column_ > 1 && length > kTextColumns + 1 - column_) LineEnd(pixels);
  for (char c : text) {
    if (column_ > kTextColumns) LineEnd(pixels);
    PaintCell(pixels, row_, column_, c);
    ++column_;
  }
  if (lineEnd) LineEnd(pixels);
}

void TextGrid::PutChar(Pixels pixels, char c) {
  if (column_ > kTextColumns) LineEnd(pixels);
  PaintCell(pixels, row_, column_, c);
  ++column_;
}

void TextGrid::LineEnd(Pixels pixels) {
  column_ = 1;
  if (row_ == kScrollRows) {
    ScrollUp(pixels);
    ++scrolls_;
  } else if (row_ < kScrollRows) {
    ++row_;
  }
  // Row 30 lies outside the scrolling area: the cursor stays on it.
}

void TextGrid::PaintCell(Pixels pixels, int row, int column, char c) {
  // A blank is kept too: shown as printed, it keeps the picture out of the gaps between words,
  // so a printed line reads whole.
  cells_[(row - 1) * kTextColumns + column - 1].store(MakeTextCell(c, kTextAttribute),
                                                      std::memory_order_relaxed);
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    uint8_t cellRow[kCellWidth];
    CellRow(c, r, kTextAttribute, cellRow);
    std::atomic<uint8_t>* line = &pixels[(top + r) * kWidth + left];
    for (int b = 0; b < kCellWidth; ++b) line[b].store(cellRow[b], std::memory_order_relaxed);
  }
}

void TextGrid::ScrollUp(Pixels pixels) {
  constexpr int kMoved = (kScrollPixelRows - kCellHeight) * kWidth;
  constexpr int kShift = kCellHeight * kWidth;
  for (int i = 0; i < kMoved; ++i)
    pixels[i].store(pixels[i + kShift].load(std::memory_order_relaxed), std::memory_order_relaxed);
  for (int i = kMoved; i < kScrollPixelRows * kWidth; ++i)
    pixels[i].store(kBackground, std::memory_order_relaxed);
  // The text layer moves with its pixels.
  constexpr int kMovedCells = (kScrollRows - 1) * kTextColumns;
  for (int i = 0; i < kMovedCells; ++i)
    cells_[i].store(cells_[i + kTextColumns].load(std::memory_order_relaxed),
                    std::memory_order_relaxed);
  for (int i = kMovedCells; i < kScrollRows * kTextColumns; ++i)
    cells_[i].store(kNoText, std::memory_order_relaxed);
}

}  // namespace helix16::platform
