// The prompted number input: writes the prompt and "? ", reads one edited and echoed line from
// the keyboard up to Enter, and returns the number it holds; a line that is not one number gets
// "Redo from start" and the prompt again. No safe point lies inside it.
#pragma once

#include <optional>
#include <string_view>

namespace helix16::platform {

inline constexpr int kMaxLineLength = 255;

// The value of an answer line, or nothing when the line must be refused. Accepted: blanks, one
// decimal number (sign, point, exponent after E or D), blanks; an empty line is 0. Values beyond
// the single range are refused.
std::optional<float> ParseNumber(std::string_view line);

// Whether an answer is taken. Answers that ParseNumber accepts but that the caller cannot use
// are refused like malformed ones.
using AnswerCheck = bool (*)(float value);

float ReadNumber(std::string_view prompt, AnswerCheck check = nullptr);

}  // namespace helix16::platform
