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

// The escape sequences of F9 and F10 that terminals send whatever their description says, read
// from the characters the library passes on when the description lacks them:
//   CSI 20 ~ and CSI 21 ~, with a modifier (CSI 20 ; m ~) or rxvt's $, ^ and @ for the ~;
//   SS3 w and SS3 x (a VT100's keypad keys that its description names F9 and F10), optionally
//   with a modifier digit;
// CSI being ESC [ or the byte 0x9B and SS3 ESC O or 0x8F. The terminal's answers to the
// screen's questions are control sequences (CSI ? ... c, CSI ? ... S, CSI 4 ; ... t) and an
// application program command (ESC _ ... ESC \ or BEL); one that ReadControlAnswer or
// ReadCommandAnswer knows is kAnswer. Any other complete sequence is one key the program has no
// use for (kKeyOther) rather than characters typed; an Escape that nothing follows in time, or a
// sequence cut short, is kKeyOther too. Everything else is DecodeKey's.
class KeySequences {
 public:
  // A control sequence with more parameter bytes than this is given up as one other key, and
  // what follows is read afresh; a command string longer than kMaxCommand likewise.
  static constexpr int kMaxHeld = 64;
  static constexpr int kMaxCommand = 256;

  // What one input gives: at most a held sequence given up, an Escape that ended a command
  // string, and the input's own meaning.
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
  // Whether what is held is likely a terminal's answer (a command string, or a control sequence
  // whose parameters begin with '?'): one may come split across reads far apart, so the screen
  // gives it longer before a Flush.
  bool Answering() const {
    return state_ == State::kCommand || state_ == State::kCommandEscape ||
           (state_ == State::kCsi && length_ > 0 && parameters_[0] == '?');
  }

 private:
  enum class State : uint8_t { kIdle, kEscape, kCsi, kSs3, kCommand, kCommandEscape };
  // The held sequence's end: the meaning of the whole sequence, then idle.
  KeyMeaning Finish(uint32_t final);
  KeyMeaning FinishCommand();

  State state_ = State::kIdle;
  char parameters_[kMaxHeld] = {};  // the parameter bytes after the introducer
  int length_ = 0;
  char command_[kMaxHeld] = {};  // the start of a command string, enough for every answer
  int commandLength_ = 0;
  bool intermediates_ = false;  // bytes 0x20..0x2F seen: not one of ours
};

}  // namespace helix16::platform::terminal
