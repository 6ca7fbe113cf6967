// The terminal screen's pure part: how one 8 x 16 cell of the surface becomes one terminal cell
// (a braille pattern, a text character or a blank) and which terminal colour stands for a palette
// colour. Nothing here touches the terminal library, so it is tested without a terminal. Relies
// on surface.h (sizes, colour values) and font.h. The key decoder, read beside the cells by the
// screen and its tests, is in terminal_keys.h.
#pragma once

#include <cstdint>

#include "platform/screens/terminal_keys.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

// A cell is shown as 2 x 4 braille dots; each dot stands for a block of 4 x 4 pixels and is on
// when any pixel of its block holds a non-zero attribute, so even a one-pixel circle shows.
inline constexpr int kDotWidth = kCellWidth / 2;
inline constexpr int kDotHeight = kCellHeight / 4;
inline constexpr char32_t kBrailleBlank = 0x2800;

// The bit of the dot for block (column 0..1, row 0..3). Unicode numbers the dots 1-2-3 down the
// left column and 4-5-6 down the right one, then 7 and 8 beneath them; dot n is bit n - 1.
constexpr uint8_t BrailleDot(int column, int row) {
  return static_cast<uint8_t>(1u << (row < 3 ? row + 3 * column : 6 + column));
}

enum class CellKind : uint8_t { kEmpty, kText, kDots };

struct CellContent {
  CellKind kind = CellKind::kEmpty;
  char text = ' ';        // kText: the character whose glyph the pixels show exactly
  uint8_t dots = 0;       // kDots: the braille dot bits
  uint8_t attribute = 0;  // kDots: the brightest non-zero attribute present; kText: 15
  friend bool operator==(const CellContent&, const CellContent&) = default;
};

// Perceived brightness of a colour value (levels 0..63), on an integer scale.
uint32_t Brightness(uint32_t colour);

// The 16 attributes, brightest colour first; of two equally bright ones the higher attribute
// comes first.
void OrderByBrightness(const uint32_t palette[kAttributes], uint8_t order[kAttributes]);

// The content of text cell (row, column), both counted from 0, of a frame of kWidth x kHeight
// attributes (rows from the top). A cell holding only attributes 0 and 15 that shows a glyph
// exactly is text; any other non-empty cell is dots in the colour of its brightest attribute.
CellContent ReadCell(const uint8_t* frame, int row, int column, const uint8_t order[kAttributes]);

// What is put in the terminal cell: a character drawn in the colour of `attribute` over the
// colour of attribute 0, or, when `filled`, a blank whose background is the colour of
// `attribute` (the form dots take where the terminal cannot show braille).
struct CellLook {
  char32_t character = U' ';
  uint8_t attribute = 0;
  bool filled = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook LookOf(const CellContent& cell, bool braille);

// How many colours the terminal shows, decided once from what terminfo says.
enum class ColourDepth : uint8_t { kNone, kEight, k256, kDirect };

inline constexpr int kDirectColours = 1 << 24;

ColourDepth ChooseDepth(bool hasColours, int colours);

// A colour value (levels 0..63) as 0xRRGGBB.
uint32_t Rgb(uint32_t colour);
// The nearest colour of the xterm 256-colour set's 6 x 6 x 6 cube (16..231) and grey ramp
// (232..255); the first 16 are left out because terminals differ in what they show there.
int Nearest256(uint32_t colour);
// The nearest of the eight basic colours (0 black, 1 red, 2 green, 4 blue and their mixes) by
// hue: a dark shade becomes its full colour rather than black, so it stays visible on black;
// only a near-black (no channel at level 8 or more) is black.
int Nearest8(uint32_t colour);
// The terminal's colour number for a colour value at the given depth (-1 at kNone). Direct-colour
// terminfo entries take the numbers below 8 as the basic colours, so those near-black values are
// sent as 8 instead.
int TerminalColour(uint32_t colour, ColourDepth depth);

}  // namespace helix16::platform::terminal
