// The double paths of the plan's vector pass in WebAssembly's 128-bit vectors, written out: four
// singles to a vector, their doubles two to a vector. The compiler's own vectors there turn each
// conversion of a double to a single back into four scalar ones (it never takes the vector
// demotion), which the pass makes hundreds of times a block. Every step here is the IEEE
// operation of the scalar form it stands beside, lane by lane and in the same order, rounded to
// nearest, so each lane gives the scalar form's bits.
#pragma once

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <cstdint>

#include "arithmetic/sine.h"

namespace helix16::wasm_lanes {

using V = v128_t;

[[gnu::always_inline]] inline V Load(const void* p) {
  return wasm_v128_load(p);
}
[[gnu::always_inline]] inline void Store(void* p, V v) {
  wasm_v128_store(p, v);
}

// The doubles of singles 0 and 1, and of 2 and 3.
[[gnu::always_inline]] inline V LowDoubles(V singles) {
  return wasm_f64x2_promote_low_f32x4(singles);
}
[[gnu::always_inline]] inline V HighDoubles(V singles) {
  return wasm_f64x2_promote_low_f32x4(wasm_i64x2_shuffle(singles, singles, 1, 1));
}
// Four doubles, two to a vector, each rounded to a single.
[[gnu::always_inline]] inline V Singles(V low, V high) {
  return wasm_i64x2_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high),
                            0, 2);
}
// Four masks of doubles' tests, two to a vector, as four masks of 32 bits.
[[gnu::always_inline]] inline V Masks(V low, V high) {
  return wasm_i32x4_shuffle(low, high, 0, 2, 4, 6);
}
// 1 in each lane whose mask is clear, 0 elsewhere: the lane's test left open.
[[gnu::always_inline]] inline V OpenWhereClear(V mask) {
  return wasm_v128_andnot(wasm_i32x4_splat(1), mask);
}

// SingleNear (single_from_double.h) for four approximations, two to a vector, with their reaches.
[[gnu::always_inline]] inline V SingleNear(V approxLow, V approxHigh, V reachLow, V reachHigh,
                                           V* single) {
  const V scale = wasm_f64x2_splat(0x1p-50);
  const V marginLow = wasm_f64x2_mul(reachLow, scale);
  const V marginHigh = wasm_f64x2_mul(reachHigh, scale);
  const V low =
      Singles(wasm_f64x2_sub(approxLow, marginLow), wasm_f64x2_sub(approxHigh, marginHigh));
  const V high =
      Singles(wasm_f64x2_add(approxLow, marginLow), wasm_f64x2_add(approxHigh, marginHigh));
  *single = Singles(approxLow, approxHigh);
  return wasm_f32x4_eq(low, high);
}

// SingleProduct (single_from_double.h) for four singles r by four doubles, two to a vector.
[[gnu::always_inline]] inline V SingleProduct(V r, V nearLow, V nearHigh, V* decided) {
  const V approxLow = wasm_f64x2_mul(LowDoubles(r), nearLow);
  const V approxHigh = wasm_f64x2_mul(HighDoubles(r), nearHigh);
  const V scale = wasm_f64x2_splat(0x1p-45);
  const V marginLow = wasm_f64x2_mul(wasm_f64x2_abs(approxLow), scale);
  const V marginHigh = wasm_f64x2_mul(wasm_f64x2_abs(approxHigh), scale);
  const V zero = wasm_f64x2_splat(0);
  const V zeros = Masks(wasm_f64x2_eq(approxLow, zero), wasm_f64x2_eq(approxHigh, zero));
  const V low =
      Singles(wasm_f64x2_sub(approxLow, marginLow), wasm_f64x2_sub(approxHigh, marginHigh));
  const V high =
      Singles(wasm_f64x2_add(approxLow, marginLow), wasm_f64x2_add(approxHigh, marginHigh));
  *decided = wasm_v128_or(zeros, wasm_f32x4_eq(low, high));
  return Singles(approxLow, approxHigh);
}

// SinCosNear (sine.h) for two angles.
struct SinCosPairs {
  V sine, cosine;
};
[[gnu::always_inline]] inline SinCosPairs SinCosNear(V a) {
  const auto c = [](double v) { return wasm_f64x2_splat(v); };
  const auto add = [](V x, V y) { return wasm_f64x2_add(x, y); };
  const auto sub = [](V x, V y) { return wasm_f64x2_sub(x, y); };
  const auto mul = [](V x, V y) { return wasm_f64x2_mul(x, y); };
  using namespace sine_terms;
  const V shift = c(kShift);
  const V shifted = add(mul(a, c(kTwoOverPi)), shift);
  const V k = sub(shifted, shift);
  const V r = sub(sub(sub(a, mul(k, c(kP1))), mul(k, c(kP2))), mul(k, c(kP3)));
  const V r2 = mul(r, r);
  const V r4 = mul(r2, r2);
  const V r8 = mul(r4, r4);
  const V s01 = add(c(kSine[0]), mul(r2, c(kSine[1])));
  const V s23 = add(c(kSine[2]), mul(r2, c(kSine[3])));
  const V s45 = add(c(kSine[4]), mul(r2, c(kSine[5])));
  const V s6 = c(kSine[6]);
  const V sLow = add(s01, mul(r4, s23)), sHigh = add(s45, mul(r4, s6));
  const V s = mul(r, add(c(1), mul(r2, add(sLow, mul(r8, sHigh)))));
  const V c01 = add(c(kCosine[0]), mul(r2, c(kCosine[1])));
  const V c23 = add(c(kCosine[2]), mul(r2, c(kCosine[3])));
  const V c45 = add(c(kCosine[4]), mul(r2, c(kCosine[5])));
  const V c67 = add(c(kCosine[6]), mul(r2, c(kCosine[7])));
  const V cLow = add(c01, mul(r4, c23)), cHigh = add(c45, mul(r4, c67));
  const V cos = add(c(1), mul(r2, add(cLow, mul(r8, cHigh))));
  // The quarter from shifted's low bits: odd swaps the two, bit 1 (of the quarter, and of the
  // quarter + 1) gives the signs.
  const V odd = wasm_i64x2_shr(wasm_i64x2_shl(shifted, 63), 63);
  const V sine = wasm_v128_bitselect(cos, s, odd);
  const V cosine = wasm_v128_bitselect(s, cos, odd);
  const V two = wasm_i64x2_splat(2);
  const V sineSign = wasm_i64x2_shl(wasm_v128_and(shifted, two), 62);
  const V cosineSign =
      wasm_i64x2_shl(wasm_v128_and(wasm_i64x2_add(shifted, wasm_i64x2_splat(1)), two), 62);
  return {wasm_v128_xor(sine, sineSign), wasm_v128_xor(cosine, cosineSign)};
}

}  // namespace helix16::wasm_lanes

#endif
