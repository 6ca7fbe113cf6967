// The terminal screen's pure part: cell contents, terminal colours and key meanings. Called once
// per cell and update on the display thread, so reading a cell skips empty pixel rows quickly.
// Relies on font.h for the exact glyph read-back.
#include "platform/screens/terminal_cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/font.h"

namespace helix16::platform::terminal {

namespace {

constexpr uint32_t Level(uint32_t colour, int shift) {
  return std::min(colour >> shift & 0xFF, 63u);
}

struct Channels {
  int red, green, blue;
};

constexpr Channels ChannelsOfLevels(uint32_t colour) {
  const Rgb8 c = ChannelsOf(Level(colour, 0) | Level(colour, 8) << 8 | Level(colour, 16) << 16);
  return {c.red, c.green, c.blue};
}

constexpr int Square(int v) {
  return v * v;
}

// The xterm cube's six levels per channel, and its grey ramp 8, 18, ..., 238.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeBase = 16;
constexpr int kGreyBase = 232;
constexpr int kGreys = 24;
constexpr int GreyLevel(int i) {
  return 8 + 10 * i;
}

// Below this strongest channel a colour is black among the eight; the background of a picture
// is often a near-black that would otherwise become a full colour.
constexpr int kDarkest8 = 32;

int NearestCubeIndex(int channel) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - channel) < std::abs(kCubeLevels[best] - channel)) best = i;
  }
  return best;
}

}  // namespace

uint32_t Brightness(uint32_t colour) {
  return 299 * Level(colour, 0) + 587 * Level(colour, 8) + 114 * Level(colour, 16);
}

void OrderByBrightness(const uint32_t palette[kAttributes], uint8_t order[kAttributes]) {
  for (int a = 0; a < kAttributes; ++a) order[a] = static_cast<uint8_t>(kAttributes - 1 - a);
  // Stable, so equally bright attributes keep the higher one first.
  std::stable_sort(order, order + kAttributes, [palette](uint8_t a, uint8_t b) {
    return Brightness(palette[a]) > Brightness(palette[b]);
  });
}

CellContent ReadCell(const uint8_t* frame, int row, int column, const uint8_t order[kAttributes]) {
  const uint8_t* cell = frame + (row * kCellHeight) * kWidth + column * kCellWidth;
  uint32_t present = 0;  // bit a set where some pixel holds attribute a (a > 0)
  uint8_t dots = 0;
  uint8_t textRows[kCellHeight] = {};
  for (int y = 0; y < kCellHeight; ++y) {
    const uint8_t* line = cell + y * kWidth;
    uint64_t eight;
    std::memcpy(&eight, line, sizeof eight);
    if (eight == 0) continue;
    uint8_t bits = 0;
    for (int x = 0; x < kCellWidth; ++x) {
      const unsigned a = line[x] & (kAttributes - 1);
      if (a == 0) continue;
      present |= 1u << a;
      dots |= BrailleDot(x / kDotWidth, y / kDotHeight);
      if (a == kTextAttribute) bits |= static_cast<uint8_t>(0x80u >> x);
    }
    textRows[y] = bits;
  }
  CellContent content;
  if (present == 0) return content;
  if (present == 1u << kTextAttribute) {
    const char c = MatchGlyph(textRows);
    if (c != 0 && c != ' ') {
      content.kind = CellKind::kText;
      content.text = c;
      content.attribute = kTextAttribute;
      return content;
    }
  }
  content.kind = CellKind::kDots;
  content.dots = dots;
  for (int i = 0; i < kAttributes; ++i) {
    if (order[i] != 0 && (present & 1u << order[i]) != 0) {
      content.attribute = order[i];
      break;
    }
  }
  return content;
}

CellLook LookOf(const CellContent& cell, bool braille) {
  switch (cell.kind) {
    case CellKind::kText:
      return {static_cast<char32_t>(static_cast<unsigned char>(cell.text)), cell.attribute, false};
    case CellKind::kDots:
      if (braille) return {kBrailleBlank + cell.dots, cell.attribute, false};
      return {U' ', cell.attribute, true};
    case CellKind::kEmpty:
      break;
  }
  return {};
}

ColourDepth ChooseDepth(bool hasColours, int colours) {
  if (!hasColours || colours < 8) return ColourDepth::kNone;
  if (colours >= kDirectColours) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  return ColourDepth::kEight;
}

uint32_t Rgb(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 |
         static_cast<uint32_t>(c.blue);
}

