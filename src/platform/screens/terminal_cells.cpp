// The terminal screen's pure part: cell contents and terminal colours. Called once
// per cell and update on the display thread, so reading a cell skips empty pixel rows quickly.
// Relies on font.h for the exact glyph read-back.
#include "platform/screens/terminal_cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"

namespace helix16::platform::terminal {

namespace {

constexpr uint32_t Level(uint32_t colour, int shift) {
  return std::min(colour >> shift & 0xFF, 63u);
}

struct Channels {
  int red, green, blue;
};

constexpr Channels ChannelsOfLevels(uint32_t colour) {
  const Rgb8 c = ChannelsOf(Level(colour, 0) | Level(colour, 8) << 8 | Level(colour, 16) << 16);
  return {c.red, c.green, c.blue};
}

constexpr int Square(int v) {
  return v * v;
}

// The xterm cube's six levels per channel, and its grey ramp 8, 18, ..., 238.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeBase = 16;
constexpr int kGreyBase = 232;
constexpr int kGreys = 24;
constexpr int GreyLevel(int i) {
  return 8 + 10 * i;
}

// Below this strongest channel a colour is black among the eight; the background of a picture
// is often a near-black that would otherwise become a full colour.
constexpr int kDarkest8 = 32;

int NearestCubeIndex(int channel) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - channel) < std::abs(kCubeLevels[best] - channel)) best = i;
  }
  return best;
}

}  // namespace

uint32_t Brightness(uint32_t colour) {
  return 299 * Level(colour, 0) + 587 * Level(colour, 8) + 114 * Level(colour, 16);
}

void OrderByBrightness(const uint32_t palette[kAttributes], uint8_t order[kAttributes]) {
  for (int a = 0; a < kAttributes; ++a) order[a] = static_cast<uint8_t>(kAttributes - 1 - a);
  // Stable, so equally bright attributes keep the higher one first.
  std::stable_sort(order, order + kAttributes, [palette](uint8_t a, uint8_t b) {
    return Brightness(palette[a]) > Brightness(palette[b]);
  });
}

CellContent ReadCell(const uint8_t* frame, int row, int column, const uint8_t order[kAttributes]) {
  const uint8_t* cell = frame + (row * kCellHeight) * kWidth + column * kCellWidth;
  uint32_t present = 0;  // bit a set where some pixel holds attribute a (a > 0)
  uint8_t dots = 0;
  uint8_t textRows[kCellHeight] = {};
  for (int y = 0; y < kCellHeight; ++y) {
    const uint8_t* line = cell + y * kWidth;
    uint64_t eight;
    std::memcpy(&eight, line, sizeof eight);
    if (eight == 0) continue;
    uint8_t bits = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      const unsigned a = line[x] & (kAttributes - 1);
      if (a == 0) continue;
      present |= 1u << a;
      dots |= BrailleDot(x / kDotWidth, y / kDotHeight);
      if (a == kTextAttribute) bits |= static_cast<uint8_t>(0x80u >> x);
    }
    textRows[y] = bits;
  }
  CellContent content;
  if (present == 0) return content;
  if (present == 1u << kTextAttribute) {
    const char c = MatchGlyph(textRows);
    if (c != 0 && c != ' ') {
      content.kind = CellKind::kText;
      content.text = c;
      content.attribute = kTextAttribute;
      return content;
    }
  }
  content.kind = CellKind::kDots;
  content.dots = dots;
  for (int i = 0; i < kAttributes; ++i) {
    if (order[i] != 0 && (present & 1u << order[i]) != 0) {
      content.attribute = order[i];
      break;
    }
  }
  return content;
}

CellLook LookOf(const CellContent& cell, bool braille) {
  switch (cell.kind) {
    case CellKind::kText:
      return {static_cast<char32_t>(static_cast<unsigned char>(cell.text)), cell.attribute, false};
    case CellKind::kDots:
      if (braille) return {kBrailleBlank + cell.dots, cell.attribute, false};
      return {U' ', cell.attribute, true};
    case CellKind::kEmpty:
      break;
  }
  return {};
}

ColourDepth ChooseDepth(bool hasColours, int colours) {
  if (!hasColours || colours < 8) return ColourDepth::kNone;
  if (colours >= kDirectColours) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  return ColourDepth::kEight;
}

uint32_t Rgb(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 |
         static_cast<uint32_t>(c.blue);
}

int Nearest256(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  const int r = NearestCubeIndex(c.red);
  const int g = NearestCubeIndex(c.green);
  const int b = NearestCubeIndex(c.blue);
  const int cubeDistance = Square(kCubeLevels[r] - c.red) + Square(kCubeLevels[g] - c.green) +
                           Square(kCubeLevels[b] - c.blue);
  // The nearest grey to a colour is the one nearest its mean, sum / 3: grey i stands for the
  // sums 30 i + 9 .. 30 i + 38.
  const int sum = c.red + c.green + c.blue;
  const int grey = std::clamp((sum - 3 * GreyLevel(0) + 15) / 30, 0, kGreys - 1);
  const int level = GreyLevel(grey);
  const int greyDistance = Square(level - c.red) + Square(level - c.green) + Square(level - c.blue);
  if (greyDistance < cubeDistance) return kGreyBase + grey;
  return kCubeBase + 36 * r + 6 * g + b;
}

int Nearest8(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  const int top = std::max({c.red, c.green, c.blue});
  if (top < kDarkest8) return 0;
  // Each channel is on when it reaches half of the strongest one.
  const auto on = [top](int channel) { return 2 * channel >= top ? 1 : 0; };
  return on(c.red) | on(c.green) << 1 | on(c.blue) << 2;
}

int TerminalColour(uint32_t colour, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kDirect:
      return static_cast<int>(std::max(Rgb(colour), 8u));
    case ColourDepth::k256:
      return Nearest256(colour);
    case ColourDepth::kEight:
      return Nearest8(colour);
    case ColourDepth::kNone:
      break;
  }
  return -1;
}

}  // namespace helix16::platform::terminal
