// The display surface: a 640 x 480 screen of palette attributes 0..15 with a 16-entry palette,
// the logical window, circles, and an 80 x 30 text grid of 8 x 16 cells whose rows 1 to 29
// scroll. All state lives here; screens only read it. It is written by the system thread only
// and read by the display thread through relaxed atomics (plain loads and stores on x86).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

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

// The palette that selecting the graphics mode programs: the standard 16-colour set.
extern const uint32_t kDefaultPalette[kAttributes];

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
  // Bumped by every write to the pixels or the palette; screens skip presenting when unchanged.
  uint64_t Generation() const { return generation_.load(std::memory_order_relaxed); }

  // Window mapping, exposed for tests: pixel column and row of a window point.
  int MapX(float x) const;
  int MapY(float y) const;

 private:
  void SetPixel(int x, int y, uint8_t attribute) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(kHeight))
      pixels_[y * kWidth + x].store(attribute, std::memory_order_relaxed);
  }
  void PrintItem(std::string_view text, bool fit, bool lineEnd);
  void PaintCell(int row, int column, char c);
  void ScrollUp();
  void Touch() {
    generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  std::atomic<uint8_t> pixels_[kWidth * kHeight] = {};
  std::atomic<uint32_t> palette_[kAttributes] = {};
  std::atomic<uint64_t> generation_{0};
  bool windowSet_ = false;
  bool programWindow_ = false;  // the window is (-320, -240)-(319, 239): one unit a pixel
  float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int row_ = 1;
  int column_ = 1;
  uint64_t scrolls_ = 0;
};

// The one screen of the program.
extern Surface surface;

}  // namespace helix16::platform
