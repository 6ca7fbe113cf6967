// The display surface: pixels, palette, logical window, circles, the text grid and its text
// layer. Relies on the font (GlyphRow) for the text cells, on the number texts for printing
// numbers, and on Fatal for bad arguments. The system thread makes every write but the bands'
// puts (PutSpot, PutSpotInRows, DrawCircleInRows, each thread within its own rows), and
// every one of its writes ends by bumping the generation once, a run of circles at its end
// (Changed); a band's puts leave the generation to ChangedFromAnyThread, called when the band
// publishes how far it is.
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "arithmetic/extended.h"
#include "platform/font.h"
#include "platform/number_format.h"
#include "platform/program.h"

namespace helix16::platform {

using namespace circles;

const uint32_t kDefaultPalette[kAttributes] = {
    Colour(0, 0, 0),    Colour(0, 0, 42),   Colour(0, 42, 0),   Colour(0, 42, 42),
    Colour(42, 0, 0),   Colour(42, 0, 42),  Colour(42, 21, 0),  Colour(42, 42, 42),
    Colour(21, 21, 21), Colour(21, 21, 63), Colour(21, 63, 21), Colour(21, 63, 63),
    Colour(63, 21, 21), Colour(63, 21, 63), Colour(63, 63, 21), Colour(63, 63, 63),
};

Surface surface;

namespace {

constexpr const char* kIllegalFunctionCall = "Illegal function call";
constexpr const char* kOverflow = "Overflow";

// Pixel radii from this on do not fit a 16-bit integer.
constexpr Ext kRadiusLimit = 32768;
// Mapped coordinates are clamped to this far off the screen, so that a centre plus or minus any
// radius stays a valid int and still lies off the screen.
constexpr Ext kCoordinateLimit = 1 << 24;
// Every colour level is 0..63: no bit outside these may be set.
constexpr int64_t kColourMask = 0x3F3F3F;
constexpr uint8_t kBackground = 0;

constexpr int kScrollPixelRows = kScrollRows * kCellHeight;

// Row r of a printed character's cell: its glyph's pixels in `ink`, the others attribute 0.
void CellRow(char c, int r, uint8_t ink, uint8_t out[kCellWidth]) {
  const unsigned bits = GlyphRow(c, r);
  for (int b = 0; b < kCellWidth; ++b) out[b] = (bits & (0x80u >> b)) != 0 ? ink : kBackground;
}

// Rounds to nearest, ties to even (the default rounding mode), clamped into int range. Clamping
// first gives the same as rounding first: the limits are whole numbers, and a value within half
// a unit beyond one rounds onto it (ties to even: 2^24 is even). rint rounds as nearbyint does
// but for the inexact flag, which nothing reads, and without saving and restoring the
// floating-point environment; on the x87 it is one frndint.
int ToPixel(Ext value) {
  if (!(value >= -kCoordinateLimit)) return static_cast<int>(-kCoordinateLimit);  // NaN too
  if (value > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  return static_cast<int>(static_cast<double>(ext::rint(value)));
}

// Column and row of a window point, and the pixel radius, by the extended expressions as they
// stand: for any window, and for no window (physical pixels). The pixel radius is -1 when it
// reaches 32768, which overflows.
int ScaledColumn(float x, bool windowSet, float x1, float x2) {
  Ext column = x;
  if (windowSet) column = (column - x1) * (kWidth - 1) / (Ext(x2) - x1);
  return ToPixel(column);
}

int ScaledRow(float y, bool windowSet, float y1, float y2) {
  Ext row = y;
  if (windowSet) row = (Ext(y2) - row) * (kHeight - 1) / (Ext(y2) - y1);
  return ToPixel(row);
}

int ScaledRadius(float radius, bool windowSet, float x1, float x2) {
  Ext scaled = radius;
  if (windowSet) scaled = scaled * (kWidth - 1) / (Ext(x2) - x1);
  scaled = ext::rint(scaled);
  return scaled < kRadiusLimit ? static_cast<int>(static_cast<double>(scaled)) : -1;
}

}  // namespace

void Surface::SelectGraphicsMode() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
  for (int a = 0; a < kAttributes; ++a)
    palette_[a].store(kDefaultPalette[a], std::memory_order_relaxed);
  ClearText();
  windowSet_ = false;
  x1_ = y1_ = x2_ = y2_ = 0;
  unit_ = false;
  left_ = top_ = 0;
  NextWindow();
  row_ = 1;
  column_ = 1;
  Touch();
}

void Surface::SetWindow(float x1, float y1, float x2, float y2) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2) || x1 == x2 || y1 == y2)
    Fatal(kIllegalFunctionCall);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  windowSet_ = true;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  // One unit a pixel, whole edges below 2^9 in size (see SpotMap).
  const double left = x1, top = y2;
  unit_ = double(x2) - left == kWidth - 1 && top - double(y1) == kHeight - 1 &&
          std::fabs(left) < 0x1p9 && std::fabs(top) < 0x1p9 && left == std::floor(left) &&
          top == std::floor(top);
  left_ = unit_ ? left : 0;
  top_ = unit_ ? top : 0;
  NextWindow();
}

int Surface::MapX(float x) const {
  if (unit_ && std::fabs(x) < kUnitReach) return NearestInt(double(x) - left_);
  return ScaledColumn(x, windowSet_, x1_, x2_);
}

