// Tests of the prompted number input: which answer lines are numbers and their exact values, and
// the line editor on the screen (echo, Backspace across a wrapped and a scrolled row, the length
// limit, "Redo from start" with its empty row, refusals by the caller's check), and that keys
// pressed meanwhile only signal. Relies on console.h, keyboard.h, events.h, surface.h and
// text_readback.h (to read the text back off the pixels).
#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "platform/text_readback.h"

namespace helix16::platform {
namespace {

constexpr char kPrompt[] = "Points of each color(max 100)";

uint32_t Bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

TEST(ParseNumberTest, AcceptedLinesAndTheirExactValues) {
  const struct {
    const char* line;
    float value;
  } cases[] = {
      {"", 0.0f},
      {"   ", 0.0f},
      {" \t ", 0.0f},
      {"5", 5.0f},
      {"5.", 5.0f},
      {".5", 0.5f},
      {"-1.25", -1.25f},
      {"+7", 7.0f},
      {"  42  ", 42.0f},
      {"007", 7.0f},
      {"100", 100.0f},
      {"2.5", 2.5f},
      {"0.1", 0.1f},              // rounded once, to the nearest single
      {"16777217", 16777216.0f},  // halfway: ties to even
      {"1d5", 100000.0f},
      {"1D+2", 100.0f},
      {"1E-3", 0.001f},
      {"2.5e+2", 250.0f},
      {"-.5e1", -5.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"3.40282356e38", std::numeric_limits<float>::max()},  // still rounds down to the largest
      {"1e-40", 1e-40f},                                     // a denormal
      {"1e-50", 0.0f},                                       // underflows to zero
      {"-0", -0.0f},
  };
  for (const auto& c : cases) {
    const std::optional<float> value = ParseNumber(c.line);
    ASSERT_TRUE(value.has_value()) << '"' << c.line << '"';
    EXPECT_EQ(Bits(*value), Bits(c.value)) << '"' << c.line << "\" gave " << *value;
  }
}

TEST(ParseNumberTest, RefusedLines) {
  const char* const cases[] = {
      "1 2",          "1x",    "x",       "--1",      "+-1",   "+",     "-",    ".",
      "-.",           "1e",    "1e+",     "1d-",      "e5",    "1.2.3", "1,5",  "5%",
      "1 e5",         "1e 5",  "- 1",     "inf",      "-inf",  "nan",   "0x10", "1f",
      "3.4028236e38", "-1e39", "1e99999", "\xc3\xa9", "1\x01", "\x01",  "1\n",  "\r",
  };
  for (const char* line : cases) EXPECT_FALSE(ParseNumber(line).has_value()) << '"' << line << '"';
}

// Thrown by the keyboard's wait hook when a test has not queued enough keys.
struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the input wanted more keys than the test queued") {}
};

class ReadNumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.Reset();
    keyboard.Reset();
    surface.SelectGraphicsMode();
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    typed.clear();
    keyboard.SetWaitHook(FeedTyped, nullptr);
  }
  void TearDown() override {
    events.Reset();
    keyboard.Reset();
  }

  // Keys for the input, '\b' standing for Backspace and '\n' for Enter. They are queued as the
  // input waits, a part at a time, since a line can be longer than the keyboard's queue.
  static void Type(const std::string& text) { typed += text; }

  static void FeedTyped(void*) {
    if (typed.empty()) throw OutOfKeys();
    constexpr size_t kPart = 100;
    const size_t part = std::min(kPart, typed.size());
    for (char c : typed.substr(0, part)) {
      if (c == '\n') {
        keyboard.Queue(kKeyEnter);
      } else if (c == '\b') {
        keyboard.Queue(kKeyBackspace);
      } else {
        keyboard.Queue(static_cast<unsigned char>(c));
      }
    }
    typed.erase(0, part);
  }

  static inline std::string typed;

  // Text row 1..30 read off the pixels, trailing blanks dropped; '#' for a cell that shows no
  // character exactly.
  static std::string TextRow(int row) {
    const std::string text = ReadTextRow(row, '#');
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  static std::string Prompted(const std::string& answer) {
    return std::string(kPrompt) + "? " + answer;
  }
};

TEST_F(ReadNumberTest, PromptAnswerAndLineEnd) {
  Type("42\n");
  EXPECT_EQ(ReadNumber(kPrompt), 42.0f);
  EXPECT_EQ(TextRow(1), Prompted("42"));
  EXPECT_EQ(surface.Row(), 2);
  EXPECT_EQ(surface.Column(), 1);
}

TEST_F(ReadNumberTest, EmptyAnswerIsZero) {
  Type("\n");
  EXPECT_EQ(ReadNumber(kPrompt), 0.0f);
  EXPECT_EQ(TextRow(1), std::string(kPrompt) + "?");
  EXPECT_EQ(surface.Row(), 2);
}

