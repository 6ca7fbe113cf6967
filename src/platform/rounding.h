// Rounding to a whole number in one instruction.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#else
#include <cmath>
#endif

namespace helix16 {

// The whole number nearest to v, ties to even, as an int, for |v| < 2^31. On x86-64 one
// conversion, which rounds by the SSE control word's mode; elsewhere nearbyint, which rounds by
// the floating-point environment's (one instruction on arm64), then an exact conversion. Round to
// nearest either way unless changed, and nothing in the program changes it.
#if defined(__x86_64__)
inline int NearestInt(double v) {
  return _mm_cvtsd_si32(_mm_set_sd(v));
}
inline int NearestInt(float v) {
  return _mm_cvtss_si32(_mm_set_ss(v));
}
#else
inline int NearestInt(double v) {
  return static_cast<int>(std::nearbyint(v));
}
inline int NearestInt(float v) {
  return static_cast<int>(std::nearbyint(v));
}
#endif

// The same for |v| <= 2^22, without a conversion: the sum with 1.5 x 2^23, whose last place is 1,
// rounds v to nearest, ties to even (1.5 x 2^23 is even), and holds it in its low bits. Any other
// single, NaN and the infinities too, gives a value outside 0..15 (a palette attribute).
inline int NearestSmallInt(float v) {
  return static_cast<int>(std::bit_cast<uint32_t>(v + 0x1.8p23f) - 0x4B400000u);
}

}  // namespace helix16
