// The display surface: pixels, palette, logical window, circles and the text grid. Relies on the
// font (GlyphRow) for the text cells, on the number texts for printing numbers, and on Fatal for
// bad arguments. Only the system thread writes; every write ends by bumping the generation once.
#include "platform/surface.h"

#include <cmath>
#include <utility>

#include "platform/font.h"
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

constexpr const char* kIllegalFunctionCall = "Illegal function call";
constexpr const char* kOverflow = "Overflow";

// Pixel radii from this on do not fit a 16-bit integer.
constexpr long double kRadiusLimit = 32768;
// Mapped coordinates are clamped to this far off the screen, so that a centre plus or minus any
// radius stays a valid int and still lies off the screen.
constexpr long double kCoordinateLimit = 1 << 24;
// Every colour level is 0..63: no bit outside these may be set.
constexpr int64_t kColourMask = 0x3F3F3F;
constexpr uint8_t kBackground = 0;

constexpr int kScrollPixelRows = kScrollRows * kCellHeight;

// Rounds to nearest, ties to even (the default rounding mode), clamped into int range. Clamping
// first gives the same as rounding first: the limits are whole numbers, and a value within half
// a unit beyond one rounds onto it (ties to even: 2^24 is even). rint rounds as nearbyint does
// but for the inexact flag, which nothing reads, and without saving and restoring the
// floating-point environment; on the x87 it is one frndint.
int ToPixel(long double value) {
  if (!(value >= -kCoordinateLimit)) return static_cast<int>(-kCoordinateLimit);  // NaN too
  if (value > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  return static_cast<int>(static_cast<double>(std::rint(value)));
}

// Column and row of a window point, and the pixel radius, by the extended expressions as they
// stand: for any window, and for no window (physical pixels). The pixel radius is -1 when it
// reaches 32768, which overflows.
int ScaledColumn(float x, bool windowSet, float x1, float x2) {
  long double column = x;
  if (windowSet) column = (column - x1) * (kWidth - 1) / (static_cast<long double>(x2) - x1);
  return ToPixel(column);
}

int ScaledRow(float y, bool windowSet, float y1, float y2) {
  long double row = y;
  if (windowSet)
    row =
        (static_cast<long double>(y2) - row) * (kHeight - 1) / (static_cast<long double>(y2) - y1);
  return ToPixel(row);
}

int ScaledRadius(float radius, bool windowSet, float x1, float x2) {
  long double scaled = radius;
  if (windowSet) scaled = scaled * (kWidth - 1) / (static_cast<long double>(x2) - x1);
  scaled = std::rint(scaled);
  return scaled < kRadiusLimit ? static_cast<int>(static_cast<double>(scaled)) : -1;
}

// The program's window, (-320, -240)-(319, 239): one unit a pixel, column x + 320, row 239 - y,
// pixel radius the radius rounded. For a single v within 2^23 of 0 these are worked out in
// double with one rounding of the exact sum: adding 1.5 x 2^52, whose last place is 1, rounds
// to a whole number, ties to even (the constant is even), and taking it off is exact. The
// extended expressions give the same:
//  - for |v| >= 2^-20 the sum v + 320 (or 239 - v) has at most 53 significant bits: from at
//    most 2^9 down to v's last place, 2^-43 or above, while |v| < 2^9, and from at most two
//    places above v's top bit down to its last one beyond. So it is exact in extended, survives
//    x 639 / 639 (or x 479 / 479) exactly (53 + 10 bits fit 64), and is rounded as in double;
//    it lies within 2^24, so nothing is clamped;
//  - for |v| < 2^-20 both lie within 2^-19 of 320 (or 239), and both round to it;
//  - the radius: 24 significant bits times 10 fit 64, so x 639 / 639 gives the single back.
constexpr float kProgramLeft = -320, kProgramBottom = -240, kProgramRight = 319, kProgramTop = 239;
constexpr float kProgramReach = 0x1p23f;  // |v| below this: mapped in double
constexpr double kWhole = 0x1.8p52;

int ProgramColumn(float x) {
  return static_cast<int>((double(x) + (kWhole - kProgramLeft)) - kWhole);
}

int ProgramRow(float y) {
  return static_cast<int>(((kWhole + kProgramTop) - double(y)) - kWhole);
}

int ProgramRadius(float radius) {
  return static_cast<int>((double(radius) + kWhole) - kWhole);
}

// The outlines of the radii the program draws, worked out once from the midpoint walk of
// DrawCircle at compile time: each pixel once, as an offset into the pixel array. For a circle
// that lies wholly on the screen, drawing these offsets sets exactly the walk's pixels.
constexpr int kSmallRadii = 5;  // 0..4
struct Outline {
  int count = 0;
  int offset[8 * kSmallRadii] = {};
};

// The midpoint walk over one octant of the circle of pixel radius r, each step mirrored into all
// eight: plot(dx, dy) gets every offset from the centre, some more than once.
template <typename Plot>
constexpr void MidpointWalk(int r, Plot&& plot) {
  int dx = 0;
  int dy = r;
  int d = 1 - r;
  for (;;) {
    plot(dx, dy), plot(-dx, dy), plot(dx, -dy), plot(-dx, -dy);
    plot(dy, dx), plot(-dy, dx), plot(dy, -dx), plot(-dy, -dx);
    if (dx >= dy) break;
    if (d >= 0) {
      d += 2 - 2 * dy;
      --dy;
    }
    d += 2 * dx + 3;
    ++dx;
  }
}

constexpr Outline OutlineOf(int r) {
  Outline outline;
  MidpointWalk(r, [&outline](int dx, int dy) {
    const int offset = dy * kWidth + dx;
    for (int k = 0; k < outline.count; ++k)
      if (outline.offset[k] == offset) return;
    outline.offset[outline.count++] = offset;
  });
  return outline;
}

constexpr Outline kOutlines[kSmallRadii] = {OutlineOf(0), OutlineOf(1), OutlineOf(2), OutlineOf(3),
                                            OutlineOf(4)};
// The outline of radius R about a centre that lies at least R pixels inside every edge, its
// stores unrolled.
template <int R, int... K>
void StoreOutline(std::atomic<uint8_t>* centre, uint8_t a, std::integer_sequence<int, K...>) {
  (centre[kOutlines[R].offset[K]].store(a, std::memory_order_relaxed), ...);
}
template <int R>
void StoreOutline(std::atomic<uint8_t>* centre, uint8_t a) {
  StoreOutline<R>(centre, a, std::make_integer_sequence<int, kOutlines[R].count>());
}

static_assert(kOutlines[0].count == 1 && kOutlines[1].count == 4 && kOutlines[2].count == 12 &&
              kOutlines[3].count == 16 && kOutlines[4].count == 24);

}  // namespace

