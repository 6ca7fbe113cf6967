// Tests of the terminal screen's pure part: braille dots of a cell, the colour a cell is drawn
// in, text read back from cells, the terminal colour chosen for a palette colour, and key
// decoding. Relies on terminal_cells.h and font.h; no terminal is needed.
#include "platform/screens/terminal_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font.h"

namespace helix16::platform::terminal {
namespace {

// Checks the terminal screen's conversions against hand-worked tables, with no state carried from
// one test to the next. The cell tests paint attributes into a zero-filled frame, read a cell back
// through ReadCell with a brightness order, and turn the content into a character, a colour and a
// fill flag with LookOf. The order has to be built by OrderByBrightness before the read, since it
// decides which attribute a mixed cell takes. The colour tests compare number tables and one
// exhaustive search. The key tests feed input one character at a time to a KeySequences, which may
// hold an Escape until a later Feed or Flush.
struct Frame {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight, 0);
  // There is no range check: x must be below kWidth and y below kHeight, or the write lands in
  // another row or outside the vector.
  void Set(int x, int y, uint8_t attribute) { pixels[y * kWidth + x] = attribute; }
  // Draws the glyph of c into cell (row, column) in `attribute`.
  void Glyph(int row, int column, char c, uint8_t attribute) {
    for (int r = 0; r < kCellHeight; ++r) {
      for (int x = 0; x < kCellWidth; ++x) {
        // The top bit of a glyph row is its leftmost pixel, so x = 0 tests 0x80 and x = 7 tests
        // 0x01. Clear bits write nothing, so a glyph drawn over other pixels leaves those between
        // its strokes in place.
        if ((GlyphRow(c, r) & (0x80 >> x)) != 0)
          Set(column * kCellWidth + x, row * kCellHeight + r, attribute);
      }
    }
  }
  CellContent Read(int row, int column, const uint8_t* order) const {
    return ReadCell(pixels.data(), row, column, order);
  }
};

// Every attribute as bright as the next: the order is 15 down to 0.
struct EqualOrder {
  uint8_t order[kAttributes];
  EqualOrder() {
    // An all-zero palette gives every attribute the same brightness, so the tie rule alone decides
    // the order.
    const uint32_t palette[kAttributes] = {};
    OrderByBrightness(palette, order);
  }
};

TEST(TerminalCells, EachDotStandsForItsFourByFourBlock) {
  struct Case {
    int x, y;  // the one pixel set in cell (0, 0)
    char32_t shown;
  };
  // A braille character is U+2800 plus one bit per dot: 0x01, 0x02, 0x04, 0x40 down the left
  // column and 0x08, 0x10, 0x20, 0x80 down the right. Pixel (5, 7) is in block column 5 / 4 = 1
  // and block row 7 / 4 = 1, hence 0x10 and U+2810. Four of the blocks are tried at two opposite
  // corners, which pins their edges.
  const Case cases[] = {
      {0, 0, U'\u2801'},  {3, 3, U'\u2801'},  {4, 0, U'\u2808'},  {7, 3, U'\u2808'},
      {0, 4, U'\u2802'},  {5, 7, U'\u2810'},  {2, 8, U'\u2804'},  {7, 11, U'\u2820'},
      {0, 12, U'\u2840'}, {3, 15, U'\u2840'}, {4, 12, U'\u2880'}, {7, 15, U'\u2880'},
  };
  const EqualOrder equal;
  for (const Case& c : cases) {
    Frame frame;
    frame.Set(c.x, c.y, 5);
    const CellContent content = frame.Read(0, 0, equal.order);
    EXPECT_EQ(content.kind, CellKind::kDots) << c.x << "," << c.y;
    EXPECT_EQ(content.attribute, 5) << c.x << "," << c.y;
    EXPECT_EQ(LookOf(content, true), (CellLook{c.shown, 5, false})) << c.x << "," << c.y;
  }
}

TEST(TerminalCells, FullCellHasAllEightDotsAndEmptyCellIsBlank) {
  const EqualOrder equal;
  Frame frame;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) frame.Set(x, y, 1);
  }
  EXPECT_EQ(LookOf(frame.Read(0, 0, equal.order), true).character, U'\u28FF');
  // Cell (0, 1) starts at x = 8, right beside the filled cell, so a read one pixel too wide would
  // show here. A blank cell must equal a default CellContent, and its look is the same with or
  // without braille.
  EXPECT_EQ(frame.Read(0, 1, equal.order), CellContent{});
  EXPECT_EQ(LookOf(frame.Read(0, 1, equal.order), true), (CellLook{U' ', 0, false}));
  EXPECT_EQ(LookOf(frame.Read(0, 1, equal.order), false), (CellLook{U' ', 0, false}));
}

