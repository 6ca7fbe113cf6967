// The sines of the two platforms side by side: x86 takes sincosl on the x87, arm64 the binary128
// sincosl rounded once to the 64-bit significand; here libquadmath's sinq and cosq stand in for
// the latter. For single angles: how often the two 64-bit values differ, and for the products
// that the long way stores, float(Ext(r) x sine) over every single radius of a range, how often
// that difference changes the single. Only where long double is the x87's and libquadmath is at
// hand (HELIX16_HAVE_QUADMATH).
#pragma once

#if defined(HELIX16_HAVE_QUADMATH) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define HELIX16_SINE_PLATFORMS 1

#include <quadmath.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace helix16::sine_platforms {

__extension__ using U128 = unsigned __int128;
inline constexpr U128 kNone = ~U128(0);

// The least x in [0, limit] with lo <= (a x) mod m <= hi, or kNone; for a < m, lo <= hi < m.
// When no multiple of a lies in [lo, hi] the answer wraps y times: a x - m y in [lo, hi], which is
// the same question for (m mod a, a) about y, and the least y gives the least x. As y < x, the
// limit carries down, and every product stays below 2^91 for m below 2^67 and limit below 2^24.
inline U128 LeastInWindow(U128 a, U128 m, U128 lo, U128 hi, U128 limit) {
  if (lo == 0) return 0;
  if (a == 0) return kNone;
  const U128 x = (lo + a - 1) / a;
  if (a * x <= hi) return x <= limit ? x : kNone;
  // No multiple of a in [lo, hi], so -hi mod a .. -lo mod a does not wrap, and starts above 0.
  const U128 y = LeastInWindow(m % a, a, (a - hi % a) % a, (a - lo % a) % a, limit);
  if (y == kNone) return kNone;
  const U128 wrapped = (lo + m * y + a - 1) / a;
  return wrapped <= limit ? wrapped : kNone;
}

// The least x in [0, limit] with (a x + c) mod m <= w, or kNone; for a, c, w < m.
inline U128 LeastBelow(U128 a, U128 c, U128 m, U128 w, U128 limit) {
  const U128 lo = (m - c) % m;
  if (lo + w < m) return LeastInWindow(a, m, lo, lo + w, limit);
  return 0;  // c itself lies within w of a multiple of m, from above
}

// A positive extended value as an integer times a power of two: the 64-bit significand and the
// power of its last place.
struct Scaled {
  uint64_t significand;
  int exponent;
};
inline Scaled ScaledOf(long double v) {
  int e;
  const long double fraction = std::frexp(v, &e);  // in [1/2, 1)
  return {static_cast<uint64_t>(std::ldexp(fraction, 64)), e - 64};
}

// The single float(r x s) as the long way stores it: the extended product rounded once.
inline float Stored(float r, long double s) {
  return float(static_cast<long double>(r) * s);
}

// Calls found(r) for every single r in [2^e, 2^(e + 1)) with significand M in [mLo, mHi] (r =
// M x 2^(e - 23)) at which float(r x s1) and float(r x s2) could differ, and for no r at which
// they could not: s1 and s2 of one sign, neither zero nor subnormal, nor infinite.
//
// With s1 and s2 as aMin and aMax times 2^g (aMin <= aMax, one last place for both), the exact
// products are M aMin and M aMax times 2^(e - 23 + g), and rounding each to 64 bits moves it by
// half a last place of 64 bits, U / 2. The two singles differ only if a rounding boundary of the
// singles, a point halfway between two of them, lies in [M aMin - U, M aMax + U]. Where both ends
// lie in one binade [2^(b-1), 2^b), those points are the odd multiples of 2^(b-25): the window
// holds one only when (M aMin - U - 2^(b-25) + W) mod 2^(b-24) <= W, W bounding M (aMax - aMin)
// + 2U over the range, which LeastBelow finds in steps of Euclid's. The few M whose window holds
// a power of two are all passed on. Each r passed on is worked out by the caller.
template <typename Found>
void Candidates(long double s1, long double s2, int e, uint32_t mLo, uint32_t mHi, Found found) {
  const auto radius = [e](uint32_t m) { return std::ldexp(float(m), e - 23); };
  Scaled p = ScaledOf(std::fabs(s1)), q = ScaledOf(std::fabs(s2));
  if (p.exponent > q.exponent) std::swap(p, q);
  const int g = p.exponent;
  U128 a1 = p.significand, a2 = U128(q.significand) << (q.exponent - g);  // at most 65 bits
  if (a1 > a2) std::swap(a1, a2);
  const auto bits = [](U128 v) {
    const uint64_t high = uint64_t(v >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(uint64_t(v));
  };
  uint32_t m = mLo;
  while (m <= mHi) {
    const int b = bits(a1 * m);
    const U128 top = U128(1) << b;
    // The last M of this binade whose larger product is still below 2^b, and the first whose
    // smaller product is not.
    const U128 lastBelow = (top - 1) / a2;
    const U128 firstAbove = (top + a1 - 1) / a1;
    const uint32_t end = uint32_t(std::min<U128>(mHi, lastBelow >= 1 ? lastBelow - 1 : 0));
    if (end >= m) {
      const U128 n = U128(1) << (b - 24), half = n >> 1, u = U128(1) << (b - 64);
      const U128 w = U128(end) * (a2 - a1) + 2 * u;
      if (w >= n / 4) {  // too wide a window to sieve: every radius goes on
        for (uint32_t k = m; k <= end; ++k) found(radius(k));
      } else {
        const U128 a = a1 % n;
        U128 c = (U128(m) * a1 + w + (n - u - half)) % n;
        U128 from = m;
        for (;;) {
          const U128 x = LeastBelow(a, c, n, w, end - from);
          if (x == kNone) break;
          found(radius(uint32_t(from + x)));
          from += x + 1;
          if (from > end) break;
          c = (c + a * (x + 1)) % n;
        }
      }
      m = end + 1;
    }
    // Near 2^b: every M whose window could reach it.
    const uint32_t stop = uint32_t(std::min<U128>(mHi, firstAbove + 1));
    for (; m <= stop; ++m) found(radius(m));
  }
}

// The binary128 sine and cosine of a single, rounded once to long double.
inline void QuadSinCos(float angle, long double* sine, long double* cosine) {
  __float128 s, c;
  sincosq(__float128(angle), &s, &c);
  *sine = static_cast<long double>(s);
  *cosine = static_cast<long double>(c);
}

// Last places between two extended values of one sign, in units of the smaller one's.
inline uint64_t PlacesApart(long double s1, long double s2) {
  Scaled p = ScaledOf(std::fabs(s1)), q = ScaledOf(std::fabs(s2));
  if (p.exponent > q.exponent) std::swap(p, q);
  const U128 a1 = p.significand, a2 = U128(q.significand) << (q.exponent - p.exponent);
  const U128 d = a1 > a2 ? a1 - a2 : a2 - a1;
  return d >> 63 ? ~uint64_t(0) : uint64_t(d);
}

}  // namespace helix16::sine_platforms

#endif