int Nearest256(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  const int r = NearestCubeIndex(c.red);
  const int g = NearestCubeIndex(c.green);
  const int b = NearestCubeIndex(c.blue);
  const int cubeDistance = Square(kCubeLevels[r] - c.red) + Square(kCubeLevels[g] - c.green) +
                           Square(kCubeLevels[b] - c.blue);
  // The nearest grey to a colour is the one nearest its mean, sum / 3: grey i stands for the
  // sums 30 i + 9 .. 30 i + 38.
  const int sum = c.red + c.green + c.blue;
  const int grey = std::clamp((sum - 3 * GreyLevel(0) + 15) / 30, 0, kGreys - 1);
  const int level = GreyLevel(grey);
  const int greyDistance = Square(level - c.red) + Square(level - c.green) + Square(level - c.blue);
  if (greyDistance < cubeDistance) return kGreyBase + grey;
  return kCubeBase + 36 * r + 6 * g + b;
}

int Nearest8(uint32_t colour) {
  const Channels c = ChannelsOfLevels(colour);
  const int top = std::max({c.red, c.green, c.blue});
  if (top < kDarkest8) return 0;
  // Each channel is on when it reaches half of the strongest one.
  const auto on = [top](int channel) { return 2 * channel >= top ? 1 : 0; };
  return on(c.red) | on(c.green) << 1 | on(c.blue) << 2;
}

int TerminalColour(uint32_t colour, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kDirect:
      return static_cast<int>(std::max(Rgb(colour), 8u));
    case ColourDepth::k256:
      return Nearest256(colour);
    case ColourDepth::kEight:
      return Nearest8(colour);
    case ColourDepth::kNone:
      break;
  }
  return -1;
}

KeyMeaning DecodeKey(uint32_t code, bool keyCode) {
  constexpr uint32_t kCtrlC = 3;
  constexpr uint32_t kCtrlZ = 26;
  constexpr uint32_t kDelete = 127;
  // The xterm way of describing modified function keys: twelve codes further for each of Shift,
  // Ctrl, Ctrl+Shift and Alt; the library's codes end at F63.
  constexpr int kModifiedStride = 12;
  constexpr int kModifiedForms = 4;
  if (keyCode) {
    for (int form = 1; form <= kModifiedForms; ++form) {
      if (code == static_cast<uint32_t>(kCursesKeyF0 + 9 + form * kModifiedStride))
        return {KeyAction::kPress, kKeyF9};
      if (code == static_cast<uint32_t>(kCursesKeyF0 + 10 + form * kModifiedStride))
        return {KeyAction::kPress, kKeyF10};
    }
    switch (code) {
      case kCursesKeyF0 + 9:
        return {KeyAction::kPress, kKeyF9};
      case kCursesKeyF0 + 10:
        return {KeyAction::kPress, kKeyF10};
      case kCursesKeyBackspace:
        return {KeyAction::kPress, kKeyBackspace};
      case kCursesKeyEnter:
        return {KeyAction::kPress, kKeyEnter};
      case kCursesKeyResize:
        return {KeyAction::kResize, kKeyOther};
      default:
        return {KeyAction::kPress, kKeyOther};
    }
  }
  if (code == kCtrlC) return {KeyAction::kQuit, kKeyOther};
  if (code == kCtrlZ) return {KeyAction::kSuspend, kKeyOther};
  if (code == '\b' || code == kDelete) return {KeyAction::kPress, kKeyBackspace};
  if (code == '\n' || code == '\r') return {KeyAction::kPress, kKeyEnter};
  if (code >= ' ' && code <= '~') return {KeyAction::kPress, static_cast<int>(code)};
  return {KeyAction::kPress, kKeyOther};
}

namespace {

constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kBell = 0x07;
constexpr uint32_t kCsi8 = 0x9B;
constexpr uint32_t kSs38 = 0x8F;

constexpr bool IsParameter(uint32_t c) {
  return c >= 0x30 && c <= 0x3F;
}
constexpr bool IsIntermediate(uint32_t c) {
  return c >= 0x20 && c <= 0x2F;
}
constexpr bool IsFinal(uint32_t c) {
  return c >= 0x40 && c <= 0x7E;
}

// The parameters "20" or "21", alone or with a modifier after a ";": F9 or F10, else 0.
int FunctionKeyOf(std::string_view parameters) {
  const size_t semicolon = parameters.find(';');
  const std::string_view number = parameters.substr(0, semicolon);
  if (semicolon != std::string_view::npos) {
    const std::string_view modifier = parameters.substr(semicolon + 1);
    if (modifier.empty()) return 0;
    for (char c : modifier)
      if (c < '0' || c > '9') return 0;
  }
  if (number == "20") return kKeyF9;
  if (number == "21") return kKeyF10;
  return 0;
}

}  // namespace

