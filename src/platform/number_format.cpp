// Number texts of the display: plain numbers and the picture "#####.##". Relies on
// std::to_chars for integers, on ShortestChars for the shortest round-trip form of non-whole
// values, and on snprintf's exact decimal expansion of doubles ("%.0f" for whole values, "%.60f"
// for the picture's rounding).
#include "platform/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/shortest_chars.h"

namespace helix16::platform {

namespace {

constexpr int kPicturePlaces = 5;    // places before the point, a "-" included
constexpr int kPictureDecimals = 2;  // places after the point
constexpr char kPictureOverflow = '%';

// Fractional digits of the exact expansion the picture rounds from. A double from 2^-8 up has
// at most 60 fractional digits, so the expansion is exact there; anything smaller lies below
// 0.005 and rounds to 0.00 either way.
constexpr int kExpansionDecimals = 60;
// The integer digits of the largest double, the point, the decimals and the terminator.
constexpr int kExpansionCapacity = 309 + 1 + kExpansionDecimals + 1;

void Append(NumberText& text, char c) {
  text.chars[text.length++] = c;
}

void Append(NumberText& text, const char* chars, int count) {
  std::memcpy(text.chars + text.length, chars, static_cast<size_t>(count));
  text.length += count;
}

// Writes the digits of a non-negative value at the end of `text`: whole values as integer digits
// of any magnitude, others in the shortest form that reads back to the same value.
template <typename Real>
void AppendMagnitude(NumberText& text, Real magnitude) {
  char* first = text.chars + text.length;
  char* last = text.chars + kNumberTextCapacity;
  if (std::trunc(magnitude) == magnitude) {
    const int written = std::snprintf(first, static_cast<size_t>(last - first), "%.0f",
                                      static_cast<double>(magnitude));
    text.length += written;
  } else {
    text.length += static_cast<int>(ShortestChars(first, last, magnitude) - first);
  }
}

template <typename Real>
NumberText FormatPlainReal(Real value) {
  NumberText text;
  const bool negative = value < 0;  // -0 is not negative and prints as 0
  Append(text, negative ? '-' : ' ');
  AppendMagnitude(text, std::fabs(value));
  Append(text, ' ');
  return text;
}

}  // namespace

NumberText FormatPlain(float value) {
  return FormatPlainReal(value);
}
NumberText FormatPlain(double value) {
  return FormatPlainReal(value);
}

NumberText FormatPlain(int32_t value) {
  NumberText text;
  Append(text, value < 0 ? '-' : ' ');
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  char* first = text.chars + text.length;
  text.length += static_cast<int>(
      std::to_chars(first, text.chars + kNumberTextCapacity, magnitude).ptr - first);
  Append(text, ' ');
  return text;
}

NumberText FormatPicture(double value) {
  NumberText text;
  if (!std::isfinite(value)) {
    Append(text, kPictureOverflow);
    char* first = text.chars + text.length;
    text.length +=
        static_cast<int>(ShortestChars(first, text.chars + kNumberTextCapacity, value) - first);
    return text;
  }

  // The exact decimal expansion of the magnitude; digits beyond the 60th cannot reach the third
  // decimal, which alone decides the rounding: half away from zero rounds up from "5" on.
  char expansion[kExpansionCapacity];
  std::snprintf(expansion, sizeof expansion, "%.*f", kExpansionDecimals, std::fabs(value));
  const char* point = std::strchr(expansion, '.');
  const int integerDigits = static_cast<int>(point - expansion);

  // The integer digits and the two decimals, with room in front for a carry.
  char digits[kExpansionCapacity];
  int first = 1;
  const int count = integerDigits + kPictureDecimals;
  std::memcpy(digits + 1, expansion, static_cast<size_t>(integerDigits));
  std::memcpy(digits + 1 + integerDigits, point + 1, kPictureDecimals);
  if (point[1 + kPictureDecimals] >= '5') {
    int i = count;
    while (i >= 1 && digits[i] == '9') digits[i--] = '0';
    if (i >= 1) {
      ++digits[i];
    } else {
      digits[0] = '1';
      first = 0;
    }
  }
  const int placesBefore = 1 + count - first - kPictureDecimals;

  bool zero = true;
  for (int i = first; i <= count; ++i) zero = zero && digits[i] == '0';
  const bool negative = value < 0 && !zero;  // a value that rounds to 0.00 shows no sign

  const int used = (negative ? 1 : 0) + placesBefore;
  if (used > kPicturePlaces) {
    Append(text, kPictureOverflow);
  } else {
    for (int i = used; i < kPicturePlaces; ++i) Append(text, ' ');
  }
  if (negative) Append(text, '-');
  Append(text, digits + first, placesBefore);
  Append(text, '.');
  Append(text, digits + first + placesBefore, kPictureDecimals);
  return text;
}

}  // namespace helix16::platform
