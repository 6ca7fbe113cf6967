// The frame in two halves. The plan works out, from the particle store alone, everything a frame
// will do: for each visit the erase's plot, the new place's plot and shade, and the store values
// it leaves. The commit then walks the visits in order and does what touches shared state (the
// safe points, the counters, the circles and the store writes) exactly where the rules put them.
//
// No handler reads or writes the particle store, pi, the point count or the window, so a plan
// made at the start of a frame stays true to the end of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

// The plan's tables hold the particle entries rounded up to whole blocks of 16 lanes, so that
// the vector pass works in whole blocks; the entries past the store stay 0.
inline constexpr int kLaneBlock = 16;
inline constexpr int kLanes = (kParticleEntries + kLaneBlock - 1) / kLaneBlock * kLaneBlock;
// The plan and the kept plots start on a cache line, wherever they are made, so that the vector
// pass's loads and stores of whole vectors never straddle two lines.
inline constexpr size_t kLaneAlignment = 64;

// What one visit of each of kWidth particles does, field by field.
template <int kWidth>
struct VisitTable {
  static constexpr uint32_t kLow = 1, kHigh = 2, kNone = 4;  // shade tests that held
  static constexpr uint32_t kRadius = 1, kHeight = 2;        // values reflected at their bound

  Plots<kWidth> erase;  // the old image
  Plots<kWidth> draw;   // the new one
  float shade[kWidth];
  uint32_t shadeTests[kWidth];
  float radiusSum[kWidth], radiusBound[kWidth];
  float angleNext[kWidth];
  float heightSum[kWidth], heightBound[kWidth];
  uint32_t reflected[kWidth];
};
// Over the particle indices.
using VisitPlans = VisitTable<kLanes>;

// The plots of each particle's last two drawn images, with the polar positions they came from:
// an erase whose position matches one bit for bit is drawn from it. Nothing about the results
// depends on what is kept.
struct alignas(kLaneAlignment) KeptPlots {
  uint32_t key[2][3][kLanes] = {};  // radius, angle, height bits
  uint32_t known[2][kLanes] = {};   // the entry holds a settled plot
  uint32_t older[kLanes] = {};
  uint32_t toEntry0[kLanes] = {};  // the keeping's own values
  Plots<kLanes> plots[2];
};

// The vector pass's own values: the store's entries for the frame, and what the pass found.
struct LaneScratch {
  float radius[kLanes], angle[kLanes], height[kLanes];
  float radiusStep[kLanes], heightStep[kLanes], colorGroup[kLanes];
  float erase[3][kLanes];       // the polar position each erase is drawn from
  float x[kLanes], y[kLanes];   // the new places
  uint32_t open[kLanes];        // lanes left to the long way
  uint32_t drawOpen[kLanes];    // lanes whose new plot is not settled (no visit reached them)
  uint32_t restOpen[kLanes];    // lanes whose angle or erase is left open
  uint32_t fromEntry0[kLanes];  // the erase's plot is kept entry 0's, else entry 1's
};

namespace visit {
// pi / 50 as step 3i forms it, in extended precision, and in two doubles whose sum it is.
struct AngleStep {
  Ext extended;
  double high, low;
};
}  // namespace visit

struct alignas(kLaneAlignment) FramePlan {
  float startIndex = 0;   // 4 x pointsPerColor: the index of the first visit
  bool trailing = false;  // slot 1 is shifted into slot 2, which is erased
  int low = 0, top = 0;   // visits[0] holds particles low..top
  bool twice = false;     // some particles are visited twice (see visits)
  // pi / 50 in its forms, for the pi it was worked out from: pi is set once, at start.
  bool stepKnown = false;
  double stepPi = 0;
  visit::AngleStep step = {};
  VisitPlans visits[2];  // [0] each particle's first visit, [1] its second (see twice)
  LaneScratch lanes;
};

// Calls visit(p, second) for each visit of the particles low..top in the frame's visiting order,
// from the index `startIndex` down to 1; `second`: the visit before was the same particle's.
template <typename Visit>
void ForEachVisit(float startIndex, int low, int top, Visit&& visit) {
  int previous = -1;
  for (float i = startIndex; i >= 1; i = SingleSum(i, -1)) {
    const int p = RoundedIndex(i);
    if (p > top || p < low) continue;
    visit(p, p == previous);
    previous = p;
  }
}
// The same for a plan's particles. A frame that visits no particle twice visits them from the
// top down, one after another, to where its last index rounds: 1 + the fraction of `startIndex`
// (exact, as `startIndex` is at least 1 and below 2^23), which rounds to 1 or 2; `second` is then
// false as a constant.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachVisit(const FramePlan& plan, Visit&& visit) {
  if (plan.twice || plan.top < 1) return ForEachVisit(plan.startIndex, plan.low, plan.top, visit);
  const int low =
      std::max(plan.low, RoundedIndex(plan.startIndex - std::floor(plan.startIndex) + 1));
  for (int p = plan.top; p >= low; --p) visit(p, std::false_type{});
}

// Where a particle's first visit of the frame leaves its radius, angle and height: where its
// second visit starts from.
inline void LeftAt(const VisitPlans& firstVisits, int p, float* r, float* a, float* h) {
  *r = firstVisits.reflected[p] & VisitPlans::kRadius ? firstVisits.radiusBound[p]
                                                      : firstVisits.radiusSum[p];
  *a = firstVisits.angleNext[p];
  *h = firstVisits.reflected[p] & VisitPlans::kHeight ? firstVisits.heightBound[p]
                                                      : firstVisits.heightSum[p];
}

// Up to 60 points a colour every particle keeps its last two images on the screen (trailing
// mode), above 60 only its latest one (plain mode). The count is fixed for the run, and the erase
// slot and the shift follow this one choice.
inline bool Trailing(float count) {
  return count <= 60;
}

// The plan of a frame from the store, the count, pi and the window's map; reads the kept plots.
// Only the visits of particles low..high are planned: all of them unless told, a part of the
// frame when the parts are planned apart (crew.cpp).
void PlanFrame(const ParticleStore& store, float count, double pi, const platform::SpotMap& map,
               const KeptPlots& kept, FramePlan* plan, int low = 0,
               int high = kParticleEntries - 1);
// The plan's new plots kept for the erases of the frames to come, once the frame is committed.
void KeepPlots(const FramePlan& plan, KeptPlots* kept);
// A visit of a frame planned in parts as a record of its own (brief.h).
using VisitRecord = VisitTable<1>;

// The vector passes the plan can take on this machine, for tests: the baseline and each wider
// one the processor has. The plan takes the widest unless told.
int PlanPaths();
const char* PlanPathName(int path);
void UsePlanPath(int path);  // -1: the widest

}  // namespace helix16
