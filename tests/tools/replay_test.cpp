// The replay tool's contract: script commands, stop conditions, exit statuses and outputs.
#include <gtest/gtest.h>

#include <string>

#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::JsonNumber;
using testing::JsonNumbers;
using testing::JsonValue;
using testing::ReplayRun;

TEST(Replay, ExampleScriptShowsTheFirstTick) {
  ReplayRun run(
      "answer 10\n"
      "frames 5\n"
      "timer\n"
      "frames 1\n"
      "state @/after-first-tick.json\n"
      "text @/after-first-tick.txt\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::string state = run.File("after-first-tick.json");
  EXPECT_EQ(JsonNumber(state, "clockStarted"), -1);
  EXPECT_EQ(JsonNumber(state, "elapsedSeconds"), 0);
  EXPECT_EQ(JsonNumber(state, "framesDrawn"), 1);  // zeroed by the tick, then one frame
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 6);
  EXPECT_EQ(JsonValue(state, "pointsPerColor"), "10");
  EXPECT_EQ(JsonValue(state, "pi"), "3.1414999961853027");
  EXPECT_EQ(JsonValue(state, "waitingForInput"), "false");
  EXPECT_EQ(JsonValue(state, "ended"), "false");
  EXPECT_EQ(JsonValue(state, "fatal"), "null");
  EXPECT_EQ(JsonNumbers(JsonValue(state, "radius")).size(), 401u);
  EXPECT_EQ(JsonNumbers(JsonValue(state, "history")).size(), 3u * 3u * 401u);
  // The first tick prints nothing.
  const std::string text = run.File("after-first-tick.txt");
  ASSERT_EQ(text.size(), 30u * 81u);
  for (int row = 1; row <= 30; ++row)
    EXPECT_EQ(run.TextRow("after-first-tick.txt", row).find_first_not_of(" ?"), std::string::npos)
        << "row " << row;
}

TEST(Replay, OutputsHaveTheirSizes) {
  ReplayRun run("answer 1\nframes 3\nattrs @/a.raw\nscreenshot @/s.png\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(run.File("a.raw").size(), 640u * 480u);
  const std::string png = run.File("s.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height in the header chunk.
  auto be32 = [&png](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

TEST(Replay, StepsCountSafePoints) {
  ReplayRun run("steps 3\nstate @/a.json\nsteps 4\nstate @/b.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonNumber(run.File("a.json"), "safePoints"), 3);
  EXPECT_EQ(JsonNumber(run.File("b.json"), "safePoints"), 7);
}

// `frames` stops where as many `steps` would: at the safe point that begins the next pass, with
// every safe point on the way counted, also when the run was cut up by other stops before.
TEST(Replay, FramesAndStepsStopAtTheSameSafePoint) {
  ReplayRun frames("answer 3\nsteps 40\nframes 1\nsteps 100\nframes 2\nstate @/s.json\n");
  ASSERT_EQ(frames.status(), 0) << frames.stderr_text();
  const std::string state = frames.File("s.json");
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 3);
  const long long safePoints = static_cast<long long>(JsonNumber(state, "safePoints"));
  ReplayRun steps("answer 3\nsteps " + std::to_string(safePoints - 1) +
                  "\nsteps 1\nstate @/s.json\n");
  ASSERT_EQ(steps.status(), 0) << steps.stderr_text();
  EXPECT_EQ(steps.File("s.json"), state);
}

TEST(Replay, WaitInputStopsAtThePrompt) {
  ReplayRun run("wait-input\nstate @/s.json\ntext @/t.txt\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonValue(run.File("s.json"), "waitingForInput"), "true");
  EXPECT_EQ(run.TextRow("t.txt", 1).substr(0, 31), "Points of each color(max 100)? ");
}

struct FailureCase {
  const char* script;
  const char* stderrStart;
};

class ReplayFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReplayFailure, StopsWithStatusTwoAndTheLine) {
  ReplayRun run(GetParam().script);
  EXPECT_EQ(run.status(), 2);
  EXPECT_EQ(run.stderr_text().rfind(GetParam().stderrStart, 0), 0u) << run.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReplayFailure,
    ::testing::Values(FailureCase{"# comment\n\njump 3\n", "line 3: "},
                      FailureCase{"steps -1\n", "line 1: "}, FailureCase{"frames\n", "line 1: "},
                      FailureCase{"key F11\n", "line 1: "}, FailureCase{"state\n", "line 1: "},
                      // Input wanted and no key queued.
                      FailureCase{"frames 1\n", "line 1: "},
                      FailureCase{"answer 5\nwait-input\n", "line 2: "},
                      FailureCase{"state /nonexistent-folder/s.json\n", "line 1: "}));

TEST(Replay, WhatRanBeforeAFailureStaysDone) {
  ReplayRun run("answer 2\nframes 2\nstate @/s.json\nbogus\n");
  EXPECT_EQ(run.status(), 2);
  EXPECT_EQ(JsonNumber(run.File("s.json"), "framesCompleted"), 2);
}

TEST(Replay, AfterTheEndRunningCommandsChangeNothing) {
  ReplayRun run("answer 3\nframes 2\nkey F10\nsteps 1\nframes 100\nsteps 5\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::string state = run.File("s.json");
  EXPECT_EQ(JsonValue(state, "ended"), "true");
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 2);
}

TEST(Replay, TypedEscapes) {
  // "12\b" leaves "1"; "\\" types a backslash, which is refused.
  ReplayRun run("type 12\\b\\n\nframes 1\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonValue(run.File("s.json"), "pointsPerColor"), "1");
  ReplayRun backslash("type \\\\\\n\nwait-input\ntext @/t.txt\n");
  ASSERT_EQ(backslash.status(), 0) << backslash.stderr_text();
  EXPECT_EQ(backslash.TextRow("t.txt", 1).substr(0, 32), "Points of each color(max 100)? \\");
  EXPECT_EQ(backslash.TextRow("t.txt", 3).substr(0, 15), "Redo from start");
}

}  // namespace
}  // namespace helix16
