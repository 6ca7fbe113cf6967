// The floored quotients of the frame: float(floor((v + kAdd) / kDivisor) - kLess), worked out
// in extended precision as the rules have it, and where that expression steps, so that the shade
// and the dot radius are read off a few comparisons.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "arithmetic/extended.h"

namespace helix16 {

// float(floor((v + kAdd) / kDivisor) - kLess), every step in extended precision.
// Claim: for v = 0 and for 2^-20 <= |v| <= 2^20 the floor is that of the exact quotient, and
// double finds it without dividing.
// Bound: the sum s = v + kAdd is exact, in extended and in double: its bits run from at most 2^5
// (or one place above v's top bit) down to v's last place, 2^-43 or above, at most 49 places.
// The exact quotient s / kDivisor lies below the next whole number by at least v's last place
// over kDivisor, more than 2^-28 |v|, while half a last place of extended there is at most
// 2^-58 (|v| < 32) or 2^-63 |v|: the rounded quotient can reach a whole number from below only
// when the exact one is whole. In double the product with 1 / kDivisor, rounded to a whole
// number, is the floor or one above it (its error is below 2^-31), and comparing its multiple of
// kDivisor with the exact sum tells which; these products are exact. Other values (NaN, the
// infinities, the very small and the very large) go the long way.
// Checked: against the extended expression for every half-integer in [-32768, 32767], on both
// sides of every step and of 2^-20 and 2^20 (FlooredQuotient.AgreesWithTheExtendedExpression).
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

// Where float(floor((v + kAdd) / kDivisor) - kLess) steps up.
// Claim: for a single v that is not NaN the expression reaches k exactly when v >= Least(k).
// Bound: the expression never falls as v grows (each rounding, the floor and the subtraction
// keep order), so the least single at which it reaches k divides the singles in two. The
// compiler finds it by halving the range of singles in order, working the expression out in
// extended precision as the program does.
// Checked: every step found, against the singles on both sides of it, by the extended expression
// worked out at run time (checks.steps, QuotientSteps.GiveTheFlooredQuotientAndItsTests).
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

// The floored quotient read off its steps: kFrom plus the number of steps that v has reached,
// for v within [Least(kFrom), Least(kTo + 1)), where `inside` is set; elsewhere the value is to
// be worked out by FlooredQuotient. Branch-free, for vector lanes.
template <int kAdd, int kDivisor, int kLess, int kFrom, int kTo>
[[gnu::always_inline]] inline float SteppedQuotient(float v, bool* inside) {
  static constexpr auto kSteps =
      QuotientSteps<kAdd, kDivisor, kLess>::template Range<kFrom, kTo + 1>();
  *inside = int(v >= kSteps.front()) & int(v < kSteps.back());
  float reached = kFrom;
  for (std::size_t k = 1; k + 1 < kSteps.size(); ++k) reached += v >= kSteps[k] ? 1.0f : 0.0f;
  return reached;
}

// float(floor((v + kAdd) / kDivisor) - kLess) held to kLow..kHigh, as the shade has it: `low`
// whether the first test (value <= kLow) held and so set the value to kLow, `high` whether the
// second (value >= kHigh, after the first) held and set it to kHigh. Read off the steps; for a
// NaN the value is NaN and neither test holds. Branch-free, for vector lanes.
template <int kAdd, int kDivisor, int kLess, int kLow, int kHigh>
[[gnu::always_inline]] inline float HeldQuotient(float v, bool* low, bool* high) {
  static_assert(kLow < kHigh);
  static constexpr auto kSteps =
      QuotientSteps<kAdd, kDivisor, kLess>::template Range<kLow + 1, kHigh>();
  float reached = kLow;
  for (float step : kSteps) reached += v >= step ? 1.0f : 0.0f;
  const bool number = v == v;
  *low = int(number) & int(!(v >= kSteps.front()));
  *high = v >= kSteps.back();
  return number ? reached : v;
}

}  // namespace helix16
