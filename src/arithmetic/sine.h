// The sine and cosine of a single angle in double, in a form that vector lanes work out side by
// side: the angle taken back by whole quarter turns (pi / 2 in three parts), then the Taylor
// polynomials of sine and cosine on the quarter turn about 0.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace helix16 {

// Angles up to this size, either sign, are worked out here; farther ones go the long way.
inline constexpr float kSineReach = 65536;

// How far SinCosNear may lie from sincosl's extended values, relative to them.
// Claim: for every single a with |a| <= kSineReach, SinCosNear(a) lies within kSineError of
// sincosl(a) (sine and cosine each, relative to sincosl's value), and is zero exactly where that
// is, with its sign: only the sine of a zero angle is zero, and it is that angle.
// Bound: the quarter turns k = a x 2 / pi rounded, |k| <= 41723, times the first two parts of
// pi / 2 (37 bits each) are exact, a - k x P1 is exact (the two lie within a factor of two), and
// the reduced angle r carries two roundings and the tail of pi / 2 past 127 bits, a few last
// places of r unless a single lay within 2^-60 of a multiple of pi / 2, which the check rules
// out. The polynomials up to r^15 and r^16 leave out less than 2^-53 on |r| <= pi / 4 + 2^-30,
// and their double evaluation adds a few last places. Measured over every single, the largest
// error is 3.18 x 2^-53 (at 64462.4); the bound taken is 64 x 2^-53. The work is odd in a (k, r and
// the sine's polynomial change sign together, the cosine's does not), so the negative angles behave
// as the positive ones. Checked: for every single from +0 to 2^16 against sincosl
// (checks.sines, SinCosNear.LiesWithinTheBoundOfTheExtendedValues).
inline constexpr double kSineError = 0x1p-47;

struct SinCosPair {
  double sine, cosine;
};

// SinCosNear's constants: 2 / pi, the shift that rounds to a whole number, pi / 2 in three parts,
// and the Taylor coefficients 1 / n!, alternating (shared with the vector form of
// wasm_lanes.h).
namespace sine_terms {
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
inline constexpr double kShift = 0x1.8p52;  // last place 1: the sum rounds to a whole number
inline constexpr double kP1 = 0x1.921fb54440000p+0;   // pi / 2: 37 bits,
inline constexpr double kP2 = 0x1.68c234c4c0000p-39;  // the next 37,
inline constexpr double kP3 = 0x1.98a2e03707345p-77;  // and the next 53, rounded
inline constexpr double kSine[7] = {
    -0x1.5555555555555p-3,  0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19,
    -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41};
inline constexpr double kCosine[8] = {-0.5,
                                      0x1.5555555555555p-5,
                                      -0x1.6c16c16c16c17p-10,
                                      0x1.a01a01a01a01ap-16,
                                      -0x1.27e4fb7789f5cp-22,
                                      0x1.1eed8eff8d898p-29,
                                      -0x1.93974a8c07c9dp-37,
                                      0x1.ae7f3e733b81fp-45};
}  // namespace sine_terms

// For |angle| <= kSineReach; branch-free.
[[gnu::always_inline]] inline SinCosPair SinCosNear(double a) {
  using namespace sine_terms;
  const double shifted = a * kTwoOverPi + kShift;
  const double k = shifted - kShift;
  const uint64_t quarter = std::bit_cast<uint64_t>(shifted);  // k mod 4 in the low bits
  const double r = ((a - k * kP1) - k * kP2) - k * kP3;
  const double r2 = r * r;
  // Taylor coefficients 1 / n!, alternating, summed in pairs, then pairs of pairs (each level
  // waits on the one before it only, not on every term): the sine as r x (1 + r^2 x ...), so that
  // a zero angle keeps its sign, and the cosine as 1 + r^2 x (...).
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double s01 = kSine[0] + r2 * kSine[1];
  const double s23 = kSine[2] + r2 * kSine[3];
  const double s45 = kSine[4] + r2 * kSine[5];
  const double s6 = kSine[6];
  const double sLow = s01 + r4 * s23, sHigh = s45 + r4 * s6;
  const double s = r * (1 + r2 * (sLow + r8 * sHigh));
  const double c01 = kCosine[0] + r2 * kCosine[1];
  const double c23 = kCosine[2] + r2 * kCosine[3];
  const double c45 = kCosine[4] + r2 * kCosine[5];
  const double c67 = kCosine[6] + r2 * kCosine[7];
  const double cLow = c01 + r4 * c23, cHigh = c45 + r4 * c67;
  const double c = 1 + r2 * (cLow + r8 * cHigh);
  // Quarter q: sine, cosine = s, c; c, -s; -s, -c; -c, s.
  const bool odd = (quarter & 1) != 0;
  const double sine = odd ? c : s;
  const double cosine = odd ? s : c;
  const uint64_t sineSign = (quarter & 2) << 62;
  const uint64_t cosineSign = ((quarter + 1) & 2) << 62;
  return {std::bit_cast<double>(std::bit_cast<uint64_t>(sine) ^ sineSign),
          std::bit_cast<double>(std::bit_cast<uint64_t>(cosine) ^ cosineSign)};
}

}  // namespace helix16
