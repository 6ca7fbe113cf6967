// One frame: every particle, from the highest index down to 1, has its old image painted over in
// the background attribute, its new position drawn in the shade of its depth and colour group,
// and its radius, angle and height moved on. A safe point precedes every assignment, test and
// call, so a handler can run between any two of them.
//
// The frame is made in two halves (frame_plan.h): the plan works out every value from the store,
// most of it in vector lanes; the commit then walks the rules' steps, 1 to 4, with their safe
// points, counters, circles and store writes.
#include "animation/frame_step.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "animation/frame/commit_visit.h"
#include "animation/frame_plan.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/visit_values.h"
#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/sine.h"
#include "arithmetic/single_from_double.h"
#include "platform/events.h"
#include "rendering/plot.h"
#include "stats/stats.h"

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
      out->erase.Take(p, kept.plots[e], p);
      found = true;
    }
  if (!found && also != nullptr && Bits(alsoAt->x) == key[0] && Bits(alsoAt->y) == key[1] &&
      Bits(alsoAt->z) == key[2]) {
    out->erase.Take(p, *also, p);
    found = true;
  }
  if (!found) {
    const Place old = ExactPlace(in.eraseR, in.eraseA, in.eraseH);
    out->erase.Settle(p, old.x, old.y, old.z, map);
  }

  const Place now = ExactPlace(in.r, in.a, in.h);
  out->draw.Settle(p, now.x, now.y, now.z, map);
  out->shade[p] = ShadeOf(now.y, in.group, &out->shadeTests[p]);

  bool radiusOut, heightOut;
  Moved(in.r, in.radiusStep, kRadiusBound, &out->radiusSum[p], &out->radiusBound[p], &radiusOut);
  out->angleNext[p] = StoredAngle(in.a, step);
  Moved(in.h, in.heightStep, kHeightBound, &out->heightSum[p], &out->heightBound[p], &heightOut);
  out->reflected[p] = static_cast<uint32_t>((radiusOut ? VisitPlans::kRadius : 0) |
                                            (heightOut ? VisitPlans::kHeight : 0));
}

// The frame step's own plan and kept plots: static storage, nothing allocated.
FramePlan framePlan;
KeptPlots keptPlots;

}  // namespace

