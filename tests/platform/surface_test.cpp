// Tests of the display surface: window mapping and its rounding, circles (their exact pixels,
// clipping, radius rounding), the palette, the text grid with line fitting and the scroll of
// rows 1 to 29, and the fatal failures of bad arguments. Relies on surface.h, text_readback.h (to
// read the text back off the pixels), program.h (Fatal, runStatus), events.h (to undo the
// shutdown that a fatal failure performs) and startup.h (the program's window).
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animation/startup.h"
#include "platform/events.h"
#include "platform/program.h"
#include "platform/text_readback.h"

namespace helix16::platform {
namespace {

using Offset = std::pair<int, int>;  // (column, row) relative to a centre, rows downward
using Pixels = std::vector<uint8_t>;

// The window the program sets: one unit per pixel, y upward, (0, 0) at pixel (320, 239).
constexpr float kLeft = -320, kBottom = -240, kRight = 319, kTop = 239;
constexpr int kOriginColumn = 320, kOriginRow = 239;

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    surface.SelectGraphicsMode();
  }
  void TearDown() override {
    events.Reset();  // a fatal failure shuts the event layer down
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    runStatus.ended.store(false);
  }

  static void SetProgramWindow() { surface.SetWindow(kLeft, kBottom, kRight, kTop); }

