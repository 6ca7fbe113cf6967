// The display surface: a 640 x 480 screen of palette attributes 0..15 with a 16-entry palette,
// and the generation that tells the screens when either has changed; it composes the logical
// window (window_map.h), the circles drawn on its pixels (circles.h) and the 80 x 30 text grid
// printed on them (text_grid.h), and the view that shows the text layer over the picture. All
// state lives here; screens only read it.
//
// Who writes it, and when: the system thread makes every write but one kind. Threads that each
// own a band of rows put circles' pixels there (PutSpot, PutSpotInRows, DrawCircleInRows),
// each within its own rows, while the system thread writes nothing else; they read the window,
// which none of them writes. The system thread's writes bump the generation as they go (a run of
// circles once at its end, by Changed); a band's puts leave it to ChangedFromAnyThread, called
// when the band tells how far it is. The display thread reads it all through relaxed atomics
// (plain loads and stores on x86).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/circles.h"
#include "platform/screen_size.h"
#include "platform/text_grid.h"
#include "platform/window_map.h"

namespace helix16::platform {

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

// The palette that selecting the graphics mode programs: the standard 16-colour set.
extern const uint32_t kDefaultPalette[kAttributes];

class Surface {
 public:
  // Operations the system uses. Bad arguments are fatal ("Illegal function call", "Overflow").
  void SelectGraphicsMode();  // all pixels 0, default palette, no window, cursor row 1 column 1
  void SetWindow(float x1, float y1, float x2, float y2) {  // logical coordinates, y upward
    window_.Set(x1, y1, x2, y2);
  }
  void SetWindow(const LogicalWindow& w) { SetWindow(w.x1, w.y1, w.x2, w.y2); }
  void DrawCircle(float x, float y, float radius, int attribute);  // outline, off-screen skipped
  void SetPaletteEntry(int attribute, int64_t colour);
  void Clear();  // all pixels 0, cursor to row 1 column 1, window kept
  void Locate(int row, int column) { text_.Locate(row, column); }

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

  int Row() const { return text_.Row(); }        // 1..30
  int Column() const { return text_.Column(); }  // 1..81; 81 means the row is full
  // Text rows scrolled so far; lets the line editor follow its echo when the area scrolls.
  uint64_t Scrolls() const { return text_.Scrolls(); }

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
  TextCell TextAt(int row, int column) const { return text_.At(row, column); }
  // The screen as it is shown: the pixels, with every cell of the text layer painted over them
  // as it was printed (glyph in its attribute, the rest of the cell attribute 0). Same layout as
  // CopyPixels.
  void CopyView(uint8_t* out) const;
  // Bumped after every write to the pixels or the palette: by the system thread's write itself
  // (a scroll of the text too), once at the end of a run of circles (Changed), or, for the band
  // threads' stores, by ChangedFromAnyThread when a band tells how far it is. Screens skip
  // presenting when unchanged.
  uint64_t Generation() const { return generation_.load(std::memory_order_relaxed); }

  // The window of the moment as a map for SpotOf.
  SpotMap Spots() const { return window_.Spots(); }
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
    DrawSpot({centre, radius, window_.Number()}, attribute);
  }
  void PutSpotInRows(int32_t centre, int radius, uint8_t attribute, int rowLow, int rowHigh) {
    circles::PutInRows(pixels_, centre, radius, attribute, rowLow, rowHigh);
  }
  void DrawCircleInRows(float x, float y, float radius, uint8_t attribute, int rowLow,
                        int rowHigh) {
    circles::DrawInRows(pixels_, window_, x, y, radius, attribute, rowLow, rowHigh);
  }
  // Changed(), from a band's thread, when the band tells how far it is, while other bands' threads
  // may do the same.
  void ChangedFromAnyThread() { generation_.fetch_add(1, std::memory_order_relaxed); }

  // Window mapping, exposed for tests: pixel column and row of a window point.
  int MapX(float x) const { return window_.MapX(x); }
  int MapY(float y) const { return window_.MapY(y); }

 private:
  // Any circle, by the window's mapping and the midpoint walk, clipped at the edges; checks its
  // arguments.
  void DrawCircleGeneral(float x, float y, float radius, int attribute);
  void DrawSpot(CircleSpot spot, uint8_t attribute);  // without bumping the generation
  void PrintItem(std::string_view text, bool fit, bool lineEnd);
  // Once for each scroll of the text since `scrolls`, as each scroll is a write of its own.
  void TouchScrolls(uint64_t scrolls) {
    for (; scrolls != text_.Scrolls(); ++scrolls) Touch();
  }
  void Touch() {
    generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  std::atomic<uint8_t> pixels_[kWidth * kHeight] = {};
  std::atomic<uint32_t> palette_[kAttributes] = {};
  std::atomic<uint64_t> generation_{0};
  TextGrid text_;
  WindowMap window_;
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
  if (((spot.window ^ window_.Number()) | (static_cast<uint32_t>(attribute) >> 4) |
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
