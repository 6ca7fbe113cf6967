// Fuzz target: ParseNumber on any line. Besides crashes and undefined behaviour it checks the
// result against a reading of the answer grammar written apart from the parser, as a state
// table: blanks, one decimal number (sign, point, exponent after E or D), blanks; a line of
// blanks is 0; at most the line editor's 255 characters; values beyond the single range refused.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace {

using helix16::platform::kMaxLineLength;
using helix16::platform::ParseNumber;

enum Class { kBlank, kDigit, kSign, kPoint, kMark, kOther, kClasses };

Class ClassOf(char c) {
  if (c == ' ' || c == '\t') return kBlank;
  if (c >= '0' && c <= '9') return kDigit;
  if (c == '+' || c == '-') return kSign;
  if (c == '.') return kPoint;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') return kMark;
  return kOther;
}

// States: 0 leading blanks, 1 sign, 2 whole digits, 3 point after digits, 4 point before any
// digit, 5 fraction digits, 6 exponent mark, 7 exponent sign, 8 exponent digits, 9 trailing
// blanks. -1: refused.
constexpr int kNext[10][kClasses] = {
    // blank digit sign point mark other
    {0, 2, 1, 4, -1, -1},     // 0
    {-1, 2, -1, 4, -1, -1},   // 1
    {9, 2, -1, 3, 6, -1},     // 2
    {9, 5, -1, -1, 6, -1},    // 3
    {-1, 5, -1, -1, -1, -1},  // 4
    {9, 5, -1, -1, 6, -1},    // 5
    {-1, 8, 7, -1, -1, -1},   // 6
    {-1, 8, -1, -1, -1, -1},  // 7
    {9, 8, -1, -1, -1, -1},   // 8
    {9, -1, -1, -1, -1, -1},  // 9
};
constexpr bool kAccepting[10] = {true, false, true, true, false, true, false, false, true, true};

// The expected result: the value of the number written for strtof, or nothing.
std::optional<float> Expected(std::string_view line) {
  if (line.size() > static_cast<size_t>(kMaxLineLength)) return std::nullopt;
  int state = 0;
  std::string number;
  for (char c : line) {
    const Class cls = ClassOf(c);
    state = kNext[state][cls];
    if (state < 0) return std::nullopt;
    if (cls != kBlank) number += cls == kMark ? 'e' : c;
  }
  if (!kAccepting[state]) return std::nullopt;
  if (number.empty()) return 0.0f;
  const float value = std::strtof(number.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

[[noreturn]] void Mismatch(std::string_view line, std::optional<float> got,
                           std::optional<float> want) {
  std::fprintf(stderr, "ParseNumber(\"%.*s\") gave %s%g, expected %s%g\n",
               static_cast<int>(line.size()), line.data(), got ? "" : "nothing ", got ? *got : 0.0,
               want ? "" : "nothing ", want ? *want : 0.0);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<float> got = ParseNumber(line);
  const std::optional<float> want = Expected(line);
  if (got.has_value() != want.has_value()) Mismatch(line, got, want);
  // Bit for bit: -0 is not 0.
  if (got && std::bit_cast<uint32_t>(*got) != std::bit_cast<uint32_t>(*want))
    Mismatch(line, got, want);
  return 0;
}
