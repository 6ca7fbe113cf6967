// Rounding to a whole number in one instruction.
#pragma once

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

}  // namespace helix16