TEST_F(ReadNumberTest, RefusedAnswerLeavesAnEmptyRowAboveRedoFromStart) {
  Type("x\n7\n");
  EXPECT_EQ(ReadNumber(kPrompt), 7.0f);
  EXPECT_EQ(TextRow(1), Prompted("x"));
  EXPECT_EQ(TextRow(2), "");
  EXPECT_EQ(TextRow(3), "Redo from start");
  EXPECT_EQ(TextRow(4), Prompted("7"));
  EXPECT_EQ(surface.Row(), 5);
  EXPECT_EQ(surface.Column(), 1);
}

TEST_F(ReadNumberTest, TheCallersCheckRefusesLikeAMalformedAnswer) {
  Type("100.2\n100\n");
  EXPECT_EQ(ReadNumber(kPrompt, [](float v) { return v == std::floor(v); }), 100.0f);
  EXPECT_EQ(TextRow(1), Prompted("100.2"));
  EXPECT_EQ(TextRow(2), "");
  EXPECT_EQ(TextRow(3), "Redo from start");
  EXPECT_EQ(TextRow(4), Prompted("100"));
}

TEST_F(ReadNumberTest, BackspaceBlanksTheLastCharacterAndStepsBack) {
  Type("\b\b123\b\b4\n");  // Backspace on an empty line does nothing
  EXPECT_EQ(ReadNumber(kPrompt), 14.0f);
  EXPECT_EQ(TextRow(1), Prompted("14"));
}

TEST_F(ReadNumberTest, OtherKeysAreIgnored) {
  for (int key : {kKeyOther, kKeyF9, kKeyF10, 127, 200, 9, 27}) keyboard.Queue(key);
  Type("4\n");
  EXPECT_EQ(ReadNumber(kPrompt), 4.0f);
  EXPECT_EQ(TextRow(1), Prompted("4"));
}

TEST_F(ReadNumberTest, BackspaceReturnsOverAWrappedRow) {
  // "P? " and 77 zeros fill row 1; the "5" wraps to row 2.
  Type(std::string(77, '0') + "5\b\b9\n");
  EXPECT_EQ(ReadNumber("P"), 9.0f);
  EXPECT_EQ(TextRow(1), "P? " + std::string(76, '0') + "9");
  EXPECT_EQ(TextRow(2), "");
  EXPECT_EQ(surface.Row(), 2);
}

TEST_F(ReadNumberTest, BackspaceFollowsTheEchoWhenTheTextAreaScrolls) {
  surface.Locate(29, 1);
  // The "5" scrolls the row of zeros up to row 28; the second Backspace must find its last zero
  // there.
  Type(std::string(77, '0') + "5\b\b9\n");
  EXPECT_EQ(ReadNumber("P"), 9.0f);
  EXPECT_EQ(TextRow(28), "P? " + std::string(76, '0') + "9");
  EXPECT_EQ(TextRow(29), "");
  EXPECT_EQ(surface.Row(), 29);
}

TEST_F(ReadNumberTest, LineStopsAtItsLengthLimit) {
  // 254 zeros and a 7 make the longest line; the 9s after it are neither kept nor echoed.
  Type(std::string(kMaxLineLength - 1, '0') + "7999\n");
  EXPECT_EQ(ReadNumber(kPrompt), 7.0f);
  // The prompt and "? " take 31 columns, so the line's 255 characters end at column 46 of row 4.
  EXPECT_EQ(TextRow(4), std::string(45, '0') + "7");
  EXPECT_EQ(surface.Row(), 5);
  // Backspace still works at the limit.
  surface.SelectGraphicsMode();
  Type(std::string(kMaxLineLength, '0') + "\b3\n");
  EXPECT_EQ(ReadNumber(kPrompt), 3.0f);
  EXPECT_EQ(TextRow(4), std::string(45, '0') + "3");
}

int f10Runs = 0;
int safePoints = 0;
bool keysPressed = false;

TEST_F(ReadNumberTest, KeysPressedMeanwhileOnlySignalTheirEvents) {
  f10Runs = 0;
  safePoints = 0;
  keysPressed = false;
  events.SetKeyHandler(10, [] { ++f10Runs; });
  events.EnableKey(10);
  events.SetSafePointHook([](void*) { ++safePoints; }, nullptr);
  // The keys arrive while the input waits: F10 first, then the answer.
  keyboard.SetWaitHook(
      [](void*) {
        if (!keyboard.Empty()) return;
        if (keysPressed) throw OutOfKeys();
        keysPressed = true;
        keyboard.Press(kKeyF10);
        keyboard.Press('5');
        keyboard.Press(kKeyEnter);
      },
      nullptr);
  EXPECT_EQ(ReadNumber(kPrompt), 5.0f);
  EXPECT_EQ(TextRow(1), Prompted("5"));
  EXPECT_EQ(safePoints, 0);
  EXPECT_EQ(f10Runs, 0);
  SafePoint();  // the first safe point after the input
  EXPECT_EQ(f10Runs, 1);
}

}  // namespace
}  // namespace helix16::platform
