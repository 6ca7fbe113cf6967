// The drawing of a point, from the space to the pixels, against the reference's plain rendition of
// its rules: the projections in extended precision, the window mapping and the pixel radius by
// the extended expressions rounded with nearbyint, and the midpoint walk of the outline.
// The inputs are the ones where the faster ways could part from the rules: projections exactly
// halfway between two singles, points just beside the view's bounds, window coordinates at and
// next to halves, and circles of every radius at and beyond the edges of the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/surface.h"
#include "rendering/draw_point.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using Pixels = std::vector<uint8_t>;
constexpr int kWidth = platform::kWidth, kHeight = platform::kHeight;
constexpr float kInf = std::numeric_limits<float>::infinity();

float FromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<float> Around(float v, int steps) {
  std::vector<float> values{v};
  float below = v, above = v;
  for (int k = 0; k < steps; ++k) {
    below = std::nextafter(below, -kInf);
    above = std::nextafter(above, kInf);
    values.push_back(below);
    values.push_back(above);
  }
  return values;
}

// The rules, plainly.
using Plain = reference::PlainRules;
constexpr Plain::Window kWindow{true, kProgramWindow};

Pixels Screen() {
  Pixels pixels(kWidth * kHeight);
  platform::surface.CopyPixels(pixels.data());
  return pixels;
}

::testing::AssertionResult SamePixels(const Pixels& got, const Pixels& expected) {
  for (size_t k = 0; k < got.size(); ++k)
    if (got[k] != expected[k])
      return ::testing::AssertionFailure()
             << "pixel (" << k % kWidth << ", " << k / kWidth << ") holds " << int(got[k])
             << " instead of " << int(expected[k]);
  return ::testing::AssertionSuccess();
}

using PlottingExactness = testing::SystemFixture;

// Depths where 50 - y divides 600 or 400 evenly make the exact projection x or z times a whole
// number, often exactly halfway between two singles; extended arithmetic, whose quotient is
// rounded, then lands just to one side. For all of these, rounding the double result to a
// single lands on the other side.
TEST_F(PlottingExactness, ProjectionsHalfwayBetweenSinglesFollowExtendedArithmetic) {
  struct Case {
    uint32_t value, depth;  // x for ScreenX, z for ScreenY
    bool vertical;
  } cases[] = {
      {0xc182e093u, 0x00000000u, false}, {0x41e9631au, 0x00000000u, false},
      {0xc174da74u, 0x41a00000u, false}, {0xc1aaad36u, 0x41a00000u, false},
      {0xc1ad1616u, 0xc1200000u, false}, {0x4184a2b6u, 0xc1200000u, false},
      {0xc1d9410fu, 0x40a00000u, false}, {0xc17652ddu, 0x40a00000u, false},
      {0xc17c4899u, 0x41a00000u, true},  {0xc17fb709u, 0x41a00000u, true},
      {0xc1708d51u, 0xc1200000u, true},  {0xc17de1d1u, 0xc1200000u, true},
      {0xc1c92d6au, 0x41200000u, true},  {0xc1a007d2u, 0x41200000u, true},
  };
  for (const Case& c : cases) {
    const float v = FromBits(c.value), y = FromBits(c.depth);
    SCOPED_TRACE(::testing::Message() << (c.vertical ? "z " : "x ") << v << ", depth " << y);
    const float expected = c.vertical ? Plain::ScreenY(y, v) : Plain::ScreenX(v, y);
    const float got = c.vertical ? ScreenY(0, y, v) : ScreenX(v, y, 0);
    EXPECT_TRUE(SameBits(got, expected)) << got << " instead of " << expected;
    const double inDouble =
        c.vertical ? double(v) / (50 - double(y)) * 400 + 10 : double(v) / (50 - double(y)) * 600;
    EXPECT_NE(float(inDouble), expected) << "double would have been right";
  }
  // All halfway cases of x at depth 0, where ScreenX is 12 x, and of z, where ScreenY is 8 z + 10.
  std::mt19937 random(37);
  std::uniform_real_distribution<float> coordinates(-30, 30);
  for (int k = 0; k < 400000; ++k) {
    const float v = coordinates(random);
    for (float y : {0.0f, 20.0f, -10.0f, 10.0f, 2.0f}) {
      ASSERT_TRUE(SameBits(ScreenX(v, y, 0), Plain::ScreenX(v, y))) << v << ", " << y;
      ASSERT_TRUE(SameBits(ScreenY(0, y, v), Plain::ScreenY(y, v))) << v << ", " << y;
    }
  }
}