  // Every pixel that is not attribute 0, relative to (column, row).
  static std::set<Offset> LitAround(int column, int row) {
    std::set<Offset> lit;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (surface.Pixel(x, y) != 0) lit.insert({x - column, y - row});
      }
    }
    return lit;
  }

  static Pixels Snapshot() {
    Pixels pixels(kWidth * kHeight);
    surface.CopyPixels(pixels.data());
    return pixels;
  }

  // Text row 1..30 as read off the pixels: the character whose glyph a cell shows exactly, ' '
  // for an empty cell, '?' for anything else.
  static std::string TextRow(int row) { return ReadTextRow(row); }

  static std::string Blank(int n) { return std::string(n, ' '); }

  static void ExpectFatal(const std::function<void()>& operation, const std::string& message) {
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    try {
      operation();
      ADD_FAILURE() << "no failure, expected \"" << message << "\"";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, kFatalExitStatus);
      EXPECT_TRUE(runStatus.fatal);
      EXPECT_EQ(runStatus.fatalMessage, message);
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Modes and the window

TEST_F(SurfaceTest, SelectGraphicsModeResetsEverything) {
  SetProgramWindow();
  surface.DrawCircle(0, 0, 3, 9);
  surface.SetPaletteEntry(1, Colour(1, 2, 3));
  surface.Locate(12, 40);
  surface.SelectGraphicsMode();
  EXPECT_TRUE(LitAround(0, 0).empty());
  for (int a = 0; a < kAttributes; ++a) EXPECT_EQ(surface.PaletteEntry(a), kDefaultPalette[a]);
  EXPECT_EQ(surface.Row(), 1);
  EXPECT_EQ(surface.Column(), 1);
  EXPECT_EQ(surface.MapX(17), 17);  // no window: physical pixels
  EXPECT_EQ(surface.MapY(17), 17);
}

TEST_F(SurfaceTest, DefaultPaletteIsTheStandardSixteenColours) {
  const int rgb[kAttributes][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  };
  for (int a = 0; a < kAttributes; ++a) {
    EXPECT_EQ(kDefaultPalette[a],
              static_cast<uint32_t>(rgb[a][0] + 256 * rgb[a][1] + 65536 * rgb[a][2]))
        << "attribute " << a;
  }
}

TEST_F(SurfaceTest, ClearKeepsTheWindow) {
  surface.SetWindow(0, 0, 319.5f, 239.5f);
  surface.DrawCircle(10, 10, 2, 4);
  surface.Locate(5, 5);
  surface.Clear();
  EXPECT_TRUE(LitAround(0, 0).empty());
  EXPECT_EQ(surface.Row(), 1);
  EXPECT_EQ(surface.Column(), 1);
  EXPECT_EQ(surface.MapX(100), 200);
  EXPECT_EQ(surface.MapY(239.5f), 0);
}

TEST_F(SurfaceTest, WindowToPixelRoundsToNearestTiesToEven) {
  struct Case {
    float x, y;
    int column, row;
  } cases[] = {
      {0, 0, 320, 239},         {kLeft, kTop, 0, 0},     {kRight, kBottom, 639, 479},
      {-0.5f, 0.5f, 320, 238},                            // 319.5 -> 320, 238.5 -> 238
      {0.5f, -0.5f, 320, 240},                            // 320.5 -> 320, 239.5 -> 240
      {1.5f, 1.5f, 322, 238},                             // 321.5 -> 322, 237.5 -> 238
      {-1.5f, -1.5f, 318, 240},                           // 318.5 -> 318, 240.5 -> 240
      {0.49f, 0.51f, 320, 238}, {-320.5f, 239.5f, 0, 0},  // -0.5 -> 0 (-0), -0.5 -> 0
  };
  SetProgramWindow();
  for (const Case& c : cases) {
    EXPECT_EQ(surface.MapX(c.x), c.column) << "x " << c.x;
    EXPECT_EQ(surface.MapY(c.y), c.row) << "y " << c.y;
  }
  // Bounds given the other way round describe the same window.
  surface.SetWindow(kRight, kTop, kLeft, kBottom);
  for (const Case& c : cases) {
    EXPECT_EQ(surface.MapX(c.x), c.column) << "x " << c.x;
    EXPECT_EQ(surface.MapY(c.y), c.row) << "y " << c.y;
  }
}

TEST_F(SurfaceTest, ScaledWindowAndNoWindowRoundLikewise) {
  // A window of half a unit per pixel: column 2x, row 2 * (239.5 - y).
  surface.SetWindow(0, 0, 319.5f, 239.5f);
  EXPECT_EQ(surface.MapX(0.25f), 0);    // 0.5 -> 0
  EXPECT_EQ(surface.MapX(0.75f), 2);    // 1.5 -> 2
  EXPECT_EQ(surface.MapX(1.25f), 2);    // 2.5 -> 2
  EXPECT_EQ(surface.MapY(239.25f), 0);  // 0.5 -> 0
  EXPECT_EQ(surface.MapY(238.75f), 2);  // 1.5 -> 2
  surface.SelectGraphicsMode();
  EXPECT_EQ(surface.MapX(2.5f), 2);
  EXPECT_EQ(surface.MapX(3.5f), 4);
  EXPECT_EQ(surface.MapY(-0.5f), 0);
  EXPECT_EQ(surface.MapY(7.5f), 8);
}

// ---------------------------------------------------------------------------------------------
// Circles

TEST_F(SurfaceTest, CirclePixelsForSmallRadii) {
  const std::set<Offset> expected[] = {
      // r = 0: the centre only
      {{0, 0}},
      // r = 1: the four neighbours
      {{0, 1}, {0, -1}, {1, 0}, {-1, 0}},
      // r = 2
      {{0, 2},
       {0, -2},
       {2, 0},
       {-2, 0},
       {1, 2},
       {-1, 2},
       {1, -2},
       {-1, -2},
       {2, 1},
       {-2, 1},
       {2, -1},
       {-2, -1}},
      // r = 3
      {{0, 3},
       {0, -3},
       {3, 0},
       {-3, 0},
       {1, 3},
       {-1, 3},
       {1, -3},
       {-1, -3},
       {3, 1},
       {-3, 1},
       {3, -1},
       {-3, -1},
       {2, 2},
       {-2, 2},
       {2, -2},
       {-2, -2}},
      // r = 4
      {{0, 4}, {0, -4}, {4, 0},  {-4, 0},  {1, 4}, {-1, 4}, {1, -4}, {-1, -4},
       {4, 1}, {-4, 1}, {4, -1}, {-4, -1}, {2, 3}, {-2, 3}, {2, -3}, {-2, -3},
       {3, 2}, {-3, 2}, {3, -2}, {-3, -2}, {3, 3}, {-3, 3}, {3, -3}, {-3, -3}},
  };
  SetProgramWindow();
  for (int r = 0; r <= 4; ++r) {
    surface.Clear();
    surface.DrawCircle(0, 0, static_cast<float>(r), 7);
    EXPECT_EQ(LitAround(kOriginColumn, kOriginRow), expected[r]) << "radius " << r;
    EXPECT_EQ(surface.Pixel(kOriginColumn, kOriginRow - r), 7);
  }
}

TEST_F(SurfaceTest, CirclesAreClippedAtTheEdges) {
  struct Case {
    float x, y;  // window centre
    int column, row;
    std::set<Offset> lit;
  } cases[] = {
      {kLeft, kTop, 0, 0, {{0, 2}, {2, 0}, {1, 2}, {2, 1}}},
      {kRight, kBottom, 639, 479, {{0, -2}, {-2, 0}, {-1, -2}, {-2, -1}}},
      // Centre two pixels left of the screen: only its right-most column shows.
      {kLeft - 2, 0, -2, kOriginRow, {{2, 0}, {2, 1}, {2, -1}}},
      {0, kTop + 3, kOriginColumn, -3, {}},
  };
  SetProgramWindow();
  for (const Case& c : cases) {
    surface.Clear();
    surface.DrawCircle(c.x, c.y, 2, 12);
    EXPECT_EQ(LitAround(c.column, c.row), c.lit) << "centre " << c.x << ", " << c.y;
  }
}

TEST_F(SurfaceTest, FarOffScreenCentresDrawNothing) {
  SetProgramWindow();
  for (float far : {1e30f, -1e30f, 3e9f, -3e9f}) {
    surface.DrawCircle(far, 0, 4, 3);
    surface.DrawCircle(0, far, 4, 3);
    surface.DrawCircle(far, far, 4, 3);
  }
  EXPECT_TRUE(LitAround(0, 0).empty());
}

TEST_F(SurfaceTest, RadiusIsScaledAndRoundedTiesToEven) {
  struct Case {
    bool halfUnitWindow;  // 2 pixels a unit, else no window
    float radius;
    int pixels;
  } cases[] = {
      {false, 2.5f, 2}, {false, 3.5f, 4}, {false, 0.49f, 0}, {false, 0.5f, 0},
      {true, 0.75f, 2}, {true, 1.25f, 2}, {true, 1.75f, 4},  {true, 0.2f, 0},
  };
  for (const Case& c : cases) {
    surface.SelectGraphicsMode();
    if (c.halfUnitWindow) surface.SetWindow(0, 0, 319.5f, 239.5f);
    surface.DrawCircle(100, 100, c.radius, 1);
    const int column = surface.MapX(100), row = surface.MapY(100);
    int extent = 0;
    for (const auto& [dx, dy] : LitAround(column, row)) extent = std::max(extent, dy);
    EXPECT_EQ(extent, c.pixels) << "radius " << c.radius << (c.halfUnitWindow ? " scaled" : "");
    EXPECT_EQ(surface.Pixel(column, row + c.pixels), 1);
  }
}

// A circle drawn from a spot worked out earlier sets exactly the pixels that DrawCircle sets with
// the same arguments under the window of the moment: the same window, another window, no window,
// and the program's window set again. Centres on and next to the edges, radii 0 to 5, bad radii
// and attributes (fatal either way).
TEST_F(SurfaceTest, ASpotDrawnLaterDrawsWhatTheCircleWouldThen) {
  struct Circle {
    float x, y, radius;
  } circles[] = {{0, 0, 2},          {kLeft + 1, 0, 1}, {kLeft, kTop, 0}, {kRight - 4, -3, 4},
                 {kRight - 3, 5, 4}, {17.5f, -8.5f, 3}, {0, kBottom, 2},  {-40, 40, 4.5f},
                 {-40, 40, 5},       {100, -100, 0.49f}};
  const std::function<void()> windows[] = {
      [] { SetProgramWindow(); },
      [] { surface.SetWindow(0, 0, 639, 479); },  // also one unit a pixel, elsewhere
      [] { surface.SetWindow(0, 0, 319.5f, 239.5f); },
      [] { surface.SelectGraphicsMode(); },
      [] {
        surface.SetWindow(0, 0, 1, 1);
        SetProgramWindow();
      },
  };
  for (const Circle& c : circles)
    for (const auto& then : windows) {
      SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " radius " << c.radius);
      surface.SelectGraphicsMode();
      SetProgramWindow();
      const CircleSpot spot = surface.SpotOf(c.x, c.y, c.radius);
      then();
      surface.Clear();
      surface.DrawCircle(c.x, c.y, c.radius, 9);
      const Pixels expected = Snapshot();
      surface.Clear();
      surface.DrawCircleAt(spot, c.x, c.y, c.radius, 9);
      EXPECT_TRUE(Snapshot() == expected);
    }
  SetProgramWindow();
  const CircleSpot spot = surface.SpotOf(0, 0, 2);
  ASSERT_GE(spot.centre, 0);
  ExpectFatal([&] { surface.DrawCircleAt(spot, 0, 0, 2, 16); }, "Illegal function call");
  ExpectFatal([&] { surface.DrawCircleAt(spot, 0, 0, 2, -1); }, "Illegal function call");
  EXPECT_LT(surface.SpotOf(0, 0, -1).centre, 0);
}

