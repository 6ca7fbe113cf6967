// Fuzz target: the terminal screen's key decoding, over a run of keys as the terminal library
// returns them, through the reading of escape sequences, each result delivered to the keyboard
// as the display thread does. Each input is five bytes: a flag byte (bit 0: a library key code
// rather than a character; bit 1: nothing came in time before it, so what is held is flushed)
// and the code, little endian. Checked: only Ctrl+C asks to end and only the library's resize
// code resizes, each as the meaning of its own input; a character read while nothing is held
// is one key, itself where printable; a sequence that ends gives F9 or F10 exactly when its text
// is one of their forms (checked against patterns written apart from the decoder) and one other
// key otherwise; an answer of the terminal (kAnswer) comes only from a sequence of an answer's
// form (DA1, the sixel geometry, the text area's pixels, a kitty reply) and never as a press;
// only a string holds characters beyond 8 bits;
// a press is a key the keyboard knows; enabled F9 and F10 only signal their
// events (one dispatch each however often pressed) and every other press is queued, never more
// than the queue holds.
#include "platform/screens/terminal_keys.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/keyboard.h"

namespace {

using namespace helix16::platform;
using namespace helix16::platform::terminal;

constexpr size_t kRecord = 5;
constexpr size_t kQueueCapacity = 256;

int f9Runs = 0;
int f10Runs = 0;

[[noreturn]] void Fail(const char* what, uint32_t code, bool keyCode) {
  std::fprintf(stderr, "DecodeKey(%#x, %s): %s\n", code, keyCode ? "key code" : "character", what);
  std::abort();
}

bool KnownKey(int key) {
  return (key >= 32 && key <= 126) || key == kKeyBackspace || key == kKeyEnter || key == kKeyF9 ||
         key == kKeyF10 || key == kKeyOther;
}

// The forms of F9 and F10, from the terminals' documentation: CSI 20 ~ (21 for F10) with an
// optional ";modifier", rxvt's CSI 20 $ / ^ / @, and SS3 w (x) after optional modifier digits,
// with CSI and SS3 in their 7-bit and 8-bit forms.
int FunctionKeyForm(const std::string& text) {
  static const std::regex csi("^(\x1b\\[|\x9b)2([01])(;[0-9]+)?~$|^(\x1b\\[|\x9b)2([01])[$^@]$");
  static const std::regex ss3("^(\x1bO|\x8f)[0-9]*([wx])$");
  std::smatch match;
  if (std::regex_match(text, match, csi)) {
    const std::string digit = match[2].matched ? match[2].str() : match[5].str();
    return digit == "0" ? kKeyF9 : kKeyF10;
  }
  if (std::regex_match(text, match, ss3)) return match[2].str() == "w" ? kKeyF9 : kKeyF10;
  return 0;
}

// The forms of the answers the terminal screen asks for, from the terminals' documentation;
// numbers of up to five digits, leading zeros allowed.
bool AnswerForm(const std::string& text) {
  static const std::regex control(
      "^(\x1b\\[|\x9b)(\\?[0-9]{1,5}(;[0-9]{1,5})*c|\\?0{0,3}2;0{1,5};[0-9]{1,5};[0-9]{1,5}S|"
      "0{0,4}4;[0-9]{1,5};[0-9]{1,5}t)$");
  static const std::regex command(
      "^(\x1b_|\x9f)G[A-Za-z0-9=,]*;[\x20-\x7e]+"
      "(\x1b\\\\|\x07|\x9c)$");
  return std::regex_match(text, control) || std::regex_match(text, command);
}

// The characters that begin a sequence whatever is held: ESC and the 8-bit introducers.
bool Introducer(uint32_t code) {
  return code == 0x1b || code == 0x9b || code == 0x8f || code == 0x90 || code == 0x98 ||
         code == 0x9d || code == 0x9e || code == 0x9f;
}

// Whether the text held begins a string: OSC, DCS, PM, SOS or APC, after ESC or 8-bit.
bool IsString(const std::string& text) {
  if (text.size() >= 2 && text[0] == '\x1b')
    return std::string_view("]P^X_").find(text[1]) != std::string_view::npos;
  return !text.empty() && Introducer(static_cast<unsigned char>(text[0])) && text[0] != '\x1b' &&
         text[0] != '\x9b' && text[0] != '\x8f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  events.Reset();
  keyboard.Reset();
  f9Runs = 0;
  f10Runs = 0;
  events.SetKeyHandler(9, [] { ++f9Runs; });
  events.SetKeyHandler(10, [] { ++f10Runs; });
  // F10 stays off when the first byte's bit 2 is set: its presses are then queued like others.
  const bool f10Enabled = size == 0 || (data[0] & 4) == 0;
  events.EnableKey(9);
  if (f10Enabled) events.EnableKey(10);

  KeySequences sequences;
  std::string held;  // the characters of the sequence held so far
  size_t pressed = 0;
  bool f9Pressed = false;
  bool f10Pressed = false;
  auto deliver = [&](const KeyMeaning& meaning, uint32_t code, bool keyCode) {
    if (!KnownKey(meaning.key)) Fail("presses an unknown key", code, keyCode);
    keyboard.Press(meaning.key);
    if (meaning.key == kKeyF9) {
      f9Pressed = true;
    } else if (meaning.key == kKeyF10 && f10Enabled) {
      f10Pressed = true;
    } else {
      ++pressed;
    }
  };

  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const bool keyCode = (data[at] & 1) != 0;
    const uint32_t code =
        static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
        static_cast<uint32_t>(data[at + 3]) << 16 | static_cast<uint32_t>(data[at + 4]) << 24;
    if ((data[at] & 2) != 0) {
      const KeySequences::Keys flushed = sequences.Flush();
      if (flushed.count != (held.empty() ? 0 : 1) ||
          (flushed.count == 1 && flushed.keys[0].key != kKeyOther))
        Fail("a flush gives other than one other key for what is held", code, keyCode);
      for (int k = 0; k < flushed.count; ++k) deliver(flushed.keys[k], code, keyCode);
      held.clear();
    }

    const bool wasHeld = sequences.Pending();
    if (wasHeld != !held.empty()) Fail("holds a sequence it was not given", code, keyCode);
    const KeySequences::Keys keys = sequences.Feed(code, keyCode);
    const bool nowHeld = sequences.Pending();
    for (int k = 0; k < keys.count; ++k) {
      const KeyMeaning& meaning = keys.keys[k];
      const bool own = k == keys.count - 1;  // the last meaning may be the input's own
      if (meaning.action == KeyAction::kQuit && (!own || keyCode || code != 3 || nowHeld))
        Fail("asks to end", code, keyCode);
      if (meaning.action == KeyAction::kAnswer &&
          (!own || keyCode || code >= 256 || !AnswerForm(held + static_cast<char>(code))))
        Fail("an answer from a sequence of no answer's form", code, keyCode);
      if (meaning.action == KeyAction::kResize &&
          (!own || !keyCode || code != static_cast<uint32_t>(kCursesKeyResize)))
        Fail("resizes", code, keyCode);
    }
    if (!wasHeld && !nowHeld) {
      if (keys.count != 1) Fail("one input while nothing is held is not one key", code, keyCode);
      if (!keyCode && code >= 32 && code <= 126 && keys.keys[0].key != static_cast<int>(code))
        Fail("a printable character is not itself", code, keyCode);
    }
    // A sequence that ends with this character: F9 or F10 exactly for their forms.
    if (wasHeld && !nowHeld && !keyCode && code < 256 && keys.count == 1) {
      const int form = FunctionKeyForm(held + static_cast<char>(code));
      if (form != 0 && keys.keys[0].key != form)
        Fail("a function key's form is missed", code, false);
      if (form == 0 && (keys.keys[0].key == kKeyF9 || keys.keys[0].key == kKeyF10))
        Fail("a function key from another sequence", code, false);
    }
    if (nowHeld) {
      if (keyCode) Fail("holds a key code", code, keyCode);
      if (code >= 256 && (keys.count != 0 || !IsString(held)))
        Fail("holds a character beyond 8 bits outside a string", code, keyCode);
      // An Escape that ended a string begins the sequence now held, unless this input begins
      // one of its own.
      const bool stringEnded = wasHeld && keys.count != 0 && IsString(held) &&
                               held.back() == '\x1b' && !Introducer(code);
      if (!wasHeld || keys.count != 0) held = stringEnded ? "\x1b" : "";
      // Only a string holds characters beyond 8 bits; none of them belongs to an answer.
      held += code < 256 ? static_cast<char>(code) : '\x01';
    } else {
      held.clear();
    }
    for (int k = 0; k < keys.count; ++k) {
      if (keys.keys[k].action == KeyAction::kPress) deliver(keys.keys[k], code, keyCode);
    }
  }

  size_t queued = 0;
  int key = 0;
  while (keyboard.TryTake(&key)) {
    if (!KnownKey(key) || key == kKeyF9 || (key == kKeyF10 && f10Enabled))
      Fail("queued a key that is not one for the console", static_cast<uint32_t>(key), false);
    ++queued;
  }
  if (queued != (pressed < kQueueCapacity ? pressed : kQueueCapacity))
    Fail("the queue lost or invented keys", static_cast<uint32_t>(queued), false);

  // Two safe points dispatch both signalled events, once each.
  SafePoint();
  SafePoint();
  if (f9Runs != (f9Pressed ? 1 : 0) || f10Runs != (f10Pressed ? 1 : 0))
    Fail("function keys dispatched wrongly", static_cast<uint32_t>(f9Runs * 16 + f10Runs), false);
  return 0;
}
