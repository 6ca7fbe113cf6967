// The values of one visit of the frame step, each from the store alone, in the forms the plan's
// vector lanes and its long way share: where a particle stands, its shade, and its radius, angle
// and height moved on. Used by the plan only (plan.cpp, lanes.cpp).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/sine.h"
#include "arithmetic/single_from_double.h"

namespace helix16::visit {

// The steps' constants.
constexpr float kEraseAttribute = 0;  // the background
constexpr float kRadiusBound = 20;
constexpr float kHeightBound = 30;

[[gnu::always_inline]] inline uint32_t Bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

inline AngleStep AngleStepOf(double pi) {
  const Ext step = Ext(pi) / 50;
  const double high = double(step);
  return {step, high, double(step - high)};  // the low part has at most 12 bits: exact
}

// The angle to store for the extended sum angle + pi / 50. Past 2^20 radians adding pi / 50 to a
// single no longer advances it evenly (past 2^21 not at all); once a sum passes kAngleLimit the
// angle is taken back by whole turns of the true circle, so the points keep their speed.
inline float StoredAngle(float a, const AngleStep& step) {
  const Ext sum = Ext(a) + step.extended;
  const float stored = float(sum);
  if (stored <= kAngleLimit) return stored;
  return float(sum - kTrueTurn * ext::floor(sum / kTrueTurn));
}

// The same by way of double, branch-free: the double sum lies within 2.001 x 2^-53 of the exact
// one, relative, and the extended sum within 2^-64 of it, inside SingleNear's reach. False when
// that leaves the single open or the angle is to be taken back.
[[gnu::always_inline]] inline float NextAngle(float a, const AngleStep& step, bool* decided) {
  const double approx = (double(a) + step.high) + step.low;
  float single;
  *decided = SingleNear(approx, std::fabs(approx), &single) & (single <= kAngleLimit);
  return single;
}

// The position of a polar one, x = r cos a, y = r sin a, z = h, each rounded once to a single.
struct Place {
  float x, y, z;
};
[[gnu::always_inline]] inline Place NearPlace(float r, float a, float h, bool* decided) {
  const bool reach = std::fabs(a) <= kSineReach;
  const SinCosPair trig = SinCosNear(reach ? a : 0);
  bool cosine, sine;
  const float x = SingleProduct(r, trig.cosine, &cosine);
  const float y = SingleProduct(r, trig.sine, &sine);
  *decided = reach & cosine & sine;
  return {x, y, h};
}
inline Place ExactPlace(float r, float a, float h) {
  bool decided;
  Place place = NearPlace(r, a, h, &decided);
  if (!decided) {
    bool cosine = false, sine = false;
    if (std::fabs(a) <= kSineReach) {
      const SinCosPair trig = SinCosNear(a);
      place.x = SingleProduct(r, trig.cosine, &cosine);
      place.y = SingleProduct(r, trig.sine, &sine);
    }
    if (!cosine) place.x = ExtendedProduct(r, a, false);
    if (!sine) place.y = ExtendedProduct(r, a, true);
  }
  return place;
}

// Step 3d's shade: the depth shade floor((newY + 10) / 5) - 1 held to 0 and 3, the colour
// group's attribute, attribute 0 kept for erasing; with the tests that held.
[[gnu::always_inline]] inline float ShadeOf(float depth, float group, uint32_t* tests) {
  bool low, high;
  float shade = HeldQuotient<10, 5, 1, 0, 3>(depth, &low, &high);
  // 4 x the group is a single exactly (or infinite), so this is the extended sum rounded once.
  shade = SingleSum(group * 4, shade);
  const bool none = shade == 0;
  *tests = static_cast<uint32_t>((low ? VisitPlans::kLow : 0) | (high ? VisitPlans::kHigh : 0) |
                                 (none ? VisitPlans::kNone : 0));
  return none ? 1 : shade;
}

// Steps 3h and 3j's sums and their bounds.
[[gnu::always_inline]] inline void SumAndBound(float value, float step, float bound, float* sum,
                                               float* onBound, bool* reflected) {
  *sum = SingleSum(value, step);
  *reflected = std::fabs(*sum) > bound;
  *onBound = *sum > 0 ? bound : -bound;
}

// The plan's vector pass (lanes.cpp): the first visits of particles plan->low..top into
// plan->visits[0], with plan->lanes.open marking the lanes left to the long way.
void PlanLanes(const ParticleStore& store, int slot, const AngleStep& step,
               const platform::SpotMap& map, const KeptPlots& kept, int top, FramePlan* plan);

// The first visits' new plots kept, in place of each particle's older kept plot.
void KeepLanes(const FramePlan& plan, KeptPlots* kept);

}  // namespace helix16::visit
