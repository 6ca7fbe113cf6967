// The safe points of a frame: a handler may run before every assignment, test and call, and at
// each of those points finds the counters, the screen and the store as the statements before it
// left them. The plain rendition of the rules (reference/plain_rules.h) marks every one of
// those points in order and notes what is visible there; the frame step, watched through the
// safe-point hook, must pass the same number of safe points and show the same at each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {
namespace {

using testing::kProgramPi;
using Ext = long double;

// What a handler can see at a safe point.
struct Seen {
  double framesDrawn, circlesDrawn;
  uint64_t screenWrites;  // since the frame began
  uint64_t store;         // the bits of every particle array
  bool operator==(const Seen&) const = default;
};

// The bits of every field of a particle store.
uint64_t StoreHash(const ParticleStore& store) {
  uint64_t h = 0xCBF29CE484222325ull;
  ParticleStore::ForEachField([&](const char*, auto member) {
    for (const float& value : ParticleStore::Line(store, member)) {
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      h = (h ^ bits) * 0x100000001B3ull;
    }
  });
  return h;
}

platform::Surface referenceScreen;

// The plain rendition, noting what is visible at each of its safe points.
struct Reference : reference::PlainRules {
  uint64_t screenAtStart = 0;
  std::vector<Seen>* seen = nullptr;

  Reference() {
    screen = &referenceScreen;
    mark = [](const PlainRules& rules, void*) {
      const auto& self = static_cast<const Reference&>(rules);
      self.seen->push_back({self.framesDrawn, self.circlesDrawn,
                            referenceScreen.Generation() - self.screenAtStart,
                            StoreHash(self.store)});
    };
  }
  void Frame() {
    screenAtStart = referenceScreen.Generation();
    PlainRules::Frame();
  }
};

std::vector<Seen>* programSeen = nullptr;
uint64_t programScreenAtStart = 0;

void Watch(void*) {
  programSeen->push_back({framesDrawn, circlesDrawn,
                          platform::surface.Generation() - programScreenAtStart,
                          StoreHash(particles)});
}

// Without a hook only the handlers watch: a timer handler that signals itself again runs at every
// safe point of the frame, and finds the counters and the screen there as the rules leave them
// (the store is no handler's to read, so it is not compared).
std::vector<Seen>* handlerSeen = nullptr;
bool signalAgain = false;

void SeeAndSignalAgain() {
  handlerSeen->push_back(
      {framesDrawn, circlesDrawn, platform::surface.Generation() - programScreenAtStart, 0});
  if (signalAgain) platform::events.SignalTimer();
}

class FrameSafePointsTest : public testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    referenceScreen.SelectGraphicsMode();
    referenceScreen.SetWindow(kProgramWindow);
    ref_ = Reference{};
  }
  void TearDown() override {
    SetFrameWorkers(-1);
    SetFrameBands(-1);
    SystemFixture::TearDown();
  }

  // Both laid out for the count, then a few particles put next to their bounds, so that the
  // frames reflect radii and heights both ways, and draw points out of view.
  void Start(float count) {
    pointsPerColor = count;
    InitParticles();
    const struct {
      int p;
      float r, rStep, h, hStep;
    } nearBounds[] = {
        {1, 19.95f, 0.1f, 29.95f, 0.1f},
        {2, -19.95f, -0.1f, -29.95f, -0.1f},
        {3, 19.9f, 0.25f, 0.5f, 0.05f},
    };
    for (const auto& n : nearBounds) {
      particles.radius[n.p] = n.r, particles.radiusStep[n.p] = n.rStep, particles.height[n.p] = n.h,
      particles.heightStep[n.p] = n.hStep;
    }
    ref_.store = particles;
    ref_.count = count;
    ref_.pi = kProgramPi;
  }

  enum class Watcher { kHook, kHandler };

  // workers > 0: the frames planned on that many workers (for a handler only: with a hook the
  // commit is the one-thread frame's), their circles stored in `bands` bands. With bands every
  // safe point of a frame is passed at its end: there a handler finds the counters as the frame
  // leaves them (and the screen is not compared, as the bands tell it changed as they go).
  void CompareFrames(int frames, Watcher watcher = Watcher::kHook, int workers = 0, int bands = 0) {
    SetFrameWorkers(workers);
    SetFrameBands(bands);
    FrameEngine planned;
    ASSERT_EQ(planned.Bands(), bands);
    for (int frame = 1; frame <= frames; ++frame) {
      std::vector<Seen> expected, got;
      ref_.seen = &expected;
      ref_.Frame();
      programScreenAtStart = platform::surface.Generation();
      // Every safe point passed is tallied too, also where handlers or a hook run at each.
      platform::events.WantTally(true);
      const uint64_t tallied = platform::events.SafePointsTallied();
      uint64_t talliedInFrame = 0;
      if (watcher == Watcher::kHook) {
        programSeen = &got;
        platform::events.SetSafePointHook(Watch, nullptr);
        FrameStep();
        platform::events.SetSafePointHook(nullptr, nullptr);
        talliedInFrame = platform::events.SafePointsTallied() - tallied;
      } else {
        for (Seen& seen : expected) seen.store = 0;
        handlerSeen = &got;
        platform::events.SetTimerHandler(1, SeeAndSignalAgain);
        platform::events.EnableTimer();
        signalAgain = true;
        platform::events.SignalTimer();
        if (workers > 0)
          planned.Step();
        else
          FrameStep();
        signalAgain = false;
        talliedInFrame = platform::events.SafePointsTallied() - tallied;
        platform::events.Reset();
      }
      if (bands > 0 && !expected.empty()) {
        const Seen end = expected.back();
        for (Seen& seen : expected) seen = {end.framesDrawn, end.circlesDrawn, 0, 0};
        for (Seen& seen : got) seen.screenWrites = 0;
      }
      ASSERT_EQ(got.size(), expected.size()) << "safe points in frame " << frame;
      EXPECT_EQ(talliedInFrame, expected.size()) << "safe points tallied in frame " << frame;
      for (size_t k = 0; k < got.size(); ++k)
        ASSERT_TRUE(got[k] == expected[k])
            << "frame " << frame << ", safe point " << k << ": frames " << got[k].framesDrawn
            << " circles " << got[k].circlesDrawn << " screen writes " << got[k].screenWrites
            << " instead of " << expected[k].framesDrawn << ", " << expected[k].circlesDrawn << ", "
            << expected[k].screenWrites
            << (got[k].store == expected[k].store ? "" : "; the store differs");
    }
  }

  Reference ref_;
};

