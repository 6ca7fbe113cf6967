// The plan's vector pass is built for the baseline processor and for each wider vector unit; the
// widest this machine has is taken. Every path this machine can run must give the frames the
// rules give: each is run in lockstep with the plain rendition over counts of both modes, a
// fractional count and a store put near its bounds and on rounding boundaries.
#include <gtest/gtest.h>

#include <cstring>

#include "animation/frame/frame_step.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

platform::Surface plainScreen;

class PlanPathsTest : public testing::SystemFixture {
 protected:
  void TearDown() override {
    UsePlanPath(-1);
    SystemFixture::TearDown();
  }
};

::testing::AssertionResult SameAsRules(const reference::PlainRules& rules) {
  if (const std::string differs = reference::StoreDifference(particles, rules.store);
      !differs.empty())
    return ::testing::AssertionFailure() << differs << " (the program's against the rules')";
  if (framesDrawn != rules.framesDrawn || circlesDrawn != rules.circlesDrawn)
    return ::testing::AssertionFailure() << "the counters differ";
  static uint8_t program[platform::kWidth * platform::kHeight];
  static uint8_t plain[platform::kWidth * platform::kHeight];
  platform::surface.CopyPixels(program);
  plainScreen.CopyPixels(plain);
  if (std::memcmp(program, plain, sizeof program) != 0)
    return ::testing::AssertionFailure() << "the screens differ";
  return ::testing::AssertionSuccess();
}

TEST_F(PlanPathsTest, EveryPathThisMachineRunsFollowsTheRules) {
  ASSERT_GE(PlanPaths(), 1);
  // 1 to 2 a colour take the narrow blocks (up to 4 and up to 8 particles), the rest whole ones.
  const float counts[] = {1, 1.125f, 1.75f, 2, 2.375f, 15, 60, 61, 100};
  for (int path = 0; path < PlanPaths(); ++path)
    for (const float count : counts) {
      SCOPED_TRACE(::testing::Message() << PlanPathName(path) << ", " << count << " a colour");
      SetUp();
      UsePlanPath(path);
      plainScreen.SelectGraphicsMode();
      plainScreen.SetWindow(kProgramWindow);
      reference::PlainRules rules;
      rules.screen = &plainScreen;
      rules.count = pointsPerColor = count;
      rules.pi = pi;
      InitParticles();
      rules.Layout();
      // A few particles next to their bounds and at depths on the steps.
      const struct {
        int p;
        float r, a, h;
      } placed[] = {{1, 19.95f, 1.57079637f, 29.95f}, {2, -20, -1.57079637f, -30}, {3, 10, 0, 0}};
      for (const auto& q : placed) {
        particles.radius[q.p] = rules.store.radius[q.p] = q.r;
        particles.angle[q.p] = rules.store.angle[q.p] = q.a;
        particles.height[q.p] = rules.store.height[q.p] = q.h;
      }
      for (int frame = 1; frame <= 40; ++frame) {
        FrameStep();
        rules.Frame();
        ASSERT_TRUE(SameAsRules(rules)) << "frame " << frame;
      }
    }
}

}  // namespace
}  // namespace helix16