// A pixel belongs to exactly one cell: the cell edges, the last cell included, are exact.
TEST(TerminalCells, CellsReadTheirOwnPixelsOnly) {
  struct Case {
    int x, y, row, column;
  };
  // Both sides of a boundary are covered: 632 = 79 * 8 and 464 = 29 * 16 open the last cell, while
  // (631, 463) is the final pixel of the cell diagonally before it.
  const Case cases[] = {
      {7, 15, 0, 0},      {8, 15, 0, 1},      {7, 16, 1, 0},
      {639, 479, 29, 79}, {632, 464, 29, 79}, {631, 463, 28, 78},
  };
  const EqualOrder equal;
  for (const Case& c : cases) {
    Frame frame;
    frame.Set(c.x, c.y, 3);
    // The cell and its neighbours are read, clamped to the text grid so that ReadCell is never
    // asked for a cell outside the frame.
    for (int row = std::max(0, c.row - 1); row <= std::min(kTextRows - 1, c.row + 1); ++row) {
      for (int column = std::max(0, c.column - 1);
           column <= std::min(kTextColumns - 1, c.column + 1); ++column) {
        const bool own = row == c.row && column == c.column;
        EXPECT_EQ(frame.Read(row, column, equal.order).kind,
                  own ? CellKind::kDots : CellKind::kEmpty)
            << "pixel " << c.x << "," << c.y << " in cell " << row << "," << column;
      }
    }
  }
}

TEST(TerminalCells, BrightnessOrderPutsBrighterFirstAndTiesToTheHigherAttribute) {
  uint32_t palette[kAttributes];
  std::copy(kDefaultPalette, kDefaultPalette + kAttributes, palette);
  // Attributes 3 and 12 now share one colour, so 12 has to come out ahead of 3.
  palette[3] = palette[12];  // a tie
  uint8_t order[kAttributes];
  OrderByBrightness(palette, order);
  std::vector<bool> seen(kAttributes, false);
  for (int i = 0; i < kAttributes; ++i) seen[order[i]] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kAttributes) << "not a permutation";
  for (int i = 1; i < kAttributes; ++i) {
    const uint32_t before = Brightness(palette[order[i - 1]]);
    const uint32_t after = Brightness(palette[order[i]]);
    EXPECT_GE(before, after) << "position " << i;
    if (before == after) {
      // Equal brightness must list the higher attribute first, which makes the order fully
      // determined by the palette.
      EXPECT_GT(order[i - 1], order[i]) << "position " << i;
    }
  }
  EXPECT_EQ(order[0], 15);  // white
}

