// The frame step, case by case: the visiting order and range, the erase slot of each mode, the
// reflections at the bounds, the shade, drawing order, and the angle's reduction past 65536.
// Particles are mostly set up by hand; the ones a case does not look at are parked behind depth
// -18, where nothing is plotted.
#include "animation/frame/frame_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using testing::kProgramPi;

class FrameStepTest : public testing::SystemFixture {
 protected:
  // Entries 1..4 x count not kept: radius 20 at angle -pi/2, that is depth -20, standing still
  // but for the angle, which takes some seven frames to bring them into view.
  static void ParkAllBut(float count, int keep) {
    for (int p = 1; p <= 4 * count; ++p) {
      if (p == keep) continue;
      particles.radius[p] = 20;
      particles.angle[p] = float(-std::numbers::pi / 2);
      particles.height[p] = 0;
      particles.radiusStep[p] = 0;
      particles.heightStep[p] = 0;
    }
  }

  // Entry p at the polar position (r, a, h), with steps and colour group.
  static void Place(int p, float r, float a, float h, float rStep, float hStep, float group) {
    particles.radius[p] = r;
    particles.angle[p] = a;
    particles.height[p] = h;
    particles.radiusStep[p] = rStep;
    particles.heightStep[p] = hStep;
    particles.colorGroup[p] = group;
  }

  static float NextAngle(float a) { return float((long double)a + (long double)kProgramPi / 50); }
};

TEST_F(FrameStepTest, WithoutParticlesAFrameOnlyCounts) {
  for (float count : {0.24f, 0.0f, -3.0f}) {
    SCOPED_TRACE(count);
    ResetProgramState();
    pi = kProgramPi;
    pointsPerColor = count;
    particles.angle[1] = 5;
    FrameStep();
    FrameStep();
    EXPECT_EQ(framesDrawn, 2);
    EXPECT_EQ(circlesDrawn, 0);
    EXPECT_EQ(particles.angle[1], 5);  // not visited
    EXPECT_EQ(LitPixels(), 0);
  }
}

TEST_F(FrameStepTest, FirstFrameOfCountOne) {
  pointsPerColor = 1;
  InitParticles();
  FrameStep();
  EXPECT_EQ(framesDrawn, 1);
  EXPECT_EQ(circlesDrawn, 8);  // four erases at the origin, four draws
  // Particle 1: radius 0.5 + 0.10100000351667404, angle 0.17452777922153473 + pi / 50 (pi / 50
  // = 0.06282999992370605 in extended), height 0.25 + 0.10010000318288803, each rounded once.
  EXPECT_EQ(particles.radius[1], 0.6010000109672546f);
  EXPECT_EQ(particles.angle[1], 0.23735778033733368f);
  EXPECT_EQ(particles.height[1], 0.35010001063346863f);
  EXPECT_EQ(particles.radiusStep[1], 0.10100000351667404f);
  EXPECT_EQ(particles.history[1][0][1], 0.5f);
  EXPECT_EQ(particles.history[1][1][1], 0.17452777922153473f);
  EXPECT_EQ(particles.history[1][2][1], 0.25f);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(particles.history[2][c][1], 0);  // shifted in: slot 1's zeros
  // The drawn images, at depth r sin a just in front of 0, in the second shade of each group:
  // (r cos a / (50 - y) x 600, 0.25 / (50 - y) x 400 + 10) for r = 0.5, 1, 1.5, 2.
  EXPECT_TRUE(CircleShown(5.919129848480225f, 12.00347900390625f, 2, 1));
  EXPECT_TRUE(CircleShown(11.858887672424316f, 12.006970405578613f, 2, 5));
  EXPECT_TRUE(CircleShown(17.81938362121582f, 12.010473251342773f, 2, 9));
  EXPECT_TRUE(CircleShown(23.80072021484375f, 12.013988494873047f, 2, 13));
}

struct ModeCase {
  float count;
  bool trailing;
};
constexpr ModeCase kModes[] = {{1, true}, {60, true}, {61, false}};

TEST_F(FrameStepTest, FirstFramesEraseAtTheOrigin) {
  // The history starts at zeros, read as the origin: a radius-2 circle at the window point
  // (0, 10), in attribute 0 and counted, once per particle. Trailing mode reads slot 2, which the
  // first shift fills with slot 1's zeros, so there it happens in the first two frames.
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.count);
    ResetProgramState();
    pi = kProgramPi;
    pointsPerColor = mode.count;
    InitParticles();
    ParkAllBut(mode.count, 0);
    const double particles = 4 * mode.count;
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE(frame);
      platform::surface.DrawCircle(0, 10, 2, 9);
      const double before = circlesDrawn;
      FrameStep();
      const bool erasesOrigin = frame == 1 || (frame == 2 && mode.trailing);
      EXPECT_EQ(circlesDrawn - before, erasesOrigin ? particles : 0);
      EXPECT_EQ(LitPixels() == 0, erasesOrigin);
    }
  }
}

