// Binary PPM pictures (P6, 8 bits a channel) as the test tools read them from screen captures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/surface.h"

namespace helix16::testing {

struct PpmPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
  platform::Rgb8 At(int x, int y) const {
    const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return {p[0], p[1], p[2]};
  }
};

// The header's next number, after blanks and comments; the one blank after it is consumed.
inline bool PpmHeaderNumber(FILE* file, int* value) {
  int c = std::fgetc(file);
  while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(file);
    c = std::fgetc(file);
  }
  if (c < '0' || c > '9') return false;
  *value = 0;
  while (c >= '0' && c <= '9' && *value < 100000) {
    *value = *value * 10 + (c - '0');
    c = std::fgetc(file);
  }
  return true;
}

// False on anything but a whole P6 picture of 8 bits a channel.
inline bool ReadPpm(FILE* file, PpmPicture* picture) {
  int maximum = 0;
  if (file == nullptr || std::fgetc(file) != 'P' || std::fgetc(file) != '6' ||
      !PpmHeaderNumber(file, &picture->width) || !PpmHeaderNumber(file, &picture->height) ||
      !PpmHeaderNumber(file, &maximum) || maximum != 255 || picture->width <= 0 ||
      picture->height <= 0)
    return false;
  picture->rgb.resize(3 * static_cast<size_t>(picture->width) * picture->height);
  return std::fread(picture->rgb.data(), 1, picture->rgb.size(), file) == picture->rgb.size();
}

}  // namespace helix16::testing
