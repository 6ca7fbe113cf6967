// Projection and plotting: where points land, which are in view, the radius by depth, the
// attribute's rounding, and the count of plotted circles. Expected values are worked out by hand
// from the projection x / (50 - y) x 600 and z / (50 - y) x 400 + 10.
#include "rendering/draw_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "animation/system_fixture.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using DrawPointTest = testing::SystemFixture;

TEST_F(DrawPointTest, ProjectsTestsAndSizesPoints) {
  struct Case {
    float x, y, z;
    float sx, sy;
    bool plotted;
    int radius;  // of the circle, when plotted
    const char* why;
  } cases[] = {
      {0, 0, 0, 0, 10, true, 2, "the origin: raised by 10"},
      {10, 0, 5, 120, 50, true, 2, "10/50*600, 5/50*400+10"},
      {10, -10, 30, 100, 210, true, 1, "10/60*600, 30/60*400+10"},
      // -15/35*600 = -257.142857.. and -20/35*400+10 = -218.571428.., each the nearest single.
      {-15, 15, -20, -257.142852783203125f, -218.5714263916015625f, true, 3, "near, low left"},
      {20, 20, 0, 400, 10, false, 0, "sx past the right edge"},
      {0, 0, 30, 0, 250, false, 0, "sy past the top"},
      // At depth 12.5 the divisor is 37.5: x * 16 and z * 32 / 3 + 10, exact for these x, z.
      {19.9375f, 12.5f, 0, 319, 10, false, 0, "sx exactly 319 counts as outside"},
      {-20, 12.5f, 0, -320, 10, false, 0, "sx exactly -320 counts as outside"},
      {0, 12.5f, 21.46875f, 0, 239, false, 0, "sy exactly 239 counts as outside"},
      {0, 12.5f, -23.4375f, 0, -240, false, 0, "sy exactly -240 counts as outside"},
      {19.875f, 12.5f, 0, 318, 10, true, 3, "one pixel inside the right bound"},
      {0, 12.5f, -23.25f, 0, -238, true, 3, "inside the bottom bound"},
      {0, -18, 0, 0, 10, false, 0, "depth -18 is dropped wherever it lands"},
      // 19/67.9000003814697 * 600 = 167.89396.. ; (2.1000003814697 / 10) floors to 0.
      {19, -17.9f, 0, 167.8939666748046875f, 10, true, 0, "just in front of -18: radius 0"},
      {0, -10, 0, 0, 10, true, 1, "depth -10: radius 1"},
      {0, -0.5f, 0, 0, 10, true, 1, "just behind 0: radius 1"},
      {0, 19.9f, 0, 0, 10, true, 3, "just behind 20: radius 3"},
      {0, 20, 0, 0, 10, true, 4, "depth 20: the largest radius"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::surface.Clear();
    circlesDrawn = 0;
    EXPECT_EQ(ScreenX(c.x, c.y, c.z), c.sx);
    EXPECT_EQ(ScreenY(c.x, c.y, c.z), c.sy);
    DrawPoint(c.x, c.y, c.z, 7.0f);
    EXPECT_EQ(circlesDrawn, c.plotted ? 1 : 0);
    if (c.plotted)
      EXPECT_TRUE(CircleShown(c.sx, c.sy, c.radius, 7));
    else
      EXPECT_EQ(LitPixels(), 0);
  }
}

TEST_F(DrawPointTest, ProjectionIgnoresTheOtherAxis) {
  EXPECT_EQ(ScreenX(10, 0, 5), ScreenX(10, 0, -29));
  EXPECT_EQ(ScreenY(10, 0, 5), ScreenY(-7, 0, 5));
}

TEST_F(DrawPointTest, AttributeIsRoundedToNearestTiesToEven) {
  struct Case {
    float c;
    int attribute;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {1.5f, 2}, {0.5f, 0}, {2.4f, 2}, {2.6f, 3}, {15, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    platform::surface.Clear();
    platform::surface.DrawCircle(0, 10, 2, 9);  // so that attribute 0 shows too
    DrawPoint(0, 0, 0, c.c);
    EXPECT_TRUE(CircleShown(0, 10, 2, c.attribute));
    if (c.attribute == 0) {
      EXPECT_EQ(LitPixels(), 0);  // the marker wholly painted over
    }
  }
}

TEST_F(DrawPointTest, EraseInAttributeZeroIsPlottedAndCounted) {
  platform::surface.DrawCircle(120, 50, 2, 11);
  DrawPoint(10, 0, 5, 0.0f);
  EXPECT_EQ(circlesDrawn, 1);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(DrawPointTest, EveryPlottedCircleAddsOne) {
  circlesDrawn = 41;
  DrawPoint(0, 0, 0, 3.0f);
  DrawPoint(0, 0, 30, 3.0f);  // out of view
  DrawPoint(1, 2, 3, 0.0f);
  DrawPoint(0, -18, 0, 3.0f);  // behind the view
  EXPECT_EQ(circlesDrawn, 43);
}

// The count comes before the circle: at the safe point in between, a handler sees the count
// already raised while the circle is not yet on the screen.
std::vector<std::pair<double, int>>
    seen;  // circlesDrawn and the circle's top pixel, per safe point

void Watch(void*) {
  seen.emplace_back(circlesDrawn, platform::surface.Pixel(320, 229 - 2));
}

TEST_F(DrawPointTest, CountsTheCircleBeforeDrawingIt) {
  seen.clear();
  platform::events.SetSafePointHook(Watch, nullptr);
  DrawPoint(0, 0, 0, 5.0f);
  platform::events.Reset();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::pair<double, int>{0, 0}));
  EXPECT_EQ(seen.back(), (std::pair<double, int>{1, 0}));
  EXPECT_TRUE(CircleShown(0, 10, 2, 5));
}

// A point drawn again from its kept plot (as an erase is) must pass the same safe points, count
// the circle at the same one and draw the same pixels as drawing the point afresh; the points
// straddle every bound of the view and the depth cut.
struct Trace {
  std::vector<std::pair<double, uint64_t>> steps;  // circlesDrawn and the surface generation
  std::vector<uint8_t> pixels;
};
Trace* trace = nullptr;

void Record(void*) {
  trace->steps.emplace_back(circlesDrawn, platform::surface.Generation());
}

template <typename Draw>
Trace Traced(Draw draw) {
  Trace result;
  platform::surface.Clear();
  circlesDrawn = 5;
  trace = &result;
  platform::events.SetSafePointHook(Record, nullptr);
  draw();
  platform::events.Reset();
  trace = nullptr;
  const uint64_t generation = platform::surface.Generation();
  for (auto& step : result.steps) step.second -= generation;  // relative to the end
  result.steps.emplace_back(circlesDrawn, 0);
  result.pixels.resize(platform::kWidth * platform::kHeight);
  platform::surface.CopyPixels(result.pixels.data());
  return result;
}

TEST_F(DrawPointTest, KeptPlotDrawsAsAFreshPoint) {
  // Depths around the view's cut and where the radius steps; at 12.5 sx = 16 x and
  // sy = 32 / 3 z + 10, so x = +-20, 19.9375 and z = 21.46875, -23.4375 land on the bounds.
  const float depths[] = {-18.0f, -17.99999f, -17.9f, -10.0f, 0.0f, 12.5f, 19.99999f, 20.0f};
  const float xs[] = {-20.0f, -19.99999f, -8.5f, 0.0f, 19.875f, 19.9375f, 19.93751f, 21.0f};
  const float zs[] = {-23.4375f, -23.43749f, -3.0f, 0.0f, 21.46874f, 21.46875f, 31.0f};
  int plotted = 0;
  for (const float y : depths)
    for (const float x : xs)
      for (const float z : zs) {
        SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y << " z " << z);
        const float c = 6.0f;
        const Trace fresh = Traced([&] { DrawPoint(x, y, z, c); });
        // Kept once by the double paths and once the long way, then drawn twice each.
        Plots<2> plots;
        const platform::SpotMap map = platform::surface.Spots();
        if (!plots.TryPlot(0, x, y, z, map)) plots.PlotLongWay(0, x, y, z, map);
        plots.PlotLongWay(1, x, y, z, map);
        for (int k = 0; k < 2; ++k) {
          const auto draw = [&] {
            CircleRun run;
            DrawPlot(plots, k, c, run);
            run.Settle();
          };
          const Trace again = Traced(draw);
          EXPECT_EQ(again.steps, fresh.steps);
          EXPECT_TRUE(again.pixels == fresh.pixels);
          EXPECT_TRUE(Traced(draw).pixels == fresh.pixels);
        }
        plotted += fresh.steps.back().first == 6;
      }
  EXPECT_GT(plotted, 0);
  EXPECT_LT(plotted, 8 * 8 * 7);
}

