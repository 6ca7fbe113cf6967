// Rounding to a whole number in one instruction.
#pragma once

#include <immintrin.h>

namespace helix16 {

// The whole number nearest to v, ties to even, as an int, for |v| < 2^31: one conversion, which
// rounds by the SSE control word's mode, round to nearest unless changed (nothing in the program
// changes it).
inline int NearestInt(double v) {
  return _mm_cvtsd_si32(_mm_set_sd(v));
}
inline int NearestInt(float v) {
  return _mm_cvtss_si32(_mm_set_ss(v));
}

}  // namespace helix16
