// Fuzz target: the prompted number input fed the fuzz input as typed keys through the keyboard
// queue. The first byte chooses the row the prompt starts on (so that echo, Backspace and the
// refusal meet the scrolling of the text area); each further byte is one key, except that '\n'
// and '\r' are Enter and 0xF9, 0xFA and 0xFF stand for F9, F10 and "some other key". After the
// input's fourth line, or when it runs out, the keys go on with Enter, "1" and Enter, so every
// run ends. ReadNumber must return what a model of the editor predicts (the printable keys kept
// up to 255, Backspace taking the last one back, the first line that is a number of at most
// 100), leave the cursor at the start of a row on the screen and never touch memory outside its
// line or the screen.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/surface.h"

namespace {

using namespace helix16::platform;

constexpr char kPrompt[] = "Points of each color(max 100)";
constexpr size_t kKeysAtATime = 64;  // well within the keyboard's queue
// Lines taken from one input. More refusals only repeat the same path, while each one scrolls
// the screen up to three times, a copy of the whole text area each.
constexpr int kLinesPerInput = 4;

// The start-up's check: the store holds 100 points a colour group.
bool FitsTheStore(float answer) {
  return answer <= 100;
}

int KeyOf(uint8_t byte) {
  switch (byte) {
    case '\n':
    case '\r':
      return kKeyEnter;
    case 0xF9:
      return kKeyF9;
    case 0xFA:
      return kKeyF10;
    case 0xFF:
      return kKeyOther;
    default:
      return byte;
  }
}

constexpr int kTail[] = {kKeyEnter, '1', kKeyEnter};

// The keys of an input: from its second byte up to the end of its last line taken.
size_t KeysEnd(const uint8_t* data, size_t size) {
  int lines = 0;
  for (size_t i = 1; i < size; ++i)
    if (KeyOf(data[i]) == kKeyEnter && ++lines == kLinesPerInput) return i + 1;
  return size;
}

struct Feed {
  const uint8_t* data = nullptr;
  size_t end = 0;
  size_t next = 0;
  bool tailQueued = false;
} feed;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line editor: %s\n", what);
  std::abort();
}

// Called when the input wants a key and none is queued.
void QueueMore(void*) {
  if (feed.next < feed.end) {
    for (size_t n = 0; n < kKeysAtATime && feed.next < feed.end; ++n)
      keyboard.Queue(KeyOf(feed.data[feed.next++]));
    return;
  }
  if (feed.tailQueued) Fail("asked for more keys after the closing \"1\" answer");
  feed.tailQueued = true;
  for (int key : kTail) keyboard.Queue(key);
}

// What ReadNumber is to return for the keys data[1..end) followed by the tail.
float Predicted(const uint8_t* data, size_t end) {
  std::string line;
  auto key = [&line](int k) -> std::optional<float> {
    if (k == kKeyEnter) {
      const std::optional<float> value = ParseNumber(line);
      line.clear();
      if (value && FitsTheStore(*value)) return value;
    } else if (k == kKeyBackspace) {
      if (!line.empty()) line.pop_back();
    } else if (k >= 32 && k <= 126 && line.size() < static_cast<size_t>(kMaxLineLength)) {
      line += static_cast<char>(k);
    }
    return std::nullopt;
  };
  for (size_t i = 1; i < end; ++i)
    if (const std::optional<float> value = key(KeyOf(data[i]))) return *value;
  for (int k : kTail)
    if (const std::optional<float> value = key(k)) return *value;
  Fail("the model refused the closing \"1\" answer");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  surface.SelectGraphicsMode();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  events.Reset();
  keyboard.Reset();
  // Only the cursor is placed: what the pixels hold never changes what the editor does, and
  // clearing the whole screen for every input would take most of the time.
  surface.Locate(size > 0 ? 1 + data[0] % kScrollRows : 1, 1);
  runStatus.fatal = false;
  const size_t end = size > 0 ? KeysEnd(data, size) : 0;
  feed = Feed{data, end, size > 0 ? 1u : 0u, false};
  keyboard.SetWaitHook(QueueMore, nullptr);

  const float value = ReadNumber(kPrompt, FitsTheStore);

  if (std::bit_cast<uint32_t>(value) != std::bit_cast<uint32_t>(Predicted(data, end)))
    Fail("returned another value than the model");
  if (surface.Row() < 1 || surface.Row() > kTextRows || surface.Column() != 1)
    Fail("the cursor is not at the start of a row after the answer");
  if (runStatus.fatal) Fail("a fatal failure");
  return 0;
}