TEST(TerminalCells, CellTakesTheColourOfItsBrightestNonZeroAttribute) {
  struct Case {
    const char* what;
    std::vector<int> attributes;  // put into pixels 0, 1, ... of the cell's first row
    uint32_t colourOf3, colourOf9, colourOf0;
    int expected;
  };
  const uint32_t dim = Colour(10, 10, 10);
  const uint32_t bright = Colour(50, 50, 50);
  // The last case gives attribute 0 the brightest colour, so it leads the order, yet the cell must
  // still take 3: zero pixels are background and are passed over. In the green and blue case both
  // have level 30, and 3 wins although a tie would have gone to 9, so the channels are weighted.
  const Case cases[] = {
      {"the brighter wins", {3, 9}, bright, dim, 0, 3},
      {"whatever the order of the pixels", {9, 3}, bright, dim, 0, 3},
      {"the other way round", {3, 9}, dim, bright, 0, 9},
      {"a tie goes to the higher attribute", {3, 9}, dim, dim, 0, 9},
      {"green outshines blue at the same level", {3, 9}, Colour(0, 30, 0), Colour(0, 0, 30), 0, 3},
      {"the background never colours a cell", {3, 0}, dim, dim, Colour(63, 63, 63), 3},
  };
  for (const Case& c : cases) {
    // Attributes the case doesn't name stay black, and none of them is in the cell, so only 0, 3
    // and 9 can affect the result.
    uint32_t palette[kAttributes] = {};
    palette[0] = c.colourOf0;
    palette[3] = c.colourOf3;
    palette[9] = c.colourOf9;
    uint8_t order[kAttributes];
    OrderByBrightness(palette, order);
    Frame frame;
    for (size_t i = 0; i < c.attributes.size(); ++i)
      frame.Set(static_cast<int>(i), 0, static_cast<uint8_t>(c.attributes[i]));
    EXPECT_EQ(frame.Read(0, 0, order).attribute, c.expected) << c.what;
  }
}

TEST(TerminalCells, GlyphsInTheTextAttributeReadAsText) {
  const EqualOrder equal;
  for (int code = kFirstGlyph + 1; code <= kLastGlyph; ++code) {
    const char c = static_cast<char>(code);
    Frame frame;
    // Cell (2, 40) covers x from 320 and y from 32, so the match has to work from the cell's own
    // offset and not only at the frame's corner.
    frame.Glyph(2, 40, c, kTextAttribute);
    const CellContent content = frame.Read(2, 40, equal.order);
    EXPECT_EQ(content.kind, CellKind::kText) << "'" << c << "'";
    EXPECT_EQ(content.text, c);
    // Text stays text where braille cannot be shown.
    for (bool braille : {true, false}) {
      EXPECT_EQ(LookOf(content, braille),
                (CellLook{static_cast<char32_t>(code), kTextAttribute, false}))
          << "'" << c << "'";
    }
  }
}

TEST(TerminalCells, CellsThatAreNotExactlyAGlyphAreDots) {
  struct Case {
    const char* what;
    void (*draw)(Frame&);
    int attribute;
  };
  // Each case has to fall back to dots, because text is only reported when all 128 pixels agree
  // with a glyph in kTextAttribute. The lambdas capture nothing, which lets them convert to the
  // plain function pointer in Case.
  const Case cases[] = {
      {"a glyph in another attribute", [](Frame& f) { f.Glyph(0, 0, 'A', 14); }, 14},
      {"a glyph with one pixel of another attribute",
       [](Frame& f) {
         f.Glyph(0, 0, 'A', kTextAttribute);
         // With equal brightness the higher attribute wins, so the stray 1 spoils the glyph
         // without changing the colour the cell is expected to take.
         f.Set(0, 0, 1);
       },
       kTextAttribute},
      {"a glyph with one pixel missing",
       [](Frame& f) {
         f.Glyph(0, 0, 'H', kTextAttribute);
         // Walks the cell row by row and clears the first lit pixel it meets; the break keeps the
         // damage to exactly one.
         for (int i = 0; i < kCellWidth * kCellHeight; ++i) {
           const int x = i % kCellWidth;
           const int y = i / kCellWidth;
           if (f.pixels[y * kWidth + x] != 0) {
             f.Set(x, y, 0);
             break;
           }
         }
       },
       kTextAttribute},
      {"a glyph one pixel off its place",
       [](Frame& f) {
         Frame shifted;
         shifted.Glyph(0, 0, 'H', kTextAttribute);
         // Copies the glyph down by one row from a second frame. Row 0 stays blank and the glyph's
         // last row is dropped, so nothing spills into the cell below.
         for (int y = 0; y + 1 < kCellHeight; ++y) {
           for (int x = 0; x < kCellWidth; ++x) f.Set(x, y + 1, shifted.pixels[y * kWidth + x]);
         }
       },
       kTextAttribute},
      {"a single pixel of the text attribute", [](Frame& f) { f.Set(3, 3, kTextAttribute); },
       kTextAttribute},
  };
  const EqualOrder equal;
  for (const Case& c : cases) {
    Frame frame;
    c.draw(frame);
    const CellContent content = frame.Read(0, 0, equal.order);
    EXPECT_EQ(content.kind, CellKind::kDots) << c.what;
    EXPECT_EQ(content.attribute, c.attribute) << c.what;
    // A cell with any lit pixel must keep at least one dot, or it would be drawn as if it were
    // empty.
    EXPECT_NE(content.dots, 0) << c.what;
  }
}

