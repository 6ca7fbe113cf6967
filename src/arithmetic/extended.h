// The extended type and its roundings: every expression of the system is worked out in extended
// precision (the x87 long double: 64-bit significand, round to nearest, ties to even) from its
// operands and rounded once to the type that receives it. These are the roundings that the
// expressions share, with the proof of each shortcut beside it.
//
// All of them rely on the default rounding mode, round to nearest with ties to even, which
// nothing in the program changes.
#pragma once

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "arithmetic/soft_extended.h"
#include "platform/rounding.h"

// The x87's long double where the compiler has it and the build does not ask for the software
// type (HELIX16_SOFT_EXTENDED); SoftExt, the same format in integers, everywhere else.
#if defined(HELIX16_SOFT_EXTENDED) || __LDBL_MANT_DIG__ != 64 || __LDBL_MAX_EXP__ != 16384
#define HELIX16_EXT_IS_SOFT 1
#endif

namespace helix16 {

// The extended type; Ext(v) widens an operand exactly.
#ifdef HELIX16_EXT_IS_SOFT
using Ext = SoftExt;
#else
using Ext = long double;
#endif

// The functions of the library that the system calls on extended values, for either type: call
// them as ext::rint and so on, never as std::rint on an Ext (for SoftExt there is none, and an
// unqualified call could reach the double one for a long double).
namespace ext {
#ifdef HELIX16_EXT_IS_SOFT
constexpr Ext rint(Ext v) {
  return v.Rint();
}
constexpr Ext floor(Ext v) {
  return v.Floor();
}
constexpr Ext trunc(Ext v) {
  return v.Trunc();
}
constexpr Ext fabs(Ext v) {
  return v.Fabs();
}
constexpr bool isnan(Ext v) {
  return v.IsNaN();
}
constexpr bool isfinite(Ext v) {
  return v.IsFinite();
}
constexpr bool signbit(Ext v) {
  return v.SignBit();
}
// The sine and cosine: the library's sincosl on the platform's long double, rounded once to the
// extended type where that has more bits (binary128). With the x87 at hand the conversions are
// exact both ways, so the values are the hardware build's.
inline void sincos(Ext a, Ext* sine, Ext* cosine) {
  long double s, c;
  sincosl(static_cast<long double>(a), &s, &c);
  *sine = Ext(s);
  *cosine = Ext(c);
}
#else
inline Ext rint(Ext v) {
  return std::rint(v);
}
inline Ext floor(Ext v) {
  return std::floor(v);
}
inline Ext trunc(Ext v) {
  return std::trunc(v);
}
inline Ext fabs(Ext v) {
  return std::fabs(v);
}
inline bool isnan(Ext v) {
  return std::isnan(v);
}
inline bool isfinite(Ext v) {
  return std::isfinite(v);
}
inline bool signbit(Ext v) {
  return std::signbit(v);
}
inline void sincos(Ext a, Ext* sine, Ext* cosine) {
  sincosl(a, sine, cosine);
}
#endif
}  // namespace ext

// One whole turn of the true circle, in extended precision: 2 pi rounded to 64 bits.
#ifdef HELIX16_EXT_IS_SOFT
inline constexpr Ext kTrueTurn = Ext::FromBits(0x4001, 0xC90FDAA22168C235);
#else
inline constexpr Ext kTrueTurn = 2 * 3.14159265358979323846264338327950288L;
#endif

// A single used as an array index or a palette attribute: rounded to nearest, ties to even, into
// the 16-bit range. The value itself is left as it is.
inline int RoundedIndex(float value) {
  assert(value >= -32768.5f && value <= 32767.5f);
#if defined(__wasm__)
  // WebAssembly rounds (f32.nearest) and then converts with a test for the conversion's trap, a
  // branch on every index; NearestSmallInt has neither.
  const int rounded = NearestSmallInt(value);
#else
  const int rounded = NearestInt(value);
#endif
  assert(rounded >= -32768 && rounded <= 32767);
  return rounded;
}

// The same for an extended value. rint rounds as nearbyint does (it only may raise the inexact
// flag, which nothing reads); on the x87 it is one frndint. The whole number in the 16-bit range
// goes to int through double exactly.
inline int RoundedIndex(Ext value) {
  const Ext rounded = ext::rint(value);
  assert(rounded >= -32768 && rounded <= 32767);
  return static_cast<int>(static_cast<double>(rounded));
}

// Floor: the largest whole number not above the value, exactly as std::floor gives it, -0 and
// NaN included. std::floor on the x87 saves, changes and restores the control word around every
// call; the nearest whole number needs no change, and lies at most one above the floor.
inline Ext Floor(Ext value) {
  const Ext nearest = ext::rint(value);
  return nearest > value ? nearest - 1 : nearest;
}

// +1 for a positive value, -1 for a negative one, 0 for zero.
inline Ext Sign(float value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// float(Ext(a) + b) for singles a and b.
// Claim: the single addition a + b gives it.
// Bound: the extended sum carries 64 bits, at least 2 x 24 + 2, so rounding it to a single gives
// the exact sum rounded once, which is what the single addition gives; a sum past the single
// range becomes infinity either way, and NaN stays NaN.
// Checked: against the extended sum for sums on and beside every rounding boundary
// (SingleSum.AgreesWithTheExtendedSumRoundedToASingle).
inline float SingleSum(float a, float b) {
  return a + b;
}

// float(4 x Ext(v)): the fourfold of a single, as the first visit's index is worked out.
// Claim: the single product 4 x v gives it.
// Bound: multiplying by 4 only moves the exponent, so the exact product is the extended one,
// and rounding it to a single is the one rounding the single product makes (past the single
// range both give infinity, from a subnormal both are exact, NaN stays NaN).
// Checked: against the extended product for singles across the range
// (FourFold.AgreesWithTheExtendedProductRoundedToASingle).
inline float FourFold(float v) {
  return 4 * v;
}

// double(Ext(count) + 1), as a counter is moved on.
// Claim: for 1 <= v < 2^63 and for 0 the double addition v + 1 gives it.
// Bound: the exact sum v + 1 runs from at most 2^63 down to the lower of v's last place and 2^0,
// at most 64 places (54 while v has a fraction), so it is exact in extended and rounding it to
// double is the one rounding that the double addition makes; 0 + 1 is exact. Other values
// (negative, huge, NaN) go the long way.
// Checked: beside 2^53, where the double sum starts to round, and 2^63
// (CountedUp.AgreesWithTheExtendedSumRoundedToADouble).
// The two ranges are told by the bits: the positive doubles run in the order of their bits.
inline double CountedUp(double count) {
  const uint64_t bits = std::bit_cast<uint64_t>(count);
  constexpr uint64_t kOne = 0x3FF0000000000000, kTop = 0x43E0000000000000;  // 1 and 2^63
  if ((bits - kOne < kTop - kOne) | (bits == 0)) [[likely]]
    return count + 1;
  return double(Ext(count) + 1);
}

// n counts at once: CountedUp applied n times.
// Claim: for a whole count from 0 to 2^53 - n the double sum count + n gives it.
// Bound: every sum on the way, count + k for k <= n, is a whole number no greater than 2^53, so
// each is exact in double, and so is count + n (n below 2^32 is exact too). Other counts go one
// by one.
// Checked: beside 2^53 and for counts with a fraction, negative and NaN
// (CountedUpBy.IsCountedUpRepeated).
inline double CountedUpBy(double count, uint32_t n) {
  if (n == 0) return count;
  // Whole: within 2^53 the conversion to a 64-bit integer and back gives the count again.
  if (count >= 0 && count <= 0x1p53 - double(n) && double(static_cast<int64_t>(count)) == count)
      [[likely]]
    return count + double(n);
  for (uint32_t k = 0; k < n; ++k) count = CountedUp(count);
  return count;
}

}  // namespace helix16
