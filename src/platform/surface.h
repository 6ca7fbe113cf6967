// The display surface: a 640 x 480 screen of palette attributes 0..15 with a 16-entry palette,
// the logical window, circles, and an 80 x 30 text grid of 8 x 16 cells whose rows 1 to 29
// scroll. Beside the pixels it keeps the text layer: the character last printed in each cell,
// which the screens show over the picture. All state lives here; screens only read it. The
// system thread makes every write but one kind: threads that each own a band of rows put
// circles' pixels there (PutSpot, PutSpotInRows, DrawCircleInRows) while the system thread
// writes nothing else. The display thread reads it all through relaxed atomics (plain loads and
// stores on x86).
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/rounding.h"

namespace helix16::platform {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kScrollRows = 29;  // rows 1..29 scroll; row 30 never does
inline constexpr int kAttributes = 16;
inline constexpr int kTextAttribute = 15;

// Colour value: red + 256 * green + 65536 * blue, each level 0..63.
inline constexpr uint32_t Colour(int red, int green, int blue) {
  return static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
         65536u * static_cast<uint32_t>(blue);
}

// A palette level 0..63 as an 8-bit channel: round(level x 255 / 63). No tie arises: 255 level
// is never 31.5 past a multiple of 63.
inline constexpr uint8_t Channel8(uint32_t level) {
  return static_cast<uint8_t>((level * 255 + 31) / 63);
}

// The three 8-bit channels of a colour value.
struct Rgb8 {
  uint8_t red, green, blue;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
inline constexpr Rgb8 ChannelsOf(uint32_t colour) {
  return {Channel8(colour & 0xFF), Channel8(colour >> 8 & 0xFF), Channel8(colour >> 16 & 0xFF)};
}

static_assert(Channel8(0) == 0 && Channel8(1) == 4 && Channel8(21) == 85 && Channel8(42) == 170 &&
              Channel8(63) == 255);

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

// The circles of small radii. Kept here so that a frame's circles are drawn inline.
namespace circles {

// The outlines of the radii the program draws, worked out once from the midpoint walk of
// the circle at compile time: each pixel once, as an offset into the pixel array. For a circle
// that lies wholly on the screen, drawing these offsets sets exactly the walk's pixels.
inline constexpr int kSmallRadii = 5;  // 0..4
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

inline constexpr Outline kOutlines[kSmallRadii] = {OutlineOf(0), OutlineOf(1), OutlineOf(2),
                                                   OutlineOf(3), OutlineOf(4)};
// The outline of radius R about a centre that lies at least R pixels inside every edge, its
// stores unrolled: into a surface's pixels, or a plain frame of bytes.
inline void StorePixel(std::atomic<uint8_t>& pixel, uint8_t a) {
  pixel.store(a, std::memory_order_relaxed);
}
inline void StorePixel(uint8_t& pixel, uint8_t a) {
  pixel = a;
}
template <int R, typename Pixel, int... K>
inline void StoreOutline(Pixel* centre, uint8_t a, std::integer_sequence<int, K...>) {
  (StorePixel(centre[kOutlines[R].offset[K]], a), ...);
}
template <int R, typename Pixel>
inline void StoreOutline(Pixel* centre, uint8_t a) {
  StoreOutline<R>(centre, a, std::make_integer_sequence<int, kOutlines[R].count>());
}
// The outline of pixel radius `radius`, 0 to kSmallRadii - 1 (a larger one is drawn as the
// largest).
template <typename Pixel>
[[gnu::always_inline]] inline void StoreSmallOutline(int radius, Pixel* centre, uint8_t a) {
  switch (radius) {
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
}

static_assert(kOutlines[0].count == 1 && kOutlines[1].count == 4 && kOutlines[2].count == 12 &&
              kOutlines[3].count == 16 && kOutlines[4].count == 24);

}  // namespace circles

// The palette that selecting the graphics mode programs: the standard 16-colour set.
extern const uint32_t kDefaultPalette[kAttributes];

// A window of one unit a pixel (x2 - x1 = 639, y2 - y1 = 479) whose left and top edges are whole
// numbers below 2^9 in size: there a circle is placed in double. `window` names the window of
// the moment; `unit` is false for any other shape, and then no spot is found.
//
// Column x - x1, row y2 - y, pixel radius the radius, each rounded to a whole number once, ties
// to even. For a single v within 2^23 of 0 these give what the extended expressions of any
// window give:
//  - for |v| >= 2^-20 the sum v - x1 (or y2 - v) has at most 53 significant bits: from at most
//    2^9 down to v's last place, 2^-43 or above, while |v| < 2^9, and from at most two places
//    above v's top bit down to its last one beyond. So it is exact in double and in extended,
//    survives x 639 / 639 (or x 479 / 479) exactly (53 + 10 bits fit 64), and is rounded alike;
//    it lies within 2^24, so nothing is clamped;
//  - for |v| < 2^-20 both lie within 2^-19 of -x1 (or y2), and both round to it;
//  - the radius: 24 significant bits times 10 fit 64, so x 639 / 639 gives the single back.
struct SpotMap {
  double left = 0, top = 0;
  uint32_t window = 0;
  bool unit = false;
};
inline constexpr float kUnitReach = 0x1p23f;  // |v| below this: mapped in double

// A circle's outline given by its centre pixel (an index into the pixels) and its pixel radius
// 0..4 under one window; a centre of -1 (and window 0, which names none) is none.
struct CircleSpot {
  int32_t centre = -1;
  int32_t radius = 0;
  uint32_t window = 0;
};

// Where DrawCircle(x, y, radius, ...) puts its outline under the map's window when that is known
// from a centre pixel and a small radius: a unit window, a radius from 0 to 4.5 (4.5 rounds to 4)
// and the circle wholly on the screen. Otherwise the spot is none. Branch-free, for vector lanes:
// a centre on the screen lies within 2^10 of 0 under a unit window, so the rounding by adding
// and taking away 1.5 x 2^52, exact below 2^51, is only relied on where it is exact.
[[gnu::always_inline]] inline CircleSpot SpotOf(const SpotMap& map, float x, float y,
                                                float radius) {
  constexpr double kWhole = 0x1.8p52;
  const double column = ((double(x) - map.left) + kWhole) - kWhole;
  const double row = ((map.top - double(y)) + kWhole) - kWhole;
  const double r = (double(radius) + kWhole) - kWhole;
  const bool fits = map.unit & (radius >= 0) & (radius <= 4.5f) & (column - r >= 0) &
                    (column + r <= kWidth - 1) & (row - r >= 0) & (row + r <= kHeight - 1);
  const int32_t cx = static_cast<int32_t>(fits ? column : 0);
  const int32_t cy = static_cast<int32_t>(fits ? row : 0);
  return {fits ? cy * kWidth + cx : -1, static_cast<int32_t>(fits ? r : 0), fits ? map.window : 0};
}

class Surface {
 public:
  // Operations the system uses. Bad arguments are fatal ("Illegal function call", "Overflow").
  void SelectGraphicsMode();  // all pixels 0, default palette, no window, cursor row 1 column 1
  void SetWindow(float x1, float y1, float x2, float y2);          // logical coordinates, y upward
  void DrawCircle(float x, float y, float radius, int attribute);  // outline, off-screen skipped
  void SetPaletteEntry(int attribute, int64_t colour);
  void Clear();  // all pixels 0, cursor to row 1 column 1, window kept
  void Locate(int row, int column);

