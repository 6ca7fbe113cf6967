// Tests of the surface's text layer: which cells printing, clearing and scrolling leave in it,
// that circles never touch it, and the view that paints it over the pixels. Relies on surface.h,
// on the font (GlyphRow) for the exact cells of the view and on startup.h for the program's
// window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/startup.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace helix16::platform {
namespace {

class TextLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { surface.SelectGraphicsMode(); }

  // Row 1..30 of the layer as characters, '.' where a cell holds nothing (no '.' is printed
  // here).
  static std::string LayerRow(int row) {
    std::string text(kTextColumns, '.');
    for (int column = 1; column <= kTextColumns; ++column) {
      const TextCell cell = surface.TextAt(row, column);
      if (cell == kNoText) continue;
      EXPECT_EQ(AttributeOf(cell), kTextAttribute) << "row " << row << ", column " << column;
      text[column - 1] = CharacterOf(cell);
    }
    return text;
  }

  static std::string Padded(const std::string& text = "") {
    return text + std::string(kTextColumns - text.size(), '.');
  }
};

TEST_F(TextLayerTest, PrintingClearingAndScrolling) {
  struct Row {
    int row;
    std::string text;
  };
  struct Case {
    const char* name;
    std::function<void()> operations;
    std::vector<Row> rows;  // every other row holds nothing
  } cases[] = {
      {"a print sets each cell it writes", [] { surface.Print("FPS:"); }, {{1, "FPS:"}}},
      {"a blank printed is kept: the picture stays out of the gaps between words",
       [] {
         surface.Locate(3, 1);
         surface.Print("a b  c");
       },
       {{3, "a b  c"}}},
      {"a cell printed again takes the new character",
       [] {
         surface.Print("Press <F9> to show statistics.");
         surface.Locate(1, 1);
         surface.Print("Press <F9> to hide");
       },
       {{1, "Press <F9> to hide statistics."}}},
      {"a blank printed over a character takes its place",
       [] {
         surface.Print("12");
         surface.Locate(1, 2);
         surface.PutChar(' ');
       },
       {{1, "1 "}}},
      {"the line editor's characters are printed too",
       [] {
         surface.Locate(2, 79);
         for (char c : std::string("-5x")) surface.PutChar(c);
       },
       {{2, std::string(78, '.') + "-5"}, {3, "x"}}},
      {"a picture's cells, its leading blanks too",
       [] {
         surface.Print("FPS:");
         surface.PrintPicture(60, true);
         surface.Print("PPS:");
         surface.PrintPicture(123456, true);
       },
       {{1, "FPS:   60.00"}, {2, "PPS:%123456.00"}}},
      {"clear empties the layer",
       [] {
         surface.Print("gone");
         surface.Locate(30, 1);
         surface.Print("gone too");
         surface.Clear();
         surface.Print("new");
       },
       {{1, "new"}}},
      {"selecting the graphics mode empties it",
       [] {
         surface.Print("gone");
         surface.SelectGraphicsMode();
       },
       {}},
      {"the scroll of rows 1 to 29 moves it with the pixels; row 30 stays",
       [] {
         surface.Print("first");
         surface.Locate(2, 1);
         surface.Print("second");
         surface.Locate(29, 1);
         surface.Print("Total frames drawn:");
         surface.Locate(30, 1);
         surface.Print("bottom");
         surface.Locate(29, 20);
         surface.LineEnd();
       },
       {{1, "second"}, {28, "Total frames drawn:"}, {30, "bottom"}}},
      {"an item too long for row 29 scrolls before it is printed",
       [] {
         surface.Locate(29, 60);
         surface.Print("Total circles drawn:");
         surface.Print(12345678901.0);
       },
       {{28, std::string(59, '.') + "Total circles drawn:"}, {29, " 12345678901 "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface.SelectGraphicsMode();
    c.operations();
    for (int row = 1; row <= kTextRows; ++row) {
      std::string expected = Padded();
      for (const Row& r : c.rows)
        if (r.row == row) expected = Padded(r.text);
      EXPECT_EQ(LayerRow(row), expected) << "row " << row;
    }
  }
}

TEST_F(TextLayerTest, CirclesChangeThePixelsButNotTheLayer) {
  surface.SetWindow(kProgramWindow);
  surface.Print("FPS:   60.00");
  for (int x = -320; x < -220; x += 3) surface.DrawCircle(static_cast<float>(x), 232, 4, 7);
  EXPECT_EQ(LayerRow(1), Padded("FPS:   60.00"));
  // The pixels of the first cell no longer show its glyph; the circles ate it.
  bool eaten = false;
  for (int y = 0; y < kCellHeight && !eaten; ++y)
    for (int x = 0; x < kCellWidth; ++x) eaten = eaten || surface.Pixel(x, y) == 7;
  EXPECT_TRUE(eaten);
}

TEST_F(TextLayerTest, TheViewPaintsEveryLayerCellAsPrintedAndThePixelsElsewhere) {
  surface.SetWindow(kProgramWindow);
  surface.Locate(3, 1);
  surface.Print("Press <F9> to hide statistics.");
  // Circles over the text, one over an empty cell of the same row and one mid-screen.
  for (int x = -320; x < 0; x += 5) surface.DrawCircle(static_cast<float>(x), 200, 3, 11);
  surface.DrawCircle(100, 0, 4, 6);

  std::vector<uint8_t> pixels(kWidth * kHeight);
  std::vector<uint8_t> view(kWidth * kHeight);
  surface.CopyPixels(pixels.data());
  surface.CopyView(view.data());

  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int row = y / kCellHeight + 1;
      const int column = x / kCellWidth + 1;
      const TextCell cell = surface.TextAt(row, column);
      uint8_t expected = pixels[y * kWidth + x];
      if (cell != kNoText) {
        const bool ink =
            (GlyphRow(CharacterOf(cell), y % kCellHeight) & 0x80u >> x % kCellWidth) != 0;
        expected = ink ? kTextAttribute : 0;
      }
      ASSERT_EQ(view[y * kWidth + x], expected) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_NE(view, pixels);  // the circles did eat some of the text
}

}  // namespace
}  // namespace helix16::platform
