// Many frames against the plain rendition of the rules (reference/plain_rules.h): plain
// loops, a sine and a cosine from the library for every position, nothing remembered. The
// two run in lockstep, each on a screen of its own; the store and the counters must agree bit for
// bit after every frame, and the screens pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "animation/frame/frame_step.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/surface.h"
#include "stats/stats.h"
#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::kProgramPi;

using Ext = long double;

platform::Surface referenceScreen;  // static: the pixels are too many for the stack

using Reference = reference::PlainRules;

::testing::AssertionResult SameStore(const Reference& ref) {
  if (const std::string differs = reference::StoreDifference(particles, ref.store);
      !differs.empty())
    return ::testing::AssertionFailure() << differs << " (the program's against the reference's)";
  if (framesDrawn != ref.framesDrawn || circlesDrawn != ref.circlesDrawn)
    return ::testing::AssertionFailure()
           << "counters " << framesDrawn << ", " << circlesDrawn << " instead of "
           << ref.framesDrawn << ", " << ref.circlesDrawn;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameScreen() {
  std::vector<uint8_t> program(platform::kWidth * platform::kHeight), reference(program.size());
  platform::surface.CopyPixels(program.data());
  referenceScreen.CopyPixels(reference.data());
  for (size_t k = 0; k < program.size(); ++k)
    if (program[k] != reference[k])
      return ::testing::AssertionFailure()
             << "pixel (" << k % platform::kWidth << ", " << k / platform::kWidth << ") holds "
             << int(program[k]) << " instead of " << int(reference[k]);
  return ::testing::AssertionSuccess();
}

class FrameReferenceTest : public testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    referenceScreen.SelectGraphicsMode();
    referenceScreen.SetWindow(kProgramWindow);
    ref_ = Reference{};
    ref_.screen = &referenceScreen;
  }

  void Start(float count) {
    pointsPerColor = count;
    InitParticles();
    ref_.count = count;
    ref_.pi = kProgramPi;
    ref_.Layout();
  }

  // Runs both for a number of frames, comparing after each.
  void RunAndCompare(int frames) {
    ASSERT_TRUE(SameStore(ref_)) << "after the layout";
    for (int frame = 1; frame <= frames; ++frame) {
      FrameStep();
      ref_.Frame();
      ASSERT_TRUE(SameStore(ref_)) << "frame " << frame;
      if (frame % 500 == 0 || frame == frames) {
        ASSERT_TRUE(SameScreen()) << "frame " << frame;
      }
    }
  }

  Reference ref_;
};

