// Parsing of replay script lines.
#include "script.h"

#include <charconv>

namespace helix16::replay {

namespace {

// TEXT of `type`: literal, except \n (Enter), \b (Backspace) and \\ (a backslash).
std::string Unescape(std::string_view text) {
  std::string keys;
  for (size_t i = 0; i < text.size(); ++i) {
    // An unknown escape such as \t, or a lone backslash at the end, falls through and is kept as
    // typed.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n' || next == 'b' || next == '\\') {
        keys += next == 'n' ? '\n' : next == 'b' ? '\b' : '\\';
        // Steps over the second character of the pair, so \\n gives a backslash and the letter n,
        // not a backslash and Enter.
        ++i;
        continue;
      }
    }
    keys += text[i];
  }
  return keys;
}

// Accepts decimal digits only: no sign, no blanks, no empty word. Nineteen digits is the cap
// because 9999999999999999999 still fits in 64 bits, while some twenty-digit numbers do not;
// leading zeros count towards it.
bool ParseCount(std::string_view word, uint64_t* count) {
  if (word.empty() || word.size() > 19) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *count);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

// On false the command may already be partly filled in, for example with its kind, so use it only
// after true. On true the reason is left untouched.
bool ParseLine(std::string_view line, Command* command, std::string* reason) {
  *command = Command{};
  // Lines split at \n from a CRLF script still end in \r, which would otherwise become part of a
  // name, path or typed text.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t first = line.find_first_not_of(" \t");
  // Leaves the kind at kNone. Leading blanks are skipped for this test alone; the command name
  // below is still cut from column 0.
  if (first == std::string_view::npos || line[first] == '#') return true;

  const size_t blank = line.find(' ');
  const std::string_view name = line.substr(0, blank);
  // Everything after the single blank that follows the command name.
  const std::string_view rest =
      blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);

  if (name == "type" || name == "answer") {
    command->kind = CommandKind::kType;
    command->text = Unescape(rest);
    // Added after unescaping, so "answer yes" yields the same keys as "type yes\n".
    if (name == "answer") command->text += '\n';
    return true;
  }
  if (name == "key") {
    command->kind = CommandKind::kKey;
    if (rest == "F9")
      command->key = 9;
    else if (rest == "F10")
      command->key = 10;
    else {
      *reason = "key must be F9 or F10";
      return false;
    }
    return true;
  }
  if (name == "timer" || name == "wait-input") {
    // Testing the blank as well rejects "timer " with a trailing space, where rest is empty.
    if (!rest.empty() || blank != std::string_view::npos) {
      *reason = std::string(name) + " takes no argument";
      return false;
    }
    command->kind = name == "timer" ? CommandKind::kTimer : CommandKind::kWaitInput;
    return true;
  }
  if (name == "steps" || name == "frames") {
    command->kind = name == "steps" ? CommandKind::kSteps : CommandKind::kFrames;
    if (!ParseCount(rest, &command->count)) {
      *reason = std::string(name) + " needs a whole number";
      return false;
    }
    return true;
  }
  if (name == "gif") {
    // gif PATH FRAMES: the path is everything before the last blank.
    const size_t last = rest.rfind(' ');
    // For "gif my clip.gif 30" the last blank is at index 11 of rest, giving the path "my
    // clip.gif" and 30 frames. An index of 0 would mean an empty path.
    if (last == std::string_view::npos || last == 0 ||
        !ParseCount(rest.substr(last + 1), &command->count)) {
      *reason = "gif needs a path and a whole number of frames";
      return false;
    }
    command->kind = CommandKind::kGif;
    command->text = std::string(rest.substr(0, last));
    return true;
  }
  const struct {
    std::string_view name;
    CommandKind kind;
  } outputs[] = {{"screenshot", CommandKind::kScreenshot},
                 {"view", CommandKind::kView},
                 {"attrs", CommandKind::kAttrs},
                 {"text", CommandKind::kText},
                 {"state", CommandKind::kState}};
  for (const auto& output : outputs) {
    if (name != output.name) continue;
    if (rest.empty()) {
      *reason = std::string(name) + " needs a path";
      return false;
    }
    command->kind = output.kind;
    // The path runs to the end of the line, blanks included, with no quoting or escapes.
    command->text = std::string(rest);
    return true;
  }
  *reason = "unknown command \"" + std::string(name) + "\"";
  return false;
}

}  // namespace helix16::replay
