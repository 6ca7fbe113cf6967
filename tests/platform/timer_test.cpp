// Tests of the real clock: the exact, drift-free period ends in nanoseconds, and the clock thread
// signalling the timer event and stopping. Relies on timer.h and events.h.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace helix16::platform {
namespace {

TEST(PeriodEndTest, ExactlyKPeriodsFromTheStartRounded) {
  const struct {
    int64_t ticks;
    int64_t k;
    int64_t nanoseconds;
  } cases[] = {
      {1, 1, 54925401},          // one PC-clock tick
      {18, 1, 988657221},        // the one-second period, just under a second
      {18, 2, 1977314442},       // not twice the rounded first end: 1977314441.55
      {55, 1, 3020897063},       // three seconds
      {18, 1000, 988657220776},  // 1000 x the rounded period would be 224 ns late
      {18, 1000000, 988657220776043},
      {1, 596591, 32768000000000},           // half the PIT rate in ticks: exactly 32768 s
      {1589760, 1000, 87318205738940078},    // the one-day period, 1000 days
      {18, 1000000000, 988657220776042548},  // beyond 64 bits before dividing
  };
  for (const auto& c : cases)
    EXPECT_EQ(PeriodEndNanoseconds(c.ticks, c.k), c.nanoseconds) << c.ticks << " x " << c.k;
}

class ClockThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.Reset();
    events.SetTimerHandler(1, [] { ++ticks; });
    events.EnableTimer();
    ticks = 0;
  }
  void TearDown() override { events.Reset(); }

  static inline int ticks = 0;
};

TEST_F(ClockThreadTest, SignalsTheTimerUntilStopped) {
  ClockThread clock(events);
  clock.Start(1);  // a period of one tick, about 55 ms
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ticks < 2 && std::chrono::steady_clock::now() < giveUp) {
    SafePoint();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(ticks, 2);
  clock.Stop();
  SafePoint();  // a period that ended just before Stop
  const int stoppedAt = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SafePoint();
  EXPECT_EQ(ticks, stoppedAt);
  EXPECT_TRUE(events.Idle());
}

TEST_F(ClockThreadTest, StopAndRestartDoNotWaitForThePeriodToEnd) {
  ClockThread clock(events);
  const int64_t day = Events::PeriodTicks(86400);
  clock.Start(day);
  clock.Start(day);  // replaces the first count
  clock.Stop();
  clock.Start(day);  // the destructor stops this one
  SafePoint();
  EXPECT_EQ(ticks, 0);
}

TEST_F(ClockThreadTest, ShutdownStopsTheClockThatEnablingStarted) {
  ClockThread clock(events);
  events.SetTimerDriver(&clock);
  events.SetTimerHandler(86400, [] { ++ticks; });
  events.EnableTimer();
  events.Shutdown();  // returns at once: the day-long wait is cut short
  SafePoint();
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace helix16::platform