TEST_F(FrameReferenceTest, AgreesOverManyFrames) {
  struct Case {
    float count;
    int frames;
  } cases[] = {
      {1, 20000},                            // radius and height bounce back and forth many times
      {2.5f, 4000},                          // shared and unfilled indices
      {10, 3000},   {0.5f, 200}, {60, 400},  // trailing mode, the largest count that has it
      {61, 400},                             // plain mode
      {100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    Start(c.count);
    RunAndCompare(c.frames);
  }
}

// The frame step keeps what it worked out for a position from one frame to the next; what it
// keeps must hold whatever ran before: runs at other counts, one with no visit at all, and a
// fractional count whose lanes no visit reaches.
TEST_F(FrameReferenceTest, AgreesAfterRunsAtOtherCounts) {
  for (const float count : {-2.0f, 4.125f, 0.625f, 82.0f, 3.0f, 100.0f, 1.0f}) {
    SCOPED_TRACE(count);
    SetUp();
    Start(count);
    RunAndCompare(6);
  }
}

TEST_F(FrameReferenceTest, AgreesAcrossTheAngleReduction) {
  Start(2);
  for (int p = 1; p <= 8; ++p) {
    particles.angle[p] = 65530 + 0.375f * p;
    ref_.store.angle[p] = particles.angle[p];
  }
  RunAndCompare(400);
  for (int p = 1; p <= 8; ++p) EXPECT_LT(particles.angle[p], 65530) << p;  // every one taken back
}

// With 0.625 points a colour the frame counts 2.5 and 1.5, both of which round to 2: particle 2
// is drawn and moved twice a frame, the second time from where the first left it. The layout
// places nobody, so particles 1 and 2 are placed by hand.
TEST_F(FrameReferenceTest, AnIndexVisitedTwiceAFrameMovesOnTwice) {
  Start(0.625f);
  const struct {
    float radius, angle, height, group;
  } placed[] = {{3.5f, 0.25f, 1.5f, 2}, {7.25f, 1, -4, 1}};
  for (int p = 1; p <= 2; ++p) {
    particles.radius[p] = ref_.store.radius[p] = placed[p - 1].radius;
    particles.angle[p] = ref_.store.angle[p] = placed[p - 1].angle;
    particles.height[p] = ref_.store.height[p] = placed[p - 1].height;
    particles.radiusStep[p] = ref_.store.radiusStep[p] = 0.1f;
    particles.heightStep[p] = ref_.store.heightStep[p] = 0.05f;
    particles.colorGroup[p] = ref_.store.colorGroup[p] = placed[p - 1].group;
  }
  RunAndCompare(300);
}

TEST_F(FrameReferenceTest, AgreesFromCraftedStarts) {
  // Particles placed where a shortcut could part from the rules in the first frames:
  //  - r cos a or r sin a halfway between two singles to within double's reach;
  //  - depths exactly on the shade's and the dot radius's steps (10 sin of the single nearest
  //    pi / 2 rounds to exactly 10), on the view's depth bound, and a tiny negative depth, which
  //    extended arithmetic shades like depth 0;
  //  - window coordinates at halves: r = 1.375 at angle 0 projects to sx = 16.5, column 336.5,
  //    and height 0.0625 to sy = 10.5, row 228.5.
  struct Tie {
    uint32_t angle, radius;
    float height;
  } ties[] = {
      {0x455bf5d3u, 0x40fda586u, 3},    {0x45d0968fu, 0x40908e72u, -7},
      {0x460303bbu, 0x40817b83u, 12},   {0x460ebf2au, 0x408874bbu, -20},
      {0x461b137fu, 0x40ea45a5u, 0.5f}, {0x458b6c1fu, 0x40aede01u, 0},
  };
  const float nearHalfPi = 1.57079637f;
  struct Polar {
    float radius, angle, height;
  } places[] = {
      {10, nearHalfPi, 0}, {-10, nearHalfPi, 0}, {20, nearHalfPi, 5},    {18, -nearHalfPi, 0},
      {1e-30f, -1, 2},     {1.375f, 0, 0.0625f}, {-1.375f, 0, -0.0625f}, {0, 0, 0},
      {5, 0, 29.9f},       {-0.0f, 2, -30},
  };
  const int count = static_cast<int>(std::size(ties) + std::size(places));
  Start(0.25f * count);  // the layout's particles, each then placed by hand
  int p = 1;
  auto place = [&](float r, float a, float h, float group) {
    particles.radius[p] = ref_.store.radius[p] = r;
    particles.angle[p] = ref_.store.angle[p] = a;
    particles.height[p] = ref_.store.height[p] = h;
    particles.radiusStep[p] = ref_.store.radiusStep[p] = 0.0625f;
    particles.heightStep[p] = ref_.store.heightStep[p] = -0.125f;
    particles.colorGroup[p] = ref_.store.colorGroup[p] = group;
    ++p;
  };
  for (const Tie& s : ties) {
    float a, r;
    std::memcpy(&a, &s.angle, sizeof a);
    std::memcpy(&r, &s.radius, sizeof r);
    place(r, a, s.height, float(p % 4));
  }
  for (const Polar& q : places) place(q.radius, q.angle, q.height, float(p % 4));
  RunAndCompare(60);
  ASSERT_TRUE(SameScreen());
}

// The floats of a JSON array, each read straight to a single (the tool writes the shortest text
// that reads back to the same single).
std::vector<float> JsonFloats(const std::string& array) {
  std::vector<float> values;
  const char* p = array.c_str();
  while (*p != '\0') {
    if (*p == '-' || (*p >= '0' && *p <= '9')) {
      char* end = nullptr;
      values.push_back(std::strtof(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return values;
}

::testing::AssertionResult SameAsReplayed(const Reference& ref, const testing::ReplayRun& run,
                                          int checkpoint) {
  const std::string state = run.File("s" + std::to_string(checkpoint) + ".json");
  // The replayed store, field by field under its name, each field's entries in one line.
  ParticleStore replayed;
  std::string missing;
  ParticleStore::ForEachField([&](const char* name, auto member) {
    const std::vector<float> values = JsonFloats(testing::JsonValue(state, name));
    const auto line = ParticleStore::Line(replayed, member);
    if (values.size() != line.size())
      missing = std::string(name) + " has " + std::to_string(values.size()) + " entries";
    else
      std::copy(values.begin(), values.end(), line.begin());
  });
  if (!missing.empty()) return ::testing::AssertionFailure() << missing;
  if (const std::string differs = reference::StoreDifference(replayed, ref.store); !differs.empty())
    return ::testing::AssertionFailure() << differs << " (the replayed against the reference's)";
  if (testing::JsonNumber(state, "framesDrawn") != ref.framesDrawn ||
      testing::JsonNumber(state, "circlesDrawn") != ref.circlesDrawn)
    return ::testing::AssertionFailure() << "counters differ";
  const std::string attrs = run.File("a" + std::to_string(checkpoint) + ".raw");
  std::vector<uint8_t> reference(platform::kWidth * platform::kHeight);
  referenceScreen.CopyPixels(reference.data());
  if (attrs.size() != reference.size())
    return ::testing::AssertionFailure() << "attrs has " << attrs.size() << " bytes";
  for (size_t k = 0; k < reference.size(); ++k)
    if (static_cast<uint8_t>(attrs[k]) != reference[k])
      return ::testing::AssertionFailure()
             << "pixel (" << k % platform::kWidth << ", " << k / platform::kWidth << ") holds "
             << int(static_cast<uint8_t>(attrs[k])) << " instead of " << int(reference[k]);
  return ::testing::AssertionSuccess();
}

// The whole program through the replay tool (prompt, start-up, main loop, its safe points)
// against the rules: the state file and the raw screen after 1, 2, 3 and 2000 frames.
TEST_F(FrameReferenceTest, ReplayedProgramFollowsTheRules) {
  const struct {
    const char* answer;
    float count;
  } counts[] = {{"1", 1},   {"2.5", 2.5f}, {"0.5", 0.5f}, {"10", 10},
                {"59", 59}, {"60", 60},    {"61", 61},    {"100", 100}};
  const int checkpoints[] = {1, 2, 3, 2000};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.answer);
    std::string script = std::string("answer ") + c.answer + "\n";
    int done = 0;
    for (int frames : checkpoints) {
      script += "frames " + std::to_string(frames - done) + "\n";
      script += "state @/s" + std::to_string(frames) + ".json\nattrs @/a" + std::to_string(frames) +
                ".raw\n";
      done = frames;
    }
    const testing::ReplayRun run(script);
    ASSERT_EQ(run.status(), 0) << run.stderr_text();

    SetUp();
    ref_.count = c.count;
    ref_.pi = kProgramPi;
    ref_.Layout();
    done = 0;
    for (int frames : checkpoints) {
      for (; done < frames; ++done) ref_.Frame();
      ASSERT_TRUE(SameAsReplayed(ref_, run, frames)) << "after " << frames << " frames";
    }
  }
}

}  // namespace
}  // namespace helix16