TEST_F(FrameStepTest, TrailingModeKeepsTwoImagesPlainModeOne) {
  // Particle 1 rises by 6 a frame from height 6 at radius 0: frame k draws it at (0, 10 + 48k),
  // in attribute 1 (depth 0, grey).
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.count);
    ResetProgramState();
    platform::surface.Clear();
    pi = kProgramPi;
    pointsPerColor = mode.count;
    InitParticles();
    ParkAllBut(mode.count, 1);
    Place(1, 0, 0, 6, 0, 6, 0);
    for (int frame = 1; frame <= 4; ++frame) {
      FrameStep();
      for (int image = 1; image <= frame; ++image) {
        const bool kept = image == frame || (mode.trailing && image == frame - 1);
        SCOPED_TRACE(::testing::Message() << "frame " << frame << ", image " << image);
        EXPECT_EQ(CircleShown(0, 10 + 48 * image, 2, 1), kept);
      }
    }
    // Slot 2 holds the height drawn in frame 3 in trailing mode; plain mode never touches it.
    EXPECT_EQ(particles.history[2][2][1], mode.trailing ? 18 : 0);
  }
}

TEST_F(FrameStepTest, ReflectsOntoTheBoundNotPastIt) {
  struct Case {
    bool isRadius;
    float start, step;
    float value[3], stepAfter[3];  // after frames 1, 2, 3
  } cases[] = {
      // Landing exactly on the bound is not a reflection; passing it sets the bound.
      {true, 19.5f, 0.5f, {20, 20, 19.5f}, {0.5f, -0.5f, -0.5f}},
      {true, -19.5f, -0.5f, {-20, -20, -19.5f}, {-0.5f, 0.5f, 0.5f}},
      {false, 29.5f, 0.5f, {30, 30, 29.5f}, {0.5f, -0.5f, -0.5f}},
      {false, -29.5f, -0.5f, {-30, -30, -29.5f}, {-0.5f, 0.5f, 0.5f}},
      // The overshoot is not carried back inside.
      {true, 19.75f, 0.5f, {20, 19.5f, 19}, {-0.5f, -0.5f, -0.5f}},
      {false, -29.75f, -0.5f, {-30, -29.5f, -29}, {0.5f, 0.5f, 0.5f}},
      // A radius passes through 0 unreflected.
      {true, 0.25f, -0.5f, {-0.25f, -0.75f, -1.25f}, {-0.5f, -0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.isRadius ? "radius " : "height ") << c.start);
    ResetProgramState();
    pi = kProgramPi;
    pointsPerColor = 0.25f;  // one particle, index 1
    if (c.isRadius)
      Place(1, c.start, 0, 0, c.step, 0, 0);
    else
      Place(1, 0, 0, c.start, 0, c.step, 0);
    for (int frame = 0; frame < 3; ++frame) {
      FrameStep();
      EXPECT_EQ(c.isRadius ? particles.radius[1] : particles.height[1], c.value[frame])
          << "frame " << frame + 1;
      EXPECT_EQ(c.isRadius ? particles.radiusStep[1] : particles.heightStep[1], c.stepAfter[frame])
          << "frame " << frame + 1;
    }
  }
}

TEST_F(FrameStepTest, ShadeFollowsDepthAndGroup) {
  // At the single nearest to pi / 2 the sine is 1 - 1e-15, so the depth is the radius itself,
  // and the point lies on the depth axis: the window point (0, 10).
  const float towardViewer = float(std::numbers::pi / 2);
  struct Case {
    float depth, group;
    int attribute, dotRadius;
  } cases[] = {
      {-12, 0, 1, 0},   {-0.5f, 0, 1, 1}, {0, 0, 1, 2},     {4.99f, 0, 1, 2}, {5, 0, 2, 2},
      {9.99f, 0, 2, 2}, {10, 0, 3, 3},    {19.5f, 0, 3, 3}, {-0.5f, 1, 4, 1}, {0, 1, 5, 2},
      {12, 2, 11, 3},   {5, 3, 14, 2},    {-12, 3, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << ", group " << c.group);
    ResetProgramState();
    pi = kProgramPi;
    platform::surface.Clear();
    pointsPerColor = 0.25f;
    Place(1, c.depth, towardViewer, 0, 0, 0, c.group);
    FrameStep();
    EXPECT_TRUE(CircleShown(0, 10, c.dotRadius, c.attribute));
  }
}

TEST_F(FrameStepTest, LowerIndexIsDrawnOnTop) {
  pointsPerColor = 0.5f;  // visits 2, then 1
  Place(2, 0, 0, 6, 0, 0, 3);
  Place(1, 0, 0, 6, 0, 0, 2);
  FrameStep();
  EXPECT_TRUE(CircleShown(0, 58, 2, 9));  // particle 1's attribute over particle 2's 13
}

