// A visit recorded in brief (BriefRecord): the safe points owed between its circles, counted on
// CommitVisit's own steps for every combination of its tests' truths at compile time, and the
// record made from a visit's plan. Shared by the records of the commit in brief (brief.cpp) and
// the bands' streams (band_stream.cpp), which count a visit's safe points the same way.
#pragma once

#include <cstdint>

#include "animation/frame/brief.h"
#include "animation/frame/commit.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "rendering/plot.h"

namespace helix16 {

namespace brief_detail {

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
inline constexpr OwedCounts kOwedCounts = CountOwed();

}  // namespace brief_detail

// Particle p's visit in brief into `brief`, and the places of its circles in view without a spot
// at *withoutSpot, moving it on past them.
[[gnu::always_inline]] inline void RecordInBrief(const VisitPlans& visits, int p, bool trailing,
                                                 bool second, BriefRecord* brief,
                                                 CirclePlace** withoutSpot) {
  const PlotBrief erase = visits.erase.BriefOf(p), draw = visits.draw.BriefOf(p);
  const uint32_t tests = visits.shadeTests[p], reflected = visits.reflected[p];
  const uint32_t eraseInView = erase.inView, drawInView = draw.inView;
  const uint32_t truths =
      eraseInView * brief_detail::VisitTruths::kEraseInView |
      uint32_t{erase.raised} * brief_detail::VisitTruths::kEraseRaised |
      drawInView * brief_detail::VisitTruths::kDrawInView |
      uint32_t{draw.raised} * brief_detail::VisitTruths::kDrawRaised |
      uint32_t{(tests & VisitPlans::kLow) != 0} * brief_detail::VisitTruths::kLow |
      uint32_t{(tests & VisitPlans::kHigh) != 0} * brief_detail::VisitTruths::kHigh |
      uint32_t{(tests & VisitPlans::kNone) != 0} * brief_detail::VisitTruths::kNone |
      uint32_t{(reflected & VisitPlans::kRadius) != 0} * brief_detail::VisitTruths::kRadiusOut |
      uint32_t{(reflected & VisitPlans::kHeight) != 0} * brief_detail::VisitTruths::kHeightOut |
      uint32_t{trailing} * brief_detail::VisitTruths::kTrailing;
  const uint8_t* owed = brief_detail::kOwedCounts.owed[truths];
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
    *(*withoutSpot)++ = visits.erase.Place(p);
  if (drawInView && draw.centre < 0) [[unlikely]]
    *(*withoutSpot)++ = visits.draw.Place(p);
}

}  // namespace helix16
