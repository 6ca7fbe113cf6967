// The key decoder: the library's characters and key codes as keys, escape sequences read whole.
#include "platform/screens/terminal_keys.h"

#include <string_view>

namespace helix16::platform::terminal {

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
constexpr uint32_t kDeleteCharacter = 0x7F;
// The 8-bit introducers and string terminator.
constexpr uint32_t kCsi8 = 0x9B;
constexpr uint32_t kSs38 = 0x8F;
constexpr uint32_t kDcs8 = 0x90;
constexpr uint32_t kSos8 = 0x98;
constexpr uint32_t kSt8 = 0x9C;
constexpr uint32_t kOsc8 = 0x9D;
constexpr uint32_t kPm8 = 0x9E;
constexpr uint32_t kApc8 = 0x9F;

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
  const bool plain = !intermediates_ && !malformed_ && count_ == length_;
  state_ = State::kIdle;
  length_ = 0;
  count_ = 0;
  intermediates_ = false;
  malformed_ = false;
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
  count_ = 0;
  intermediates_ = false;
  malformed_ = false;
  return keys;
}

KeyMeaning KeySequences::FinishString() {
  const std::string_view text(string_, static_cast<size_t>(count_));
  const bool answerable = command_ && text_ && count_ <= kMaxHeld;
  state_ = State::kIdle;
  count_ = 0;
  const TerminalAnswer answer = answerable ? ReadCommandAnswer(text) : TerminalAnswer{};
  if (answer.kind != AnswerKind::kNone) return {KeyAction::kAnswer, kKeyOther, answer};
  return {KeyAction::kPress, kKeyOther};
}

// An introducer: ESC, CSI, SS3 or one of the strings' (after an Escape or in the 8-bit form).
void KeySequences::Begin(uint32_t introducer) {
  length_ = 0;
  count_ = 0;
  intermediates_ = false;
  malformed_ = false;
  switch (introducer) {
    case kEscape:
      state_ = State::kEscape;
      return;
    case '[':
    case kCsi8:
      state_ = State::kCsi;
      return;
    case 'O':
    case kSs38:
      state_ = State::kSs3;
      return;
    default:
      state_ = State::kString;
      command_ = introducer == '_' || introducer == kApc8;
      text_ = true;
      return;
  }
}

bool KeySequences::TakeControl(uint32_t code, Keys* keys) {
  if (code == '$' && state_ == State::kCsi && !intermediates_ && !malformed_) {
    keys->Add(Finish(code));  // rxvt's Shift form ends where an intermediate would stand
    return true;
  }
  if (IsFinal(code)) {
    keys->Add(Finish(code));
    return true;
  }
  if (!IsParameter(code) && !IsIntermediate(code)) return false;
  const bool keyLike = IsParameter(code) && !intermediates_ && !Marked();
  if (count_ >= (keyLike ? kMaxHeld : kMaxCommand)) return false;
  ++count_;
  if (IsIntermediate(code))
    intermediates_ = true;
  else if (intermediates_)
    malformed_ = true;  // nothing a terminal sends: one other key
  else if (length_ < kMaxHeld)
    parameters_[length_++] = static_cast<char>(code);
  return true;
}

bool KeySequences::TakeString(uint32_t code, Keys* keys) {
  if (code == kBell || code == kSt8) {
    keys->Add(FinishString());
    return true;
  }
  if (code == kEscape) {
    state_ = State::kStringEscape;
    return true;
  }
  // A control character cuts the string short and is a key of its own; so is the bound.
  if (code < 0x20 || code == kDeleteCharacter || count_ >= kMaxCommand) return false;
  if (count_ < kMaxHeld) string_[count_] = static_cast<char>(code);
  text_ = text_ && code <= 0x7E;
  ++count_;
  return true;
}

KeySequences::Keys KeySequences::Feed(uint32_t code, bool keyCode) {
  Keys keys;
  if (!keyCode) {
    switch (state_) {
      case State::kEscape:
        if (code == '[' || code == 'O' || code == '_' || code == 'P' || code == ']' ||
            code == '^' || code == 'X') {
          Begin(code);
          return keys;
        }
        break;
      case State::kString:
        if (TakeString(code, &keys)) return keys;
        break;
      case State::kStringEscape: {
        if (code == '\\') {
          keys.Add(FinishString());
          return keys;
        }
        // An Escape that is not the terminator ends the string and begins a sequence of its own.
        FinishString();
        keys.Add({KeyAction::kPress, kKeyOther});
        Begin(kEscape);
        const Keys rest = Feed(code, keyCode);
        for (int k = 0; k < rest.count; ++k) keys.Add(rest.keys[k]);
        return keys;
      }
      case State::kCsi:
      case State::kSs3:
        if (TakeControl(code, &keys)) return keys;
        break;
      case State::kIdle:
        break;
    }
  }
  // Whatever was held is given up as one key; then the input on its own.
  keys = Flush();
  if (!keyCode && (code == kEscape || code == kCsi8 || code == kSs38 || code == kDcs8 ||
                   code == kSos8 || code == kOsc8 || code == kPm8 || code == kApc8)) {
    Begin(code);
    return keys;
  }
  keys.Add(DecodeKey(code, keyCode));
  return keys;
}

}  // namespace helix16::platform::terminal