KeyMeaning KeySequences::Finish(uint32_t final) {
  const std::string_view parameters(parameters_, static_cast<size_t>(length_));
  const State state = state_;
  state_ = State::kIdle;
  length_ = 0;
  const bool plain = !intermediates_;
  intermediates_ = false;
  int key = 0;
  if (plain && state == State::kCsi && final <= 0x7E) {
    const TerminalAnswer answer = ReadControlAnswer(parameters, static_cast<char>(final));
    if (answer.kind != AnswerKind::kNone) return {KeyAction::kAnswer, kKeyOther, answer};
  }
  if (plain && state == State::kCsi) {
    const int function = FunctionKeyOf(parameters);
    const bool rxvt = final == '$' || final == '^' || final == '@';
    if (final == '~' || (rxvt && parameters.find(';') == std::string_view::npos)) key = function;
  } else if (plain && state == State::kSs3) {
    bool digits = true;
    for (char c : parameters) digits = digits && c >= '0' && c <= '9';
    if (digits && final == 'w') key = kKeyF9;
    if (digits && final == 'x') key = kKeyF10;
  }
  return {KeyAction::kPress, key != 0 ? key : kKeyOther};
}

KeySequences::Keys KeySequences::Flush() {
  Keys keys;
  if (state_ != State::kIdle) keys.Add({KeyAction::kPress, kKeyOther});
  state_ = State::kIdle;
  length_ = 0;
  commandLength_ = 0;
  intermediates_ = false;
  return keys;
}

KeyMeaning KeySequences::FinishCommand() {
  const std::string_view text(command_, static_cast<size_t>(commandLength_));
  const bool whole = commandLength_ <= kMaxHeld;
  state_ = State::kIdle;
  commandLength_ = 0;
  const TerminalAnswer answer = whole ? ReadCommandAnswer(text) : TerminalAnswer{};
  if (answer.kind != AnswerKind::kNone) return {KeyAction::kAnswer, kKeyOther, answer};
  return {KeyAction::kPress, kKeyOther};
}

KeySequences::Keys KeySequences::Feed(uint32_t code, bool keyCode) {
  if (!keyCode) {
    switch (state_) {
      case State::kEscape:
        if (code == '[' || code == 'O') {
          state_ = code == '[' ? State::kCsi : State::kSs3;
          return {};
        }
        if (code == '_') {
          state_ = State::kCommand;
          commandLength_ = 0;
          return {};
        }
        break;
      case State::kCommand:
        if (code == kBell) {
          Keys keys;
          keys.Add(FinishCommand());
          return keys;
        }
        if (code == kEscape) {
          state_ = State::kCommandEscape;
          return {};
        }
        if (code >= 0x20 && code <= 0x7E && commandLength_ < kMaxCommand) {
          // Only the start is kept; a longer text is counted so that it is no answer.
          if (commandLength_ < kMaxHeld) command_[commandLength_] = static_cast<char>(code);
          ++commandLength_;
          return {};
        }
        break;
      case State::kCommandEscape: {
        if (code == '\\') {
          Keys keys;
          keys.Add(FinishCommand());
          return keys;
        }
        // An Escape that is not the terminator ends the string and begins a sequence of its own.
        Keys keys;
        FinishCommand();
        keys.Add({KeyAction::kPress, kKeyOther});
        state_ = State::kEscape;
        const Keys rest = Feed(code, keyCode);
        for (int k = 0; k < rest.count; ++k) keys.Add(rest.keys[k]);
        return keys;
      }
      case State::kCsi:
      case State::kSs3:
        if (code == '$' && state_ == State::kCsi && !intermediates_) {
          Keys keys;
          keys.Add(Finish(code));  // rxvt's Shift form ends where an intermediate would stand
          return keys;
        }
        if (IsParameter(code) && !intermediates_) {
          if (length_ < kMaxHeld) {
            parameters_[length_++] = static_cast<char>(code);
            return {};
          }
          break;
        }
        if (IsIntermediate(code)) {
          intermediates_ = true;
          return {};
        }
        if (IsFinal(code)) {
          Keys keys;
          keys.Add(Finish(code));
          return keys;
        }
        break;
      case State::kIdle:
        break;
    }
  }
  // Whatever was held is given up as one key; then the input on its own.
  Keys keys = Flush();
  if (!keyCode && (code == kEscape || code == kCsi8 || code == kSs38)) {
    state_ = code == kEscape ? State::kEscape : code == kCsi8 ? State::kCsi : State::kSs3;
    return keys;
  }
  keys.Add(DecodeKey(code, keyCode));
  return keys;
}

}  // namespace helix16::platform::terminal
