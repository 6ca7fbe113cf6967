// Frames whose crew is taken apart and made anew in other shapes as they run, and whose planners
// and band threads are held asleep at chosen frames, against the one-thread frame step side by
// side in two processes. Whichever shape makes a frame, and however late a thread is, the
// counters, the statistics, the store, the screen and what each handler found must agree bit for
// bit after every frame, and the run must end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/shape_chooser.h"
#include "animation/frame/side_by_side.h"
#include "animation/frame/stall.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/events.h"

namespace helix16 {
namespace {

using platform::events;

class FrameReshapeTest : public testing::SideBySideFixture {
 protected:
  void TearDown() override {
    frame_stall::Clear();
    SideBySideFixture::TearDown();
  }
};

struct ReshapeCase {
  const char* name;
  float count;
  int frames;
  std::vector<CrewShape> shapes;  // taken in turn, the first at the start
  int every = 0;                  // frames between reshapes; 0: none
  frame_stall::Stall stall = {};  // a thread held asleep, where one is
  bool watched = false;
  uint64_t firstFrame = 0;
};

void PrintTo(const ReshapeCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<CrewShape> kEveryKind = {{3, 2}, {2, 0}, {0, 0}, {1, 0}, {4, 4}, {2, 1}};
constexpr int kHeld = 30'000;  // microseconds a stalled thread sleeps

const ReshapeCase kReshapeCases[] = {
    {"PlainModeEveryKindInTurn", 100, 600, kEveryKind, 37},
    {"TrailingModeEveryKindInTurn", 60, 600, kEveryKind, 41},
    {"ReshapedEveryFrame", 30, 200, kEveryKind, 1},
    {"ParticleVisitedTwice", 0.625f, 400, {{1, 2}, {0, 0}, {2, 0}}, 13},
    {"CountsWrap", 100, 400, kEveryKind, 29, {}, false, (uint64_t{1} << 32) - 150},
    {"Watched", 100, 200, kEveryKind, 23, {}, true},
    {"PlannerHeld", 100, 300, {{3, 0}}, 0, {frame_stall::kPlanner, 1, 100, kHeld}},
    {"PlannerInBandsHeld", 100, 300, {{3, 3}}, 0, {frame_stall::kPlanner, 0, 100, kHeld}},
    {"BandHeld", 100, 300, {{3, 3}}, 0, {frame_stall::kBand, 2, 100, kHeld}},
    {"BandHeldWhileReshaped", 100, 300, {{3, 3}, {2, 0}}, 103, {frame_stall::kBand, 1, 100, kHeld}},
    {"PlannerHeldWhileReshaped",
     100,
     300,
     {{4, 2}, {0, 0}},
     101,
     {frame_stall::kPlanner, 3, 100, kHeld}},
};

class FrameReshapeAgreement : public FrameReshapeTest,
                              public ::testing::WithParamInterface<ReshapeCase> {};

TEST_P(FrameReshapeAgreement, WithTheOneThreadFrameAtEveryFrameEdge) {
  const ReshapeCase& c = GetParam();
  Start(c.count);
  if (c.watched) WatchEverySafePoint();
  // The shape that makes each frame: the first, then the next after every `every` frames.
  const auto shapeOf = [&](int frame) {
    return c.every == 0 ? c.shapes[0] : c.shapes[((frame - 1) / c.every) % c.shapes.size()];
  };
  // Signals come before a frame. Where bands store its circles and nothing watches, they are
  // handled at the frame's end; the frames made on the system thread handle them inside.
  const auto oneThread = [&](int frame) {
    OneThreadFrame(frame, c.watched || shapeOf(frame).bands == 0 || shapeOf(frame).workers == 0);
  };
  const auto reshaped = [&](auto compare) {
    if (c.stall.microseconds > 0) frame_stall::Set(c.stall);
    FrameEngine frames(ProgramFrameInputs(), c.shapes[0].workers, c.firstFrame, c.shapes[0].bands);
    size_t next = 1;
    for (int frame = 1; frame <= c.frames; ++frame) {
      Signals(frame);
      frames.Step();
      if (c.every > 0 && frame % c.every == 0) {
        frames.Reshape(c.shapes[next]);
        next = (next + 1) % c.shapes.size();
      }
      AsAHandlerFindsIt(frames);
      if (!compare(frame)) return;
    }
  };
  int frame = 0;
  ASSERT_EQ(testing::SideBySide(c.frames, oneThread, reshaped, TakeCounted, &frame), "")
      << "frame " << frame;
  EXPECT_GT(testing::lastLook.handlers, 0u);
  if (c.stall.microseconds > 0) {
    EXPECT_TRUE(frame_stall::Held());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FrameReshapeAgreement, ::testing::ValuesIn(kReshapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A crew one of whose planners is held asleep at every frame makes the frames far slower than the
// one-thread frame: the run's own choice sheds it, and the frames stay those of the one thread.
TEST_F(FrameReshapeTest, TheRunShedsACrewThatWaitsForAThreadOffItsCore) {
  Start(100);
  constexpr int kFrames = 4000;
  // No bands: the signals are handled inside each frame, whichever shape makes it.
  const auto oneThread = [](int frame) { OneThreadFrame(frame, true); };
  bool shed = false;
  const auto chosen = [&](auto compare) {
    frame_stall::Set({frame_stall::kPlanner, 0, 0, 2'000, true});  // every frame
    ShapeLadder ladder;
    ladder.rung[0] = {2, 0};
    ladder.rung[1] = {0, 0};
    ladder.rungs = 2;
    FrameEngine frames(ProgramFrameInputs(), ladder, 0);
    for (int frame = 1; frame <= kFrames; ++frame) {
      Signals(frame);
      frames.Step();
      shed |= frames.Workers() == 0;
      AsAHandlerFindsIt(frames);
      if (!compare(frame)) return;
    }
  };
  int frame = 0;
  ASSERT_EQ(testing::SideBySide(kFrames, oneThread, chosen, TakeCounted, &frame), "")
      << "frame " << frame;
  EXPECT_TRUE(shed);
}

}  // namespace
}  // namespace helix16
