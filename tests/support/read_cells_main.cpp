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
#include "support/ppm.h"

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

}  // namespace

int main(int argc, char** argv) {
  using namespace helix16::platform;
  Rgb8 ink{}, paper{};
  if (argc != 3 || !ParseColour(argv[1], &ink) || !ParseColour(argv[2], &paper)) {
    std::fprintf(stderr, "usage: helix16-read-cells INK PAPER < picture.ppm (RRGGBB each)\n");
    return 2;
  }
  helix16::testing::PpmPicture picture;
  if (!helix16::testing::ReadPpm(stdin, &picture) || picture.width != kWidth ||
      picture.height != kHeight) {
    std::fprintf(stderr, "helix16-read-cells: expected a whole 640 x 480 P6 picture of 8 bits\n");
    return 2;
  }
  for (int row = 1; row <= kTextRows; ++row)
    std::printf("%s\n", helix16::testing::ReadCellRow(picture.rgb.data(), ink, paper, row).c_str());
  return 0;
}
