// What a key read from the terminal means: the terminal library's characters and key codes as
// the program's keys, and the escape sequences the library passes on as characters (F9 and F10
// in the forms terminals send, the answers to the screen's questions, and every other sequence)
// read whole, so that none reaches the prompt as typed text. Pure: tested and fuzzed without a
// terminal.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/screens/terminal_answers.h"

namespace helix16::platform::terminal {

// The terminal library's key codes that matter here; checked against the library where it is
// built in.
inline constexpr int kCursesKeyBackspace = 0407;
inline constexpr int kCursesKeyF0 = 0410;
inline constexpr int kCursesKeyEnter = 0527;
inline constexpr int kCursesKeyResize = 0632;

enum class KeyAction : uint8_t { kPress, kQuit, kResize, kSuspend, kAnswer };

struct KeyMeaning {
  constexpr KeyMeaning() = default;
  constexpr KeyMeaning(KeyAction action, int key, TerminalAnswer answer = {})
      : action(action), key(key), answer(answer) {}
  KeyAction action = KeyAction::kPress;
  int key = kKeyOther;    // kPress: the key code for keyboard.Press
  TerminalAnswer answer;  // kAnswer: what the terminal said
  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// A key read from the terminal: a character (keyCode false) or one of the library's key codes.
// Ctrl+C arrives as character 3 in raw mode and asks the program to end, Ctrl+Z as 26 and asks
// it to suspend. F9 and F10 are also
// the library's codes of F21, F33, F45 and F57 (and F22 ... F58): the forms with Shift, Ctrl,
// both and Alt where the terminal's description gives them in the xterm way.
KeyMeaning DecodeKey(uint32_t code, bool keyCode);

// The escape sequences the library passes on as characters, read whole. F9 and F10 as terminals
// send them whatever their description says, where the description lacks them:
//   CSI 20 ~ and CSI 21 ~, with a modifier (CSI 20 ; m ~) or rxvt's $, ^ and @ for the ~;
//   SS3 w and SS3 x (a VT100's keypad keys that its description names F9 and F10), optionally
//   with a modifier digit;
// CSI being ESC [ or 0x9B and SS3 ESC O or 0x8F. The terminal's answers to the screen's questions
// are control sequences (CSI ? ... c, CSI ? ... S, CSI 4 ; ... t) and an application program
// command (ESC _ ... ST or BEL); one that ReadControlAnswer or ReadCommandAnswer knows is
// kAnswer. The other strings a terminal sends (OSC ESC ], DCS ESC P, PM ESC ^, SOS ESC X, APC
// ESC _, or their 8-bit forms 0x9D, 0x90, 0x9E, 0x98, 0x9F; ended by BEL, ESC \ or 0x9C) and any
// other control sequence are one key the program has no use for (kKeyOther), never characters
// typed, however long. So is a sequence cut short: by the next Escape, by a pause (Flush), or by
// a control character, which is then a key of its own (Ctrl+C still ends the program). An
// Escape that nothing follows in time, or that a plain character follows (Alt+key), is kKeyOther
// on its own. Everything else is DecodeKey's.
class KeySequences {
 public:
  // A control sequence with more parameter bytes than kMaxHeld is given up as one other key and
  // what follows is read afresh, so that keys typed after an Escape are not held for long; one
  // whose parameters begin with a private marker ('<' to '?', which keys do not send but
  // terminals' answers do) and a string are held up to kMaxCommand bytes instead.
  static constexpr int kMaxHeld = 64;
  static constexpr int kMaxCommand = 4096;

  // What one input gives: at most a held sequence given up, an Escape that ended a string, and
  // the input's own meaning.
  struct Keys {
    KeyMeaning keys[3];
    int count = 0;
    void Add(const KeyMeaning& meaning) { keys[count++] = meaning; }
  };

  // One character (keyCode false) or library key code, as read.
  Keys Feed(uint32_t code, bool keyCode);
  // Nothing more came in time: a held Escape or partial sequence is one other key.
  Keys Flush();
  bool Pending() const { return state_ != State::kIdle; }
  // Whether what is held is likely a terminal's answer (a string, or a control sequence whose
  // parameters begin with a private marker): one may come split across reads far apart, so the
  // screen gives it longer before a Flush.
  bool Answering() const {
    return state_ == State::kString || state_ == State::kStringEscape || Marked();
  }

 private:
  enum class State : uint8_t { kIdle, kEscape, kCsi, kSs3, kString, kStringEscape };
  bool Marked() const {
    return state_ == State::kCsi && length_ > 0 && parameters_[0] >= '<' && parameters_[0] <= '?';
  }
  // The next character of a control sequence or of a string; false where it does not belong
  // there, and what is held is given up.
  bool TakeControl(uint32_t code, Keys* keys);
  bool TakeString(uint32_t code, Keys* keys);
  void Begin(uint32_t introducer);
  // The held sequence's end: the meaning of the whole sequence, then idle.
  KeyMeaning Finish(uint32_t final);
  KeyMeaning FinishString();

  State state_ = State::kIdle;
  char parameters_[kMaxHeld] = {};  // the parameter bytes after the introducer, as far as kept
  int length_ = 0;                  // how many of them are kept
  int count_ = 0;                   // the bytes after the introducer, kept or not
  bool intermediates_ = false;      // bytes 0x20..0x2F seen: not one of ours
  bool malformed_ = false;          // a parameter byte after an intermediate
  bool command_ = false;            // the string is an application program command
  bool text_ = true;                // the string holds printable ASCII only
  char string_[kMaxHeld] = {};      // the start of the string, enough for every answer
};

}  // namespace helix16::platform::terminal
