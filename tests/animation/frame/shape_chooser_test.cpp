// The shape chooser on a simulated machine: each rung of a ladder makes frames at a rate that
// other programs' load changes over time, the looks come as the chooser asks for them, and every
// reshape costs a moment. What the frames reach each second is held against the fastest rung of
// that second.
#include "animation/frame/shape_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "animation/frame/frame_workers.h"

namespace helix16 {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kReshape = 300'000;  // a crew taken apart and made anew

// Frames a second of each rung, idle and under the load of the seconds [loadFrom, loadTo).
struct Machine {
  const char* name;
  std::vector<double> idle, loaded;
  double loadFrom = 0, loadTo = 0;  // seconds
  double Rate(int rung, int64_t t) const {
    const double s = static_cast<double>(t) / kSecond;
    return (s >= loadFrom && s < loadTo ? loaded : idle)[static_cast<size_t>(rung)];
  }
  double Best(int64_t t) const {
    double best = 0;
    for (size_t k = 0; k < idle.size(); ++k) best = std::max(best, Rate(static_cast<int>(k), t));
    return best;
  }
};

std::ostream& operator<<(std::ostream& os, const Machine& m) {
  return os << m.name;
}

// The frames made in each whole second of a run of `seconds`, and the reshapes.
struct SimulatedRun {
  std::vector<double> frames;
  int reshapes = 0;
  int lastRung = 0;
};

SimulatedRun Simulate(const Machine& machine, int seconds, bool steady = true) {
  ShapeChooser chooser(static_cast<int>(machine.idle.size()), 0);
  SimulatedRun run;
  run.frames.assign(static_cast<size_t>(seconds), 0);
  int64_t t = 0;
  while (t < seconds * kSecond) {
    const uint32_t frames = chooser.LookEvery();
    const double rate = machine.Rate(chooser.Rung(), t);
    t += static_cast<int64_t>(frames * 1e9 / rate);
    if (t >= seconds * kSecond) break;
    run.frames[static_cast<size_t>(t / kSecond)] += frames;
    if (chooser.Look(t, frames, steady)) {
      ++run.reshapes;
      t += kReshape;
      chooser.Started(t);
    }
  }
  run.lastRung = chooser.Rung();
  return run;
}

// The own choice on 15 cores, then fewer cores' choices, the commit without bands, one planner,
// the one-thread frame: rates as measured at 100 points a colour.
const std::vector<double> kIdle = {540e3, 420e3, 350e3, 300e3, 160e3, 165e3};
const std::vector<double> kTwelveLoops = {1.1e3, 2e3, 40e3, 125e3, 140e3, 150e3};
const std::vector<double> kThreeLoops = {300e3, 380e3, 330e3, 298e3, 150e3, 165e3};

class ShapeChooserRuns : public ::testing::TestWithParam<Machine> {};

// Each second but the first (which holds the start's sweep) at least 0.9 of the fastest rung's,
// and the first at least 0.85; on an idle machine at least 0.98 every second. A second in which
// the load starts or ends is not held.
TEST_P(ShapeChooserRuns, KeepCloseToTheFastestRungEverySecond) {
  const Machine& machine = GetParam();
  const int seconds = 12;
  const SimulatedRun run = Simulate(machine, seconds);
  const bool idle = machine.idle == machine.loaded;
  for (int s = 0; s < seconds; ++s) {
    if (!idle && (s == static_cast<int>(machine.loadFrom) || s == static_cast<int>(machine.loadTo)))
      continue;
    const double best = machine.Best(s * kSecond + kSecond / 2);
    const double least = machine.idle == kIdle && idle ? 0.98 : s == 0 ? 0.85 : 0.9;
    EXPECT_GE(run.frames[static_cast<size_t>(s)], least * best) << "second " << s;
  }
}

const Machine kMachines[] = {
    {"Idle", kIdle, kIdle},
    {"TwelveLoopsThroughout", kTwelveLoops, kTwelveLoops},
    {"ThreeLoopsThroughout", kThreeLoops, kThreeLoops},
    {"TwelveLoopsFrom3To7", kIdle, kTwelveLoops, 3, 7},
    {"ThreeLoopsFrom3To7", kIdle, kThreeLoops, 3, 7},
    {"TwelveLoopsBeforeIdle", kTwelveLoops, kIdle, 5, 100},
};

INSTANTIATE_TEST_SUITE_P(Machines, ShapeChooserRuns, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeChooser, AnIdleMachineKeepsTheFirstRungAndSweepsRarely) {
  const SimulatedRun run = Simulate({"Idle", kIdle, kIdle}, 12);
  EXPECT_EQ(run.lastRung, 0);
  // The start's sweep and a few more, further apart each time: two reshapes a rung tried.
  EXPECT_LE(run.reshapes, 2 * 5 * 5);
}

TEST(ShapeChooser, PacedOrWatchedFramesAreNotMeasured) {
  const SimulatedRun run = Simulate({"TwelveLoops", kTwelveLoops, kTwelveLoops}, 3, false);
  EXPECT_EQ(run.reshapes, 0);
  EXPECT_EQ(run.lastRung, 0);
}

TEST(ShapeChooser, LooksComeEveryFrameWhileSlowAndRarelyWhileFast) {
  ShapeChooser chooser(3, 0);
  EXPECT_EQ(chooser.LookEvery(), 1u);  // settling: nothing known yet
  // Settled at 1,000 frames a second: a look a frame.
  EXPECT_FALSE(chooser.Look(ShapeChooser::kSettle, 1, true));
  EXPECT_EQ(chooser.LookEvery(), 1u);
  ShapeChooser fast(3, 0);
  EXPECT_FALSE(fast.Look(ShapeChooser::kSettle, 1'000'000, true));
  EXPECT_EQ(fast.LookEvery(), ShapeChooser::kMostFramesALook);
}

TEST(ShapeLadder, MostThreadsFirstEachShapeOnceTheOneThreadFrameLast) {
  struct Case {
    float count;
    int cores;
  };
  for (const Case& c : {Case{100, 15}, Case{100, 4}, Case{100, 2}, Case{30, 15}, Case{7, 15},
                        Case{1, 15}, Case{100, 1}, Case{100, 64}}) {
    const ShapeLadder ladder = ShapesFor(c.count, c.cores);
    SCOPED_TRACE(::testing::Message() << c.count << " points a colour, " << c.cores << " cores");
    ASSERT_GE(ladder.rungs, 1);
    const FrameThreads own = ChosenFrameThreads(c.count, c.cores);
    EXPECT_EQ(ladder.rung[0], (CrewShape{own.workers, own.workers > 0 ? own.bands : 0}));
    EXPECT_EQ(ladder.rung[ladder.rungs - 1], (CrewShape{0, 0}));
    for (int a = 0; a < ladder.rungs; ++a)
      for (int b = a + 1; b < ladder.rungs; ++b) EXPECT_FALSE(ladder.rung[a] == ladder.rung[b]);
  }
  // Where nothing but the one-thread frame pays there is nothing to choose.
  EXPECT_EQ(ShapesFor(1, 15).rungs, 1);
  EXPECT_EQ(ShapesFor(100, 1).rungs, 1);
  // 15 cores at 100 points a colour: the commit without bands and the one-thread frame among
  // them, as the benchmark's fixed set-ups.
  const ShapeLadder ladder = ShapesFor(100, 15);
  bool withoutBands = false;
  for (int k = 0; k < ladder.rungs; ++k)
    withoutBands |= ladder.rung[k] == CrewShape{ChosenFrameWorkers(100, 15), 0};
  EXPECT_TRUE(withoutBands);
}

}  // namespace
}  // namespace helix16