void PlanFrame(const ParticleStore& store, float count, double pi, const platform::SpotMap& map,
               const KeptPlots& kept, FramePlan* plan, int low, int high) {
  plan->first = FourFold(count);
  plan->trailing = Trailing(count);
  const int slot = plan->trailing ? 2 : 1;
  if (!plan->stepKnown || std::bit_cast<uint64_t>(plan->stepPi) != std::bit_cast<uint64_t>(pi)) {
    plan->step = AngleStepOf(pi);
    plan->stepPi = pi;
    plan->stepKnown = true;
  }
  const AngleStep step = plan->step;
  plan->top = 0;
  if (!(plan->first >= 1)) return;
  const int highest = RoundedIndex(plan->first);
  plan->low = low;
  plan->top = std::min({highest, kParticleEntries - 1, high});
  PlanLanes(store, slot, step, map, kept, plan->top, plan);

  // With a count whose fourfold ends in one half, two visits in a row round to the same index.
  // (From 2^23 up every single is whole; below, the whole part is exact in 32 bits, and the
  // single minus it is the fraction, exactly.)
  plan->twice = plan->first < 0x1p23f &&
                plan->first - static_cast<float>(static_cast<int32_t>(plan->first)) == 0.5f;
  uint32_t open = 0;
  for (int p = std::max(1, low); p <= plan->top; ++p) open |= plan->lanes.open[p];  // visited
  if (!open && !plan->twice) return;

  // The lanes left open, and the second visits, in visiting order: a second visit starts from
  // where the first left the particle.
  ForEachVisit(*plan, [&](int p, bool second) {
    if (second) {
      const VisitPlans& once = plan->visits[0];
      VisitStart again;
      LeftAt(once, p, &again.r, &again.a, &again.h);
      const bool radiusOut = once.reflected[p] & VisitPlans::kRadius;
      const bool heightOut = once.reflected[p] & VisitPlans::kHeight;
      again.radiusStep = radiusOut ? -store.radiusStep[p] : store.radiusStep[p];
      again.heightStep = heightOut ? -store.heightStep[p] : store.heightStep[p];
      again.group = store.colorGroup[p];
      // Slot 1 now holds the first visit's position, and slot 2 what slot 1 held.
      const Place drawnAt = {store.radius[p], store.angle[p], store.height[p]};
      const Place erased = plan->trailing ? Place{store.history[1][0][p], store.history[1][1][p],
                                                  store.history[1][2][p]}
                                          : drawnAt;
      again.eraseR = erased.x, again.eraseA = erased.y, again.eraseH = erased.z;
      PlanVisit(again, step, map, kept, &once.draw, &drawnAt, p, &plan->visits[1]);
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
    kept->plots[e].Take(p, plan.visits[1].draw, p);
    kept->known[e][p] = 1;
    kept->older[p] = e ^ 1;
  });
}

// The plan of each visit in turn: slot p of the visits of a whole plan, or the next record of
// the part that particle p is in.
template <typename Plan>
class VisitReader;
template <>
class VisitReader<FramePlan> {
 public:
  explicit VisitReader(const FramePlan& plan) : plan_(plan) {}
  PlannedVisit<VisitPlans> Next(int p, bool second) {
    return {second ? plan_.visits[1] : plan_.visits[0], p};
  }

 private:
  const FramePlan& plan_;
};
template <>
class VisitReader<PlannedParts> {
 public:
  explicit VisitReader(const PlannedParts& plan) : plan_(plan) {}
  PlannedVisit<VisitRecord> Next(int p, bool /*second*/) {
    const int part = plan_.partOf[p];
    if (part != part_) {
      part_ = part;
      next_ = plan_.runs[part];
    }
    // The records come from another core's cache: asked for well ahead of their use.
    const char* ahead = reinterpret_cast<const char*>(next_) + 16 * sizeof(VisitRecord);
    __builtin_prefetch(ahead);
    __builtin_prefetch(ahead + 64);
    return {*next_++, 0};
  }

 private:
  const PlannedParts& plan_;
  int part_ = -1;
  const VisitRecord* next_ = nullptr;
};

// kTwice: the frame may visit an index twice in a row (FramePlan::twice); without it every visit
// reads the plan of a first one.
template <bool kWatched, bool kTwice, typename Plan>
void Commit(const Plan& plan) {
  // The plan's work touched nothing a handler sees, so the safe points before it are owed and
  // passed with the next one that comes before a counter, the screen or a store write: every
  // safe point is passed, and at each of them the shared state is what it would be there.
  CircleRun run;
  VisitReader<Plan> visits(plan);

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor, worked out once, down to 1; the test comes before every pass.
  run.Owe();
  float i = plan.first;
  int previous = -1;
  for (;;) {
    run.Owe();
    if (i < 1) break;
    const int p = RoundedIndex(i);
    if (p < kParticleEntries) {  // counts that would pass the store are refused at start
      // 3. The visit.
      CommitVisit<kWatched, StoreWrites::kInPlace>(run, visits.Next(p, kTwice && p == previous), p,
                                                   plan.trailing, particles, particles);
      previous = p;
    }

    // 4. The next particle down.
    run.Owe();
    i = SingleSum(i, -1);
  }
  run.Settle();
}

void CommitFrame(const FramePlan& plan) {
  if (platform::events.Watched())
    Commit<true, true>(plan);
  else if (plan.twice)
    Commit<false, true>(plan);
  else
    Commit<false, false>(plan);
}

void CommitFrame(const PlannedParts& plan) {
  if (platform::events.Watched())
    Commit<true, true>(plan);
  else
    Commit<false, true>(plan);
}

namespace {

// A visit of which only the truths of its tests are known, for counting its safe points.
class VisitTruths {
 public:
  static constexpr int kEraseInView = 1, kEraseRaised = 2, kDrawInView = 4, kDrawRaised = 8,
                       kLow = 16, kHigh = 32, kNone = 64, kRadiusOut = 128, kHeightOut = 256,
                       kTrailing = 512, kAll = 1024;
  explicit VisitTruths(int truths) : truths_(truths) {}
  template <typename Run>
  void Erase(Run& run) const {
    DrawPointSteps(Holds(kEraseInView), Holds(kEraseRaised), {}, 0, run, [] {});
  }
  template <typename Run>
  void Draw(Run& run) const {
    DrawPointSteps(Holds(kDrawInView), Holds(kDrawRaised), {}, 0, run, [] {});
  }
  bool Low() const { return Holds(kLow); }
  bool High() const { return Holds(kHigh); }
  bool None() const { return Holds(kNone); }
  bool RadiusOut() const { return Holds(kRadiusOut); }
  bool HeightOut() const { return Holds(kHeightOut); }
  bool Holds(int truth) const { return (truths_ & truth) != 0; }

 private:
  int truths_;
};

// The safe points a brief counts, for every combination of a visit's truths: CommitVisit's steps
// counted once.
struct OwedCounts {
  uint8_t owed[VisitTruths::kAll][3];
  OwedCounts() {
    for (int truths = 0; truths < VisitTruths::kAll; ++truths) {
      const VisitTruths visit(truths);
      SafePointTally tally;
      CommitVisit<false, StoreWrites::kNone>(tally, visit, 0, visit.Holds(VisitTruths::kTrailing),
                                             particles, particles);
      // Each circle's first pass carries what was owed before it; its second, after the count,
      // nothing.
      const bool erase = visit.Holds(VisitTruths::kEraseInView);
      const bool draw = visit.Holds(VisitTruths::kDrawInView);
      owed[truths][0] = static_cast<uint8_t>(erase ? tally.Passed(0) : 0);
      owed[truths][1] = static_cast<uint8_t>(draw ? tally.Passed(erase ? 2 : 0) : 0);
      owed[truths][2] = static_cast<uint8_t>(tally.Owed());
    }
  }
};
const OwedCounts owedCounts;

[[gnu::always_inline]] inline void Brief(const VisitPlans& visits, int p, bool trailing,
                                         bool second, BriefRecord* brief, CirclePlace** spotless) {
  const PlotBrief erase = visits.erase.Brief(p), draw = visits.draw.Brief(p);
  const uint32_t tests = visits.shadeTests[p], reflected = visits.reflected[p];
  const uint32_t eraseInView = erase.inView, drawInView = draw.inView;
  const uint32_t truths =
      eraseInView * VisitTruths::kEraseInView | uint32_t{erase.raised} * VisitTruths::kEraseRaised |
      drawInView * VisitTruths::kDrawInView | uint32_t{draw.raised} * VisitTruths::kDrawRaised |
      uint32_t{(tests & VisitPlans::kLow) != 0} * VisitTruths::kLow |
      uint32_t{(tests & VisitPlans::kHigh) != 0} * VisitTruths::kHigh |
      uint32_t{(tests & VisitPlans::kNone) != 0} * VisitTruths::kNone |
      uint32_t{(reflected & VisitPlans::kRadius) != 0} * VisitTruths::kRadiusOut |
      uint32_t{(reflected & VisitPlans::kHeight) != 0} * VisitTruths::kHeightOut |
      uint32_t{trailing} * VisitTruths::kTrailing;
  const uint8_t* owed = owedCounts.owed[truths];
  BriefRecord& b = *brief;
  b.eraseCentre = erase.centre;
  b.drawCentre = draw.centre;
  b.attribute = static_cast<int16_t>(RoundedIndex(visits.shade[p]));
  b.slot = static_cast<uint16_t>(p | (second ? BriefRecord::kSecond : 0));
  b.shape = static_cast<uint8_t>(erase.radius | draw.radius << BriefRecord::kRadiusBits |
                                 eraseInView * BriefRecord::kEraseInView |
                                 drawInView * BriefRecord::kDrawInView);
  for (int k = 0; k < 3; ++k) b.owed[k] = owed[k];
  // The places of circles that will be drawn the long way, in the order they will be drawn.
  if (eraseInView && erase.centre < 0) [[unlikely]]
    *(*spotless)++ = visits.erase.Place(p);
  if (drawInView && draw.centre < 0) [[unlikely]]
    *(*spotless)++ = visits.draw.Place(p);
}
}  // namespace

// Particle p's visit, as a record of its own.
void Record(const VisitPlans& visit, int p, VisitRecord* to) {
  to->erase.Take(0, visit.erase, p);
  to->draw.Take(0, visit.draw, p);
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
               CirclePlace* spotless) {
  // Local copies of what the loops read: the records' bytes may alias anything in memory.
  const bool trailing = plan.trailing;
  const VisitPlans& once = plan.visits[0];
  const VisitPlans& again = plan.visits[1];
  int n = 0;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    Brief(second ? again : once, p, trailing, second, &briefs[n++], &spotless);
  });
  if (records != nullptr) {
    VisitRecord* record = records;
    ForEachVisit(plan, [&](int p, bool second) { Record(second ? again : once, p, record++); });
  }
  // Apart from the records, for the same reason. A second visit starts from where the first left
  // the particle in `to`.
  StoreWritesOnly writes;
  ParticleStore& __restrict moved = *to;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    if (second)
      CommitVisit<false, StoreWrites::kInPlace>(writes, PlannedVisit<VisitPlans>(again, p), p,
                                                trailing, moved, moved);
    else
      CommitVisit<false, StoreWrites::kApart>(writes, PlannedVisit<VisitPlans>(once, p), p,
                                              trailing, from, moved);
  });
  return n;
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
                                                            uint32_t window, int attribute,
                                                            const BriefPlaces* places,
                                                            uint16_t slot, bool erase,
                                                            const CirclePlace* spotless) {
  CirclePlace place;
  if (centre < 0) {
    place = *spotless++;
  } else {
    const BriefPlaces& at = places[(slot & BriefRecord::kSecond) != 0];
    const int p = slot & BriefRecord::kParticle;
    const auto& table = erase ? at.erase : at.draw;
    place = {table[0][p], table[1][p], table[2][p]};
  }
  platform::surface.DrawCircleAt({centre, pixelRadius, window}, place.x, place.y, place.radius,
                                 attribute);
  return spotless;
}

