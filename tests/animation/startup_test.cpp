// The start-up sequence, observed through the replay tool: the order of its steps, the prompt,
// the palette, and events handled during it.
#include "animation/startup.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::JsonNumber;
using testing::JsonNumbers;
using testing::JsonValue;
using testing::ReplayRun;

// red + 256 green + 65536 blue of the start-up palette's rows, worked out by hand: grey
// (1, 1, 1), not black, then (20, 20, 20), (35, 39, 35), (63, 63, 63); then 13, 26, 39 and 63
// of blue, of red and of green.
constexpr double kExpectedPalette[16] = {65793,   1315860, 2303779, 4144959, 851968, 1703936,
                                         2555904, 4128768, 13,      26,      39,     63,
                                         3328,    6656,    9984,    16128};

TEST(StartUp, ProgramsThePaletteAfterTheClear) {
  ReplayRun run("answer 10\nframes 1\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::vector<double> palette = JsonNumbers(JsonValue(run.File("s.json"), "palette"));
  ASSERT_EQ(palette.size(), 16u);
  // red + 256 green + 65536 blue of the start-up palette's rows, worked out by hand: grey
  // (1, 1, 1), not black, then (20, 20, 20), (35, 39, 35), (63, 63, 63); then 13, 26, 39 and 63
  // of blue, of red and of green.
  const double expected[16] = {65793, 1315860, 2303779, 4144959, 851968, 1703936, 2555904, 4128768,
                               13,    26,      39,      63,      3328,   6656,    9984,    16128};
  for (int a = 0; a < 16; ++a) EXPECT_EQ(palette[a], expected[a]) << "attribute " << a;
  EXPECT_EQ(JsonValue(run.File("s.json"), "pi"), "3.1414999961853027");
  // 3.1415 as a single is 0x40490E56; widened to double, 0x400921CAC0000000.
  EXPECT_EQ(std::bit_cast<uint64_t>(kProgramPi), 0x400921CAC0000000u);
}

TEST(StartUp, ClearsBeforeItProgramsThePalette) {
  // One safe point at a time: after the answer the screen is cleared (the prompt gone) while the
  // palette is still the default one, and only then do the entries change, in ascending order.
  std::string script = "answer 3\n";
  constexpr int kSteps = 40;  // from the program's start to past the layout
  for (int k = 1; k <= kSteps; ++k)
    script +=
        "steps 1\nstate @/s" + std::to_string(k) + ".json\ntext @/t" + std::to_string(k) + ".txt\n";
  ReplayRun run(script);
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const int defaultBlack = 0;
  bool clearedWithDefaults = false;
  bool promptSeen = false;
  int programmed = 0;  // entries seen programmed so far
  for (int k = 1; k <= kSteps; ++k) {
    const std::string state = run.File("s" + std::to_string(k) + ".json");
    const std::vector<double> palette = JsonNumbers(JsonValue(state, "palette"));
    ASSERT_EQ(palette.size(), 16u);
    const bool promptShown = run.TextRow("t" + std::to_string(k) + ".txt", 1)[0] == 'P';
    int now = 0;
    while (now < 16 && palette[now] == kExpectedPalette[now]) ++now;
    promptSeen = promptSeen || promptShown;
    if (promptSeen && !promptShown && now == 0 && palette[0] == defaultBlack)
      clearedWithDefaults = true;
    EXPECT_TRUE(now == 0 || !promptShown) << "palette programmed before the clear, step " << k;
    EXPECT_GE(now, programmed) << "step " << k;
    programmed = now;
  }
  EXPECT_TRUE(clearedWithDefaults);
  EXPECT_EQ(programmed, 16);
}

TEST(StartUp, PromptShowsTheAnswerAndBadAnswersAreAskedAgain) {
  ReplayRun run("answer 1x\nanswer 100.2\nanswer 7\nsteps 0\nwait-input\n");
  // After "7" the start-up continues into the main loop, so wait-input fails on line 5.
  EXPECT_EQ(run.status(), 2);
  ReplayRun layout("answer 1x\nwait-input\ntext @/t.txt\n");
  ASSERT_EQ(layout.status(), 0) << layout.stderr_text();
  EXPECT_EQ(layout.TextRow("t.txt", 1).substr(0, 34), "Points of each color(max 100)? 1x ");
  EXPECT_EQ(layout.TextRow("t.txt", 2), std::string(80, ' '));
  EXPECT_EQ(layout.TextRow("t.txt", 3).substr(0, 16), "Redo from start ");
  EXPECT_EQ(layout.TextRow("t.txt", 4).substr(0, 31), "Points of each color(max 100)? ");
}

TEST(StartUp, AcceptedCountsAreUsedUnchanged) {
  struct Case {
    const char* answer;
    const char* stored;
  } cases[] = {{"100", "100"}, {"2.5", "2.5"}, {"0", "0"},
               {"-3", "-3"},   {"", "0"},      {"0.999", "0.999"}};
  for (const Case& c : cases) {
    ReplayRun run(std::string("answer ") + c.answer + "\nframes 1\nstate @/s.json\n");
    ASSERT_EQ(run.status(), 0) << c.answer << ": " << run.stderr_text();
    EXPECT_EQ(JsonValue(run.File("s.json"), "pointsPerColor"), c.stored) << c.answer;
  }
}

TEST(StartUp, TickDuringThePromptRunsRightAfterTheAnswerBeforeTheClear) {
  // Signalled (twice, merging) while the prompt waits; nothing is dispatched inside the input.
  // Stepping one safe point at a time, the synchronising tick must be done while the prompt and
  // the answer are still on the screen.
  std::string script = "wait-input\ntimer\ntimer\nanswer 4\n";
  constexpr int kSteps = 40;
  for (int k = 1; k <= kSteps; ++k)
    script +=
        "steps 1\nstate @/s" + std::to_string(k) + ".json\ntext @/t" + std::to_string(k) + ".txt\n";
  ReplayRun run(script);
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  // Between its steps 1 and 3 the synchronising tick holds elapsedSeconds at -1.
  int inTick = 0;
  for (int k = 1; k <= kSteps && inTick == 0; ++k)
    if (JsonNumber(run.File("s" + std::to_string(k) + ".json"), "elapsedSeconds") == -1) inTick = k;
  ASSERT_NE(inTick, 0) << "the tick never ran";
  const std::string t = "t" + std::to_string(inTick) + ".txt";
  EXPECT_EQ(run.TextRow(t, 1).substr(0, 33), "Points of each color(max 100)? 4 ");
  EXPECT_EQ(JsonNumber(run.File("s" + std::to_string(inTick) + ".json"), "clockStarted"), 0);
  // The two signals merged into one tick: later states show the clock synchronised, at 0.
  EXPECT_EQ(JsonNumber(run.File("s40.json"), "clockStarted"), -1);
  EXPECT_EQ(JsonNumber(run.File("s40.json"), "elapsedSeconds"), 0);
}

TEST(StartUp, F10EndsAtTheNextSafePointOnceEnabled) {
  // Safe point k precedes step k; parked before the sixth, F10 (step 6) is not yet enabled and
  // its press is lost.
  ReplayRun early("steps 5\nkey F10\nsteps 1\nstate @/s.json\n");
  ASSERT_EQ(early.status(), 0) << early.stderr_text();
  EXPECT_EQ(JsonValue(early.File("s.json"), "ended"), "false");
  ReplayRun enabled("steps 6\nkey F10\nsteps 1\nstate @/s.json\n");
  ASSERT_EQ(enabled.status(), 0) << enabled.stderr_text();
  EXPECT_EQ(JsonValue(enabled.File("s.json"), "ended"), "true");
  EXPECT_EQ(JsonNumber(enabled.File("s.json"), "safePoints"), 7);
}

TEST(StartUp, F10DuringThePromptEndsRightAfterTheAnswer) {
  ReplayRun run("wait-input\nkey F10\nanswer 5\nsteps 1\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::string state = run.File("s.json");
  EXPECT_EQ(JsonValue(state, "ended"), "true");
  EXPECT_EQ(JsonValue(state, "pointsPerColor"), "5");
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 0);
}

TEST(StartUp, EmptyStoreRunsFramesThatDrawNothing) {
  ReplayRun run("answer 0\nframes 50\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonNumber(run.File("s.json"), "framesDrawn"), 50);
  EXPECT_EQ(JsonNumber(run.File("s.json"), "circlesDrawn"), 0);
}

}  // namespace
}  // namespace helix16