TEST(TerminalCells, DotsWithoutBrailleAreBlanksFilledWithTheirColour) {
  // 0x41 is 0x40 + 0x01, the bottom and top dots of the left column, giving U+2841. Without
  // braille the shape is lost and only the colour survives, as a space with the fill flag set.
  const CellContent dots{CellKind::kDots, ' ', 0x41, 7};
  EXPECT_EQ(LookOf(dots, true), (CellLook{U'\u2841', 7, false}));
  EXPECT_EQ(LookOf(dots, false), (CellLook{U' ', 7, true}));
}

TEST(TerminalColours, DepthFollowsTheColoursTheTerminalHas) {
  struct Case {
    bool hasColours;
    int colours;
    ColourDepth depth;
  };
  // The cases sit on the limits: 255 colours still count as eight, 256 moves up, 0xFFFFFF is one
  // short of direct colour and 0x1000000 reaches it. A terminal without colours gets kNone
  // whatever number it reports.
  const Case cases[] = {
      {false, 256, ColourDepth::kNone},    {true, 0, ColourDepth::kNone},
      {true, 2, ColourDepth::kNone},       {true, 8, ColourDepth::kEight},
      {true, 16, ColourDepth::kEight},     {true, 88, ColourDepth::kEight},
      {true, 255, ColourDepth::kEight},    {true, 256, ColourDepth::k256},
      {true, 0xFFFFFF, ColourDepth::k256}, {true, 0x1000000, ColourDepth::kDirect},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDepth(c.hasColours, c.colours), c.depth) << c.hasColours << " " << c.colours;
  }
}

