// The safe points of a frame: a handler may run before every assignment, test and call, and at
// each of those points finds the counters, the screen and the store as the statements before it
// left them. A second rendition of the frame written here from its rules marks every one of those
// points in order and notes what is visible there; the frame step, watched through the safe-point
// hook, must pass the same number of safe points and show the same at each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "animation/frame_step.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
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

uint64_t Mix(uint64_t h, const float* values, int n) {
  for (int k = 0; k < n; ++k) {
    uint32_t bits;
    std::memcpy(&bits, &values[k], sizeof bits);
    h = (h ^ bits) * 0x100000001B3ull;
  }
  return h;
}

// The bits of every array of a particle store.
uint64_t StoreHash(const float* radius, const float* angle, const float* height,
                   const float* radiusStep, const float* heightStep, const float* colorGroup,
                   const float* history) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const float* a : {radius, angle, height, radiusStep, heightStep, colorGroup})
    h = Mix(h, a, 401);
  return Mix(h, history, 3 * 3 * 401);
}

uint64_t ProgramStoreHash() {
  return StoreHash(radius, angle, height, radiusStep, heightStep, colorGroup, &history[0][0][0]);
}

struct Store {
  float radius[401] = {}, angle[401] = {}, height[401] = {};
  float radiusStep[401] = {}, heightStep[401] = {}, colorGroup[401] = {};
  float history[3][3][401] = {};

  uint64_t Hash() const {
    return StoreHash(radius, angle, height, radiusStep, heightStep, colorGroup, &history[0][0][0]);
  }
};

platform::Surface referenceScreen;

// The frame from its rules, with a mark at every safe point.
struct Reference : Store {
  double framesDrawn = 0, circlesDrawn = 0;
  float count = 0;
  double pi = 0;
  uint64_t screenAtStart = 0;
  std::vector<Seen>* seen = nullptr;

  void Mark() {
    seen->push_back(
        {framesDrawn, circlesDrawn, referenceScreen.Generation() - screenAtStart, Hash()});
  }

  static int Nearest(Ext v) { return static_cast<int>(std::nearbyint(v)); }

  void DrawPoint(float x, float y, float z, float c) {
    Mark();
    const float sx = float(Ext(x) / (50 - Ext(y)) * 600);
    Mark();
    const float sy = float(Ext(z) / (50 - Ext(y)) * 400 + 10);
    Mark();
    if (!(sx > -320 && sx < 319 && sy > -240 && sy < 239 && y > -18)) return;
    Mark();
    float dotRadius = float(std::floor((Ext(y) + 20) / 10));
    Mark();
    if (dotRadius < 0) {
      Mark();
      dotRadius = 0;
    }
    Mark();
    circlesDrawn = double(Ext(circlesDrawn) + 1);
    Mark();
    referenceScreen.DrawCircle(sx, sy, dotRadius, Nearest(c));
  }

  void Frame() {
    const bool trailing = count <= 60;
    const int s = trailing ? 2 : 1;
    screenAtStart = referenceScreen.Generation();
    Mark();
    framesDrawn = double(Ext(framesDrawn) + 1);
    Mark();
    float i = float(4 * Ext(count));
    for (;;) {
      Mark();
      if (!(i >= 1)) break;
      const int p = Nearest(i);
      Mark();
      const float oldX = float(Ext(history[s][0][p]) * cosl(history[s][1][p]));
      Mark();
      const float oldY = float(Ext(history[s][0][p]) * sinl(history[s][1][p]));
      Mark();
      const float oldZ = history[s][2][p];
      Mark();
      DrawPoint(oldX, oldY, oldZ, 0);
      Mark();
      const float newX = float(Ext(radius[p]) * cosl(angle[p]));
      Mark();
      const float newY = float(Ext(radius[p]) * sinl(angle[p]));
      Mark();
      const float newZ = height[p];
      Mark();
      float shade = float(std::floor((Ext(newY) + 10) / 5) - 1);
      Mark();
      if (shade <= 0) {
        Mark();
        shade = 0;
      }
      Mark();
      if (shade >= 3) {
        Mark();
        shade = 3;
      }
      Mark();
      shade = float(Ext(colorGroup[p]) * 4 + shade);
      Mark();
      if (shade == 0) {
        Mark();
        shade = 1;
      }
      Mark();
      DrawPoint(newX, newY, newZ, shade);
      if (trailing)
        for (int c = 0; c < 3; ++c) {
          Mark();
          history[2][c][p] = history[1][c][p];
        }
      Mark();
      history[1][0][p] = radius[p];
      Mark();
      history[1][1][p] = angle[p];
      Mark();
      history[1][2][p] = height[p];
      Mark();
      radius[p] = float(Ext(radius[p]) + radiusStep[p]);
      Mark();
      if (std::fabs(radius[p]) > 20) {
        Mark();
        radius[p] = radius[p] > 0 ? 20 : -20;
        Mark();
        radiusStep[p] = -radiusStep[p];
      }
      Mark();
      angle[p] = float(Ext(angle[p]) + Ext(pi) / 50);
      Mark();
      height[p] = float(Ext(height[p]) + heightStep[p]);
      Mark();
      if (std::fabs(height[p]) > 30) {
        Mark();
        height[p] = height[p] > 0 ? 30 : -30;
        Mark();
        heightStep[p] = -heightStep[p];
      }
      Mark();
      i = float(Ext(i) - 1);
    }
  }
};

std::vector<Seen>* programSeen = nullptr;
uint64_t programScreenAtStart = 0;

void Watch(void*) {
  programSeen->push_back({framesDrawn, circlesDrawn,
                          platform::surface.Generation() - programScreenAtStart,
                          ProgramStoreHash()});
}

class FrameSafePointsTest : public testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    referenceScreen.SelectGraphicsMode();
    referenceScreen.SetWindow(-320, -240, 319, 239);
    ref_ = Reference{};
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
      radius[n.p] = n.r, radiusStep[n.p] = n.rStep, height[n.p] = n.h, heightStep[n.p] = n.hStep;
    }
    std::memcpy(ref_.radius, radius, sizeof radius);
    std::memcpy(ref_.angle, angle, sizeof angle);
    std::memcpy(ref_.height, height, sizeof height);
    std::memcpy(ref_.radiusStep, radiusStep, sizeof radiusStep);
    std::memcpy(ref_.heightStep, heightStep, sizeof heightStep);
    std::memcpy(ref_.colorGroup, colorGroup, sizeof colorGroup);
    ref_.count = count;
    ref_.pi = kProgramPi;
  }

  void CompareFrames(int frames) {
    for (int frame = 1; frame <= frames; ++frame) {
      std::vector<Seen> expected, got;
      ref_.seen = &expected;
      ref_.Frame();
      programSeen = &got;
      programScreenAtStart = platform::surface.Generation();
      platform::events.SetSafePointHook(Watch, nullptr);
      FrameStep();
      platform::events.SetSafePointHook(nullptr, nullptr);
      ASSERT_EQ(got.size(), expected.size()) << "safe points in frame " << frame;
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

TEST_F(FrameSafePointsTest, PlainModeShowsWhatEachStatementLeft) {
  Start(61);
  CompareFrames(2);
}

}  // namespace
}  // namespace helix16
