// Reads the text grid off a 640 x 480 RGB picture (three bytes a pixel, rows from the top), as
// the replay tool's `text` reads it off the attributes: a cell whose pixels are only `ink` and
// `paper` and show exactly the glyph of a printable character gives that character, a cell of
// `paper` only gives a blank, any other cell '?'. Used by the tests of the view picture and by
// the real-window test's reader of screen captures.
#pragma once

#include <cstdint>
#include <string>

#include "platform/font.h"
#include "platform/surface.h"

namespace helix16::testing {

inline std::string ReadCellRow(const uint8_t* rgb, platform::Rgb8 ink, platform::Rgb8 paper,
                               int row) {
  using namespace platform;
  std::string text(kTextColumns, '?');
  for (int column = 0; column < kTextColumns; ++column) {
    uint8_t bits[kCellHeight] = {};
    bool readable = true;
    for (int y = 0; y < kCellHeight && readable; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const uint8_t* p =
            rgb + 3 * (((row - 1) * kCellHeight + y) * kWidth + column * kCellWidth + x);
        const Rgb8 colour{p[0], p[1], p[2]};
        if (colour == ink) {
          bits[y] |= static_cast<uint8_t>(0x80u >> x);
        } else if (!(colour == paper)) {
          readable = false;
          break;
        }
      }
    }
    const char c = readable ? MatchGlyph(bits) : 0;
    if (c != 0) text[column] = c;
  }
  return text;
}

}  // namespace helix16::testing
