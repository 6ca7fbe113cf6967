// The visits in brief: their records, made by the planners of the parts, and their commit, made
// while nothing but the handlers watches the safe points.
#include "animation/frame/brief.h"

#include <cstdint>

#include "animation/frame/commit.h"
#include "animation/frame/plan.h"
#include "animation/frame/record_in_brief.h"
#include "animation/frame/visit_values.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "platform/surface.h"
#include "rendering/draw_point.h"
#include "rendering/plot.h"
#include "stats/stats.h"

namespace helix16 {

// Particle p's visit, as a record of its own.
void Record(const VisitPlans& visit, int p, VisitRecord* to) {
  to->erase.CopyPlot(0, visit.erase, p);
  to->draw.CopyPlot(0, visit.draw, p);
  to->shade[0] = visit.shade[p];
  to->shadeTests[0] = visit.shadeTests[p];
  to->radiusSum[0] = visit.radiusSum[p];
  to->radiusBound[0] = visit.radiusBound[p];
  to->angleNext[0] = visit.angleNext[p];
  to->heightSum[0] = visit.heightSum[p];
  to->heightBound[0] = visit.heightBound[p];
  to->reflected[0] = visit.reflected[p];
}

int RecordPart(const FramePlan& plan, const ParticleStore& __restrict from,
               ParticleStore* __restrict to, BriefRecord* briefs, VisitRecord* records,
               CirclePlace* withoutSpot) {
  // Local copies of what the loops read: the records' bytes may alias anything in memory.
  const bool trailing = plan.trailing;
  const VisitPlans& firstVisits = plan.visits[0];
  const VisitPlans& secondVisits = plan.visits[1];
  int n = 0;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    RecordInBrief(second ? secondVisits : firstVisits, p, trailing, second, &briefs[n++],
                  &withoutSpot);
  });
  if (records != nullptr) {
    VisitRecord* record = records;
    ForEachVisit(plan, [&](int p, bool second) {
      Record(second ? secondVisits : firstVisits, p, record++);
    });
  }
  // Apart from the records, for the same reason.
  MoveStoreOn(plan, from, to);
  return n;
}

void MoveStoreOn(const FramePlan& plan, const ParticleStore& __restrict from,
                 ParticleStore* __restrict to) {
  // A second visit starts from where the first left the particle in `to`.
  const bool trailing = plan.trailing;
  const VisitPlans& firstVisits = plan.visits[0];
  const VisitPlans& secondVisits = plan.visits[1];
  StoreWritesOnly writes;
  ParticleStore& __restrict moved = *to;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    if (second)
      CommitVisit<false, StoreWrites::kInPlace>(writes, PlannedVisit<VisitPlans>(secondVisits, p),
                                                p, trailing, moved, moved);
    else
      CommitVisit<false, StoreWrites::kApart>(writes, PlannedVisit<VisitPlans>(firstVisits, p), p,
                                              trailing, from, moved);
  });
}

void PlacesOf(const VisitPlans& visits, int low, int top, float (&erase)[3][kLanes],
              float (&draw)[3][kLanes]) {
  visits.erase.CopyPlaces(low, top + 1 - low, erase);
  visits.draw.CopyPlaces(low, top + 1 - low, draw);
}

namespace {

// The long way for a circle of a visit in brief whose spot does not stand (none, the window set
// anew, or an attribute outside 0..15). A circle without a spot takes the next of the places of
// such circles, which lie in a line of their own, close at hand; gives the place after the ones
// taken.
[[gnu::cold, gnu::noinline]] const CirclePlace* DrawLongWay(int32_t centre, int32_t pixelRadius,
                                                            uint32_t windowStamp, int attribute,
                                                            const BriefPlaces* places,
                                                            uint16_t particleAndTurn, bool erase,
                                                            const CirclePlace* withoutSpot) {
  CirclePlace place;
  if (centre < 0) {
    place = *withoutSpot++;
  } else {
    const BriefPlaces& at = places[(particleAndTurn & BriefRecord::kSecond) != 0];
    const int p = particleAndTurn & BriefRecord::kParticle;
    const auto& table = erase ? at.erase : at.draw;
    place = {table[0][p], table[1][p], table[2][p]};
  }
  platform::surface.DrawCircleAt({centre, pixelRadius, windowStamp}, place.x, place.y, place.radius,
                                 attribute);
  return withoutSpot;
}

// DrawPoint's count and circle for a visit in brief, once its view test held.
[[gnu::always_inline]] inline void DrawBriefly(CircleRun& run, int32_t centre, int32_t pixelRadius,
                                               uint32_t windowStamp, int attribute,
                                               const BriefPlaces* places, uint16_t particleAndTurn,
                                               bool erase, const CirclePlace*& withoutSpot) {
  run.Pass();
  run.Count();
  run.Pass();
  if (!run.DrawInRun({centre, pixelRadius, windowStamp}, attribute)) [[unlikely]]
    withoutSpot = DrawLongWay(centre, pixelRadius, windowStamp, attribute, places, particleAndTurn,
                              erase, withoutSpot);
}

}  // namespace

void CommitInBrief(const PlannedParts& plan) {
  constexpr int kErase = static_cast<int>(visit::kEraseAttribute);
  constexpr uint8_t kRadius = (1 << BriefRecord::kRadiusBits) - 1;
  const uint32_t windowStamp = plan.windowStamp;
  CircleRun run;

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor down to 1, the test before every pass: the parts' visits in
  // visiting order, the highest part first.
  run.Owe();
  for (int part = 0; part < plan.parts; ++part) {
    const BriefRecord* brief = plan.frames[part].briefs;
    const BriefPlaces* places = plan.frames[part].places;
    const CirclePlace* withoutSpot = plan.frames[part].withoutSpot;
    for (int n = 0, visits = plan.frames[part].visits; n < visits; ++n) {
      run.Owe();
      // The records come from another core's cache: asked for well ahead of their use.
      __builtin_prefetch(&brief[n + kBriefAhead]);
      // 3. The visit: its steps as CommitVisit takes them, with the safe points of the steps
      // between its circles counted in the brief.
      // A copy of its own: the pixels are bytes, which the compiler must take to alias the record.
      const BriefRecord visit = brief[n];
      run.Owe(visit.owed[0]);
      if (visit.shape & BriefRecord::kEraseInView)
        DrawBriefly(run, visit.eraseCentre, visit.shape & kRadius, windowStamp, kErase, places,
                    visit.particleAndTurn, true, withoutSpot);
      run.Owe(visit.owed[1]);
      if (visit.shape & BriefRecord::kDrawInView)
        DrawBriefly(run, visit.drawCentre, (visit.shape >> BriefRecord::kRadiusBits) & kRadius,
                    windowStamp, visit.attribute, places, visit.particleAndTurn, false,
                    withoutSpot);
      run.Owe(visit.owed[2]);
      // 4. The next particle down.
      run.Owe();
    }
  }
  run.Owe();  // the test that ends the loop
  run.Settle();
}

}  // namespace helix16
