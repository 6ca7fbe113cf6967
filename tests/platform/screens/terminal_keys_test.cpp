// Tests of the key decoder against what terminals send unasked: strings and control sequences of
// every kind and length, ended properly, cut short or left open, mixed with typed keys. None of
// their bytes may reach the keys as typed characters, and the keys around them decode as ever.
// Relies on terminal_keys.h only; no terminal is needed.
#include "platform/screens/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace helix16::platform::terminal {
namespace {

// What a run of characters (as the library returns them) gives: typed characters as themselves,
// [F9], [F10], [BS], [CR], [^C] and [^Z] for those keys, [A] for an answer, ? for any other key;
// '|' in the input is a pause, after which what is held is flushed.
std::string Decoded(const std::u32string& input) {
  KeySequences sequences;
  std::string out;
  auto take = [&out](const KeySequences::Keys& got) {
    for (int k = 0; k < got.count; ++k) {
      const KeyMeaning& m = got.keys[k];
      if (m.action == KeyAction::kAnswer)
        out += "[A]";
      else if (m.action == KeyAction::kQuit)
        out += "[^C]";
      else if (m.action == KeyAction::kSuspend)
        out += "[^Z]";
      else if (m.key == kKeyOther)
        out += "?";
      else if (m.key == kKeyF9)
        out += "[F9]";
      else if (m.key == kKeyF10)
        out += "[F10]";
      else if (m.key == kKeyBackspace)
        out += "[BS]";
      else if (m.key == kKeyEnter)
        out += "[CR]";
      else
        out += static_cast<char>(m.key);
    }
  };
  for (char32_t c : input) take(c == U'|' ? sequences.Flush() : sequences.Feed(c, false));
  take(sequences.Flush());
  return out;
}

// Octal escapes throughout, which end after three digits: \033 ESC, \007 BEL, \233 CSI, \220 DCS,
// \234 ST, \235 OSC.
TEST(TerminalKeys, SequencesNobodyAskedForAreNeverTyped) {
  const int held = KeySequences::kMaxCommand;
  struct Case {
    std::u32string input;
    std::string keys;
  };
  const Case cases[] = {
      // OSC, a colour's answer: ended by ST, by BEL, in the 8-bit form, holding non-ASCII text.
      {U"1\033]11;rgb:0000/0000/0000\033\\2", "1?2"},
      {U"\033]11;rgb:ffff/ffff/ffff\0073\r", "?3[CR]"},
      {U"\235"
       U"0;title\234"
       U"4",
       "?4"},
      {U"\033]2;caf\u00e9 \u20ac\u2800\033\\5", "?5"},
      // DA1 with a parameter of 100 digits, or thousands of bytes of them: no answer, not typed.
      {U"\033[?" + std::u32string(100, U'6') + U";4c7", "?7"},
      {U"\033[?62" + std::u32string(held - 8, U';') + U"c8", "?8"},
      // Other answers and reports: DA2, an SGR mouse report, a long key-like sequence.
      {U"\033[>41;367;0c9", "?9"},
      {U"\033[<0;12;5M0", "?0"},
      {U"\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16M1", "?1"},
      {U"\033[1 2q2", "?2"},  // a parameter after an intermediate
      // DCS, PM, SOS and APC strings, ended properly.
      {U"\033P1$r0m\033\\a", "?a"},
      {U"\2201+r544e=313b\234b", "?b"},
      {U"\033^private\033\\c", "?c"},
      {U"\033Xstart of string\007d", "?d"},
      {U"\033_Gi=31;EINVAL:x\033\\e", "[A]e"},  // a kitty refusal is an answer
      {U"\033_unknown command\007f", "?f"},
      // Left open: a pause ends them, the next Escape cuts them off and begins its own sequence,
      // a control character cuts them off and is a key of its own.
      {U"\033P1$r0m|g", "?g"},
      {U"\033_Gi=31;O|h", "?h"},
      {U"\033]11;rgb:00|i", "?i"},
      {U"\033P+q544e\033[21~", "?[F10]"},
      {U"\033]11;rgb\033[20~", "?[F9]"},
      {U"\033[?62;4\033]11;x\007j", "??j"},
      {U"\033[12\033OA", "??"},
      {U"\033]11;rgb\r", "?[CR]"},
      {U"\033Pq#0;2;0;0;0\003", "?[^C]"},
      {U"\033[?1;2\032", "?[^Z]"},
      // Very long strings, whole or cut short, drop every byte.
      {U"\033P" + std::u32string(held, U'q') + U"|k", "?k"},
      {U"\033]52;c;" + std::u32string(held / 2, U'Q') + U"\007l", "?l"},
      // The bound: a string or a marked sequence of kMaxCommand bytes ends there, and what
      // follows is read afresh.
      {U"\033_" + std::u32string(held, U'x') + U"m", "?m"},
      {U"\033[?" + std::u32string(held - 1, U'1') + U"2n", "?2n"},
      // Between them the keys decode as ever: the terminal's answers, function keys, arrows,
      // Escape alone or before a character, digits, Backspace and Enter.
      {U"\033[?62;4c\033_Gi=1608;OK\033\\", "[A][A]"},
      {U"\033]11;rgb:0/0/0\007\033[20~\033[21;5~\033Ow\033Ox", "?[F9][F10][F9][F10]"},
      {U"\033[A\033OB\033[15~\033OP", "????"},
      {U"\033|\0335\033\033[21~", "??5?[F10]"},
      {U"\033P0$r\033\\12\177\b\r\n", "?12[BS][BS][CR][CR]"},
      {U"\233"
       U"20~\033]0;x\234"
       U"3",
       "[F9]?3"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (char32_t ch : c.input.substr(0, 40)) shown += ch >= 0x20 && ch < 0x7F ? char(ch) : '.';
    EXPECT_EQ(Decoded(c.input), c.keys) << "input " << shown;
  }
}

}  // namespace
}  // namespace helix16::platform::terminal
