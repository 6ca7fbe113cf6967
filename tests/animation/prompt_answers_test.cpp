// Bad and borderline answers at the start-up prompt, typed into the whole program through the
// replay tool: each is either stored unchanged in pointsPerColor and the animation starts, or
// refused with "Redo from start" and the question again, after which a good answer still works.
// Which strings are numbers is tested on ParseNumber itself; this is what the program makes of
// them, keys the line editor drops and lines far past its limit included.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::JsonNumber;
using testing::JsonValue;
using testing::ReplayRun;

constexpr char kPrompt[] = "Points of each color(max 100)? ";

struct Answer {
  const char* what;
  std::string keys;
  const char* stored;  // pointsPerColor as the state file writes it; nullptr: refused
};

TEST(PromptAnswers, EachIsStoredOrRefusedAndTheProgramGoesOn) {
  const Answer answers[] = {
      {"blanks only", "   ", "0"},
      {"plus sign alone", "+", nullptr},
      {"minus sign alone", "-", nullptr},
      {"sign and point", "-.", nullptr},
      {"exponent mark without digits", "1e", nullptr},
      {"D exponent, above 100", "1d5", nullptr},
      {"D exponent, exactly 100", "1d2", "100"},
      {"two signs", "--1", nullptr},
      {"two numbers", "1 2", nullptr},
      {"letters after the number", "12abc", nullptr},
      {"beyond the single range", "1e39", nullptr},
      // Refused by the parser; the check alone would let minus infinity through.
      {"beyond the single range, negative", "-1e39", nullptr},
      {"just above 100", "101", nullptr},
      {"above 100 as a single", "100.00001", nullptr},
      {"rounds to the single 100", "100.000001", "100"},
      {"minus zero", "-0", "-0"},
      {"a quarter: one particle", "0.25", "0.25"},
      // Keys the editor does not take: non-ASCII bytes, control characters, Delete.
      {"non-ASCII bytes only", "\xc3\xa9\xff", "0"},
      {"non-ASCII bytes between digits",
       "4\xc3\xa9"
       "2",
       "42"},
      {"control characters around a digit", "\x01\x1b\t3\x7f", "3"},
      // 10,000 keys: the editor keeps the first 255 (zeros: 0). Kept whole, the line would be
      // refused; kept by its end, it would be 7.
      {"10,000 keys, zeros and a 7", std::string(9999, '0') + "7", "0"},
      // A one and 254 zeros: beyond the single range.
      {"10,000 keys, a one and zeros", "1" + std::string(9999, '0'), nullptr},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.what);
    if (answer.stored != nullptr) {
      ReplayRun run("answer " + answer.keys + "\nframes 3\nstate @/s.json\n");
      ASSERT_EQ(run.status(), 0) << run.stderr_text();
      const std::string state = run.File("s.json");
      EXPECT_EQ(JsonValue(state, "pointsPerColor"), answer.stored);
      EXPECT_EQ(JsonNumber(state, "framesCompleted"), 3);
      EXPECT_EQ(JsonValue(state, "fatal"), "null");
      continue;
    }
    ReplayRun run("answer " + answer.keys +
                  "\nwait-input\ntext @/t.txt\nanswer 7\nframes 3\nstate @/s.json\n");
    ASSERT_EQ(run.status(), 0) << run.stderr_text();
    // "Redo from start" once, and the question again on the next row.
    std::istringstream rows(run.File("t.txt"));
    std::string row;
    int redo = 0;
    bool askedAgain = false;
    while (std::getline(rows, row)) {
      if (redo > 0 && !askedAgain) askedAgain = row.rfind(kPrompt, 0) == 0;
      if (row.rfind("Redo from start ", 0) == 0) ++redo;
    }
    EXPECT_EQ(redo, 1);
    EXPECT_TRUE(askedAgain);
    const std::string state = run.File("s.json");
    EXPECT_EQ(JsonValue(state, "pointsPerColor"), "7");
    EXPECT_EQ(JsonNumber(state, "framesCompleted"), 3);
  }
}

}  // namespace
}  // namespace helix16
