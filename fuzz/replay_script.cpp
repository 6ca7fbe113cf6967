// Fuzz target: the replay script parser, ParseLine, on every line of the input as the tool reads
// them (split at '\n'). Checked: a refused line has a reason; a key is F9 or F10; a count is the
// value of its digits; an output path is the rest of the line; the keys of `type` read back the
// same when written out again with the escapes, and `answer` adds just the Enter.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script.h"

namespace {

using helix16::replay::Command;
using helix16::replay::CommandKind;
using helix16::replay::ParseLine;

[[noreturn]] void Fail(std::string_view line, const char* what) {
  std::fprintf(stderr, "ParseLine(\"%.*s\"): %s\n", static_cast<int>(line.size()), line.data(),
               what);
  std::abort();
}

// The keys written as `type` text, the escapes put back.
std::string Escaped(const std::string& keys) {
  std::string text;
  for (char c : keys) {
    if (c == '\n')
      text += "\\n";
    else if (c == '\b')
      text += "\\b";
    else if (c == '\\')
      text += "\\\\";
    else
      text += c;
  }
  return text;
}

// The value of a string of decimal digits; false when it has none, another character, or does
// not fit 64 bits.
bool DigitsValue(std::string_view digits, uint64_t* value) {
  if (digits.empty()) return false;
  *value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (*value > (UINT64_MAX - digit) / 10) return false;
    *value = *value * 10 + digit;
  }
  return true;
}

void CheckLine(std::string_view line) {
  Command command;
  std::string reason;
  if (!ParseLine(line, &command, &reason)) {
    if (reason.empty()) Fail(line, "refused without a reason");
    return;
  }
  std::string_view text = line;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const size_t blank = text.find(' ');
  const std::string_view name = text.substr(0, blank);
  const std::string_view rest = blank == std::string_view::npos ? "" : text.substr(blank + 1);
  switch (command.kind) {
    case CommandKind::kNone:
      if (text.find_first_not_of(" \t") != std::string_view::npos &&
          text[text.find_first_not_of(" \t")] != '#')
        Fail(line, "a command taken for a blank line or a comment");
      break;
    case CommandKind::kType: {
      std::string keys = command.text;
      if (name == "answer") {
        if (keys.empty() || keys.back() != '\n') Fail(line, "an answer without its Enter");
        keys.pop_back();
      } else if (name != "type") {
        Fail(line, "keys from another command");
      }
      if (keys.size() > rest.size()) Fail(line, "more keys than the text has characters");
      // Written out again, the keys read back the same (a last '\r' would be taken for the end
      // of the line).
      if (keys.empty() || keys.back() != '\r') {
        Command again;
        std::string why;
        if (!ParseLine("type " + Escaped(keys), &again, &why) || again.text != keys)
          Fail(line, "the keys do not read back the same");
      }
      break;
    }
    case CommandKind::kKey:
      if (command.key != 9 && command.key != 10) Fail(line, "a key other than F9 or F10");
      break;
    case CommandKind::kSteps:
    case CommandKind::kFrames: {
      uint64_t value = 0;
      if (!DigitsValue(rest, &value) || value != command.count)
        Fail(line, "the count is not the value of its digits");
      break;
    }
    case CommandKind::kTimer:
    case CommandKind::kWaitInput:
      if (blank != std::string_view::npos) Fail(line, "an argument taken where none is allowed");
      break;
    case CommandKind::kScreenshot:
    case CommandKind::kView:
    case CommandKind::kAttrs:
    case CommandKind::kText:
    case CommandKind::kState:
      if (command.text.empty() || command.text != rest) Fail(line, "the path is not the rest");
      break;
    case CommandKind::kGif: {
      uint64_t value = 0;
      const size_t last = rest.rfind(' ');
      if (command.text.empty() || last == std::string_view::npos ||
          command.text != rest.substr(0, last) || !DigitsValue(rest.substr(last + 1), &value) ||
          value != command.count)
        Fail(line, "the path and the count are not the rest");
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= script.size()) {
    const size_t end = script.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < script.size()) CheckLine(script.substr(start));
      break;
    }
    CheckLine(script.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
