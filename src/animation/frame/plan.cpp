// The plan of a frame: every visit's values from the store alone, the first visits of the
// particles side by side in vector lanes (lanes.cpp), and the long way for the lanes they leave
// open and for the second visits, in visiting order.
#include "animation/frame/plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "animation/frame/visit_values.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "rendering/plot.h"

namespace helix16 {

namespace {

using namespace visit;

// The polar position a visit starts from, with the one it erases.
struct VisitStart {
  float r, a, h, radiusStep, heightStep, group;
  float eraseR, eraseA, eraseH;
};

// Everything of one visit, the long way wherever a double path leaves a value open. `also` is a
// plot already worked out this frame, from the polar position *alsoAt (radius, angle, height in
// x, y, z), or null.
void PlanVisit(const VisitStart& in, const AngleStep& step, const platform::SpotMap& map,
               const KeptPlots& kept, const Plots<kLanes>* also, const Place* alsoAt, int p,
               VisitPlans* out) {
  // The erase: a plot kept for the very position, or worked out afresh.
  const uint32_t key[3] = {Bits(in.eraseR), Bits(in.eraseA), Bits(in.eraseH)};
  bool found = false;
  for (int e = 0; e < 2 && !found; ++e)
    if (kept.known[e][p] && kept.key[e][0][p] == key[0] && kept.key[e][1][p] == key[1] &&
        kept.key[e][2][p] == key[2]) {
      out->erase.CopyPlot(p, kept.plots[e], p);
      found = true;
    }
  if (!found && also != nullptr && Bits(alsoAt->x) == key[0] && Bits(alsoAt->y) == key[1] &&
      Bits(alsoAt->z) == key[2]) {
    out->erase.CopyPlot(p, *also, p);
    found = true;
  }
  if (!found) {
    const Place old = ExactPlace(in.eraseR, in.eraseA, in.eraseH);
    out->erase.PlotLongWay(p, old.x, old.y, old.z, map);
  }

  const Place now = ExactPlace(in.r, in.a, in.h);
  out->draw.PlotLongWay(p, now.x, now.y, now.z, map);
  out->shade[p] = ShadeOf(now.y, in.group, &out->shadeTests[p]);

  bool radiusOut, heightOut;
  SumAndBound(in.r, in.radiusStep, kRadiusBound, &out->radiusSum[p], &out->radiusBound[p],
              &radiusOut);
  out->angleNext[p] = StoredAngle(in.a, step);
  SumAndBound(in.h, in.heightStep, kHeightBound, &out->heightSum[p], &out->heightBound[p],
              &heightOut);
  out->reflected[p] = static_cast<uint32_t>((radiusOut ? VisitPlans::kRadius : 0) |
                                            (heightOut ? VisitPlans::kHeight : 0));
}

}  // namespace

void PlanFrame(const ParticleStore& store, float count, double pi, const platform::SpotMap& map,
               const KeptPlots& kept, FramePlan* plan, int low, int high) {
  plan->startIndex = FourFold(count);
  plan->trailing = Trailing(count);
  const int slot = plan->trailing ? 2 : 1;
  if (!plan->stepKnown || std::bit_cast<uint64_t>(plan->stepPi) != std::bit_cast<uint64_t>(pi)) {
    plan->step = AngleStepOf(pi);
    plan->stepPi = pi;
    plan->stepKnown = true;
  }
  const AngleStep step = plan->step;
  plan->top = 0;
  if (!(plan->startIndex >= 1)) return;
  const int highest = RoundedIndex(plan->startIndex);
  plan->low = low;
  plan->top = std::min({highest, kParticleEntries - 1, high});
  PlanLanes(store, slot, step, map, kept, plan->top, plan);

  // With a count whose fourfold ends in one half, two visits in a row round to the same index.
  // (From 2^23 up every single is whole; below, the whole part is exact in 32 bits, and the
  // single minus it is the fraction, exactly.)
  plan->twice =
      plan->startIndex < 0x1p23f &&
      plan->startIndex - static_cast<float>(static_cast<int32_t>(plan->startIndex)) == 0.5f;
  uint32_t open = 0;
  for (int p = std::max(1, low); p <= plan->top; ++p) open |= plan->lanes.open[p];  // visited
  if (!open && !plan->twice) return;

  // The lanes left open, and the second visits, in visiting order: a second visit starts from
  // where the first left the particle.
  ForEachVisit(*plan, [&](int p, bool second) {
    if (second) {
      const VisitPlans& firstVisits = plan->visits[0];
      VisitStart secondStart;
      LeftAt(firstVisits, p, &secondStart.r, &secondStart.a, &secondStart.h);
      const bool radiusOut = firstVisits.reflected[p] & VisitPlans::kRadius;
      const bool heightOut = firstVisits.reflected[p] & VisitPlans::kHeight;
      secondStart.radiusStep = radiusOut ? -store.radiusStep[p] : store.radiusStep[p];
      secondStart.heightStep = heightOut ? -store.heightStep[p] : store.heightStep[p];
      secondStart.group = store.colorGroup[p];
      // Slot 1 now holds the first visit's position, and slot 2 what slot 1 held.
      const Place drawnAt = {store.radius[p], store.angle[p], store.height[p]};
      const Place erased = plan->trailing ? Place{store.history[1][0][p], store.history[1][1][p],
                                                  store.history[1][2][p]}
                                          : drawnAt;
      secondStart.eraseR = erased.x, secondStart.eraseA = erased.y, secondStart.eraseH = erased.z;
      PlanVisit(secondStart, step, map, kept, &firstVisits.draw, &drawnAt, p, &plan->visits[1]);
    } else if (plan->lanes.open[p]) {
      const VisitStart in = {store.radius[p],           store.angle[p],
                             store.height[p],           store.radiusStep[p],
                             store.heightStep[p],       store.colorGroup[p],
                             store.history[slot][0][p], store.history[slot][1][p],
                             store.history[slot][2][p]};
      PlanVisit(in, step, map, kept, nullptr, nullptr, p, &plan->visits[0]);
      plan->lanes.drawOpen[p] = 0;  // settled now
    }
  });
}

void KeepPlots(const FramePlan& plan, KeptPlots* kept) {
  if (plan.top == 0) return;  // no visit: nothing was planned
  KeepLanes(plan, kept);
  if (!plan.twice) return;
  // A second visit's plot, kept after its first one's: from where the first visit left the
  // particle.
  ForEachVisit(plan, [&](int p, bool second) {
    if (!second) return;
    float r, a, h;
    LeftAt(plan.visits[0], p, &r, &a, &h);
    const uint32_t e = kept->older[p];
    kept->key[e][0][p] = Bits(r);
    kept->key[e][1][p] = Bits(a);
    kept->key[e][2][p] = Bits(h);
    kept->plots[e].CopyPlot(p, plan.visits[1].draw, p);
    kept->known[e][p] = 1;
    kept->older[p] = e ^ 1;
  });
}

}  // namespace helix16
