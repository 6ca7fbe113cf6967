// The display surface: pixels, palette and the generation, with the window, the circles and the
// text grid it composes, and the view that paints the text layer over the pixels. Relies on the
// number texts for printing numbers and on Fatal for bad arguments.
#include "platform/surface.h"

#include "platform/number_format.h"
#include "platform/program.h"

namespace helix16::platform {

const uint32_t kDefaultPalette[kAttributes] = {
    Colour(0, 0, 0),    Colour(0, 0, 42),   Colour(0, 42, 0),   Colour(0, 42, 42),
    Colour(42, 0, 0),   Colour(42, 0, 42),  Colour(42, 21, 0),  Colour(42, 42, 42),
    Colour(21, 21, 21), Colour(21, 21, 63), Colour(21, 63, 21), Colour(21, 63, 63),
    Colour(63, 21, 21), Colour(63, 21, 63), Colour(63, 63, 21), Colour(63, 63, 63),
};

Surface surface;

namespace {

// Every colour level is 0..63: no bit outside these may be set.
constexpr int64_t kColourMask = 0x3F3F3F;
constexpr uint8_t kBackground = 0;

}  // namespace

void Surface::SelectGraphicsMode() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
  for (int a = 0; a < kAttributes; ++a)
    palette_[a].store(kDefaultPalette[a], std::memory_order_relaxed);
  text_.Clear();
  window_.Clear();
  Touch();
}

void Surface::DrawCircleGeneral(float x, float y, float radius, int attribute) {
  circles::Draw(pixels_, window_, x, y, radius, attribute);
  Touch();
}

void Surface::SetPaletteEntry(int attribute, int64_t colour) {
  if (attribute < 0 || attribute >= kAttributes || colour < 0 || (colour & ~kColourMask) != 0)
    Fatal("Illegal function call");
  palette_[attribute].store(static_cast<uint32_t>(colour), std::memory_order_relaxed);
  Touch();
}

void Surface::Clear() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
  text_.Clear();
  Touch();
}

void Surface::Print(std::string_view text, bool lineEnd) {
  PrintItem(text, true, lineEnd);
}

void Surface::Print(float value, bool lineEnd) {
  PrintItem(FormatPlain(value).view(), true, lineEnd);
}

void Surface::Print(double value, bool lineEnd) {
  PrintItem(FormatPlain(value).view(), true, lineEnd);
}

void Surface::Print(int32_t value, bool lineEnd) {
  PrintItem(FormatPlain(value).view(), true, lineEnd);
}

void Surface::PrintPicture(double value, bool lineEnd) {
  PrintItem(FormatPicture(value).view(), false, lineEnd);
}

void Surface::PrintItem(std::string_view text, bool fit, bool lineEnd) {
  const uint64_t scrolls = text_.Scrolls();
  text_.Print(pixels_, text, fit, lineEnd);
  TouchScrolls(scrolls);
  Touch();
}

void Surface::PutChar(char c) {
  const uint64_t scrolls = text_.Scrolls();
  text_.PutChar(pixels_, c);
  TouchScrolls(scrolls);
  Touch();
}

void Surface::LineEnd() {
  const uint64_t scrolls = text_.Scrolls();
  text_.LineEnd(pixels_);
  TouchScrolls(scrolls);
}

void Surface::CopyPixels(uint8_t* out) const {
  for (int i = 0; i < kWidth * kHeight; ++i) out[i] = pixels_[i].load(std::memory_order_relaxed);
}

void Surface::CopyView(uint8_t* out) const {
  CopyPixels(out);
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      const TextCell cell = TextAt(row, column);
      if (cell == kNoText) continue;
      const char c = CharacterOf(cell);
      const auto ink = static_cast<uint8_t>(AttributeOf(cell));
      uint8_t* line = out + (row - 1) * kCellHeight * kWidth + (column - 1) * kCellWidth;
      for (int r = 0; r < kCellHeight; ++r, line += kWidth) CellRow(c, r, ink, line);
    }
  }
}

}  // namespace helix16::platform