int Surface::MapY(float y) const {
  if (unit_ && std::fabs(y) < kUnitReach) return NearestInt(top_ - double(y));
  return ScaledRow(y, windowSet_, y1_, y2_);
}

void Surface::DrawCircleGeneral(float x, float y, float radius, int attribute) {
  if (attribute < 0 || attribute >= kAttributes) Fatal(kIllegalFunctionCall);
  if (!(radius >= 0)) Fatal(kIllegalFunctionCall);  // negative, or not a number
  const auto a = static_cast<uint8_t>(attribute);

  const int r = ScaledRadius(radius, windowSet_, x1_, x2_);
  if (r < 0) Fatal(kOverflow);
  const int cx = MapX(x);
  const int cy = MapY(y);
  const bool onScreen = cx - r >= 0 && cx + r < kWidth && cy - r >= 0 && cy + r < kHeight;

  if (onScreen) {
    MidpointWalk(r, [this, a, cx, cy](int dx, int dy) {
      pixels_[(cy + dy) * kWidth + cx + dx].store(a, std::memory_order_relaxed);
    });
  } else {
    MidpointWalk(r, [this, a, cx, cy](int dx, int dy) { SetPixel(cx + dx, cy + dy, a); });
  }
  Touch();
}

void Surface::PutSpotInRows(int32_t centre, int radius, uint8_t attribute, int rowLow,
                            int rowHigh) {
  const int cx = centre % kWidth, cy = centre / kWidth;
  circles::MidpointWalk(radius, [&](int dx, int dy) {
    if (cy + dy >= rowLow && cy + dy < rowHigh)
      pixels_[(cy + dy) * kWidth + cx + dx].store(attribute, std::memory_order_relaxed);
  });
}

void Surface::DrawCircleInRows(float x, float y, float radius, uint8_t attribute, int rowLow,
                               int rowHigh) {
  const int r = ScaledRadius(radius, windowSet_, x1_, x2_);
  const int cx = MapX(x);
  const int cy = MapY(y);
  const int low = std::max(rowLow, 0), high = std::min(rowHigh, kHeight);
  MidpointWalk(r, [&](int dx, int dy) {
    if (cy + dy >= low && cy + dy < high) SetPixel(cx + dx, cy + dy, attribute);
  });
}

void Surface::SetPaletteEntry(int attribute, int64_t colour) {
  if (attribute < 0 || attribute >= kAttributes || colour < 0 || (colour & ~kColourMask) != 0)
    Fatal(kIllegalFunctionCall);
  palette_[attribute].store(static_cast<uint32_t>(colour), std::memory_order_relaxed);
  Touch();
}

void Surface::Clear() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
  ClearText();
  row_ = 1;
  column_ = 1;
  Touch();
}

void Surface::Locate(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns)
    Fatal(kIllegalFunctionCall);
  row_ = row;
  column_ = column;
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
  const int length = static_cast<int>(text.size());
  if (fit && column_ > 1 && length > kTextColumns + 1 - column_) LineEnd();
  for (char c : text) {
    if (column_ > kTextColumns) LineEnd();
    PaintCell(row_, column_, c);
    ++column_;
  }
  if (lineEnd) LineEnd();
  Touch();
}

void Surface::PutChar(char c) {
  if (column_ > kTextColumns) LineEnd();
  PaintCell(row_, column_, c);
  ++column_;
  Touch();
}

void Surface::LineEnd() {
  column_ = 1;
  if (row_ == kScrollRows) {
    ScrollUp();
    ++scrolls_;
  } else if (row_ < kScrollRows) {
    ++row_;
  }
  // Row 30 lies outside the scrolling area: the cursor stays on it.
}

void Surface::PaintCell(int row, int column, char c) {
  // A blank is kept too: shown as printed, it keeps the picture out of the gaps between words,
  // so a printed line reads whole.
  text_[(row - 1) * kTextColumns + column - 1].store(MakeTextCell(c, kTextAttribute),
                                                     std::memory_order_relaxed);
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    uint8_t cellRow[kCellWidth];
    CellRow(c, r, kTextAttribute, cellRow);
    std::atomic<uint8_t>* line = &pixels_[(top + r) * kWidth + left];
    for (int b = 0; b < kCellWidth; ++b) line[b].store(cellRow[b], std::memory_order_relaxed);
  }
}

void Surface::ScrollUp() {
  constexpr int kMoved = (kScrollPixelRows - kCellHeight) * kWidth;
  constexpr int kShift = kCellHeight * kWidth;
  for (int i = 0; i < kMoved; ++i)
    pixels_[i].store(pixels_[i + kShift].load(std::memory_order_relaxed),
                     std::memory_order_relaxed);
  for (int i = kMoved; i < kScrollPixelRows * kWidth; ++i)
    pixels_[i].store(kBackground, std::memory_order_relaxed);
  // The text layer moves with its pixels.
  constexpr int kMovedCells = (kScrollRows - 1) * kTextColumns;
  for (int i = 0; i < kMovedCells; ++i)
    text_[i].store(text_[i + kTextColumns].load(std::memory_order_relaxed),
                   std::memory_order_relaxed);
  for (int i = kMovedCells; i < kScrollRows * kTextColumns; ++i)
    text_[i].store(kNoText, std::memory_order_relaxed);
  Touch();
}

void Surface::ClearText() {
  for (auto& cell : text_) cell.store(kNoText, std::memory_order_relaxed);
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