TEST(TerminalColours, ChosenColourNumbers) {
  struct Case {
    uint32_t colour;
    uint32_t rgb;
    int of256, of8;
  };
  // Palette levels run from 0 to 63 and are scaled to 0 to 255 with rounding: 13 * 255 / 63 is
  // 52.6, so it becomes 53, 0x35. Among the 256 colours a dark red can be nearest to a grey:
  // 0x1C0000 is 784 from black in squared distance but 20² + 8² + 8² = 528 from grey 232. Among
  // the eight, red adds 1, green 2 and blue 4. Level 21 counts beside 42 but not beside 63, and a
  // colour with no level above 7 is black.
  const Case cases[] = {
      {Colour(0, 0, 0), 0x000000, 16, 0},     {Colour(63, 63, 63), 0xFFFFFF, 231, 7},
      {Colour(63, 0, 0), 0xFF0000, 196, 1},   {Colour(0, 63, 0), 0x00FF00, 46, 2},
      {Colour(0, 0, 63), 0x0000FF, 21, 4},    {Colour(42, 42, 42), 0xAAAAAA, 248, 7},
      {Colour(21, 21, 21), 0x555555, 240, 7}, {Colour(0, 0, 42), 0x0000AA, 19, 4},
      {Colour(42, 21, 0), 0xAA5500, 130, 3},  {Colour(0, 42, 42), 0x00AAAA, 37, 6},
      {Colour(63, 21, 63), 0xFF55FF, 207, 5}, {Colour(8, 0, 1), 0x200004, 232, 1},
      {Colour(35, 35, 36), 0x8E8E92, 246, 7}, {Colour(1, 1, 1), 0x040404, 16, 0},
      {Colour(7, 7, 7), 0x1C1C1C, 234, 0},    {Colour(8, 8, 8), 0x202020, 234, 7},
      {Colour(7, 0, 0), 0x1C0000, 232, 0},    {Colour(8, 0, 0), 0x200000, 232, 1},
      {Colour(0, 0, 13), 0x000035, 17, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rgb(c.colour), c.rgb) << std::hex << c.colour;
    EXPECT_EQ(Nearest256(c.colour), c.of256) << std::hex << c.colour;
    EXPECT_EQ(Nearest8(c.colour), c.of8) << std::hex << c.colour;
    EXPECT_EQ(TerminalColour(c.colour, ColourDepth::k256), c.of256);
    EXPECT_EQ(TerminalColour(c.colour, ColourDepth::kEight), c.of8);
    // Direct colour numbers below 8 still mean the basic palette colours, so black is sent as 8, a
    // blue too faint to notice. Every other colour in the table is above that and passes
    // unchanged.
    EXPECT_EQ(TerminalColour(c.colour, ColourDepth::kDirect),
              static_cast<int>(std::max(c.rgb, 8u)));
    EXPECT_EQ(TerminalColour(c.colour, ColourDepth::kNone), -1);
  }
}

// The chosen colour is as near as any of the 240 cube and grey colours, for every colour value.
TEST(TerminalColours, Nearest256IsNearestOfAllCubeAndGreyColours) {
  // Indexes 16 to 231 are a 6 x 6 x 6 cube with red changing slowest; from 232 on come greys in
  // steps of 10. For 196, i is 180, giving levels 5, 0, 0 and so (255, 0, 0); 255 gives grey 238.
  auto xterm = [](int index) {
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
      const int g = 8 + 10 * (index - 232);
      return std::array<int, 3>{g, g, g};
    }
    const int i = index - 16;
    return std::array<int, 3>{kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
  };
  // Squared distance is enough for comparing, and its largest value, 3 * 255² = 195075, fits an
  // int.
  auto distance = [](const std::array<int, 3>& a, uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16) - a[0];
    const int g = static_cast<int>(rgb >> 8 & 0xFF) - a[1];
    const int b = static_cast<int>(rgb & 0xFF) - a[2];
    return r * r + g * g + b * b;
  };
  int failures = 0;
  // The limit on failures is tested only between red levels, so a broken match can report more
  // than five before the loop stops.
  for (int red = 0; red < 64 && failures < 5; ++red) {
    for (int green = 0; green < 64; ++green) {
      for (int blue = 0; blue < 64; ++blue) {
        const uint32_t colour = Colour(red, green, blue);
        const uint32_t rgb = Rgb(colour);
        int best = INT_MAX;
        for (int index = 16; index < 256; ++index)
          best = std::min(best, distance(xterm(index), rgb));
        const int chosen = Nearest256(colour);
        // These two stop the test before an index below 16 could make xterm read outside its level
        // table.
        ASSERT_GE(chosen, 16);
        ASSERT_LT(chosen, 256);
        // Distances are compared, not indexes, because two colours can be equally near: 0x040404
        // is 48 from both black at 16 and grey 8 at 232, and either choice is right here.
        if (distance(xterm(chosen), rgb) != best) {
          ADD_FAILURE() << "colour " << red << "," << green << "," << blue << " chose " << chosen;
          ++failures;
        }
      }
    }
  }
}

