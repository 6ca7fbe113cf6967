// Fuzz target: the terminal screen's key decoding, over a run of keys as the terminal library
// returns them, each delivered to the keyboard as the display thread does. Each key is five
// bytes: a flag byte (bit 0: a library key code rather than a character) and the code, little
// endian. Checked: only Ctrl+C asks to end and only the library's resize code resizes; a press
// is a key the keyboard knows, printable characters are themselves; enabled F9 and F10 only
// signal their events (one dispatch each however often pressed) and every other press is queued,
// never more than the queue holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/terminal_cells.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  events.Reset();
  keyboard.Reset();
  f9Runs = 0;
  f10Runs = 0;
  events.SetKeyHandler(9, [] { ++f9Runs; });
  events.SetKeyHandler(10, [] { ++f10Runs; });
  // F10 stays off when the first byte is odd: its presses are then queued like other keys.
  const bool f10Enabled = size == 0 || (data[0] & 1) == 0;
  events.EnableKey(9);
  if (f10Enabled) events.EnableKey(10);

  size_t pressed = 0;
  bool f9Pressed = false;
  bool f10Pressed = false;
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const bool keyCode = (data[at] & 1) != 0;
    const uint32_t code =
        static_cast<uint32_t>(data[at + 1]) | static_cast<uint32_t>(data[at + 2]) << 8 |
        static_cast<uint32_t>(data[at + 3]) << 16 | static_cast<uint32_t>(data[at + 4]) << 24;
    const KeyMeaning meaning = DecodeKey(code, keyCode);
    switch (meaning.action) {
      case KeyAction::kQuit:
        if (keyCode || code != 3) Fail("asks to end", code, keyCode);
        continue;
      case KeyAction::kResize:
        if (!keyCode || code != static_cast<uint32_t>(kCursesKeyResize))
          Fail("resizes", code, keyCode);
        continue;
      case KeyAction::kPress:
        break;
    }
    if (!KnownKey(meaning.key)) Fail("presses an unknown key", code, keyCode);
    if (!keyCode && code >= 32 && code <= 126 && meaning.key != static_cast<int>(code))
      Fail("a printable character is not itself", code, keyCode);
    keyboard.Press(meaning.key);
    if (meaning.key == kKeyF9) {
      f9Pressed = true;
    } else if (meaning.key == kKeyF10 && f10Enabled) {
      f10Pressed = true;
    } else {
      ++pressed;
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