  // Printing at the cursor in attribute 15. An item that does not fit the rest of the line
  // (numbers counted with their trailing blank) is preceded by a line end when the cursor is past
  // column 1; pictures are not fitted. lineEnd ends the line after the item.
  void Print(std::string_view text, bool lineEnd = false);
  void Print(float value, bool lineEnd = false);
  void Print(double value, bool lineEnd = false);
  void Print(int32_t value, bool lineEnd = false);
  void PrintPicture(double value, bool lineEnd = false);  // the picture "#####.##"
  void LineEnd();  // column 1 of the next row; on row 29 scroll rows 1..29 up instead

  // Character output for the line editor: one character at the cursor, no fitting; a character
  // that would fall past column 80 ends the line first.
  void PutChar(char c);

  int Row() const { return row_; }        // 1..30
  int Column() const { return column_; }  // 1..81; 81 means the row is full
  // Text rows scrolled so far; lets the line editor follow its echo when the area scrolls.
  uint64_t Scrolls() const { return scrolls_; }

  // Readers, safe from any thread.
  uint8_t Pixel(int x, int y) const {
    return pixels_[y * kWidth + x].load(std::memory_order_relaxed);
  }
  uint32_t PaletteEntry(int attribute) const {
    return palette_[attribute].load(std::memory_order_relaxed);
  }
  void CopyPixels(uint8_t* out) const;  // kWidth * kHeight bytes, rows from the top
  // The text layer's cell (row 1..30, column 1..80): what was last printed there (a blank too)
  // and has not been cleared or scrolled away since, or kNoText.
  TextCell TextAt(int row, int column) const {
    return text_[(row - 1) * kTextColumns + column - 1].load(std::memory_order_relaxed);
  }
  // The screen as it is shown: the pixels, with every cell of the text layer painted over them
  // as it was printed (glyph in its attribute, the rest of the cell attribute 0). Same layout as
  // CopyPixels.
  void CopyView(uint8_t* out) const;
  // Bumped after every write to the pixels or the palette: by the write itself, once at the end
  // of a run of circles (Changed), or, for a band's stores, when the band tells how far it is
  // (ChangedFromAnyThread). Screens skip presenting when unchanged.
  uint64_t Generation() const { return generation_.load(std::memory_order_relaxed); }