// DrawPoint's count and circle for a visit in brief, once its view test held.
[[gnu::always_inline]] inline void DrawBriefly(CircleRun& run, int32_t centre, int32_t pixelRadius,
                                               uint32_t window, int attribute,
                                               const BriefPlaces* places, uint16_t slot, bool erase,
                                               const CirclePlace*& spotless) {
  run.Pass();
  run.Count();
  run.Pass();
  if (!run.DrawInRun({centre, pixelRadius, window}, attribute)) [[unlikely]]
    spotless = DrawLongWay(centre, pixelRadius, window, attribute, places, slot, erase, spotless);
}

}  // namespace

void CommitInBrief(const PlannedParts& plan) {
  constexpr int kErase = static_cast<int>(kEraseAttribute);
  constexpr uint8_t kRadius = (1 << BriefRecord::kRadiusBits) - 1;
  const uint32_t window = plan.window;
  CircleRun run;

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor down to 1, the test before every pass: the parts' visits in
  // visiting order, the highest part first.
  run.Owe();
  for (int part = 0; part < plan.parts; ++part) {
    const BriefRecord* brief = plan.briefs[part];
    const BriefPlaces* places = plan.places[part];
    const CirclePlace* spotless = plan.spotless[part];
    for (int n = 0, visits = plan.visits[part]; n < visits; ++n) {
      run.Owe();
      // The records come from another core's cache: asked for well ahead of their use.
      __builtin_prefetch(&brief[n + kBriefAhead]);
      // 3. The visit: its steps as CommitVisit takes them, with the safe points of the steps
      // between its circles counted in the brief.
      // A copy of its own: the pixels are bytes, which the compiler must take to alias the record.
      const BriefRecord visit = brief[n];
      run.Owe(visit.owed[0]);
      if (visit.shape & BriefRecord::kEraseInView)
        DrawBriefly(run, visit.eraseCentre, visit.shape & kRadius, window, kErase, places,
                    visit.slot, true, spotless);
      run.Owe(visit.owed[1]);
      if (visit.shape & BriefRecord::kDrawInView)
        DrawBriefly(run, visit.drawCentre, (visit.shape >> BriefRecord::kRadiusBits) & kRadius,
                    window, visit.attribute, places, visit.slot, false, spotless);
      run.Owe(visit.owed[2]);
      // 4. The next particle down.
      run.Owe();
    }
  }
  run.Owe();  // the test that ends the loop
  run.Settle();
}

void FrameStep() {
  // The handlers never touch the store, pi, the point count or the window, so a plan made now
  // holds for the whole frame.
  PlanFrame(particles, pointsPerColor, pi, platform::surface.Spots(), keptPlots, &framePlan);
  CommitFrame(framePlan);
  KeepPlots(framePlan, &keptPlots);
}

}  // namespace helix16
