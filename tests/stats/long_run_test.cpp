// A long run without the long wait: the particles, the totals and the statistics clock are put
// near their limits (angles just below 65536 and past 2^21, framesDrawn and circlesDrawn just
// below 2^53, elapsedSeconds just below 2^24) and the program's frame step and handlers run on
// through them: the points keep their speed, the totals stop at 2^53 instead of going wrong, the
// clock stops at 2^24 and the time form on row 29 stays right.
#include <cmath>
#include <cstdint>
#include <string>

#include "animation/frame/frame_step.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "arithmetic/extended.h"
#include "stats_fixture.h"

namespace helix16::testing {
namespace {

using platform::events;

constexpr double kTwo53 = 9007199254740992.0;
constexpr float kTwo24 = 16777216.0f;

// The angle a point turns by in one frame, whatever whole turns were taken off.
Ext TurnedBy(float before, float after) {
  const Ext d = Ext(after) - Ext(before);
  return d - kTrueTurn * ext::rint(d / kTrueTurn);
}

// The elapsed time as row 29 writes it after " Time:", from 1 day on.
std::string DaysForm(int32_t n) {
  auto plain = [](int32_t v) { return " " + std::to_string(v) + " "; };
  return plain(n / 86400) + "/" + plain(n % 86400 / 3600) + ":" + plain(n % 3600 / 60) + ":" +
         plain(n % 60);
}

std::string Whole(double total) {
  return std::to_string(static_cast<uint64_t>(total));
}

class LongRunTest : public StatsTest {};

TEST_F(LongRunTest, EverythingNearItsLimitKeepsGoing) {
  pi = kProgramPi;
  pointsPerColor = 10;
  InitParticles();
  constexpr int kParticles = 40;
  // Odd ones pass 65536 one after another during the run, even ones start far past 2^21.
  for (int p = 1; p <= kParticles; ++p)
    particles.angle[p] =
        p % 2 == 1 ? 65536.0f - 0.25f * static_cast<float>(p) : 2097152.0f + 3.0f * p;
  framesDrawn = kTwo53 - 150;
  circlesDrawn = kTwo53 - 4000;
  ClockAt(kTwo24 - 3);
  statsVisible = 1;
  events.SetTimerHandler(1, StatsTick);
  events.EnableTimer();

  constexpr int kFrames = 400;
  constexpr int kFramesPerTick = 100;
  for (int frame = 1; frame <= kFrames; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    float before[kParticleEntries];
    for (int p = 1; p <= kParticles; ++p) before[p] = particles.angle[p];
    const double frames = framesDrawn;
    const double circles = circlesDrawn;

    FrameStep();

    // Counted up to 2^53, where adding one no longer changes a double; never past it.
    EXPECT_EQ(framesDrawn, std::min(frames + 1, kTwo53));
    EXPECT_GE(circlesDrawn, circles);
    EXPECT_LE(circlesDrawn, kTwo53);
    for (int p = 1; p <= kParticles; ++p) {
      // Each point turns by pi / 50, within the rounding of the single it is stored in.
      const float a = particles.angle[p];
      ASSERT_TRUE(a >= 0 && a <= 65536) << "particle " << p << " at angle " << a;
      const float ulp = std::nextafter(std::max(before[p], a), INFINITY) - std::max(before[p], a);
      EXPECT_NEAR(static_cast<double>(TurnedBy(before[p], a)), kProgramPi / 50, ulp / 2 + 1e-6)
          << "particle " << p << " from " << before[p] << " to " << a;
      EXPECT_LE(std::fabs(particles.radius[p]), 20) << "particle " << p;
      EXPECT_LE(std::fabs(particles.height[p]), 30) << "particle " << p;
    }

    if (frame % kFramesPerTick != 0) continue;
    // A tick between two frames, with the overlay shown.
    events.SignalTimer();
    platform::SafePoint();
    const int tick = frame / kFramesPerTick;
    EXPECT_EQ(elapsedSeconds, std::min(kTwo24 - 3 + static_cast<float>(tick), kTwo24));
    EXPECT_EQ(fps, static_cast<double>(static_cast<long double>(framesDrawn) / elapsedSeconds));
    EXPECT_EQ(pps, static_cast<double>(static_cast<long double>(circlesDrawn) / elapsedSeconds));
    // Sixteen-digit totals fill row 29, so " Time:" goes to a new line and the rows scroll.
    EXPECT_EQ(RowText(28), Row("Total frames drawn: " + Whole(framesDrawn) +
                               "  Total circles drawn: " + Whole(circlesDrawn) + " "));
    EXPECT_EQ(RowText(29), Row(" Time:" + DaysForm(static_cast<int32_t>(elapsedSeconds))));
  }
  EXPECT_EQ(framesDrawn, kTwo53);
  EXPECT_EQ(circlesDrawn, kTwo53);
  EXPECT_EQ(elapsedSeconds, kTwo24);
  EXPECT_EQ(RowText(29), Row(" Time: 194 / 4 : 20 : 16 "));
}

}  // namespace
}  // namespace helix16::testing
