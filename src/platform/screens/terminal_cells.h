// The terminal screen's pure part: how one 8 x 16 cell of the surface becomes one terminal cell
// (a braille pattern, a text character or a blank), which terminal colour stands for a palette
// colour, and what a key read from the terminal means. Nothing here touches the terminal library,
// so it is tested without a terminal. Relies on surface.h (sizes, colour values) and font.h.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/screens/terminal_answers.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

// A cell is shown as 2 x 4 braille dots; each dot stands for a block of 4 x 4 pixels and is on
// when any pixel of its block holds a non-zero attribute, so even a one-pixel circle shows.
inline constexpr int kDotWidth = kCellWidth / 2;
inline constexpr int kDotHeight = kCellHeight / 4;
inline constexpr char32_t kBrailleBlank = 0x2800;

// The bit of the dot for block (column 0..1, row 0..3). Unicode numbers the dots 1-2-3 down the
// left column and 4-5-6 down the right one, then 7 and 8 beneath them; dot n is bit n - 1.
constexpr uint8_t BrailleDot(int column, int row) {
  return static_cast<uint8_t>(1u << (row < 3 ? row + 3 * column : 6 + column));
}

enum class CellKind : uint8_t { kEmpty, kText, kDots };

struct CellContent {
  CellKind kind = CellKind::kEmpty;
  char text = ' ';        // kText: the character whose glyph the pixels show exactly
  uint8_t dots = 0;       // kDots: the braille dot bits
  uint8_t attribute = 0;  // kDots: the brightest non-zero attribute present; kText: 15
  friend bool operator==(const CellContent&, const CellContent&) = default;
};

// Perceived brightness of a colour value (levels 0..63), on an integer scale.
uint32_t Brightness(uint32_t colour);

// The 16 attributes, brightest colour first; of two equally bright ones the higher attribute
// comes first.
void OrderByBrightness(const uint32_t palette[kAttributes], uint8_t order[kAttributes]);

// The content of text cell (row, column), both counted from 0, of a frame of kWidth x kHeight
// attributes (rows from the top). A cell holding only attributes 0 and 15 that shows a glyph
// exactly is text; any other non-empty cell is dots in the colour of its brightest attribute.
CellContent ReadCell(const uint8_t* frame, int row, int column, const uint8_t order[kAttributes]);

// What is put in the terminal cell: a character drawn in the colour of `attribute` over the
// colour of attribute 0, or, when `filled`, a blank whose background is the colour of
// `attribute` (the form dots take where the terminal cannot show braille).
struct CellLook {
  char32_t character = U' ';
  uint8_t attribute = 0;
  bool filled = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook LookOf(const CellContent& cell, bool braille);

// How many colours the terminal shows, decided once from what terminfo says.
enum class ColourDepth : uint8_t { kNone, kEight, k256, kDirect };

inline constexpr int kDirectColours = 1 << 24;

ColourDepth ChooseDepth(bool hasColours, int colours);

// A colour value (levels 0..63) as 0xRRGGBB.
uint32_t Rgb(uint32_t colour);
// The nearest colour of the xterm 256-colour set's 6 x 6 x 6 cube (16..231) and grey ramp
// (232..255); the first 16 are left out because terminals differ in what they show there.
int Nearest256(uint32_t colour);
// The nearest of the eight basic colours (0 black, 1 red, 2 green, 4 blue and their mixes) by
// hue: a dark shade becomes its full colour rather than black, so it stays visible on black;
// only a near-black (no channel at level 8 or more) is black.
int Nearest8(uint32_t colour);
// The terminal's colour number for a colour value at the given depth (-1 at kNone). Direct-colour
// terminfo entries take the numbers below 8 as the basic colours, so those near-black values are
// sent as 8 instead.
int TerminalColour(uint32_t colour, ColourDepth depth);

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
