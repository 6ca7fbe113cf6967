// The system's arithmetic: every expression is worked out in extended precision (the x87 long
// double, 64-bit significand, round to nearest) from its operands and rounded once to the type
// that receives it. These helpers are the few operations that the expressions share.
//
// All of them rely on the default rounding mode, round to nearest with ties to even, which
// nothing in the program changes.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rounding.h"

namespace helix16 {

// The extended type; Ext(v) widens an operand exactly.
using Ext = long double;
static_assert(sizeof(Ext) > sizeof(double) && __LDBL_MANT_DIG__ == 64,
              "the arithmetic needs the 64-bit significand of the x87 long double");

// A single used as an array index or a palette attribute: rounded to nearest, ties to even, into
// the 16-bit range. The value itself is left as it is.
inline int RoundedIndex(float value) {
  assert(value >= -32768.5f && value <= 32767.5f);
  const int rounded = NearestInt(value);
  assert(rounded >= -32768 && rounded <= 32767);
  return rounded;
}

// The same for an extended value. rint rounds as nearbyint does (it only may raise the inexact
// flag, which nothing reads); on the x87 it is one frndint. The whole number in the 16-bit range
// goes to int through double exactly.
inline int RoundedIndex(Ext value) {
  const Ext rounded = std::rint(value);
  assert(rounded >= -32768 && rounded <= 32767);
  return static_cast<int>(static_cast<double>(rounded));
}

// Floor: the largest whole number not above the value, exactly as std::floor gives it, -0 and
// NaN included. std::floor on the x87 saves, changes and restores the control word around every
// call; the nearest whole number needs no change, and lies at most one above the floor.
inline Ext Floor(Ext value) {
  const Ext nearest = std::rint(value);
  return nearest > value ? nearest - 1 : nearest;
}

// float(floor((v + kAdd) / kDivisor) - kLess), every step in extended precision: the form of the
// depth shade and of the dot radius.
//
// For v = 0 and for 2^-20 <= |v| <= 2^20 the floor is that of the exact quotient, and double
// finds it without dividing. The sum s = v + kAdd is exact, in extended and in double: its bits
// run from at most 2^5 (or one place above v's top bit) down to v's last place, 2^-43 or above,
// at most 49 places. The exact quotient s / kDivisor lies below the next whole number by at
// least v's last place over kDivisor, more than 2^-28 |v|, while half a last place of extended
// there is at most 2^-58 (|v| < 32) or 2^-63 |v|: the rounded quotient can reach a whole number
// from below only when the exact one is whole. In double the product with 1 / kDivisor, rounded
// to a whole number, is the floor or one above it (its error is below 2^-31), and comparing its
// multiple of kDivisor with the exact sum tells which; these products are exact. Other values
// (NaN, the infinities, the very small and the very large) go the long way.
template <int kAdd, int kDivisor, int kLess>
inline float FlooredQuotient(float v) {
  static_assert(0 < kAdd && kAdd < 32 && 0 < kDivisor && kDivisor < 16 && 0 <= kLess && kLess < 16);
  const float size = std::fabs(v);
  if ((size >= 0x1p-20f && size <= 0x1p20f) || size == 0) {
    constexpr double kWhole = 0x1.8p52;  // last place 1: the sum rounds to a whole number
    const double sum = double(v) + kAdd;
    const double guess = (sum * (1.0 / kDivisor) + kWhole) - kWhole;
    // Without a branch: which of the two it is follows the fraction, which no predictor knows.
    const int floor = static_cast<int>(guess) - (guess * kDivisor > sum);
    return float(floor - kLess);  // below 2^22: exact
  }
  return float(Floor((Ext(v) + kAdd) / kDivisor) - kLess);
}

// Where float(floor((v + kAdd) / kDivisor) - kLess) steps up. The expression never falls as v
// grows (each rounding, the floor and the subtraction keep order), so for a single v that is not
// NaN it reaches k exactly when v >= Least(k), the least single at which it does. The compiler
// finds Least(k) by halving the range of singles in order, working the expression out in
// extended precision as the program does; the tests check every step found against the
// program's own arithmetic, the singles on both sides of it.
template <int kAdd, int kDivisor, int kLess>
struct QuotientSteps {
  // The expression for |v| <= 2^20, the range searched (the floor by truncation there).
  static constexpr Ext Value(float v) {
    const Ext quotient = (Ext(v) + kAdd) / kDivisor;
    Ext floor = Ext(static_cast<long long>(quotient));
    if (floor > quotient) floor -= 1;
    return floor - kLess;
  }
  // Singles in order as unsigned keys, and back.
  static constexpr uint32_t Key(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return bits >> 31 ? ~bits : bits | 0x80000000u;
  }
  static constexpr float FromKey(uint32_t key) {
    return std::bit_cast<float>(key >> 31 ? key & 0x7FFFFFFFu : ~key);
  }
  static constexpr float Least(int k) {
    uint32_t below = Key(-0x1p20f), at = Key(0x1p20f);  // Value(below) < k <= Value(at)
    if (!(Value(FromKey(below)) < k && Value(FromKey(at)) >= k)) throw "k out of the range";
    while (at - below > 1) {
      const uint32_t middle = below + (at - below) / 2;
      (Value(FromKey(middle)) >= k ? at : below) = middle;
    }
    return FromKey(at);
  }
  // Least(k) for k = kFrom to kTo, in order.
  template <int kFrom, int kTo>
  static constexpr std::array<float, kTo - kFrom + 1> Range() {
    std::array<float, kTo - kFrom + 1> steps{};
    for (int k = kFrom; k <= kTo; ++k) steps[k - kFrom] = Least(k);
    return steps;
  }
};

// FlooredQuotient for v within [Least(kFrom), Least(kTo + 1)), where its value is kFrom plus the
// number of steps that v has reached: true, and *value holds it. Otherwise false.
template <int kAdd, int kDivisor, int kLess, int kFrom, int kTo>
[[gnu::always_inline]] inline bool SteppedQuotient(float v, float* value) {
  static constexpr auto kSteps =
      QuotientSteps<kAdd, kDivisor, kLess>::template Range<kFrom, kTo + 1>();
  if (!(v >= kSteps.front() && v < kSteps.back())) return false;
  int reached = kFrom;
  for (std::size_t k = 1; k + 1 < kSteps.size(); ++k) reached += v >= kSteps[k];
  *value = float(reached);
  return true;
}

// float(floor((v + kAdd) / kDivisor) - kLess) held to kLow..kHigh, as the shade has it: `low`
// whether the first test (value <= kLow) held and so set the value to kLow, `high` whether the
// second (value >= kHigh, after the first) held and set it to kHigh.
struct HeldValue {
  float value;
  bool low, high;
};

// The held value, found from where v lies against the steps. A NaN gives a NaN, which neither
// test holds.
template <int kAdd, int kDivisor, int kLess, int kLow, int kHigh>
[[gnu::always_inline]] inline HeldValue HeldQuotient(float v) {
  static_assert(kLow < kHigh);
  static constexpr auto kSteps =
      QuotientSteps<kAdd, kDivisor, kLess>::template Range<kLow + 1, kHigh>();
  if (std::isnan(v)) [[unlikely]]
    return {FlooredQuotient<kAdd, kDivisor, kLess>(v), false, false};
  int reached = kLow;
  for (float step : kSteps) reached += v >= step;
  return {float(reached), !(v >= kSteps.front()), v >= kSteps.back()};
}

// An extended expression rounded to a single, by way of double. `approx` is the expression
// worked out in double, and the caller shows that it lies within 5 x 2^-53 x reach of the
// extended value. The margin taken, 8 x 2^-53 x reach, also covers the rounding of approx -+
// margin. When every value that near rounds to one single, rounding being monotonic, that is
// the expression's single: true, and *single holds it (a zero with approx's sign). Otherwise
// false, and the caller works the expression out in extended precision; for values spread over
// a single's last place that happens about once in 2^25. A NaN or infinite approx is refused.
inline bool SingleNear(double approx, double reach, float* single) {
  const double margin = reach * 0x1p-50;
  const float low = float(approx - margin);
  const float high = float(approx + margin);
  *single = float(approx);
  return low == high;
}

// float(Ext(a) + b) for singles a and b, in single arithmetic: the extended sum carries 64 bits,
// at least 2 x 24 + 2, so rounding it to a single gives the sum rounded once, which is what the
// single addition gives; a sum past the single range becomes infinity either way. For finite
// operands, which are all this is used on.
inline float SingleSum(float a, float b) {
  return a + b;
}

// double(Ext(count) + 1), as a counter is moved on. For 1 <= v < 2^63 the exact sum v + 1 runs
// from at most 2^63 down to the lower of v's last place and 2^0, at most 64 places (54 while v
// has a fraction), so it is exact in extended and rounding it to double is the one rounding that
// the double addition makes; 0 + 1 is exact anyway. Other values go the long way.
inline double CountedUp(double count) {
  if ((count >= 1 && count < 0x1p63) || count == 0) [[likely]]
    return count + 1;
  return double(Ext(count) + 1);
}

// +1 for a positive value, -1 for a negative one, 0 for zero.
inline Ext Sign(float value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// How far the library's double sine and cosine may lie from sincosl's extended ones, relative
// to them: the products below take this much on trust. The library's manual aims its functions
// at a few last places of the true value and lists its known largest errors (none above 9 last
// places); measured here, every single from 0 to 2^16 (all angles the frame step holds) gives
// double values within 1.02 x 2^-53 of sincosl's (`helix16-bench --sines` checks them all
// against this bound). The bound taken is 64 times 2^-53, well above 9 last places of double
// and of extended together.
constexpr double kSineError = 0x1p-47;

// float(Ext(r) * t), where t is the sine (kSine) or the cosine of the angle as sincosl gives it
// and `near` is the library's double value of it, within kSineError of t. The double product
// r x near lies within 2^-53 + (1 + 2^-53) x kSineError of the exact r x t, relative, and the
// extended product within 2^-64 of that: below 2^-46 in all. The margin taken, 2^-45, covers
// that and the roundings of approx -+ margin; when every value that near rounds to one single,
// that is the product's single. Otherwise (about once in 2^20 products spread over a single's
// last place) or for a zero, infinite or NaN product, sincosl is called and the product worked
// out in extended precision (ExtendedProduct).
[[gnu::noinline]] inline float ExtendedProduct(float r, float angle, bool sine) {
  Ext s, c;
  sincosl(Ext(angle), &s, &c);
  return float(Ext(r) * (sine ? s : c));
}
template <bool kSine>
inline float SingleProduct(float r, double near, float angle) {
  const double approx = double(r) * near;
  const double margin = std::fabs(approx) * 0x1p-45;
  const float single = float(approx);
  if (approx != 0 && float(approx - margin) == float(approx + margin)) [[likely]]
    return single;
  return ExtendedProduct(r, angle, kSine);
}

// The sine and cosine of one angle in double, as the library's sincos gives them: each within
// kSineError of sincosl's.
struct SinCosPair {
  double sine, cosine;
};

// Sines and cosines remembered by the angle's bits: the same bits give the same sincos result,
// so a remembered pair is the very pair the call would return, and nothing about the results
// depends on what is remembered. The four colour groups share their angles, and as every angle
// moves on by the same pi / 50, the angle a particle reaches now is reached again by others some
// frames later; at 100 points a colour about nine calls a frame are left of four hundred.
//
// Two ways a set, the newer first: a miss moves the newer pair to the second way and takes the
// first. A way's tag is the angle's bits plus one, so the zeros the table starts with match no
// angle. Static storage, nothing allocated; used by the system thread only.
class SinCosMemo {
 public:
  [[gnu::always_inline]] const SinCosPair& Get(float angle) {
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint64_t tag = uint64_t{bits} + 1;
    const uint32_t set = SetOf(bits);
    const uint64_t* tags = tags_[set];
    // The way that can hold it, found without a branch: which one a hit is in, nothing predicts.
    const int way = tags[1] == tag;
    if (tags[way] == tag) [[likely]]
      return pairs_[set][way];
    return Miss(angle, tag, set);
  }

  // Starts loading the set where the angle's pair would be, for a call that comes soon.
  void Prefetch(float angle) const {
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint32_t set = SetOf(bits);
    __builtin_prefetch(tags_[set]);
    __builtin_prefetch(pairs_[set]);
  }

  // Calls of sincos so far.
  uint64_t Misses() const { return misses_; }

 private:
  // Works the pair out and remembers it in the first way, the newer pair moving to the second.
  [[gnu::noinline]] const SinCosPair& Miss(float angle, uint64_t tag, uint32_t set) {
    ++misses_;
    double sine, cosine;
    sincos(double(angle), &sine, &cosine);
    uint64_t* tags = tags_[set];
    SinCosPair* pairs = pairs_[set];
    tags[1] = tags[0];
    pairs[1] = pairs[0];
    tags[0] = tag;
    pairs[0] = {sine, cosine};
    return pairs[0];
  }

  static constexpr int kSetBits = 13;  // 8192 sets of two: 16384 pairs, 384 KiB
  static constexpr int kWays = 2;
  static uint32_t SetOf(uint32_t bits) { return (bits * 0x9E3779B1u) >> (32 - kSetBits); }

  uint64_t tags_[1 << kSetBits][kWays] = {};
  alignas(64) SinCosPair pairs_[1 << kSetBits][kWays] = {};  // a set's pairs: half a cache line
  uint64_t misses_ = 0;
};

inline SinCosMemo sinCosMemo;

// Sine and cosine of an angle, in double (see SingleProduct for their extended values). Every
// sine and cosine of the system goes through here.
inline const SinCosPair& SinCos(float angle) {
  return sinCosMemo.Get(angle);
}

}  // namespace helix16
