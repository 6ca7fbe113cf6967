// Single results of extended expressions, found from the same expressions worked out in double:
// when every value within the double path's bound of its result rounds to one single, that is
// the extended expression's single; otherwise the caller works it out in extended precision.
#pragma once

#include <cmath>

#include "arithmetic/extended.h"

namespace helix16 {

// The single of an extended expression whose double rendition is `approx`.
// Claim: when SingleNear returns true, *single is the extended expression rounded to a single.
// Bound: the caller shows that approx lies within 5 x 2^-53 x reach of the extended value. The
// margin taken, 8 x 2^-53 x reach, also covers the rounding of approx -+ margin. Rounding is
// monotonic, so when both ends round to one single every value between does, the extended one
// among them; a zero keeps approx's sign, which the caller shows is the extended one's. For
// values spread over a single's last place the test fails about once in 2^25, and always for a
// NaN or infinite approx.
// Checked: by the projections' and the angle's tests on and beside rounding boundaries
// (PlottingExactness.ProjectionsHalfwayBetweenSinglesFollowExtendedArithmetic,
// FrameStepTest.AngleKeepsItsSpeedPastTwoToThe21).
[[gnu::always_inline]] inline bool SingleNear(double approx, double reach, float* single) {
  const double margin = reach * 0x1p-50;
  const float low = float(approx - margin);
  const float high = float(approx + margin);
  *single = float(approx);
  return low == high;
}

// float(Ext(r) * t) for a single r, where t is a sine or cosine as sincosl gives it and `near`
// the double one of arithmetic/sine.h, within kSineError of t relative to it (so of t's sign, and
// zero only where t is).
// Claim: when `decided` is set, the result is float(Ext(r) * t).
// Bound: the double product r x near lies within 2^-53 + (1 + 2^-53) x kSineError of the exact
// r x t, relative, and the extended product within 2^-64 of that: below 2^-46 in all. The margin
// taken, 2^-45, covers that and the roundings of approx -+ margin. The double product is zero
// only when r or near is (the smallest nonzero product, about 2^-298, is far from double's
// underflow), and then both are zeros of the sign of r times that of t, near being zero exactly
// where t is, with its sign. About once in 2^20 products spread over a single's last place the
// product is left to ExtendedProduct.
// Checked: products on and beside rounding boundaries, and a million products spread over the
// frame's ranges, against the extended product
// (SingleProduct.DecidesProductsOnARoundingBoundaryInExtendedPrecision,
// SingleProduct.AgreesWithTheExtendedProductEverywhere).
[[gnu::always_inline]] inline float SingleProduct(float r, double near, bool* decided) {
  const double approx = double(r) * near;
  const double margin = std::fabs(approx) * 0x1p-45;
  *decided = (approx == 0) | (float(approx - margin) == float(approx + margin));
  return float(approx);
}

// float(Ext(r) * sin(angle)) or float(Ext(r) * cos(angle)), the long way: sincosl and the
// extended product.
[[gnu::noinline]] inline float ExtendedProduct(float r, float angle, bool sine) {
  Ext s, c;
  ext::sincos(Ext(angle), &s, &c);
  return float(Ext(r) * (sine ? s : c));
}

}  // namespace helix16
