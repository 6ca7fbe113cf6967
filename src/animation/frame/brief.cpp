// The visits in brief: their records, made by the planners of the parts, and their commit, made
// while nothing but the handlers watches the safe points.
#include "animation/frame/brief.h"

#include <cstdint>

#include "animation/frame/bands.h"
#include "animation/frame/commit.h"
#include "animation/frame/plan.h"
#include "animation/frame/visit_values.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "platform/surface.h"
#include "rendering/draw_point.h"
#include "rendering/plot.h"
#include "stats/stats.h"

namespace helix16 {

namespace {

// A visit of which only the truths of its tests are known, for counting its safe points.
class VisitTruths {
 public:
  static constexpr int kEraseInView = 1, kEraseRaised = 2, kDrawInView = 4, kDrawRaised = 8,
                       kLow = 16, kHigh = 32, kNone = 64, kRadiusOut = 128, kHeightOut = 256,
                       kTrailing = 512, kAll = 1024;
  constexpr explicit VisitTruths(int truths) : truths_(truths) {}
  template <typename Run>
  constexpr void Erase(Run& run) const {
    DrawPointSteps(Holds(kEraseInView), Holds(kEraseRaised), {}, 0, run, [] {});
  }
  template <typename Run>
  constexpr void Draw(Run& run) const {
    DrawPointSteps(Holds(kDrawInView), Holds(kDrawRaised), {}, 0, run, [] {});
  }
  constexpr bool Low() const { return Holds(kLow); }
  constexpr bool High() const { return Holds(kHigh); }
  constexpr bool None() const { return Holds(kNone); }
  constexpr bool RadiusOut() const { return Holds(kRadiusOut); }
  constexpr bool HeightOut() const { return Holds(kHeightOut); }
  constexpr bool Holds(int truth) const { return (truths_ & truth) != 0; }

 private:
  int truths_;
};

// The safe points a brief counts, for every combination of a visit's truths.
struct OwedCounts {
  uint8_t owed[VisitTruths::kAll][3];
};

// CommitVisit's steps counted once for each combination, at compile time. The steps make no
// store writes (StoreWrites::kNone), so the store they are handed is a blank one of their own.
constexpr OwedCounts CountOwed() {
  OwedCounts counts{};
  const ParticleStore blank{};
  ParticleStore unwritten{};
  for (int truths = 0; truths < VisitTruths::kAll; ++truths) {
    const VisitTruths visit(truths);
    SafePointTally tally;
    CommitVisit<false, StoreWrites::kNone>(tally, visit, 0, visit.Holds(VisitTruths::kTrailing),
                                           blank, unwritten);
    // Each circle's first pass carries what was owed before it; its second, after the count,
    // nothing.
    const bool erase = visit.Holds(VisitTruths::kEraseInView);
    const bool draw = visit.Holds(VisitTruths::kDrawInView);
    counts.owed[truths][0] = static_cast<uint8_t>(erase ? tally.Passed(0) : 0);
    counts.owed[truths][1] = static_cast<uint8_t>(draw ? tally.Passed(erase ? 2 : 0) : 0);
    counts.owed[truths][2] = static_cast<uint8_t>(tally.Owed());
  }
  return counts;
}
constexpr OwedCounts kOwedCounts = CountOwed();

[[gnu::always_inline]] inline void RecordInBrief(const VisitPlans& visits, int p, bool trailing,
                                                 bool second, BriefRecord* brief,
                                                 CirclePlace** spotless) {
  const PlotBrief erase = visits.erase.BriefOf(p), draw = visits.draw.BriefOf(p);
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
  const uint8_t* owed = kOwedCounts.owed[truths];
  BriefRecord& b = *brief;
  b.eraseCentre = erase.centre;
  b.drawCentre = draw.centre;
  b.attribute = static_cast<int16_t>(RoundedIndex(visits.shade[p]));
  b.particleAndTurn = static_cast<uint16_t>(p | (second ? BriefRecord::kSecond : 0));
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
               CirclePlace* spotless) {
  // Local copies of what the loops read: the records' bytes may alias anything in memory.
  const bool trailing = plan.trailing;
  const VisitPlans& once = plan.visits[0];
  const VisitPlans& again = plan.visits[1];
  int n = 0;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    RecordInBrief(second ? again : once, p, trailing, second, &briefs[n++], &spotless);
  });
  if (records != nullptr) {
    VisitRecord* record = records;
    ForEachVisit(plan, [&](int p, bool second) { Record(second ? again : once, p, record++); });
  }
  // Apart from the records, for the same reason.
  MoveStoreOn(plan, from, to);
  return n;
}

void MoveStoreOn(const FramePlan& plan, const ParticleStore& __restrict from,
                 ParticleStore* __restrict to) {
  // A second visit starts from where the first left the particle in `to`.
  const bool trailing = plan.trailing;
  const VisitPlans& once = plan.visits[0];
  const VisitPlans& again = plan.visits[1];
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
}

