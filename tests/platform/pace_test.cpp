// Tests of the pace: the ladder the keys climb, the titles, the drift-free schedule, the wait's
// decisions on a clock the test sets, when the keys are taken, and the wait passing the safe
// point for events. Relies on pace.h, keyboard.h, events.h and program.h (runStatus).
#include "platform/pace.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"

namespace helix16::platform {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kMillisecond = 1'000'000;

int RungOfRate(int rate) {
  for (int rung = 0; rung < kPausedRung; ++rung)
    if (kPaceRates[rung] == rate) return rung;
  return -1;
}

class PaceTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Fresh(); }

  static void Fresh() {
    pace.Reset();
    events.Reset();
    keyboard.Reset();
    runStatus.mainLoopStarted.store(false);
    runStatus.ended.store(false);
  }

  // The program's keys, with the main loop running.
  static void Running() {
    pace.EnableKeys(true);
    runStatus.mainLoopStarted.store(true);
  }

  static void Keys(const std::string& keys) {
    for (char c : keys) keyboard.Press(c);
  }
};

TEST(PaceLadderTest, KeysClimbTheLadder) {
  struct Case {
    const char* keys;  // '-', '+' and ' '
    int rung;
  } cases[] = {
      {"", kUnpacedRung},
      {"+", kUnpacedRung},  // nothing faster than unpaced
      {"-", RungOfRate(10000)},
      {"------", RungOfRate(60)},
      {"-------+", RungOfRate(60)},
      {"---------", RungOfRate(1)},
      {"----------", kPausedRung},  // one slower than 1 frame a second
      {"------------", kPausedRung},
      {"----------+", RungOfRate(1)},
      {"------ ", kPausedRung},
      {"------  ", RungOfRate(60)},  // resumed where it was paused
      {"------ +", RungOfRate(60)},
      {"------ -", kPausedRung},  // slower than paused is paused still
      {"------ - ", RungOfRate(60)},
      {" ", kPausedRung},
      {"  ", kUnpacedRung},
  };
  for (const Case& c : cases) {
    PaceLadder ladder;
    for (const char* k = c.keys; *k != '\0'; ++k) {
      if (*k == '-') ladder.Slower();
      if (*k == '+') ladder.Faster();
      if (*k == ' ') ladder.TogglePause();
    }
    EXPECT_EQ(ladder.Rung(), c.rung) << "keys \"" << c.keys << "\"";
  }
}

TEST(PaceLadderTest, Titles) {
  EXPECT_EQ(PaceTitle(kUnpacedRung), "helix16");
  EXPECT_EQ(PaceTitle(RungOfRate(10000)), "helix16 - 10000 frames/s");
  EXPECT_EQ(PaceTitle(RungOfRate(60)), "helix16 - 60 frames/s");
  EXPECT_EQ(PaceTitle(RungOfRate(1)), "helix16 - 1 frames/s");
  EXPECT_EQ(PaceTitle(kPausedRung), "helix16 - paused");
}

