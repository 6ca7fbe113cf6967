// Common ground of the statistics tests: a fresh screen, event layer and program state for every
// test, and the text grid read back from the pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "animation/startup.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "platform/text_readback.h"
#include "stats/stats.h"

namespace helix16::testing {

inline constexpr std::string_view kShowHint = "Press <F9> to show statistics.";
inline constexpr std::string_view kHideHint = "Press <F9> to hide statistics.";

// The 80 characters of text row `row` (1..30) as its pixels show them. A cell holding anything
// other than a glyph in attribute 15 on attribute 0 reads as '\x01'.
inline std::string RowText(int row) {
  return platform::ReadTextRow(row, '\x01');
}

// `text` padded with blanks to a whole row, to compare with RowText.
inline std::string Row(std::string_view text) {
  std::string row(text);
  row.resize(platform::kTextColumns, ' ');
  return row;
}

// The text rows that hold any pixel other than attribute 0, top first.
inline std::vector<int> LitRows() {
  using namespace platform;
  std::vector<int> rows;
  for (int row = 1; row <= kTextRows; ++row) {
    bool lit = false;
    for (int y = (row - 1) * kCellHeight; y < row * kCellHeight && !lit; ++y) {
      for (int x = 0; x < kWidth && !lit; ++x) lit = surface.Pixel(x, y) != 0;
    }
    if (lit) rows.push_back(row);
  }
  return rows;
}

// One pixel at column x, row y from the top of the screen: a circle of radius 0.
inline void PutPixel(int x, int y, int attribute) {
  platform::surface.DrawCircle(static_cast<float>(x - 320), static_cast<float>(239 - y), 0,
                               attribute);
}

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    EXPECT_FALSE(platform::runStatus.fatal) << platform::runStatus.fatalMessage;
    platform::events.Reset();
  }

  // Everything as at program load, the screen in graphics mode with the start-up's window.
  static void Fresh() {
    platform::events.Reset();
    platform::keyboard.Reset();
    platform::surface.SelectGraphicsMode();
    platform::surface.SetWindow(kProgramWindow);
    ResetProgramState();
    platform::runStatus.fatal = false;
    platform::runStatus.fatalMessage.clear();
    platform::runStatus.ended = false;
  }

  // The clock synchronised long ago, `seconds` counted before the next tick.
  static void ClockAt(float seconds) {
    clockStarted = -1;
    elapsedSeconds = seconds;
  }
};

}  // namespace helix16::testing