TEST_F(FrameSafePointsTest, TrailingModeShowsWhatEachStatementLeft) {
  Start(3);
  CompareFrames(12);
}

TEST_F(FrameSafePointsTest, HandlersAloneFindTheCountersAndScreenOfEachSafePoint) {
  for (const float count : {3.0f, 61.0f, 2.375f}) {
    SCOPED_TRACE(count);
    Start(count);
    CompareFrames(3, Watcher::kHandler);
  }
}

// The same with the frames planned on workers, whose commit takes the visits in brief.
TEST_F(FrameSafePointsTest, HandlersAloneFindTheSameWithWorkers) {
  const struct {
    float count;
    int workers;
  } cases[] = {{3, 2}, {61, 3}, {2.375f, 2}, {100, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " points a colour, " << c.workers << " workers");
    Start(c.count);
    CompareFrames(4, Watcher::kHandler, c.workers, 0);
  }
}

// The same with the circles stored in bands: every safe point at the frame's end.
TEST_F(FrameSafePointsTest, WithBandsHandlersFindEachFramesEndAtEverySafePoint) {
  const struct {
    float count;
    int workers, bands;
  } cases[] = {{3, 2, 1}, {61, 3, 2}, {2.375f, 2, 3}, {100, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " points a colour, " << c.workers
                                      << " workers, " << c.bands << " bands");
    Start(c.count);
    CompareFrames(4, Watcher::kHandler, c.workers, c.bands);
  }
}

TEST_F(FrameSafePointsTest, PlainModeShowsWhatEachStatementLeft) {
  Start(61);
  CompareFrames(2);
}

// A count whose fourfold ends in one half visits every other index twice a frame; angles just
// below the limit are taken back within the first frames.
TEST_F(FrameSafePointsTest, TwiceVisitedIndicesAndAnglesTakenBackShowWhatEachStatementLeft) {
  Start(2.375f);
  for (int p = 4; p <= 7; ++p) {
    particles.angle[p] = kAngleLimit - 0.0625f * static_cast<float>(p);
    ref_.store.angle[p] = particles.angle[p];
  }
  CompareFrames(8);
}

}  // namespace
}  // namespace helix16