namespace {

// The most a circle drawn the long way may have for a radius in the bands: far below what the
// surface refuses as an overflow under a unit window.
constexpr float kBandRadiusLimit = 0x1p14f;

// A circle of a visit in brief into the bands' streams; false when it needs the one-thread
// commit.
[[gnu::always_inline]] inline bool InBands(int32_t centre, int radius, int attribute,
                                           const CirclePlace*& spotless, BandWriter* bands,
                                           double mapTop) {
  if (static_cast<uint32_t>(attribute) >= platform::kAttributes) [[unlikely]]
    return false;
  if (centre >= 0) [[likely]] {
    bands->Circle(centre, radius, attribute);
    return true;
  }
  const CirclePlace& place = *spotless++;
  if (!(place.radius >= 0 && place.radius <= kBandRadiusLimit)) return false;
  bands->CircleWithoutSpot(place, attribute, mapTop);
  return true;
}

}  // namespace

BandSummary RecordPartInBands(const FramePlan& plan, const ParticleStore& __restrict from,
                              ParticleStore* __restrict to, BandWriter* bands, double mapTop) {
  constexpr int kErase = static_cast<int>(visit::kEraseAttribute);
  constexpr uint8_t kRadius = (1 << BriefRecord::kRadiusBits) - 1;
  const bool trailing = plan.trailing;
  const VisitPlans& once = plan.visits[0];
  const VisitPlans& again = plan.visits[1];
  BandSummary summary;
  uint32_t safePoints = 0, circles = 0;
  bool plain = true;
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    BriefRecord brief;
    CirclePlace places[2];
    CirclePlace* spotless = places;
    RecordInBrief(second ? again : once, p, trailing, second, &brief, &spotless);
    const CirclePlace* taken = places;
    // The visit's safe points as CommitInBrief passes them: the loop's test and step, those
    // counted between the circles, and two a circle.
    safePoints += 2u + brief.owed[0] + brief.owed[1] + brief.owed[2];
    if (brief.shape & BriefRecord::kEraseInView) {
      safePoints += 2;
      ++circles;
      plain &= InBands(brief.eraseCentre, brief.shape & kRadius, kErase, taken, bands, mapTop);
    }
    if (brief.shape & BriefRecord::kDrawInView) {
      safePoints += 2;
      ++circles;
      plain &= InBands(brief.drawCentre, (brief.shape >> BriefRecord::kRadiusBits) & kRadius,
                       brief.attribute, taken, bands, mapTop);
    }
  });
  bands->EndFrame();
  MoveStoreOn(plan, from, to);
  summary.safePoints = safePoints;
  summary.circles = circles;
  summary.odd = !plain;
  return summary;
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
                                                            uint16_t particleAndTurn, bool erase,
                                                            const CirclePlace* spotless) {
  CirclePlace place;
  if (centre < 0) {
    place = *spotless++;
  } else {
    const BriefPlaces& at = places[(particleAndTurn & BriefRecord::kSecond) != 0];
    const int p = particleAndTurn & BriefRecord::kParticle;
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
                                               const BriefPlaces* places, uint16_t particleAndTurn,
                                               bool erase, const CirclePlace*& spotless) {
  run.Pass();
  run.Count();
  run.Pass();
  if (!run.DrawInRun({centre, pixelRadius, window}, attribute)) [[unlikely]]
    spotless = DrawLongWay(centre, pixelRadius, window, attribute, places, particleAndTurn, erase,
                           spotless);
}

}  // namespace

void CommitInBrief(const PlannedParts& plan) {
  constexpr int kErase = static_cast<int>(visit::kEraseAttribute);
  constexpr uint8_t kRadius = (1 << BriefRecord::kRadiusBits) - 1;
  const uint32_t window = plan.window;
  CircleRun run;

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor down to 1, the test before every pass: the parts' visits in
  // visiting order, the highest part first.
  run.Owe();
  for (int part = 0; part < plan.count; ++part) {
    const BriefRecord* brief = plan.parts[part].briefs;
    const BriefPlaces* places = plan.parts[part].places;
    const CirclePlace* spotless = plan.parts[part].spotless;
    for (int n = 0, visits = plan.parts[part].visits; n < visits; ++n) {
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
                    visit.particleAndTurn, true, spotless);
      run.Owe(visit.owed[1]);
      if (visit.shape & BriefRecord::kDrawInView)
        DrawBriefly(run, visit.drawCentre, (visit.shape >> BriefRecord::kRadiusBits) & kRadius,
                    window, visit.attribute, places, visit.particleAndTurn, false, spotless);
      run.Owe(visit.owed[2]);
      // 4. The next particle down.
      run.Owe();
    }
  }
  run.Owe();  // the test that ends the loop
  run.Settle();
}

}  // namespace helix16
