// The replay script language: one command a line. Parsing is separate from running so that it
// can be tested (and fuzzed) on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace helix16::replay {

enum class CommandKind {
  kNone,  // blank line or comment
  kType,
  kKey,
  kTimer,
  kSteps,
  kFrames,
  kWaitInput,
  kScreenshot,
  kView,
  kAttrs,
  kText,
  kState,
  kGif,
};

struct Command {
  CommandKind kind = CommandKind::kNone;
  std::string text;    // kType: the keys, escapes resolved; output commands: the path
  int key = 0;         // kKey: 9 or 10
  uint64_t count = 0;  // kSteps, kFrames, kGif
};

// Parses one line (without its line end). False with a reason for a malformed line.
bool ParseLine(std::string_view line, Command* command, std::string* reason);

}  // namespace helix16::replay