  // The window of the moment as a map for SpotOf.
  SpotMap Spots() const { return {left_, top_, window_, unit_}; }
  CircleSpot SpotOf(float x, float y, float radius) const {
    return platform::SpotOf(Spots(), x, y, radius);
  }
  // DrawCircle(x, y, radius, attribute), given the spot that SpotOf(x, y, radius) gave, now or
  // under an earlier window: the spot stands while its window is the window of the moment, and
  // otherwise the circle is worked out afresh.
  void DrawCircleAt(CircleSpot spot, float x, float y, float radius, int attribute);
  // DrawCircleAt's common case, for one of a run of circles that ends with Changed(): when the
  // spot stands and the attribute is 0..15, draws the circle without bumping the generation (the
  // run's Changed() does that once) and gives true; otherwise draws nothing and gives false, and
  // the caller draws the circle by DrawCircleAt. A screen that looks in the middle of a run finds
  // the pixels drawn so far and looks again after Changed().
  bool DrawCircleInRun(CircleSpot spot, int attribute);
  void Changed() { Touch(); }

  // For threads that each own a band of rows, rowLow..rowHigh - 1, and put the circles of the
  // frames there while the system thread goes on (the frames' bands): a circle's pixels within
  // the band, without bumping the generation. The caller has checked what DrawCircleAt checks:
  // the spot's window and an attribute 0..15, and for DrawCircleInRows a radius from 0 that
  // scales below the overflow.
  void PutSpot(int32_t centre, int radius, uint8_t attribute) {
    DrawSpot({centre, radius, window_}, attribute);
  }
  void PutSpotInRows(int32_t centre, int radius, uint8_t attribute, int rowLow, int rowHigh);
  void DrawCircleInRows(float x, float y, float radius, uint8_t attribute, int rowLow, int rowHigh);
  // Changed(), from a thread that stores into a band while other threads may do the same.
  void ChangedFromAnyThread() { generation_.fetch_add(1, std::memory_order_relaxed); }

  // Window mapping, exposed for tests: pixel column and row of a window point.
  int MapX(float x) const;
  int MapY(float y) const;

 private:
  void SetPixel(int x, int y, uint8_t attribute) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(kHeight))
      pixels_[y * kWidth + x].store(attribute, std::memory_order_relaxed);
  }
  // Any circle, by the extended mapping and the midpoint walk, clipped at the edges; checks
  // its arguments.
  void DrawCircleGeneral(float x, float y, float radius, int attribute);
  void DrawSpot(CircleSpot spot, uint8_t attribute);  // without bumping the generation
  void PrintItem(std::string_view text, bool fit, bool lineEnd);
  void PaintCell(int row, int column, char c);
  void ScrollUp();
  void ClearText();
  void NextWindow() { window_ = window_ + 1 == 0 ? 1 : window_ + 1; }  // 0 names no window
  void Touch() {
    generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  std::atomic<uint8_t> pixels_[kWidth * kHeight] = {};
  std::atomic<uint32_t> palette_[kAttributes] = {};
  std::atomic<uint64_t> generation_{0};
  std::atomic<TextCell> text_[kTextColumns * kTextRows] = {};
  bool windowSet_ = false;
  float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  // The window as SpotOf maps it: each window set (or none) has a number of its own.
  bool unit_ = false;
  double left_ = 0, top_ = 0;
  uint32_t window_ = 1;
  int row_ = 1;
  int column_ = 1;
  uint64_t scrolls_ = 0;
};

// The one screen of the program.
extern Surface surface;

[[gnu::always_inline]] inline void Surface::DrawSpot(CircleSpot spot, uint8_t attribute) {
  circles::StoreSmallOutline(spot.radius, &pixels_[spot.centre], attribute);
}

[[gnu::always_inline]] inline bool Surface::DrawCircleInRun(CircleSpot spot, int attribute) {
  // The spot's window is the window of the moment, it has a centre and the attribute is 0..15,
  // in one test.
  static_assert(kAttributes == 16);
  if (((spot.window ^ window_) | (static_cast<uint32_t>(attribute) >> 4) |
       (static_cast<uint32_t>(spot.centre) >> 31)) != 0) [[unlikely]]
    return false;
  DrawSpot(spot, static_cast<uint8_t>(attribute));
  return true;
}

[[gnu::always_inline]] inline void Surface::DrawCircleAt(CircleSpot spot, float x, float y,
                                                         float radius, int attribute) {
  if (DrawCircleInRun(spot, attribute)) [[likely]]
    Touch();
  else
    DrawCircleGeneral(x, y, radius, attribute);
}

inline void Surface::DrawCircle(float x, float y, float radius, int attribute) {
  DrawCircleAt(SpotOf(x, y, radius), x, y, radius, attribute);
}

}  // namespace helix16::platform