// Under any window of one unit a pixel with whole edges a circle lands at column x - x1 and row
// y2 - y, each rounded to nearest with ties to even, as the extended mapping has it; a window of
// that size whose edges are not whole is mapped the long way, to the same pixels.
TEST_F(SurfaceTest, UnitWindowsPlaceCirclesAsTheMappingDoes) {
  struct Case {
    LogicalWindow window;
    float x, y;
    int column, row;
  } cases[] = {
      {{0, 0, 639, 479}, 100.5f, 200, 100, 279},     // a tie: to even
      {{0, 0, 639, 479}, 101.5f, 200.5f, 102, 278},  // ties both ways
      {{-100, -200, 539, 279}, 0, 0, 100, 279},
      {{-100.5f, -200, 538.5f, 279}, 0, 0, 100, 279},  // 100.5: a tie, to even, the long way
      {kProgramWindow, -0.25f, 10.75f, 320, 228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "window " << c.window.x1 << ", " << c.window.y1
                                      << " point " << c.x << ", " << c.y);
    surface.SelectGraphicsMode();
    surface.SetWindow(c.window);
    EXPECT_EQ(surface.MapX(c.x), c.column);
    EXPECT_EQ(surface.MapY(c.y), c.row);
    surface.DrawCircle(c.x, c.y, 2, 7);
    EXPECT_EQ(surface.Pixel(c.column, c.row - 2), 7);
    EXPECT_EQ(surface.Pixel(c.column + 2, c.row), 7);
    EXPECT_EQ(surface.Pixel(c.column, c.row), 0);
  }
}

