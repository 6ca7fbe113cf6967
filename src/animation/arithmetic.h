// The system's arithmetic: every expression is worked out in extended precision (the x87 long
// double, 64-bit significand, round to nearest) from its operands and rounded once to the type
// that receives it. These helpers are the few operations that the expressions share.
#pragma once

#include <cassert>
#include <cmath>

namespace helix16 {

// The extended type; Ext(v) widens an operand exactly.
using Ext = long double;
static_assert(sizeof(Ext) > sizeof(double) && __LDBL_MANT_DIG__ == 64,
              "the arithmetic needs the 64-bit significand of the x87 long double");

// A single used as an array index or a palette attribute: rounded to nearest, ties to even, into
// the 16-bit range. The value itself is left as it is.
inline int RoundedIndex(Ext value) {
  // The default rounding mode: nearest, ties to even. lrint rounds as nearbyint does, without
  // saving and restoring the floating-point environment.
  const long rounded = std::lrint(value);
  assert(rounded >= -32768 && rounded <= 32767);
  return static_cast<int>(rounded);
}

// +1 for a positive value, -1 for a negative one, 0 for zero.
inline Ext Sign(float value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Sine and cosine of an angle, in extended precision. Every sine and cosine of the system goes
// through here, so this is the one place to remember results by the angle's bits.
inline void SinCos(float angle, Ext* sine, Ext* cosine) {
  sincosl(Ext(angle), sine, cosine);
}

}  // namespace helix16
