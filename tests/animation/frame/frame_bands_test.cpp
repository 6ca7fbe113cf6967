// Frames whose circles are stored in bands of the screen's rows, each by a thread of its own,
// against the one-thread frame step, side by side in two processes. While nothing but the
// handlers watches, a signal that comes before a frame is handled at that frame's end, where the
// bands have caught up: the one-thread run has the same signals handled at the same frame edge.
// After every frame the counters, the statistics, the store, the screen and what each handler
// found there must agree bit for bit; while a hook watches, every safe point stands where it
// stands without bands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/side_by_side.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "platform/events.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using platform::events;
using testing::Snapshot;

class FrameBandsTest : public testing::SideBySideFixture {};

struct BandCase {
  float count;
  int frames, workers, bands;
  bool even = false;     // bands of as many rows each, not of as many stores
  bool watched = false;  // a hook on every safe point, as the replay tool has
  bool moveWindow = false;
  uint64_t firstFrame = 0;
};
const BandCase kBandCases[] = {
    {100, 400, 2, 1},
    {100, 400, 3, 2},
    {100, 400, 4, 3, true},  // even bands: many circles across each edge
    {100, 400, 4, 4},
    {100, 400, 4, 8, true},
    {99.875f, 400, 3, 8},  // plain mode, a part of unequal count
    {60, 600, 2, 4},       // trailing mode
    {61, 600, 3, 3, true},
    {30, 800, 2, 2},
    {1, 3000, 1, 3, true},                // every circle in the middle band
    {1, 3000, 2, 8, true},                // four particles, circles across the middle edge
    {2.375f, 1500, 2, 4},                 // the first index ends in one half
    {0.625f, 800, 1, 2},                  // particle 2 visited twice a frame
    {9.875f, 1000, 4, 8, true},           // every even particle visited twice
    {2.4375f, 1000, 2, 3},                // particle 1 never visited
    {30, 800, 2, 4, false, false, true},  // F9 sets a new window
    {100, 300, 3, 4, false, true},        // watched
    {7, 1500, 2, 2, true, true},
    // the frames' count passes 2^32: the counts the threads hand each other wrap
    {100, 400, 2, 4, false, false, false, (uint64_t{1} << 32) - 150},
    {3, 700, 2, 3, true, false, false, (uint64_t{1} << 32) - 300},
};

void PrintTo(const BandCase& c, std::ostream* os) {
  *os << c.count << " points a colour, " << c.frames << " frames, " << c.workers << " workers, "
      << c.bands << (c.even ? " even" : "") << " bands" << (c.watched ? ", watched" : "")
      << (c.moveWindow ? ", new windows" : "") << (c.firstFrame != 0 ? ", counts that wrap" : "");
}

std::string BandCaseName(const ::testing::TestParamInfo<BandCase>& info) {
  const BandCase& c = info.param;
  return testing::RunName(c.count, c.workers, "Bands" + std::to_string(c.bands),
                          {{c.even, "Even"},
                           {c.watched, "Watched"},
                           {c.moveWindow, "NewWindows"},
                           {c.firstFrame != 0, "CountsWrap"}});
}

class FrameBandsAgreement : public FrameBandsTest,
                            public ::testing::WithParamInterface<BandCase> {};

