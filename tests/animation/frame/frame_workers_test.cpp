// Frames planned on worker threads against the one-thread frame step, side by side: the same
// start in two processes, one running FrameStep, the other FrameWorkers, with the same ticks and
// F9 presses before the same frames. After every frame the counters, the statistics, the store,
// the screen and, where a hook watches them, the safe points passed must agree bit for bit. And
// the workers end with the main loop, however it is left.
#include "animation/frame/frame_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "animation/frame/frame_step.h"
#include "animation/frame/side_by_side.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/events.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using platform::events;

using testing::Snapshot;
using testing::Threads;

Snapshot Take() {
  return testing::Take(testing::safePointsPassed);
}

class FrameWorkersTest : public testing::SideBySideFixture {
 protected:
  void SetUp() override {
    SideBySideFixture::SetUp();
    SetFrameBands(0);  // the commit on the system thread: frame_bands_test.cpp has the bands
  }
};

// One run side by side: each is a test of its own, so that the runs share the machine's cores.
struct AgreementCase {
  float count;
  int frames, workers;
  bool watched;  // a hook on every safe point, as the replay tool has
  bool moveWindow = false;
  uint64_t firstFrame = 0;
};
const AgreementCase kAgreementCases[] = {
    {1, 3000, 2, false},
    {2.5f, 1500, 3, true},    // fractional: parts of unequal counts
    {0.625f, 600, 1, false},  // particle 2 visited twice a frame
    {9.875f, 800, 4, false},  // every even particle visited twice
    {9.875f, 800, 1, false},  // the same, one worker and the system thread's own quarter
    {7, 1500, 1, true},
    {10, 1500, 2, false},
    {60, 500, 4, true},  // trailing mode
    {61, 500, 3, false},
    {99.875f, 300, 5, false},  // plain mode
    {100, 300, 1, false},
    {100, 200, 7, true},
    {99.875f, 200, 1, true},   // one worker, and a part the system thread plans itself
    {2.4375f, 800, 2, false},  // the first index ends in .75: particle 1 is never visited
    {30, 700, 2, false, true},
    {100, 400, 1, false, true},  // F9 sets a new window
    // the frames' count passes 2^32: the counts handed over wrap, the slots go on in turn
    {100, 300, 2, false, false, (uint64_t{1} << 32) - 150},
    {3, 300, 2, false, false, (uint64_t{1} << 32) - 150},
};

const char* WorkersWord(int workers) {
  return workers == 1 ? " worker" : " workers";
}

void PrintTo(const AgreementCase& c, std::ostream* os) {
  *os << c.count << " points a colour, " << c.frames << " frames, " << c.workers
      << WorkersWord(c.workers) << (c.watched ? ", watched" : "")
      << (c.moveWindow ? ", new windows" : "") << (c.firstFrame != 0 ? ", counts that wrap" : "");
}

std::string AgreementName(const ::testing::TestParamInfo<AgreementCase>& info) {
  const AgreementCase& c = info.param;
  return testing::RunName(
      c.count, c.workers, "",
      {{c.watched, "Watched"}, {c.moveWindow, "NewWindows"}, {c.firstFrame != 0, "CountsWrap"}});
}

class FrameWorkersAgreement : public FrameWorkersTest,
                              public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(FrameWorkersAgreement, WithTheOneThreadFrameFrameByFrame) {
  const AgreementCase& c = GetParam();
  Start(c.count);
  if (c.watched) WatchEverySafePoint();
  if (c.moveWindow) MoveWindowOnF9();
  // No bands: the signals are handled inside each frame.
  const auto oneThread = [](int frame) { OneThreadFrame(frame, true); };
  const auto planned = [&](auto compare) {
    SetFrameWorkers(c.workers);
    FrameEngine frames(c.firstFrame);
    EXPECT_EQ(frames.Workers(), c.workers);
    for (int frame = 1; frame <= c.frames; ++frame) {
      Signals(frame);
      frames.Step();
      AsAHandlerFindsIt(frames);  // while nothing watches, the workers keep the store
      if (!compare(frame)) return;
    }
  };
  int frame = 0;
  ASSERT_EQ(testing::SideBySide(c.frames, oneThread, planned, Take, &frame), "")
      << "frame " << frame;
  EXPECT_GT(circlesDrawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, FrameWorkersAgreement, ::testing::ValuesIn(kAgreementCases),
                         AgreementName);

// While nothing watches, the frames' store writes are made on the workers' copies; the program's
// store is the one the frames left as soon as a hook watches a frame, and when the frames end.
TEST_F(FrameWorkersTest, TheStoreIsUpToDateForAHookAndAtTheEnd) {
  constexpr int kUnwatched = 40, kMore = 25;
  struct Case {
    float count;
    int workers;
  } cases[] = {{100, 3}, {60, 2}, {99.875f, 1}, {2.375f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " points a colour, " << c.workers << WorkersWord(c.workers));
    SetUp();
    Start(c.count);
    for (int frame = 1; frame <= kUnwatched; ++frame) FrameStep();
    const Snapshot atHook = Take();
    for (int frame = 1; frame <= kMore; ++frame) FrameStep();
    const Snapshot atEnd = Take();

    SetUp();
    Start(c.count);
    static Snapshot seen;
    static bool looked;
    looked = false;
    {
      SetFrameWorkers(c.workers);
      FrameEngine frames;
      for (int frame = 1; frame <= kUnwatched; ++frame) frames.Step();
      // A hook that looks at the store once, at the first safe point of the next frame.
      events.SetSafePointHook(
          [](void*) {
            if (!looked) seen = Take();
            looked = true;
          },
          nullptr);
      frames.Step();
      events.SetSafePointHook(nullptr, nullptr);
      ASSERT_TRUE(looked);
      EXPECT_EQ(reference::StoreDifference(seen.store, atHook.store), "");
      for (int frame = 2; frame <= kMore; ++frame) frames.Step();
    }
    const Snapshot end = Take();
    EXPECT_EQ(reference::StoreDifference(end.store, atEnd.store), "");
  }
}

// F10 handled inside a committed frame unwinds out of Step; the workers go with the frames.
TEST_F(FrameWorkersTest, F10InAFrameStopsEveryWorker) {
  events.SetKeyHandler(10, QuitProgram);
  events.EnableKey(10);
  Start(100);
  const int before = Threads();
  SetFrameWorkers(3);
  bool ended = false;
  try {
    FrameEngine frames;
    EXPECT_EQ(Threads(), before + 3);
    for (int frame = 1; frame <= 1000; ++frame) {
      if (frame == 40) events.SignalKey(10);
      frames.Step();
    }
  } catch (const platform::ProgramExit& exit) {
    ended = exit.status == 0;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(framesDrawn, 39);  // frame 40's first safe point, before its count, ended it
  EXPECT_EQ(Threads(), before);
}

// Workers with a full ring sleep once their spin runs out; the end wakes them.
TEST_F(FrameWorkersTest, SleepingWorkersAreWokenToStop) {
  Start(30);
  const int before = Threads();
  SetFrameWorkers(2);
  {
    FrameEngine frames;
    frames.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frames.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Threads(), before);
  EXPECT_EQ(framesDrawn, 2);
}

TEST_F(FrameWorkersTest, WithoutWorkersTheFramesAreFrameStep) {
  Start(100);
  SetFrameWorkers(0);
  const int before = Threads();
  FrameEngine frames;
  EXPECT_EQ(frames.Workers(), 0);
  EXPECT_EQ(Threads(), before);
  frames.Step();
  EXPECT_EQ(framesDrawn, 1);
}

}  // namespace
}  // namespace helix16
