// helix16-read-cells INK PAPER: reads a 640 x 480 picture as a binary PPM (P6, 8 bits) from
// standard input and writes its 30 text rows, 80 characters each, as the replay tool's `text`
// reads them; INK and PAPER are the colours of attributes 15 and 0 as RRGGBB. The real-window
// test reads its screen captures with it. Exit status 2 on bad input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/cell_reader.h"

namespace {

bool ParseColour(const char* text, helix16::platform::Rgb8* colour) {
  if (std::strlen(text) != 6) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end != '\0') return false;
  *colour = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value)};
  return true;
}

// The header's next number, after blanks and comments.
bool HeaderNumber(int* value) {
  int c = std::getchar();
  while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::getchar();
    c = std::getchar();
  }
  if (c < '0' || c > '9') return false;
  *value = 0;
  while (c >= '0' && c <= '9') {
    *value = *value * 10 + (c - '0');
    c = std::getchar();
  }
  return true;  // the one blank after the number is consumed
}

}  // namespace

int main(int argc, char** argv) {
  using namespace helix16::platform;
  Rgb8 ink{}, paper{};
  if (argc != 3 || !ParseColour(argv[1], &ink) || !ParseColour(argv[2], &paper)) {
    std::fprintf(stderr, "usage: helix16-read-cells INK PAPER < picture.ppm (RRGGBB each)\n");
    return 2;
  }
  int width = 0, height = 0, maximum = 0;
  if (std::getchar() != 'P' || std::getchar() != '6' || !HeaderNumber(&width) ||
      !HeaderNumber(&height) || !HeaderNumber(&maximum) || width != kWidth || height != kHeight ||
      maximum != 255) {
    std::fprintf(stderr, "helix16-read-cells: expected a 640 x 480 P6 picture of 8 bits\n");
    return 2;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  if (std::fread(rgb.data(), 1, rgb.size(), stdin) != rgb.size()) {
    std::fprintf(stderr, "helix16-read-cells: the picture is cut short\n");
    return 2;
  }
  for (int row = 1; row <= kTextRows; ++row)
    std::printf("%s\n", helix16::testing::ReadCellRow(rgb.data(), ink, paper, row).c_str());
  return 0;
}