// A plot kept under a window that has since been set anew no longer has a spot that stands: it
// is drawn the long way, and must still pass the same safe points, raise the screen's change mark
// as often and draw the same pixels as the point drawn afresh under the new window.
TEST_F(DrawPointTest, KeptPlotUnderAnOldWindowDrawsAsAFreshPoint) {
  const struct {
    float x, y, z;
  } points[] = {{0, 0, 0}, {-8.5f, 12.5f, -3}, {19.875f, -10, 21.46874f}, {3, 19.99999f, 5}};
  for (const auto& p : points) {
    SCOPED_TRACE(::testing::Message() << "x " << p.x << " y " << p.y << " z " << p.z);
    platform::surface.SetWindow(kProgramWindow);
    Plots<1> plots;
    const platform::SpotMap map = platform::surface.Spots();
    if (!plots.TryPlot(0, p.x, p.y, p.z, map)) plots.PlotLongWay(0, p.x, p.y, p.z, map);
    platform::surface.SetWindow(-300, -250, 339, 229);
    const float c = 6.0f;
    const Trace fresh = Traced([&] { DrawPoint(p.x, p.y, p.z, c); });
    const Trace again = Traced([&] {
      CircleRun run;
      DrawPlot(plots, 0, c, run);
      run.Settle();
    });
    EXPECT_EQ(fresh.steps.back().first, 6);  // drawn
    EXPECT_EQ(again.steps, fresh.steps);
    EXPECT_TRUE(again.pixels == fresh.pixels);
  }
}

}  // namespace
}  // namespace helix16
