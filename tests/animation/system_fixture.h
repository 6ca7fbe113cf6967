// A fresh system for each test: graphics mode with the program's window, every variable at 0,
// events idle, and pi as the start-up sets it. Helpers read circles back off the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "animation/startup.h"
#include "platform/events.h"
#include "platform/surface.h"

namespace helix16::testing {

using helix16::kProgramPi;

class SystemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::events.Reset();
    platform::surface.SelectGraphicsMode();
    platform::surface.SetWindow(kProgramWindow);
    ResetProgramState();
    pi = kProgramPi;
  }
  void TearDown() override { platform::events.Reset(); }

  // The pixel under a window point.
  static int PixelAt(float wx, float wy) {
    return platform::surface.Pixel(platform::surface.MapX(wx), platform::surface.MapY(wy));
  }

  // The pixel at a column and row, or -1 off the screen.
  static int PixelOrNone(int column, int row) {
    if (column < 0 || column >= platform::kWidth || row < 0 || row >= platform::kHeight) return -1;
    return platform::surface.Pixel(column, row);
  }

  // Whether the outline of radius r about the window point (sx, sy) is on the screen in the
  // attribute: those of its four extreme pixels that are on the screen hold it, and the pixels
  // just outside and just inside its top do not (the centre is the one pixel of radius 0). In
  // attribute 0, the background's, only the extremes can tell.
  static ::testing::AssertionResult CircleShown(float sx, float sy, int r, int attribute) {
    const int cx = platform::surface.MapX(sx);
    const int cy = platform::surface.MapY(sy);
    const int extremes[4][2] = {{cx, cy - r}, {cx, cy + r}, {cx - r, cy}, {cx + r, cy}};
    for (const auto& xy : extremes) {
      const int found = PixelOrNone(xy[0], xy[1]);
      if (found == -1) continue;
      if (found != attribute)
        return ::testing::AssertionFailure() << "pixel (" << xy[0] << ", " << xy[1] << ") holds "
                                             << found << ", not " << attribute;
    }
    if (attribute == 0) return ::testing::AssertionSuccess();
    if (PixelOrNone(cx, cy - r - 1) == attribute)
      return ::testing::AssertionFailure() << "the circle is larger than radius " << r;
    if (r > 0 && PixelOrNone(cx, cy - r + 1) == attribute)
      return ::testing::AssertionFailure() << "the circle is smaller than radius " << r;
    return ::testing::AssertionSuccess();
  }

  // Pixels not of attribute 0.
  static int LitPixels() {
    std::vector<uint8_t> pixels(platform::kWidth * platform::kHeight);
    platform::surface.CopyPixels(pixels.data());
    int lit = 0;
    for (uint8_t p : pixels) lit += p != 0;
    return lit;
  }
};

}  // namespace helix16::testing