TEST_P(FrameBandsAgreement, WithTheOneThreadFrameAtEveryFrameEdge) {
  const BandCase& c = GetParam();
  Start(c.count);
  if (c.watched) WatchEverySafePoint();
  if (c.moveWindow) MoveWindowOnF9();
  // Where the bands' run makes its frames on the system thread, the signals are handled inside
  // them; elsewhere at the frame's end.
  const auto oneThread = [&](int frame) {
    OneThreadFrame(frame, c.watched || testing::windowMoved);
  };
  const auto inBands = [&](auto compare) {
    SetFrameWorkers(c.workers);
    SetFrameBands(c.bands, c.even);
    FrameEngine frames(c.firstFrame);
    EXPECT_EQ(frames.Workers(), c.workers);
    EXPECT_EQ(frames.Bands(), c.bands);
    for (int frame = 1; frame <= c.frames; ++frame) {
      Signals(frame);
      frames.Step();
      AsAHandlerFindsIt(frames);
      if (!compare(frame)) return;
    }
  };
  int frame = 0;
  ASSERT_EQ(testing::SideBySide(c.frames, oneThread, inBands, TakeCounted, &frame), "")
      << "frame " << frame;
  EXPECT_GT(circlesDrawn, 0);
  EXPECT_GT(testing::lastLook.handlers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, FrameBandsAgreement, ::testing::ValuesIn(kBandCases), BandCaseName);

// F10 handled at a frame's end unwinds out of Step, once the bands have stored that frame; every
// thread goes with the frames.
TEST_F(FrameBandsTest, F10AtAFramesEndStopsEveryThread) {
  events.SetKeyHandler(10, QuitProgram);
  events.EnableKey(10);
  Start(100);
  // A thread started and ended first, so that what a first thread brings along (a sanitizer's
  // own) is there before the count.
  std::thread([] {}).join();
  const int before = testing::Threads();
  SetFrameWorkers(3);
  SetFrameBands(4);
  bool ended = false;
  try {
    FrameEngine frames;
    EXPECT_EQ(testing::Threads(), before + 3 + 3);  // the system thread stores the first band
    for (int frame = 1; frame <= 1000; ++frame) {
      if (frame == 40) events.SignalKey(10);
      frames.Step();
    }
  } catch (const platform::ProgramExit& exit) {
    ended = exit.status == 0;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(framesDrawn, 40);  // handled at the end of frame 40, after its count
  EXPECT_EQ(testing::Threads(), before);
}

// Bands and workers that have nothing to do sleep once their spin runs out; the next frame and
// the end wake them.
TEST_F(FrameBandsTest, SleepingThreadsAreWokenToGoOnAndToStop) {
  Start(30);
  const int before = testing::Threads();
  SetFrameWorkers(2);
  SetFrameBands(3);
  {
    FrameEngine frames;
    frames.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frames.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frames.CatchUp();
  }
  EXPECT_EQ(testing::Threads(), before);
  EXPECT_EQ(framesDrawn, 2);
}

// Threads ended before they first ran: each band ends at once, storing nothing.
TEST_F(FrameBandsTest, EnginesEndedAtOnceEndTheirBandsAtOnce) {
  Start(30);
  const std::vector<uint8_t> before = [] {
    std::vector<uint8_t> pixels(platform::kWidth * platform::kHeight);
    platform::surface.CopyPixels(pixels.data());
    return pixels;
  }();
  SetFrameWorkers(2);
  SetFrameBands(8, true);
  for (int run = 0; run < 100; ++run) FrameEngine frames;
  std::vector<uint8_t> after(platform::kWidth * platform::kHeight);
  platform::surface.CopyPixels(after.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(framesDrawn, 0);
}

// A circle the surface refuses ends the program where the one-thread frame ends it: its frame is
// made on the system thread, every circle before it drawn, none after.
TEST_F(FrameBandsTest, ACircleTheSurfaceRefusesEndsTheProgramAtThatCircle) {
  struct End {
    double framesDrawn = 0, circlesDrawn = 0;
    uint64_t pixels = 0;
    std::string message;
  };
  const auto run = [this](int workers) {
    Start(100);
    particles.colorGroup[200] = 7;  // an attribute past the palette
    End end;
    try {
      SetFrameWorkers(workers);
      SetFrameBands(workers > 0 ? 4 : 0);
      FrameEngine frames;
      EXPECT_EQ(frames.Bands(), workers > 0 ? 4 : 0);
      for (int frame = 1; frame <= 3; ++frame) frames.Step();
    } catch (const platform::ProgramExit&) {
      end = {framesDrawn, circlesDrawn, testing::ScreenHash(), platform::runStatus.fatalMessage};
    }
    platform::runStatus.fatal = false;
    platform::runStatus.ended.store(false);
    platform::runStatus.fatalMessage.clear();
    return end;
  };
  const End alone = run(0);
  SetUp();
  const End inBands = run(3);
  EXPECT_FALSE(alone.message.empty());
  EXPECT_EQ(inBands.message, alone.message);
  EXPECT_EQ(inBands.framesDrawn, alone.framesDrawn);
  EXPECT_EQ(inBands.circlesDrawn, alone.circlesDrawn);
  EXPECT_EQ(inBands.pixels, alone.pixels);
}

// A pace chosen with the keys: before the loop waits for a frame's moment the bands have stored
// every frame so far, so a paused or paced picture is whole.
TEST_F(FrameBandsTest, TheLoopsWaitForItsPaceFindsTheFramesStored) {
  constexpr int kFrames = 300;
  Start(100);
  const ParticleStore start = particles;
  for (int frame = 1; frame <= kFrames; ++frame) FrameStep();
  const uint64_t expected = testing::ScreenHash();

  SetUp();
  Start(100);
  ASSERT_EQ(reference::StoreDifference(particles, start), "");
  SetFrameWorkers(3);
  SetFrameBands(4);
  FrameEngine frames;
  for (int frame = 1; frame <= kFrames; ++frame) frames.Step();
  // The keys as the running program takes them (an earlier test's program may have ended).
  const bool ended = platform::runStatus.ended.exchange(false);
  const bool started = platform::runStatus.mainLoopStarted.exchange(true);
  platform::pace.EnableKeys(true);
  EXPECT_TRUE(platform::pace.Key('-'));  // the fastest paced rung: a wait of a moment at most
  platform::pace.AwaitFrame();
  EXPECT_EQ(testing::ScreenHash(), expected);
  platform::pace.Reset();
  platform::runStatus.ended.store(ended);
  platform::runStatus.mainLoopStarted.store(started);
}

// Without workers there is nothing to hand the bands, and without a window of one unit a pixel
// the circles' rows are not known ahead: both make their frames without bands.
TEST_F(FrameBandsTest, NoBandsWithoutWorkersOrAUnitWindow) {
  Start(100);
  SetFrameBands(4);
  {
    SetFrameWorkers(0);
    FrameEngine frames;
    EXPECT_EQ(frames.Bands(), 0);
  }
  platform::surface.SetWindow(-640, -480, 639, 479);
  {
    SetFrameWorkers(2);
    FrameEngine frames;
    EXPECT_EQ(frames.Workers(), 2);
    EXPECT_EQ(frames.Bands(), 0);
    frames.Step();
  }
  EXPECT_EQ(framesDrawn, 1);
}

}  // namespace
}  // namespace helix16
