// Number texts of the display: plain numbers (" 45 ", "-3 ") and the picture "#####.##".
#pragma once

#include <cstdint>
#include <string_view>

namespace helix16::platform {

// Room for the longest text: a "%", a "-", the 309 integer digits of the largest double (one
// more after rounding up), the point and two decimals.
inline constexpr int kNumberTextCapacity = 320;

// A number's text in a fixed buffer, so printing allocates nothing.
struct NumberText {
  char chars[kNumberTextCapacity] = {};
  int length = 0;
  std::string_view view() const { return {chars, static_cast<size_t>(length)}; }
};

// A blank or "-", the digits, one trailing blank. Whole values print without a point or an
// exponent; other values print in the shortest form that reads back to the same number.
NumberText FormatPlain(float value);
NumberText FormatPlain(double value);
NumberText FormatPlain(int32_t value);

// "#####.##": eight characters, right-aligned, two decimals rounded half away from zero, "0"
// before the point below 1, a "-" taking one of the five places; a value needing more than five
// places is written whole after a "%".
NumberText FormatPicture(double value);

}  // namespace helix16::platform