TEST(TerminalKeys, DecodeKey) {
  struct Case {
    uint32_t code;
    bool keyCode;
    KeyMeaning meaning;
  };
  // Each modifier shifts the function key numbers by a further block of 12: Shift+F9 is 9 + 12 =
  // 21, Ctrl+F10 is 10 + 24 = 34 and Alt+F9 is 9 + 48 = 57. The flag matters as much as the
  // number: '9' marked as a key code is kKeyOther, not a typed digit.
  const Case cases[] = {
      {kCursesKeyF0 + 9, true, {KeyAction::kPress, kKeyF9}},
      {kCursesKeyF0 + 10, true, {KeyAction::kPress, kKeyF10}},
      {kCursesKeyF0 + 8, true, {KeyAction::kPress, kKeyOther}},
      {kCursesKeyF0 + 11, true, {KeyAction::kPress, kKeyOther}},
      // With modifiers where the description gives them the xterm way: F9 and F10 still.
      {kCursesKeyF0 + 21, true, {KeyAction::kPress, kKeyF9}},     // Shift+F9
      {kCursesKeyF0 + 34, true, {KeyAction::kPress, kKeyF10}},    // Ctrl+F10
      {kCursesKeyF0 + 57, true, {KeyAction::kPress, kKeyF9}},     // Alt+F9
      {kCursesKeyF0 + 20, true, {KeyAction::kPress, kKeyOther}},  // Shift+F8
      {kCursesKeyF0 + 23, true, {KeyAction::kPress, kKeyOther}},  // Shift+F11
      {kCursesKeyBackspace, true, {KeyAction::kPress, kKeyBackspace}},
      {kCursesKeyEnter, true, {KeyAction::kPress, kKeyEnter}},
      {kCursesKeyResize, true, {KeyAction::kResize, kKeyOther}},
      {0402, true, {KeyAction::kPress, kKeyOther}},  // an arrow key
      // The same numbers as characters are just characters.
      {'9', true, {KeyAction::kPress, kKeyOther}},
      {127, false, {KeyAction::kPress, kKeyBackspace}},
      {8, false, {KeyAction::kPress, kKeyBackspace}},
      {'\n', false, {KeyAction::kPress, kKeyEnter}},
      {'\r', false, {KeyAction::kPress, kKeyEnter}},
      {3, false, {KeyAction::kQuit, kKeyOther}},
      {' ', false, {KeyAction::kPress, ' '}},
      {'5', false, {KeyAction::kPress, '5'}},
      {'.', false, {KeyAction::kPress, '.'}},
      {'~', false, {KeyAction::kPress, '~'}},
      {27, false, {KeyAction::kPress, kKeyOther}},    // a lone Escape
      {26, false, {KeyAction::kSuspend, kKeyOther}},  // Ctrl+Z
      {9, false, {KeyAction::kPress, kKeyOther}},     // Tab
      {0xE9, false, {KeyAction::kPress, kKeyOther}},
      {0x2800, false, {KeyAction::kPress, kKeyOther}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKey(c.code, c.keyCode), c.meaning) << "code " << c.code << " " << c.keyCode;
  }
}

// The keys that a run of input gives: characters, "|" where nothing more came in time.
std::vector<int> KeysOf(const std::string& input) {
  KeySequences sequences;
  std::vector<int> keys;
  // One Feed or Flush can give no key, one or several, so count bounds the loop. A quit is
  // recorded as -1 to tell it from the other keys without a digit, which have kKeyOther as well.
  auto take = [&keys](const KeySequences::Keys& got) {
    for (int k = 0; k < got.count; ++k)
      keys.push_back(got.keys[k].action == KeyAction::kQuit ? -1 : got.keys[k].key);
  };
  // Reading as unsigned char keeps bytes such as 0x9b positive; a signed char would widen to a
  // huge code and miss the 8-bit forms.
  for (unsigned char c : input) take(c == '|' ? sequences.Flush() : sequences.Feed(c, false));
  // Without this last flush an Escape or an unfinished sequence at the end of the input would stay
  // held and its key would be lost.
  take(sequences.Flush());
  return keys;
}