void Surface::SelectGraphicsMode() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
  for (int a = 0; a < kAttributes; ++a)
    palette_[a].store(kDefaultPalette[a], std::memory_order_relaxed);
  windowSet_ = false;
  programWindow_ = false;
  x1_ = y1_ = x2_ = y2_ = 0;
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
  programWindow_ =
      x1 == kProgramLeft && y1 == kProgramBottom && x2 == kProgramRight && y2 == kProgramTop;
}

int Surface::MapX(float x) const {
  if (windowSet_ && x1_ == kProgramLeft && x2_ == kProgramRight && std::fabs(x) < kProgramReach)
    return ProgramColumn(x);
  return ScaledColumn(x, windowSet_, x1_, x2_);
}

int Surface::MapY(float y) const {
  if (windowSet_ && y1_ == kProgramBottom && y2_ == kProgramTop && std::fabs(y) < kProgramReach)
    return ProgramRow(y);
  return ScaledRow(y, windowSet_, y1_, y2_);
}

void Surface::DrawCircle(float x, float y, float radius, int attribute) {
  if (attribute < 0 || attribute >= kAttributes) Fatal(kIllegalFunctionCall);
  if (!(radius >= 0)) Fatal(kIllegalFunctionCall);  // negative, or not a number
  const auto a = static_cast<uint8_t>(attribute);

  // The circles the program draws: its window, a radius up to 4, wholly on the screen. Their
  // outlines are stored unrolled.
  if (programWindow_ && radius <= kSmallRadii - 0.5f && std::fabs(x) < kProgramReach &&
      std::fabs(y) < kProgramReach) {
    const int r = ProgramRadius(radius);  // 4.5 rounds to 4
    const int cx = ProgramColumn(x);
    const int cy = ProgramRow(y);
    if (static_cast<unsigned>(cx - r) <= static_cast<unsigned>(kWidth - 1 - 2 * r) &&
        static_cast<unsigned>(cy - r) <= static_cast<unsigned>(kHeight - 1 - 2 * r)) {
      std::atomic<uint8_t>* centre = &pixels_[cy * kWidth + cx];
      switch (r) {
        case 0:
          StoreOutline<0>(centre, a);
          break;
        case 1:
          StoreOutline<1>(centre, a);
          break;
        case 2:
          StoreOutline<2>(centre, a);
          break;
        case 3:
          StoreOutline<3>(centre, a);
          break;
        default:
          StoreOutline<4>(centre, a);
          break;
      }
      Touch();
      return;
    }
  }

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

void Surface::SetPaletteEntry(int attribute, int64_t colour) {
  if (attribute < 0 || attribute >= kAttributes || colour < 0 || (colour & ~kColourMask) != 0)
    Fatal(kIllegalFunctionCall);
  palette_[attribute].store(static_cast<uint32_t>(colour), std::memory_order_relaxed);
  Touch();
}

void Surface::Clear() {
  for (auto& pixel : pixels_) pixel.store(kBackground, std::memory_order_relaxed);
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
  const int left = (column - 1) * kCellWidth;
  const int top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    const unsigned bits = GlyphRow(c, r);
    std::atomic<uint8_t>* line = &pixels_[(top + r) * kWidth + left];
    for (int b = 0; b < kCellWidth; ++b) {
      const bool set = (bits & (0x80u >> b)) != 0;
      line[b].store(set ? kTextAttribute : kBackground, std::memory_order_relaxed);
    }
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
  Touch();
}

void Surface::CopyPixels(uint8_t* out) const {
  for (int i = 0; i < kWidth * kHeight; ++i) out[i] = pixels_[i].load(std::memory_order_relaxed);
}

}  // namespace helix16::platform
