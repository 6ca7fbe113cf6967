// The commit of one visit, CommitVisit, as the rules' steps 3a to 3j: its safe points, its
// circles and its store writes, from a visit's plan. The one-thread commit, the commit of frames
// planned in parts, the count of a brief's safe points and the frame workers' copies of the store
// all take a visit through it, so that none of them can take it differently.
#pragma once

#include <cstdint>

#include "animation/frame/plan.h"
#include "animation/frame/visit_values.h"
#include "animation/particles.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

// The safe points before store writes. No handler reads or writes the particle store, so while
// nothing but the handlers watches the safe points, those before a store write are owed like
// the ones before the plan's own work, and passed with the next one before a counter or the
// screen. While a hook watches every safe point (the replay tool, the tests), each is passed
// where it stands.
template <bool kWatched, typename Run>
[[gnu::always_inline]] constexpr void BeforeStoreWrite(Run& run) {
  if constexpr (kWatched)
    run.Pass();
  else
    run.Owe();
}

// A visit's plan as the commit reads it: entry k of a table of visits.
template <typename Table>
class PlannedVisit {
 public:
  PlannedVisit(const Table& table, int k) : table_(table), k_(k) {}
  template <typename Run>
  HELIX16_RUN_INLINE void Erase(Run& run) const {
    DrawPlot(table_.erase, k_, visit::kEraseAttribute, run);
  }
  template <typename Run>
  HELIX16_RUN_INLINE void Draw(Run& run) const {
    DrawPlot(table_.draw, k_, table_.shade[k_], run);
  }
  bool Low() const { return table_.shadeTests[k_] & VisitPlans::kLow; }
  bool High() const { return table_.shadeTests[k_] & VisitPlans::kHigh; }
  bool None() const { return table_.shadeTests[k_] & VisitPlans::kNone; }
  bool RadiusOut() const { return table_.reflected[k_] & VisitPlans::kRadius; }
  bool HeightOut() const { return table_.reflected[k_] & VisitPlans::kHeight; }
  float RadiusSum() const { return table_.radiusSum[k_]; }
  float RadiusBound() const { return table_.radiusBound[k_]; }
  float AngleNext() const { return table_.angleNext[k_]; }
  float HeightSum() const { return table_.heightSum[k_]; }
  float HeightBound() const { return table_.heightBound[k_]; }

 private:
  const Table& table_;
  const int k_;
};

// The safe points of a visit's commit, counted: those owed before each circle's passes and after
// the last, as CommitVisit's steps owe them.
class SafePointTally {
 public:
  constexpr void Owe() { ++owed_; }
  constexpr void OweIf(bool reached) { owed_ += reached; }
  constexpr void Pass() {
    passes_[passed_++] = owed_;
    owed_ = 0;
  }
  constexpr void Count() {}
  template <typename LongWay>
  constexpr void Draw(platform::CircleSpot, int, LongWay&&) {}
  constexpr int Passed(int k) const { return passes_[k]; }
  constexpr int Owed() const { return owed_; }

 private:
  int owed_ = 0, passed_ = 0;
  int passes_[4] = {};
};

// A run without safe points or circles: CommitVisit's store writes alone, for a copy of the store
// that nothing watches.
struct StoreWritesOnly {
  void Owe() {}
  void OweIf(bool) {}
  void Pass() {}
  void Count() {}
  template <typename LongWay>
  void Draw(platform::CircleSpot, int, LongWay&&) {}
};

// Where a visit's store writes go. kInPlace: into the store the visit finds, as the rules make
// them. kApart: into another copy, from the store the visit finds, so that nothing is copied
// first; every value a step reads is read before any step writes it, so the copy ends as the
// store would, once the steps the rules leave unwritten (a step not turned at its bound) are
// carried over too. kNone: their safe points are passed all the same, with no write.
enum class StoreWrites { kNone, kInPlace, kApart };

// Steps 3a to 3j of particle p's visit, as the visit's plan gives it, starting from the store
// `from` and writing into `to`: the program's store both (the commit), or a frame worker's copy
// of the frame before and its copy of this frame (moved on as the program's would be).
template <bool kWatched, StoreWrites kWrites, typename Run, typename Visit>
[[gnu::always_inline]] constexpr void CommitVisit(Run& run, const Visit& visit, int p,
                                                  bool trailing, const ParticleStore& from,
                                                  ParticleStore& to) {
  constexpr bool kStore = kWrites != StoreWrites::kNone;
  constexpr bool kApart = kWrites == StoreWrites::kApart;
  // 3a. Erase position, from the history slot of the mode.
  run.Owe();  // oldX
  run.Owe();  // oldY
  run.Owe();  // oldZ

  // 3b. Erase: the old image again, in the background attribute.
  run.Owe();
  visit.Erase(run);

  // 3c. New position.
  run.Owe();  // newX
  run.Owe();  // newY
  run.Owe();  // newZ

  // 3d. Shade, five assignments; each test's safe point inside its if is owed only when the test
  // holds.
  run.Owe();  // shade = floor((newY + 10) / 5) - 1
  run.Owe();  // if shade <= 0
  run.OweIf(visit.Low());
  run.Owe();  // if shade >= 3
  run.OweIf(visit.High());
  run.Owe();  // shade = colorGroup x 4 + shade
  run.Owe();  // if shade = 0
  run.OweIf(visit.None());

  // 3e. Draw.
  run.Owe();
  visit.Draw(run);

  // 3f. Shift, in trailing mode: slot 2 takes over slot 1 before slot 1 is overwritten.
  if (trailing) {
    for (int c = 0; c < kHistoryComponents; ++c) {
      BeforeStoreWrite<kWatched>(run);
      if constexpr (kStore) to.history[2][c][p] = from.history[1][c][p];
    }
  }

  // 3g. Remember the polar position just drawn.
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.history[1][0][p] = from.radius[p];
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.history[1][1][p] = from.angle[p];
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.history[1][2][p] = from.height[p];

  // 3h. Radius, reflected onto the bound when it passes 20.
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.radius[p] = visit.RadiusSum();
  run.Owe();
  if (visit.RadiusOut()) {
    BeforeStoreWrite<kWatched>(run);
    if constexpr (kStore) to.radius[p] = visit.RadiusBound();
    BeforeStoreWrite<kWatched>(run);
    if constexpr (kStore) to.radiusStep[p] = -from.radiusStep[p];
  } else if constexpr (kApart) {
    to.radiusStep[p] = from.radiusStep[p];
  }

  // 3i. Angle, on by pi / 50: the quotient in extended precision, only the sum rounded.
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.angle[p] = visit.AngleNext();

  // 3j. Height, reflected onto the bound when it passes 30.
  BeforeStoreWrite<kWatched>(run);
  if constexpr (kStore) to.height[p] = visit.HeightSum();
  run.Owe();
  if (visit.HeightOut()) {
    BeforeStoreWrite<kWatched>(run);
    if constexpr (kStore) to.height[p] = visit.HeightBound();
    BeforeStoreWrite<kWatched>(run);
    if constexpr (kStore) to.heightStep[p] = -from.heightStep[p];
  } else if constexpr (kApart) {
    to.heightStep[p] = from.heightStep[p];
  }
}

struct PlannedParts;
// The frame's counters, circles and store writes into `store`, with every safe point: of a whole
// plan, or of the whole visits of a frame planned in parts, for a run watched by a hook (the store
// must then be the one the frames so far have left).
void CommitFrame(const FramePlan& plan, ParticleStore* store);
void CommitFrame(const PlannedParts& plan, ParticleStore* store);

}  // namespace helix16