TEST(TerminalKeys, FunctionKeySequencesTheDescriptionLacks) {
  struct Case {
    const char* input;
    std::vector<int> keys;
  };
  const int other = kKeyOther;
  // Literals are split after some escapes because a hex escape takes in every hex digit that
  // follows, so "\x9b20~" would not mean 0x9b and then 20~. In the overlong case 64 digits are
  // swallowed as one other key, and the remaining "12~" comes out as three typed characters.
  const Case cases[] = {
      {"\x1b[20~", {kKeyF9}},
      {"\x1b[21~", {kKeyF10}},
      {"\x1b[20;2~", {kKeyF9}},   // Shift
      {"\x1b[21;5~", {kKeyF10}},  // Ctrl
      {"\x1b[20;13~", {kKeyF9}},
      {"\x1b[20$", {kKeyF9}},  // rxvt's Shift, Ctrl and Ctrl+Shift forms
      {"\x1b[21^", {kKeyF10}},
      {"\x1b[21@", {kKeyF10}},
      {"\x1bOw", {kKeyF9}},  // a VT100's keypad keys that its description names F9, F10
      {"\x1bOx", {kKeyF10}},
      {"\x1bO2w", {kKeyF9}},
      {"\x9b"
       "20~",
       {kKeyF9}},  // 8-bit CSI and SS3
      {"\x8fx", {kKeyF10}},
      // Other sequences are one key each, never typed characters.
      {"\x1b[15~", {other}},
      {"\x1b[A", {other}},
      {"\x1bOP", {other}},
      {"\x1b[20;~", {other}},
      {"\x1b[20;2$", {other}},
      {"\x1b[20 ~", {other}},
      {"\x1b[201~", {other}},
      {"\x1b[19~\x1b[20~", {other, kKeyF9}},
      // An Escape on its own, or before a plain character (Alt+key), stays a key of its own.
      {"\x1b", {other}},
      {"\x1b|5", {other, '5'}},
      {"\x1b"
       "5",
       {other, '5'}},
      {"\x1b\x1b[21~", {other, kKeyF10}},
      // A sequence cut short by a pause, by a control character or by Ctrl+C.
      {"\x1b[2|0~", {other, '0', '~'}},
      {"\x1b[2\r", {other, kKeyEnter}},
      {"\x1b[\x03", {other, -1}},
      // Too long to be a key: given up, and what follows is read afresh.
      {"\x1b[11111111111111111111111111111111"
       "11111111111111111111111111111111"
       "12~",
       {other, '1', '2', '~'}},
      {"12\b", {'1', '2', kKeyBackspace}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.input), c.keys) << "input " << c.input;
}

// A key code can't be part of an escape sequence, so the held Escape is released first as a key of
// its own and F9 follows in the same result, keeping the order typed.
TEST(TerminalKeys, AKeyCodeEndsAHeldSequence) {
  KeySequences sequences;
  EXPECT_EQ(sequences.Feed(0x1b, false).count, 0);
  EXPECT_TRUE(sequences.Pending());
  const KeySequences::Keys keys = sequences.Feed(kCursesKeyF0 + 9, true);
  // An assertion that ends the test, so that the two entries below are read only when both were
  // filled.
  ASSERT_EQ(keys.count, 2);
  EXPECT_EQ(keys.keys[0], (KeyMeaning{KeyAction::kPress, kKeyOther}));
  EXPECT_EQ(keys.keys[1], (KeyMeaning{KeyAction::kPress, kKeyF9}));
  EXPECT_FALSE(sequences.Pending());
}

}  // namespace
}  // namespace helix16::platform::terminal
