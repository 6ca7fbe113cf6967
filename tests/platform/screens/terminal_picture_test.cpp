// Tests of the graphics terminal's pure parts: the terminal's answers read strictly, the key
// decoder taking them out of the keys (whole, split, mixed with typed keys, cut short), the
// picture's scale and place in the text area, its scaling, the status row, and base64.
#include "platform/screens/terminal_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screens/terminal_answers.h"
#include "platform/screens/terminal_cells.h"
#include "platform/screens/terminal_graphics.h"

namespace helix16::platform::terminal {
namespace {

TEST(TerminalAnswers, ControlSequences) {
  struct Case {
    const char* parameters;
    char final;
    TerminalAnswer answer;
  };
  const TerminalAnswer none;
  const Case cases[] = {
      {"?62;4;22", 'c', {AnswerKind::kDeviceAttributes, true, 0, 0}},
      {"?63;1;2;4;6;9;15;16;17;18;21;22;28;29", 'c', {AnswerKind::kDeviceAttributes, true, 0, 0}},
      {"?62;22", 'c', {AnswerKind::kDeviceAttributes, false, 0, 0}},
      {"?1;2", 'c', {AnswerKind::kDeviceAttributes, false, 0, 0}},
      {"?4", 'c', {AnswerKind::kDeviceAttributes, false, 0, 0}},  // 4 as the class is no attribute
      {"?62;44", 'c', {AnswerKind::kDeviceAttributes, false, 0, 0}},
      {"62;4", 'c', none},  // not the private form
      {"?62;;4", 'c', none},
      {"?62;4;", 'c', none},
      {"?62;x", 'c', none},
      {"?2;0;1000;1000", 'S', {AnswerKind::kSixelGeometry, false, 1000, 1000}},
      {"?2;0;65535;1", 'S', {AnswerKind::kSixelGeometry, false, 65535, 1}},
      {"?2;0;65536;1", 'S', none},  // beyond the bound
      {"?2;3;0;0", 'S', none},      // a failure status
      {"?1;0;256", 'S', none},      // colour registers, not geometry
      {"4;960;1280", 't', {AnswerKind::kTextAreaPixels, false, 1280, 960}},
      {"4;960;1280;1", 't', none},
      {"8;30;80", 't', none},
      {"4;000960;1280", 't', none},  // six digits
      {"", 'c', none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadControlAnswer(c.parameters, c.final), c.answer)
        << "CSI " << c.parameters << c.final;
}

TEST(TerminalAnswers, KittyReplies) {
  EXPECT_EQ(ReadCommandAnswer("Gi=1608;OK").kind, AnswerKind::kGraphicsOk);
  EXPECT_EQ(ReadCommandAnswer("Gi=1608,p=1;OK").kind, AnswerKind::kGraphicsOk);
  EXPECT_EQ(ReadCommandAnswer("Gi=1608;EINVAL:bad").kind, AnswerKind::kGraphicsRefused);
  EXPECT_EQ(ReadCommandAnswer("Gi=1608;").kind, AnswerKind::kNone);
  EXPECT_EQ(ReadCommandAnswer("Gi=1608").kind, AnswerKind::kNone);
  EXPECT_EQ(ReadCommandAnswer("Xi=1608;OK").kind, AnswerKind::kNone);
  EXPECT_EQ(ReadCommandAnswer("Gi 1608;OK").kind, AnswerKind::kNone);
}

// What a run of input gives: the keys pressed as characters, answers as "<kind>", quits as "^C",
// other keys as "?"; "|" in the input is a pause that flushes what is held.
std::string Decoded(const std::string& input) {
  KeySequences sequences;
  std::string out;
  auto take = [&out](const KeySequences::Keys& got) {
    for (int k = 0; k < got.count; ++k) {
      const KeyMeaning& m = got.keys[k];
      if (m.action == KeyAction::kAnswer)
        out += "<" + std::to_string(static_cast<int>(m.answer.kind)) + (m.answer.sixel ? "s" : "") +
               ">";
      else if (m.action == KeyAction::kQuit)
        out += "^C";
      else if (m.action == KeyAction::kSuspend)
        out += "^Z";
      else if (m.key == kKeyOther)
        out += "?";
      else if (m.key == kKeyEnter)
        out += "\\n";
      else
        out += static_cast<char>(m.key);
    }
  };
  for (unsigned char c : input) take(c == '|' ? sequences.Flush() : sequences.Feed(c, false));
  take(sequences.Flush());
  return out;
}

TEST(TerminalKeys, AnswersAreTakenOutOfTheKeys) {
  const std::string ok = "<" + std::to_string(static_cast<int>(AnswerKind::kGraphicsOk)) + ">";
  const std::string da = "<" + std::to_string(static_cast<int>(AnswerKind::kDeviceAttributes));
  const std::string geometry =
      "<" + std::to_string(static_cast<int>(AnswerKind::kSixelGeometry)) + ">";
  struct Case {
    std::string input;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1b_Gi=1608;OK\x1b\\", ok},
      {"\x1b_Gi=1608;OK\x07", ok},  // BEL for the terminator
      {"\x1b[?62;4;22c", da + "s>"},
      {"\x1b[?62;22c", da + ">"},
      {"\x1b[?2;0;1000;1000S", geometry},
      // Mixed with typed keys, on either side and between.
      {"1\x1b_Gi=1608;OK\x1b\\"
       "2\x1b[?62;22c\r",
       "1" + ok + "2" + da + ">\\n"},
      // A command that is no answer is one other key; its text is never typed.
      {"\x1b_Hello\x1b\\7", "?7"},
      // An Escape inside a command ends it and begins a sequence of its own.
      {"\x1b_Gi=1;OK\x1b[21~", "?" + std::string(1, '\0')},
      // Cut short by a pause: one other key, what follows read afresh.
      {"\x1b_Gi=1608;O|K", "?K"},
      {"\x1b[?62;4|c", "?c"},
      // Ctrl+C and Ctrl+Z.
      {"\x03\x1a", "^C^Z"},
  };
  for (const Case& c : cases) {
    if (c.keys.find('\0') != std::string::npos) continue;  // written out below
    EXPECT_EQ(Decoded(c.input), c.keys) << "input " << c.input;
  }
  // F10 right after a command cut by its Escape still arrives.
  KeySequences sequences;
  std::vector<KeyMeaning> meanings;
  for (unsigned char ch : std::string("\x1b_Gi=1;OK\x1b[21~")) {
    const KeySequences::Keys keys = sequences.Feed(ch, false);
    for (int k = 0; k < keys.count; ++k) meanings.push_back(keys.keys[k]);
  }
  ASSERT_EQ(meanings.size(), 2u);
  EXPECT_EQ(meanings[0], (KeyMeaning{KeyAction::kPress, kKeyOther}));
  EXPECT_EQ(meanings[1], (KeyMeaning{KeyAction::kPress, kKeyF10}));
}

TEST(TerminalKeys, AnAnswerHeldIsKnownAsOne) {
  KeySequences sequences;
  for (unsigned char c : std::string("\x1b[?62")) sequences.Feed(c, false);
  EXPECT_TRUE(sequences.Answering());
  KeySequences key;
  for (unsigned char c : std::string("\x1b[2")) key.Feed(c, false);
  EXPECT_FALSE(key.Answering());
  KeySequences command;
  for (unsigned char c : std::string("\x1b_G")) command.Feed(c, false);
  EXPECT_TRUE(command.Answering());
}

TEST(TerminalKeys, ACommandBeyondItsBoundIsGivenUp) {
  const std::string input =
      "\x1b_G" + std::string(KeySequences::kMaxCommand, 'a') + "b\x1b\\" + "5";
  const std::string keys = Decoded(input);
  // Given up at the bound: what follows is read afresh as keys, the typed 5 among them.
  EXPECT_EQ(keys.substr(0, 1), "?");
  EXPECT_EQ(keys.back(), '5');
}

TEST(TerminalPicture, FitPicture) {
  struct Case {
    int width, height;
    PictureSize size;
  };
  const Case cases[] = {
      {640, 480, {640, 480, 1}},  {1279, 959, {640, 480, 1}},  {1280, 960, {1280, 960, 2}},
      {1280, 959, {640, 480, 1}}, {2000, 960, {1280, 960, 2}}, {1920, 1440, {1920, 1440, 3}},
      {639, 480, {639, 479, 0}},  {640, 479, {638, 478, 0}},   {320, 1000, {320, 240, 0}},
      {1000, 240, {320, 240, 0}}, {0, 480, {0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPicture(c.width, c.height), c.size) << c.width << " x " << c.height;
}

TEST(TerminalPicture, LayOutPicture) {
  struct Case {
    const char* what;
    TerminalGeometry terminal;
    PictureLayout layout;
  };
  const Case cases[] = {
      // 100 x 40 cells of 8 x 16: 800 x 624 above the status row, scale 1, 80 x 30 cells
      // centred: 10 columns left, 4 rows above, the status row right below.
      {"scale 1", {100, 40, 8, 16, 0, 0}, {true, {640, 480, 1}, 10, 4, 34}},
      // Larger: 170 x 64 cells, 1360 x 1008 above the status row: scale 2, 160 x 60 cells.
      {"scale 2", {170, 64, 8, 16, 0, 0}, {true, {1280, 960, 2}, 5, 1, 61}},
      // The largest sixel image bounds it to scale 1.
      {"bounded", {170, 64, 8, 16, 1000, 1000}, {true, {640, 480, 1}, 45, 16, 46}},
      // Smaller: 60 x 25 cells of 8 x 16 give 480 x 384, scaled down to 480 x 360.
      {"scaled down", {60, 25, 8, 16, 0, 0}, {true, {480, 360, 0}, 0, 0, 23}},
      // Cells of odd sizes: 7 x 15, 200 x 70: 1400 x 1035, scale 2 in 183 x 64 cells.
      {"odd cells", {200, 70, 7, 15, 0, 0}, {true, {1280, 960, 2}, 8, 2, 66}},
      // Too small for the smallest picture and a status row.
      {"too small", {19, 9, 8, 16, 0, 0}, {false, {152, 114, 0}, 0, 0, 0}},
      {"one row", {100, 1, 8, 16, 0, 0}, {}},
      {"no cell size", {100, 40, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayOutPicture(c.terminal), c.layout) << c.what;
}

TEST(TerminalPicture, ScalingTakesTheNearestPixel) {
  std::vector<uint8_t> view(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) view[y * kWidth + x] = static_cast<uint8_t>((x + 3 * y) % 16);
  PictureScaler scaler;
  for (const auto& [width, height] : {std::pair{1280, 960}, {640, 480}, {480, 360}, {1920, 1440}}) {
    scaler.SetSize(width, height);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    scaler.Scale(view.data(), out.data());
    for (int y = 0; y < height; y += 7) {
      for (int x = 0; x < width; x += 5) {
        const int sx = x * kWidth / width, sy = y * kHeight / height;
        ASSERT_EQ(out[y * width + x], view[sy * kWidth + sx]) << width << ": " << x << ", " << y;
      }
    }
  }
}

TEST(TerminalPicture, StatusLineNamesTheMode) {
  const std::string keys = "F9 statistics, F10 quit, +/- speed, Space pause";
  EXPECT_EQ(StatusLine(80, "helix16", "cells"),
            "helix16" + std::string(80 - 7 - 5 - 2 - keys.size(), ' ') + "cells  " + keys);
  // The longest title fits beside the mode and the keys in 80 columns.
  EXPECT_EQ(StatusLine(80, "helix16 - 10000 frames/s", "kitty"),
            "helix16 - 10000 frames/s  kitty  " + keys);
  // Narrower: the keys go first, then the mode.
  EXPECT_EQ(StatusLine(20, "helix16", "sixel"), "helix16        sixel");
  EXPECT_EQ(StatusLine(10, "helix16", "sixel"), "helix16   ");
  EXPECT_EQ(StatusLine(4, "helix16", "sixel"), "heli");
}

TEST(TerminalPicture, Base64) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foobar", "Zm9vYmFy"},
               {std::string("\0\0\0", 3), "AAAA"},
               {"\xff\xfe", "//4="}};
  for (const auto& c : cases) {
    std::string out;
    AppendBase64(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), &out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace helix16::platform::terminal