TEST_F(PlottingExactness, ProjectionsOfAnyPointFollowExtendedArithmetic) {
  std::mt19937 random(41);
  std::uniform_real_distribution<float> coordinate(-40, 40), depth(-20, 20);
  std::uniform_int_distribution<uint32_t> bits;
  for (int k = 0; k < 400000; ++k) {
    float x = coordinate(random), y = depth(random), z = coordinate(random);
    if (k % 16 == 0) x = FromBits(bits(random));  // any magnitude, NaN and infinities too
    if (k % 16 == 1) z = FromBits(bits(random));
    if (k % 64 == 2) y = FromBits(bits(random));
    const float sx = ScreenX(x, y, z), sy = ScreenY(x, y, z);
    const float px = Plain::ScreenX(x, y), py = Plain::ScreenY(y, z);
    ASSERT_TRUE(SameBits(sx, px) || (std::isnan(sx) && std::isnan(px))) << x << ", " << y;
    ASSERT_TRUE(SameBits(sy, py) || (std::isnan(sy) && std::isnan(py))) << y << ", " << z;
  }
  EXPECT_TRUE(std::signbit(ScreenX(-0.0f, 3, 0)));
  EXPECT_TRUE(std::signbit(ScreenX(0.0f, 60, 0)));  // beyond the viewer the divisor is negative
}

TEST_F(PlottingExactness, PointsBesideTheViewBoundsArePlottedByTheRules) {
  // At depth 20 the divisor is 30: sx = 20 x and sy = 40 z / 3 + 10, so the bounds 319, -320,
  // 239 and -240 lie at x = 15.95, x = -16, z = 17.175 and z = -18.75. Depth -18 is the fifth.
  std::vector<float> xs = Around(15.95f, 4), zs = Around(17.175f, 4);
  for (float v : Around(-16, 4)) xs.push_back(v);
  for (float v : Around(-18.75f, 4)) zs.push_back(v);
  struct Point {
    float x, y, z;
  };
  std::vector<Point> points;
  for (float x : xs) points.push_back({x, 20, 0});
  for (float z : zs) points.push_back({0, 20, z});
  for (float y : Around(-18, 4)) points.push_back({1, y, 1});
  // Window points at halves and beside them: ties to even, both ways.
  for (float x : Around(1.375f, 2)) points.push_back({x, 0, 0});   // sx 16.5, column 336.5
  for (float z : Around(0.0625f, 2)) points.push_back({0, 0, z});  // sy 10.5, row 228.5
  for (float x : Around(-1.375f, 2)) points.push_back({x, 0, -0.0625f});

  Pixels expected(kWidth * kHeight);
  // DrawPoint by the rules, its circles drawn by the rules too, on `expected`.
  Plain plain;
  plain.circlesDrawn = circlesDrawn;
  plain.circleContext = &expected;
  plain.circle = [](float sx, float sy, float radius, int attribute, void* context) {
    Plain::Circle(static_cast<Pixels*>(context)->data(), kWindow, sx, sy, radius, attribute);
  };
  float attribute = 1;
  for (const Point& p : points) {
    SCOPED_TRACE(::testing::Message() << "(" << p.x << ", " << p.y << ", " << p.z << ")");
    attribute = attribute >= 15 ? 1 : attribute + 1;
    DrawPoint(p.x, p.y, p.z, attribute);
    plain.DrawPoint(p.x, p.y, p.z, attribute);
    ASSERT_EQ(circlesDrawn, plain.circlesDrawn);
    ASSERT_TRUE(SamePixels(Screen(), expected));
  }
}

