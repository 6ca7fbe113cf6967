// The picture's size and place on a graphics terminal, and its scaling.
#include "platform/screens/terminal_picture.h"

#include <algorithm>
#include <cstring>

namespace helix16::platform::terminal {

// Finds a place for the 640 x 480 screen among the terminal's cells and resamples frames to the
// size chosen. LayOutPicture measures the pixels above the status row, has FitPicture choose a
// size within them and centres the result on cells. SetSize must run before Scale, which reads the
// maps built there.
PictureSize FitPicture(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const int scale = std::min(width / kWidth, height / kHeight);
  if (scale >= 1) return {kWidth * scale, kHeight * scale, scale};
  // Scaled down: as wide as the width allows, or as the height allows with the shape kept.
  const int64_t shaped = int64_t{height} * kWidth / kHeight;
  // For an area of 800 x 460, shaped is 460 * 640 / 480 = 613, so the picture is 613 x 459;
  // rounding down keeps it inside the area.
  const int w = static_cast<int>(std::min<int64_t>(width, shaped));
  return {w, static_cast<int>(int64_t{w} * kHeight / kWidth), 0};
}

PictureLayout LayOutPicture(const TerminalGeometry& terminal) {
  PictureLayout layout;
  if (terminal.cellsAcross <= 0 || terminal.cellsDown < 2 || terminal.cellWidth <= 0 ||
      terminal.cellHeight <= 0)
    return layout;
  const int64_t areaWidth = int64_t{terminal.cellsAcross} * terminal.cellWidth;
  const int64_t areaHeight = int64_t{terminal.cellsDown - 1} * terminal.cellHeight;
  int64_t width = std::min<int64_t>(areaWidth, 1 << 16);
  int64_t height = std::min<int64_t>(areaHeight, 1 << 16);
  if (terminal.largestWidth > 0) width = std::min<int64_t>(width, terminal.largestWidth);
  if (terminal.largestHeight > 0) height = std::min<int64_t>(height, terminal.largestHeight);
  layout.size = FitPicture(static_cast<int>(width), static_cast<int>(height));
  if (layout.size.width < kSmallestWidth || layout.size.height < kSmallestHeight) return layout;
  const int columns = (layout.size.width + terminal.cellWidth - 1) / terminal.cellWidth;
  const int rows = (layout.size.height + terminal.cellHeight - 1) / terminal.cellHeight;
  layout.fits = true;
  // With 80 x 24 cells of 10 x 20 pixels, that picture covers 62 x 23 cells: column 9, row 0 and
  // status row 23, the last one.
  layout.column = (terminal.cellsAcross - columns) / 2;
  layout.row = (terminal.cellsDown - 1 - rows) / 2;
  layout.statusRow = layout.row + rows;
  return layout;
}

void PictureScaler::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  columns_.resize(static_cast<size_t>(width));
  rows_.resize(static_cast<size_t>(height));
  for (int x = 0; x < width; ++x) columns_[x] = static_cast<uint16_t>(int64_t{x} * kWidth / width);
  for (int y = 0; y < height; ++y) rows_[y] = static_cast<uint16_t>(int64_t{y} * kHeight / height);
}

void PictureScaler::Scale(const uint8_t* view, uint8_t* out) const {
  for (int y = 0; y < height_; ++y) {
    uint8_t* line = out + static_cast<size_t>(y) * width_;
    if (y > 0 && rows_[y] == rows_[y - 1]) {
      std::memcpy(line, line - width_, static_cast<size_t>(width_));
      continue;
    }
    const uint8_t* from = view + static_cast<size_t>(rows_[y]) * kWidth;
    // The mask keeps each value below kAttributes, the length of the palette that Present passes
    // with it.
    for (int x = 0; x < width_; ++x) line[x] = from[columns_[x]] & (kAttributes - 1);
  }
}

}  // namespace helix16::platform::terminal
