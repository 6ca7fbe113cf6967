// The prompted number input: the line editor (echo, Backspace, a length limit), the parsing of
// the answer and the refusal with "Redo from start". Relies on surface.h for the prompt and the
// echo, keyboard.h for the typed keys, and strtof for the correctly rounded value. It has no
// safe point: keys pressed meanwhile only signal their events.
#include "platform/console.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/surface.h"

namespace helix16::platform {

namespace {

constexpr char kPromptEnd[] = "? ";
constexpr char kRedoFromStart[] = "Redo from start";
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSign(char c) {
  return c == '+' || c == '-';
}
bool IsExponentMark(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The answer being typed, with the cell where each character was echoed.
class LineEditor {
 public:
  // Reads keys up to Enter, echoing what is kept.
  std::string_view Read() {
    length_ = 0;
    for (;;) {
      const int key = keyboard.Wait();
      if (key == kKeyEnter) return std::string_view(text_, static_cast<size_t>(length_));
      if (key == kKeyBackspace) {
        Erase();
      } else if (key >= kFirstPrintable && key <= kLastPrintable && length_ < kMaxLineLength) {
        Echo(static_cast<char>(key));
      }
    }
  }

 private:
  struct Cell {
    int row;
    int column;
    uint64_t scrolls;  // the surface's scroll count when the character was echoed
  };

  void Echo(char c) {
    surface.PutChar(c);  // ends the line first when the row is full
    text_[length_] = c;
    cells_[length_] = {surface.Row(), surface.Column() - 1, surface.Scrolls()};
    ++length_;
  }

  // Removes the last character: its cell is blanked and the cursor goes back to it.
  void Erase() {
    if (length_ == 0) return;
    --length_;
    const Cell& cell = cells_[length_];
    const uint64_t scrolled = surface.Scrolls() - cell.scrolls;
    if (scrolled >= static_cast<uint64_t>(cell.row)) return;  // scrolled off the screen
    const int row = cell.row - static_cast<int>(scrolled);
    surface.Locate(row, cell.column);
    surface.PutChar(' ');
    surface.Locate(row, cell.column);
  }

  char text_[kMaxLineLength] = {};
  Cell cells_[kMaxLineLength] = {};
  int length_ = 0;
};

}  // namespace

std::optional<float> ParseNumber(std::string_view line) {
  if (line.size() > kMaxLineLength) return std::nullopt;  // longer than the editor lets one type
  size_t i = 0;
  const size_t n = line.size();
  while (i < n && IsBlank(line[i])) ++i;
  if (i == n) return 0.0f;

  // The number as strtof reads it: only the characters checked here, the exponent mark as 'e'.
  char text[kMaxLineLength + 2] = {};
  size_t length = 0;
  const auto keep = [&](char c) { text[length++] = c; };  // never more than the line holds
  if (IsSign(line[i])) keep(line[i++]);
  int digits = 0;
  for (; i < n && IsDigit(line[i]); ++i, ++digits) keep(line[i]);
  if (i < n && line[i] == '.') {
    keep(line[i++]);
    for (; i < n && IsDigit(line[i]); ++i, ++digits) keep(line[i]);
  }
  if (digits == 0) return std::nullopt;
  if (i < n && IsExponentMark(line[i])) {
    ++i;
    keep('e');
    if (i < n && IsSign(line[i])) keep(line[i++]);
    int exponentDigits = 0;
    for (; i < n && IsDigit(line[i]); ++i, ++exponentDigits) keep(line[i]);
    if (exponentDigits == 0) return std::nullopt;
  }
  while (i < n && IsBlank(line[i])) ++i;
  if (i != n) return std::nullopt;

  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end != text + length) return std::nullopt;
  // Beyond the single range: strtof gives infinity. Results too small for it (zero, denormals)
  // also report ERANGE but are taken.
  if (std::isinf(value)) return std::nullopt;
  return value;
}

float ReadNumber(std::string_view prompt, AnswerCheck check) {
  LineEditor editor;
  for (;;) {
    surface.Print(prompt);
    surface.Print(kPromptEnd);
    const std::optional<float> value = ParseNumber(editor.Read());
    surface.LineEnd();
    if (value.has_value() && (check == nullptr || check(*value))) return *value;
    surface.LineEnd();  // leaves an empty row above the message
    surface.Print(kRedoFromStart);
    surface.LineEnd();
  }
}

}  // namespace helix16::platform