// Singles to map: around every whole and half window coordinate, the very small, the edges of
// the double shortcut (2^23) and of the clamp (2^24), the huge, the infinities and NaN, and a
// spread of others.
std::vector<float> Coordinates() {
  std::vector<float> values;
  for (int k = -660; k <= 660; ++k)
    for (float v : Around(0.5f * k, 4)) values.push_back(v);
  for (float edge : {0x1p23f, -0x1p23f, 0x1p24f, -0x1p24f, 0x1p24f + 640, -0x1p24f - 640})
    for (float v : Around(edge, 4)) values.push_back(v);
  for (float v : {0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1p-20f, -0x1p-20f, 1e-30f, -1e-30f, 1e30f,
                  -1e30f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()})
    values.push_back(v);
  std::mt19937 random(43);
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<float> window(-400, 400);
  std::uniform_int_distribution<int> exponent(-149, -10);
  for (int k = 0; k < 200000; ++k) {
    values.push_back(FromBits(bits(random)));
    values.push_back(window(random));
    values.push_back(std::ldexp(window(random) / 400, exponent(random)));  // tiny, any sign
  }
  return values;
}

constexpr Plain::Window kWindows[] = {
    kWindow,
    {false, {0, 0, 0, 0}},                 // none: physical pixels
    {true, {0, 0, 319.5f, 239.5f}},        // half a unit a pixel
    {true, {-100.25f, -50, 100, 50.75f}},  // neither scale whole
    // the program's columns, other rows
    {true, {kProgramWindow.x1, kProgramWindow.y1, kProgramWindow.x2, kProgramWindow.y2 + 1}},
};

void Select(const Plain::Window& w) {
  platform::surface.SelectGraphicsMode();
  if (w.set) platform::surface.SetWindow(w.corners);
}

TEST_F(PlottingExactness, WindowMappingFollowsTheExtendedExpression) {
  const std::vector<float> values = Coordinates();
  for (const Plain::Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message()
                 << "window " << w.corners.x1 << ", " << w.corners.y1 << ", " << w.corners.x2
                 << ", " << w.corners.y2 << (w.set ? "" : " (none)"));
    Select(w);
    for (float v : values) {
      ASSERT_EQ(platform::surface.MapX(v), Plain::Column(w, v)) << "x " << v;
      ASSERT_EQ(platform::surface.MapY(v), Plain::Row(w, v)) << "y " << v;
    }
  }
}

TEST_F(PlottingExactness, CirclesSetTheWalksPixelsInEveryWindow) {
  // Radii around the whole ones and the halves that round to them, beyond the small ones drawn
  // unrolled; centres all over the screen and past its edges, at halves and beside them.
  std::vector<float> radii;
  for (float r : {0.0f, 0.49f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 5.0f, 7.25f,
                  12.0f, 40.0f})
    for (float v : Around(r, 1))
      if (v >= 0) radii.push_back(v);
  std::mt19937 random(47);
  std::uniform_real_distribution<float> across(-360, 360), upDown(-280, 280), anyRadius(0, 15);
  std::uniform_int_distribution<int> attributes(0, 15), halves(-700, 700);
  for (const Plain::Window& w : kWindows) {
    SCOPED_TRACE(::testing::Message()
                 << "window " << w.corners.x1 << ", " << w.corners.y1 << ", " << w.corners.x2
                 << ", " << w.corners.y2 << (w.set ? "" : " (none)"));
    Select(w);
    Pixels expected(kWidth * kHeight);
    for (int k = 0; k < 6000; ++k) {
      float x = across(random), y = upDown(random);
      if (k % 4 == 0) x = 0.5f * halves(random);
      if (k % 4 == 1) y = std::nextafter(0.5f * halves(random), k % 8 < 4 ? kInf : -kInf);
      if (!w.set) x += 320, y += 240;  // physical pixels: around the screen too
      const float radius = k % 3 == 0 ? anyRadius(random) : radii[k % radii.size()];
      const int attribute = attributes(random);
      platform::surface.DrawCircle(x, y, radius, attribute);
      Plain::Circle(expected.data(), w, x, y, radius, attribute);
      if (k % 50 == 49) {
        ASSERT_TRUE(SamePixels(Screen(), expected))
            << "after circle " << k << ": (" << x << ", " << y << ") radius " << radius;
      }
    }
    ASSERT_TRUE(SamePixels(Screen(), expected));
  }
}

}  // namespace
}  // namespace helix16
