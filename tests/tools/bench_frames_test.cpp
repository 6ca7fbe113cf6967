// The benchmark's runs of so many frames against the replay tool's: the program's own path (no
// hook, the commit in brief, the workers planning ahead) stopped after N frames leaves the same
// state and screen, byte for byte, as the replay tool's careful path, which watches every safe
// point, stopped after the same frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::JsonValue;
using testing::ReplayRun;

// Frames cover the first erases of the origin (1 and 2, trailing mode's two), a run through
// reflections at the bounds, and a long one.
constexpr int kFrames[] = {0, 1, 2, 400, 2000};

// The workers as the program chooses them, none (the one-thread frame step), one (with a part
// planned on the system thread) and three.
const char* const kThreads[] = {"", "--threads 0", "--threads 1", "--threads 3"};

std::string BenchTool() {
  return std::string(HELIX16_BINARY_DIR) + "/helix16-bench";
}

// The first key whose value differs, for the failure message.
std::string FirstDifferentKey(const std::string& expected, const std::string& actual) {
  for (const char* key : {"framesDrawn",
                          "circlesDrawn",
                          "elapsedSeconds",
                          "clockStarted",
                          "statsVisible",
                          "fps",
                          "pps",
                          "pointsPerColor",
                          "pi",
                          "radius",
                          "angle",
                          "height",
                          "radiusStep",
                          "heightStep",
                          "colorGroup",
                          "history",
                          "palette",
                          "cursor",
                          "safePoints",
                          "framesCompleted",
                          "waitingForInput",
                          "ended",
                          "fatal"})
    if (JsonValue(expected, key) != JsonValue(actual, key))
      return std::string(key) + ": replay " + JsonValue(expected, key).substr(0, 80) + ", bench " +
             JsonValue(actual, key).substr(0, 80);
  return "no key differs";
}

std::string FirstDifferentPixel(const std::string& expected, const std::string& actual) {
  if (expected.size() != actual.size())
    return std::to_string(actual.size()) + " bytes, not " + std::to_string(expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i])
      return "pixel (" + std::to_string(i % platform::kWidth) + ", " +
             std::to_string(i / platform::kWidth) + "): replay " +
             std::to_string(static_cast<unsigned char>(expected[i])) + ", bench " +
             std::to_string(static_cast<unsigned char>(actual[i]));
  return "none";
}

class BenchFrames : public ::testing::TestWithParam<const char*> {};

TEST_P(BenchFrames, StateAndScreenAreTheReplayToolsAtTheSameFrame) {
#if !HELIX16_HAVE_BENCH
  GTEST_SKIP() << "the benchmark is not built";
#endif
  const std::string count = GetParam();
  // One replay run writes the outputs of every row of frames: its frames commands add up.
  std::string script = "answer " + count + "\n";
  int done = 0;
  for (int frames : kFrames) {
    const std::string name = std::to_string(frames);
    script += "frames " + std::to_string(frames - done) + "\nstate @/replay-" + name +
              ".json\nattrs @/replay-" + name + ".raw\n";
    done = frames;
  }
  ReplayRun replay(script);
  ASSERT_EQ(replay.status(), 0) << replay.stderr_text();

  for (int frames : kFrames) {
    const std::string name = std::to_string(frames);
    const std::string expectedState = replay.File("replay-" + name + ".json");
    const std::string expectedAttrs = replay.File("replay-" + name + ".raw");
    ASSERT_FALSE(expectedState.empty());
    for (const char* threads : kThreads) {
      SCOPED_TRACE("--count " + count + " --frames " + name + " " + threads);
      const std::string state = replay.Path("bench.json"), attrs = replay.Path("bench.raw");
      const std::string command = "timeout 120 " + BenchTool() + " --count " + count +
                                  " --frames " + name + " " + threads + " --state " + state +
                                  " --attrs " + attrs + " >/dev/null </dev/null";
      const int raw = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
      const std::string actualState = replay.File("bench.json");
      const std::string actualAttrs = replay.File("bench.raw");
      EXPECT_TRUE(actualState == expectedState) << FirstDifferentKey(expectedState, actualState);
      EXPECT_TRUE(actualAttrs == expectedAttrs) << FirstDifferentPixel(expectedAttrs, actualAttrs);
    }
  }
}

// Whole counts in trailing mode and in plain mode on either side of 60, fractional ones, and a
// fourfold ending in one half (2.625: 10.5, so two visits in a row round to the same index).
INSTANTIATE_TEST_SUITE_P(Counts, BenchFrames,
                         ::testing::Values("1", "2.5", "2.625", "10", "60", "61", "100"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return "Count" + name;
                         });

}  // namespace
}  // namespace helix16
