// The terminal's answers read strictly: numbers of at most five digits up to
// kLargestAnswerNumber, the separators where they belong, nothing left over.
#include "platform/screens/terminal_answers.h"

#include <algorithm>

namespace helix16::platform::terminal {

namespace {

// Reads the ';'-separated numbers of `text` into `numbers`; false when any part is not one, or
// there are more than `capacity`.
bool ReadNumbers(std::string_view text, int* numbers, int capacity, int* count) {
  *count = 0;
  if (text.empty()) return false;
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(text.find(';', at), text.size());
    const std::string_view part = text.substr(at, end - at);
    if (part.empty() || part.size() > 5 || *count == capacity) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > kLargestAnswerNumber) return false;
    numbers[(*count)++] = value;
    if (end == text.size()) return true;
    at = end + 1;
  }
}

// DA1 lists at most a few dozen attributes; more is not an answer.
constexpr int kMostAttributes = 32;

}  // namespace

TerminalAnswer ReadControlAnswer(std::string_view parameters, char final) {
  TerminalAnswer answer;
  int numbers[kMostAttributes];
  int count = 0;
  if (final == 'c' && parameters.starts_with('?')) {
    if (!ReadNumbers(parameters.substr(1), numbers, kMostAttributes, &count)) return answer;
    answer.kind = AnswerKind::kDeviceAttributes;
    // The first number is the terminal's class; the attributes follow.
    for (int i = 1; i < count; ++i) answer.sixel = answer.sixel || numbers[i] == 4;
    return answer;
  }
  if (final == 'S' && parameters.starts_with('?')) {
    // Item 2 (sixel geometry), status 0 (success), then width and height.
    if (!ReadNumbers(parameters.substr(1), numbers, 4, &count) || count != 4) return answer;
    if (numbers[0] != 2 || numbers[1] != 0) return answer;
    return {AnswerKind::kSixelGeometry, false, numbers[2], numbers[3]};
  }
  if (final == 't') {
    if (!ReadNumbers(parameters, numbers, 3, &count) || count != 3 || numbers[0] != 4)
      return answer;
    return {AnswerKind::kTextAreaPixels, false, numbers[2], numbers[1]};
  }
  return answer;
}

TerminalAnswer ReadCommandAnswer(std::string_view text) {
  TerminalAnswer answer;
  if (!text.starts_with('G')) return answer;
  const size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return answer;
  // The keys before the message: letters, '=', digits and ','.
  for (char c : text.substr(1, semicolon - 1)) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '=' || c == ',';
    if (!allowed) return answer;
  }
  const std::string_view message = text.substr(semicolon + 1);
  if (message == "OK") return {AnswerKind::kGraphicsOk, false, 0, 0};
  if (!message.empty()) return {AnswerKind::kGraphicsRefused, false, 0, 0};
  return answer;
}

}  // namespace helix16::platform::terminal
