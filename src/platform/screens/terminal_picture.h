// Where the terminal screen puts the picture when the terminal shows real pixels: the largest
// whole-number scale of the 640 x 480 screen that fits the text area above the status row,
// scaled down with its shape kept where even scale 1 does not fit (as the window does), centred
// on whole cells, with the status row below it (whose text, shared with the cells, is
// terminal_mode's). Pure: tested without a terminal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screens/terminal_mode.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

// A picture smaller than this is not shown (the request to enlarge the terminal is): the smallest
// the window may be made, too.
inline constexpr int kSmallestWidth = kWidth / 4;
inline constexpr int kSmallestHeight = kHeight / 4;

// The picture's size in pixels within `width` x `height`: the largest whole-number scale
// (`scale` >= 1) that fits, else the largest size of the screen's shape that does (`scale` 0).
struct PictureSize {
  int width = 0;
  int height = 0;
  int scale = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize FitPicture(int width, int height);

// The terminal as the screen sees it: its cells, their size in pixels, and the largest image it
// takes (0: no bound).
struct TerminalGeometry {
  int cellsAcross = 0;  // the terminal's columns and rows (named apart from terminfo's macros)
  int cellsDown = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  int largestWidth = 0;
  int largestHeight = 0;
};

// The picture's place: its size, its top-left cell and the status row (all counted from 0).
// `fits` is false when the terminal cannot hold the smallest picture and a status row.
struct PictureLayout {
  bool fits = false;
  PictureSize size;
  int column = 0;
  int row = 0;
  int statusRow = 0;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};
PictureLayout LayOutPicture(const TerminalGeometry& terminal);

// Nearest-neighbour scaling of the 640 x 480 attributes to a size, its column map kept between
// frames so that a frame costs no division and no allocation.
class PictureScaler {
 public:
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // `view` is kWidth x kHeight attributes; `out` gets Width() x Height() of them.
  void Scale(const uint8_t* view, uint8_t* out) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> columns_;  // the source column of each output column
  std::vector<uint16_t> rows_;
};

}  // namespace helix16::platform::terminal