TEST_F(SurfaceTest, EraseInAttributeZeroRemovesTheCircle) {
  SetProgramWindow();
  surface.DrawCircle(-100, 50, 3, 11);
  surface.DrawCircle(-100, 50, 3, 0);
  EXPECT_TRUE(LitAround(0, 0).empty());
}

// ---------------------------------------------------------------------------------------------
// Palette and generation

TEST_F(SurfaceTest, PaletteEntryRecoloursWithoutTouchingPixels) {
  SetProgramWindow();
  surface.DrawCircle(0, 0, 2, 5);
  const Pixels before = Snapshot();
  surface.SetPaletteEntry(5, Colour(1, 2, 3));
  surface.SetPaletteEntry(15, 0x3F3F3F);
  surface.SetPaletteEntry(0, 0);
  EXPECT_EQ(surface.PaletteEntry(5), 0x030201u);
  EXPECT_EQ(surface.PaletteEntry(15), 0x3F3F3Fu);
  EXPECT_EQ(surface.PaletteEntry(4), kDefaultPalette[4]);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(SurfaceTest, EveryWriteBumpsTheGeneration) {
  SetProgramWindow();
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"circle", [] { surface.DrawCircle(0, 0, 4, 2); }},
      {"palette", [] { surface.SetPaletteEntry(2, 0); }},
      {"print", [] { surface.Print("x"); }},
      {"number", [] { surface.Print(12.0); }},
      {"character", [] { surface.PutChar('y'); }},
      {"clear", [] { surface.Clear(); }},
      {"mode", [] { surface.SelectGraphicsMode(); }},
  };
  for (const auto& [name, write] : writes) {
    const uint64_t before = surface.Generation();
    write();
    EXPECT_GT(surface.Generation(), before) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Text

TEST_F(SurfaceTest, CharactersPaintTheirWholeCell) {
  SetProgramWindow();
  // A circle under the first cells: printing must leave exactly the glyphs there.
  surface.DrawCircle(kLeft + 8, kTop - 8, 6, 9);
  surface.Print("Hi!");
  EXPECT_EQ(TextRow(1), "Hi!" + Blank(77));
  EXPECT_EQ(surface.Row(), 1);
  EXPECT_EQ(surface.Column(), 4);
}

TEST_F(SurfaceTest, ColumnEightyOneEndsTheLineBeforeTheNextCharacter) {
  surface.Locate(4, 80);
  surface.PutChar('a');
  EXPECT_EQ(surface.Row(), 4);
  EXPECT_EQ(surface.Column(), 81);
  surface.PutChar('b');
  EXPECT_EQ(surface.Row(), 5);
  EXPECT_EQ(surface.Column(), 2);
  EXPECT_EQ(TextRow(4), Blank(79) + "a");
  EXPECT_EQ(TextRow(5), "b" + Blank(79));
}

TEST_F(SurfaceTest, LineFittingOfTextsAndNumbers) {
  struct Case {
    int column;
    std::function<void()> print;
    bool movesDown;
    const char* name;
  } cases[] = {
      {73, [] { surface.Print("12345678"); }, false, "8 characters at 73"},
      {74, [] { surface.Print("12345678"); }, true, "8 characters at 74"},
      {75, [] { surface.Print("12345678"); }, true, "8 characters at 75"},
      {77, [] { surface.Print(45.0); }, false, "\" 45 \" at 77"},
      {78, [] { surface.Print(45.0); }, true, "\" 45 \" at 78"},
      {78, [] { surface.Print(int32_t{-3}); }, false, "\"-3 \" at 78"},
      {79, [] { surface.Print(7.0f); }, true, "\" 7 \" at 79"},
      {80, [] { surface.Print("x"); }, false, "1 character at 80"},
  };
  for (const Case& c : cases) {
    surface.Clear();
    surface.Locate(10, c.column);
    c.print();
    EXPECT_EQ(surface.Row(), c.movesDown ? 11 : 10) << c.name;
    const std::string row10 = TextRow(10);
    EXPECT_EQ(row10 == Blank(80), c.movesDown) << c.name << ": " << row10;
  }
}

TEST_F(SurfaceTest, ItemsFromColumnOneAndPicturesAreNotFitted) {
  // A text longer than the line, from column 1, runs on character by character.
  const std::string longText = std::string(80, '=') + "tail";
  surface.Print(longText);
  EXPECT_EQ(TextRow(1), std::string(80, '='));
  EXPECT_EQ(TextRow(2), "tail" + Blank(76));
  // A picture starts where the cursor stands and breaks where the row ends.
  surface.Locate(5, 76);
  surface.PrintPicture(12.5);
  EXPECT_EQ(TextRow(5), Blank(75) + "   12");
  EXPECT_EQ(TextRow(6), ".50" + Blank(77));
}

TEST_F(SurfaceTest, LineEndAfterAnItem) {
  surface.Locate(1, 1);
  surface.Print("FPS:");
  surface.PrintPicture(59.994, true);
  surface.Print("PPS:");
  surface.PrintPicture(123456, true);
  EXPECT_EQ(TextRow(1), "FPS:   59.99" + Blank(68));
  EXPECT_EQ(TextRow(2), "PPS:%123456.00" + Blank(66));
  EXPECT_EQ(surface.Row(), 3);
  EXPECT_EQ(surface.Column(), 1);
  surface.Print("Total:");
  surface.Print(1e6);
  surface.Print(" Time:", true);
  EXPECT_EQ(TextRow(3), "Total: 1000000  Time:" + Blank(59));
  EXPECT_EQ(surface.Row(), 4);
}

TEST_F(SurfaceTest, LineEndOnRow29ScrollsRowsOneTo29) {
  SetProgramWindow();
  surface.DrawCircle(0, 0, 4, 6);                       // mid-screen
  surface.DrawCircle(kLeft + 200, kTop - 4, 3, 6);      // row 1: scrolled away
  surface.DrawCircle(100, kTop - 28 * 16 - 8, 4, 6);    // row 29
  surface.DrawCircle(-100, kTop - 29 * 16 - 8, 4, 13);  // row 30
  surface.Locate(1, 1);
  surface.Print("top line");
  surface.Locate(29, 1);
  surface.Print("last line");
  const Pixels before = Snapshot();
  const uint64_t scrolls = surface.Scrolls();

  surface.LineEnd();

  const Pixels after = Snapshot();
  constexpr int kShift = kCellHeight;
  constexpr int kAreaBottom = kScrollRows * kCellHeight;  // first pixel row of row 30
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t expected = y < kAreaBottom - kShift ? before[(y + kShift) * kWidth + x]
                               : y < kAreaBottom        ? 0
                                                        : before[y * kWidth + x];
      ASSERT_EQ(after[y * kWidth + x], expected) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_EQ(TextRow(28).substr(0, 10), "last line ");
  EXPECT_EQ(TextRow(29), Blank(80));
  EXPECT_EQ(surface.Row(), 29);
  EXPECT_EQ(surface.Column(), 1);
  EXPECT_EQ(surface.Scrolls(), scrolls + 1);
  // The mid-screen circle now stands 16 pixels higher.
  EXPECT_EQ(surface.Pixel(kOriginColumn, kOriginRow - 4 - kShift), 6);
  EXPECT_EQ(surface.Pixel(kOriginColumn, kOriginRow + 4), 0);
}

TEST_F(SurfaceTest, TextRunningPastRow29ScrollsAndGoesOn) {
  const uint64_t scrolls = surface.Scrolls();
  surface.Locate(29, 75);
  surface.Print("0123456789");  // does not fit: line end first, so the area scrolls once
  EXPECT_EQ(TextRow(28), Blank(80));
  EXPECT_EQ(TextRow(29), "0123456789" + Blank(70));
  // Too long for the rest of the row, then too long for a whole one: two more scrolls.
  surface.Print(std::string(85, 'x'));
  EXPECT_EQ(TextRow(27), "0123456789" + Blank(70));
  EXPECT_EQ(TextRow(28), std::string(80, 'x'));
  EXPECT_EQ(TextRow(29), "xxxxx" + Blank(75));
  EXPECT_EQ(surface.Row(), 29);
  EXPECT_EQ(surface.Column(), 6);
  EXPECT_EQ(surface.Scrolls(), scrolls + 3);
}

TEST_F(SurfaceTest, LineEndMovesDownAndRow30NeverScrolls) {
  surface.Locate(1, 10);
  surface.LineEnd();
  EXPECT_EQ(surface.Row(), 2);
  EXPECT_EQ(surface.Column(), 1);
  surface.Locate(28, 80);
  surface.LineEnd();
  EXPECT_EQ(surface.Row(), 29);

  surface.Locate(1, 1);
  surface.Print("stays");
  surface.Locate(30, 1);
  surface.Print("bottom", true);
  const uint64_t scrolls = surface.Scrolls();
  surface.LineEnd();
  EXPECT_EQ(surface.Row(), 30);
  EXPECT_EQ(surface.Column(), 1);
  EXPECT_EQ(surface.Scrolls(), scrolls);
  EXPECT_EQ(TextRow(1), "stays" + Blank(75));
  EXPECT_EQ(TextRow(30), "bottom" + Blank(74));
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(SurfaceTest, BadArgumentsAreFatal) {
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"Illegal function call", [] { surface.DrawCircle(0, 0, 2, 16); }},
      {"Illegal function call", [] { surface.DrawCircle(0, 0, 2, -1); }},
      {"Illegal function call", [] { surface.DrawCircle(0, 0, -0.25f, 1); }},
      {"Illegal function call", [] { surface.DrawCircle(0, 0, -3, 1); }},
      {"Overflow", [] { surface.DrawCircle(0, 0, 32768, 1); }},
      {"Overflow", [] { surface.DrawCircle(0, 0, 32767.5f, 1); }},  // rounds to 32768
      {"Overflow",
       [] {
         surface.SetWindow(0, 0, 319.5f, 239.5f);  // 2 pixels a unit
         surface.DrawCircle(0, 0, 16384, 1);
       }},
      {"Illegal function call", [] { surface.SetPaletteEntry(16, 0); }},
      {"Illegal function call", [] { surface.SetPaletteEntry(-1, 0); }},
      {"Illegal function call", [] { surface.SetPaletteEntry(3, -1); }},
      {"Illegal function call", [] { surface.SetPaletteEntry(3, Colour(64, 0, 0)); }},
      {"Illegal function call", [] { surface.SetPaletteEntry(3, Colour(0, 0, 64)); }},
      {"Illegal function call", [] { surface.SetPaletteEntry(3, 0x1000000); }},
      {"Illegal function call", [] { surface.Locate(0, 1); }},
      {"Illegal function call", [] { surface.Locate(31, 1); }},
      {"Illegal function call", [] { surface.Locate(1, 0); }},
      {"Illegal function call", [] { surface.Locate(1, 81); }},
      {"Illegal function call", [] { surface.SetWindow(5, 0, 5, 10); }},
      {"Illegal function call", [] { surface.SetWindow(0, 2, 10, 2); }},
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    surface.SelectGraphicsMode();
    ExpectFatal(calls[i].second, calls[i].first);
  }
}

TEST_F(SurfaceTest, ArgumentsAtTheirLimitsAreAccepted) {
  surface.DrawCircle(0, 0, 32767.4f, 15);  // rounds to 32767
  surface.DrawCircle(0, 0, -0.0f, 0);
  surface.SetPaletteEntry(15, Colour(63, 63, 63));
  surface.Locate(30, 80);
  surface.Locate(1, 1);
  surface.SetWindow(-1e-3f, 0, 1e-3f, 1);
  EXPECT_FALSE(runStatus.fatal);
}

}  // namespace
}  // namespace helix16::platform