TEST(PaceScheduleTest, FrameKBeginsAtKOverTheRateFromTheChoice) {
  struct Case {
    int rate;
    int64_t frame;
    int64_t moment;  // after a choice at 5 s
  } cases[] = {
      {60, 0, 5 * kSecond},
      {60, 1, 5 * kSecond + 16'666'666},
      {60, 2, 5 * kSecond + 33'333'333},
      {60, 3, 5 * kSecond + 50'000'000},
      {60, 60, 6 * kSecond},
      // No drift after a day of frames: still on the whole second.
      {60, 60 * 86400, (5 + 86400) * kSecond},
      {60, 60 * 86400 + 1, (5 + 86400) * kSecond + 16'666'666},
      {10000, 1, 5 * kSecond + 100'000},
      {10000, 10000 * 3600 * 24 * 365LL, (5 + 3600 * 24 * 365LL) * kSecond},
      {3000, 1, 5 * kSecond + 333'333},
      {1, 7, 12 * kSecond},
  };
  for (const Case& c : cases) {
    PaceSchedule schedule;
    schedule.Start(c.rate, 5 * kSecond);
    EXPECT_EQ(schedule.MomentOf(c.frame), c.moment) << c.rate << " frames/s, frame " << c.frame;
  }
}

TEST(PaceScheduleTest, EachFrameBegunMovesToTheNextMomentAndAChoiceStartsAgain) {
  PaceSchedule schedule;
  schedule.Start(30, 0);
  EXPECT_EQ(schedule.NextMoment(), 0);
  schedule.FrameBegun();
  EXPECT_EQ(schedule.NextMoment(), 33'333'333);
  schedule.FrameBegun();
  EXPECT_EQ(schedule.NextMoment(), 66'666'666);
  schedule.Start(100, 70 * kMillisecond);
  EXPECT_EQ(schedule.NextMoment(), 70 * kMillisecond);
  schedule.FrameBegun();
  EXPECT_EQ(schedule.NextMoment(), 80 * kMillisecond);
}

TEST_F(PaceTest, UnpacedEveryFrameBeginsAtOnce) {
  int64_t until = -1;
  EXPECT_EQ(pace.Decide(0, false, &until), PaceAction::kBeginFrame);
  EXPECT_EQ(pace.Decide(0, true, &until), PaceAction::kBeginFrame);  // events: the pass's own
  EXPECT_EQ(until, -1);
}

TEST_F(PaceTest, AtARateFramesBeginOnScheduleAndTheWaitSleepsInShortSlices) {
  Running();
  Keys("------");  // 60 frames a second
  ASSERT_EQ(pace.Rung(), RungOfRate(60));
  const int64_t t0 = 7 * kSecond;  // the moment the system thread takes the choice
  int64_t until = 0;
  struct Step {
    int64_t now;
    bool eventWaiting;
    PaceAction action;
    int64_t until;  // for kSleep
  } steps[] = {
      {t0, false, PaceAction::kBeginFrame, 0},  // frame 0 at the choice
      {t0 + 1 * kMillisecond, false, PaceAction::kSleep, t0 + 3 * kMillisecond},
      {t0 + 15 * kMillisecond, false, PaceAction::kSleep, t0 + 16'666'666},
      {t0 + 16 * kMillisecond, true, PaceAction::kPassSafePoint, 0},
      {t0 + 16'666'666, false, PaceAction::kBeginFrame, 0},  // frame 1
      // Late: frame 2's moment has passed, so it begins at once, and frame 3 keeps its moment.
      {t0 + 40 * kMillisecond, false, PaceAction::kBeginFrame, 0},
      {t0 + 41 * kMillisecond, false, PaceAction::kSleep, t0 + 43 * kMillisecond},
      {t0 + 49 * kMillisecond, false, PaceAction::kSleep, t0 + 50 * kMillisecond},
      {t0 + 50 * kMillisecond, false, PaceAction::kBeginFrame, 0},
  };
  for (const Step& step : steps) {
    until = 0;
    EXPECT_EQ(pace.Decide(step.now, step.eventWaiting, &until), step.action)
        << "at " << step.now - t0 << " ns";
    if (step.action == PaceAction::kSleep) {
      EXPECT_EQ(until, step.until) << step.now - t0;
    }
  }
}

TEST_F(PaceTest, PausedNoFrameBeginsAndResumingStartsTheScheduleAgain) {
  Running();
  Keys("---------");  // 1 frame a second
  int64_t until = 0;
  EXPECT_EQ(pace.Decide(0, false, &until), PaceAction::kBeginFrame);
  Keys(" ");
  for (int64_t now : {kSecond, 5 * kSecond, 100 * kSecond}) {
    EXPECT_EQ(pace.Decide(now, false, &until), PaceAction::kSleep);
    EXPECT_EQ(until, now + 2 * kMillisecond);
    EXPECT_EQ(pace.Decide(now, true, &until), PaceAction::kPassSafePoint);  // ticks, F9, F10
  }
  Keys(" ");
  EXPECT_EQ(pace.Decide(101 * kSecond, false, &until), PaceAction::kBeginFrame);
  EXPECT_EQ(pace.Decide(101 * kSecond + 1, false, &until), PaceAction::kSleep);
  EXPECT_EQ(pace.Decide(102 * kSecond, false, &until), PaceAction::kBeginFrame);
}

TEST_F(PaceTest, TheKeysAreTakenOnlyWhileTheMainLoopRunsInTheProgram) {
  // At the prompt every key goes to the line editor: "-5" stays the answer.
  pace.EnableKeys(true);
  Keys("-5 +=");
  int key = 0;
  std::string queued;
  while (keyboard.TryTake(&key)) queued += static_cast<char>(key);
  EXPECT_EQ(queued, "-5 +=");
  EXPECT_EQ(pace.Rung(), kUnpacedRung);

  // Where the program has not enabled them (the replay tool, the benchmark) they are typed keys.
  pace.EnableKeys(false);
  runStatus.mainLoopStarted.store(true);
  Keys("-");
  EXPECT_TRUE(keyboard.TryTake(&key));
  EXPECT_EQ(pace.Rung(), kUnpacedRung);

  // Running: the pace keys are taken, the others still queued.
  pace.EnableKeys(true);
  Keys("--x=");
  EXPECT_EQ(pace.Rung(), RungOfRate(10000));
  EXPECT_TRUE(keyboard.TryTake(&key));
  EXPECT_EQ(key, 'x');
  EXPECT_FALSE(keyboard.TryTake(&key));

  // Once the program has ended, nothing is taken.
  runStatus.ended.store(true);
  Keys(" ");
  EXPECT_EQ(pace.Rung(), RungOfRate(10000));
}

// The wait passes the safe point while it waits: a tick signalled while paused runs its handler
// there, and this handler resumes the loop, so the wait returns.
void ResumeHandler() {
  keyboard.Press(' ');
}

TEST_F(PaceTest, TheWaitDispatchesEventsAtTheSafePointAndUnpacedItPassesNone) {
  events.SetTimerHandler(1, ResumeHandler);
  events.EnableTimer();
  // Unpaced the wait is one load and a branch: a signalled tick stays for the pass's safe point.
  events.SignalTimer();
  pace.AwaitFrame();
  EXPECT_FALSE(events.Idle());
  SafePoint();
  ASSERT_TRUE(events.Idle());

  Running();
  Keys(" ");
  ASSERT_EQ(pace.Rung(), kPausedRung);
  events.SignalTimer();
  pace.AwaitFrame();  // returns only once the handler has resumed
  EXPECT_EQ(pace.Rung(), kUnpacedRung);
  EXPECT_TRUE(events.Idle());
}

}  // namespace
}  // namespace helix16::platform