TEST_F(FrameStepTest, FractionalCountIsNotRoundedFirst) {
  // 4 x 2.3 = 9.2: the index takes 9.2, 8.2, .., 1.2, which round to 9 down to 1.
  pointsPerColor = 2.3f;
  InitParticles();
  particles.angle[10] = 7;  // beyond the visited range
  float before[11];
  for (int p = 0; p <= 10; ++p) before[p] = particles.angle[p];
  FrameStep();
  for (int p = 1; p <= 9; ++p) EXPECT_EQ(particles.angle[p], NextAngle(before[p])) << p;
  EXPECT_EQ(particles.angle[0], 0);
  EXPECT_EQ(particles.angle[10], 7);
  EXPECT_EQ(circlesDrawn, 18);
}

TEST_F(FrameStepTest, UnfilledEntriesStayAtTheOrigin) {
  // 0.5 visits 2 and 1, which the layout leaves at zero: both erase and draw at (0, 10), the
  // draws in attribute 1; only the angles move.
  pointsPerColor = 0.5f;
  InitParticles();
  for (int frame = 0; frame < 2; ++frame) FrameStep();
  EXPECT_EQ(circlesDrawn, 8);
  EXPECT_TRUE(CircleShown(0, 10, 2, 1));
  EXPECT_EQ(LitPixels(), 12);  // the one circle of radius 2
  EXPECT_EQ(particles.radius[1], 0);
  EXPECT_EQ(particles.height[2], 0);
  EXPECT_EQ(particles.angle[2], NextAngle(NextAngle(0)));
}

TEST_F(FrameStepTest, EraseFollowsTheHistory) {
  // Whatever slot 2 holds is what the erase paints over, even when it was never drawn.
  pointsPerColor = 0.25f;
  Place(1, 0, 0, 0, 0, 0, 0);
  particles.history[2][0][1] = 0;
  particles.history[2][1][1] = 1;
  particles.history[2][2][1] = 6;  // radius 0, height 6: the window point (0, 58)
  platform::surface.DrawCircle(0, 58, 2, 9);
  FrameStep();
  EXPECT_FALSE(CircleShown(0, 58, 2, 9));
  EXPECT_TRUE(CircleShown(0, 10, 2, 1));
  EXPECT_EQ(LitPixels(), 12);
}

TEST_F(FrameStepTest, AngleIsReducedOnlyPast65536) {
  // Up to 65536 the sum is rounded as it is, in steps of 1/256 there; the first sum whose
  // single passes 65536 (65536 + 0.06282999992370605) is taken back by 10430 true turns:
  // 65536.06282999992 - 10430 x 2 pi = 2.44007611274719.. .
  pointsPerColor = 0.25f;
  Place(1, 1, 65535.875f, 0, 0, 0, 0);
  const float expected[] = {65535.9375f, 65536, 2.4400761127471924f,
                            NextAngle(2.4400761127471924f)};
  for (float a : expected) {
    FrameStep();
    EXPECT_EQ(particles.angle[1], a);
  }
  // Below the limit nothing changes, far from it too.
  Place(1, 1, 1000.5f, 0, 0, 0, 0);
  FrameStep();
  EXPECT_EQ(particles.angle[1], 1000.5628051757812f);
}

TEST_F(FrameStepTest, AngleKeepsItsSpeedPastTwoToThe21) {
  // Left alone, 2^21 + 0.5 + pi / 50 would round back to 2^21 + 0.5 and the point would stop.
  pointsPerColor = 0.25f;
  const float start = 2097152.5f;
  Place(1, 1, start, 0, 0, 0, 0);
  FrameStep();
  // Reduced by true turns: the same direction as the unreduced sum, within a single's rounding.
  const long double sum = (long double)start + (long double)kProgramPi / 50;
  EXPECT_GE(particles.angle[1], 0);
  EXPECT_LT(particles.angle[1], 2 * std::numbers::pi);
  EXPECT_NEAR(std::sin((long double)particles.angle[1]), std::sin(sum), 1e-6);
  EXPECT_NEAR(std::cos((long double)particles.angle[1]), std::cos(sum), 1e-6);
  for (int frame = 0; frame < 100; ++frame) {
    const float before = particles.angle[1];
    FrameStep();
    EXPECT_NEAR(particles.angle[1] - before, kProgramPi / 50, 1e-6);
  }
}

TEST_F(FrameStepTest, CountPastTheStoreStaysInsideIt) {
  // Refused at start; run anyway, indices past 400 are skipped.
  pointsPerColor = 101;
  InitParticles();
  const float angle400 = particles.angle[400];
  FrameStep();
  EXPECT_EQ(framesDrawn, 1);
  EXPECT_EQ(particles.angle[400], NextAngle(angle400));
  EXPECT_EQ(particles.angle[0], 0);
}

}  // namespace
}  // namespace helix16
