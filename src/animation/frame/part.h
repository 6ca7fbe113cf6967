// One part of the particles, as a planner of the crew (crew.cpp) keeps it from frame to frame:
// its range, its copies of the store, one for each bay of the ring (ring.h), its kept plots and
// plan, and the records it makes before they are copied into the ring.
#pragma once

#include <cstdint>

#include "animation/frame/bands.h"
#include "animation/frame/brief.h"
#include "animation/frame/frame_step.h"
#include "animation/frame/plan.h"
#include "animation/frame/ring.h"
#include "animation/particles.h"

namespace helix16 {

// Included by crew.cpp alone, and in an unnamed namespace: with internal linkage the compiler
// inlines there the waits it calls once, which it calls out of line when they could be shared.
namespace {

// One part of the particles, low..high, and what its planner keeps from frame to frame.
struct alignas(kLine) Part {
  int low = 0, high = 0;
  // The part's store as each frame of the ring leaves it: frame f is planned from the copy of
  // frame f - 1 and moves on into its own, which stays as it is until frame f + kBays.
  ParticleStore stores[kBays];
  KeptPlots kept;
  FramePlan plan;
  PartRecords staged;  // the frame's records, made here and copied to the ring at once

  const ParticleStore& StoreBefore(uint64_t frame) const {
    return stores[(frame + kBays - 1) % kBays];
  }
  ParticleStore& StoreAfter(uint64_t frame) { return stores[frame % kBays]; }

  // Frame `frame` of the part planned from the store the frame before left: its plots kept, its
  // records made (whole too when asked, the places into `into`), its copy of the store moved on.
  int Plan(uint64_t frame, const FrameInputs& in, bool whole, PartRecords* into) {
    const ParticleStore& from = StoreBefore(frame);
    PlanFrame(from, in.count, in.pi, in.map, kept, &plan, low, high);
    KeepPlots(plan, &kept);
    for (int t = 0; t < (plan.twice ? 2 : 1); ++t)
      PlacesOf(plan.visits[t], plan.low, plan.top, into->places[t].erase, into->places[t].draw);
    return RecordPart(plan, from, &StoreAfter(frame), staged.briefs,
                      whole ? staged.records : nullptr, into->withoutSpot);
  }
  // The same frame with its circles into the bands' streams instead of records.
  BandSummary PlanInBands(uint64_t frame, const FrameInputs& in, BandWriter* bands) {
    const ParticleStore& from = StoreBefore(frame);
    PlanFrame(from, in.count, in.pi, in.map, kept, &plan, low, high);
    KeepPlots(plan, &kept);
    return RecordPartInBands(plan, from, &StoreAfter(frame), bands, in.map.top);
  }
};

}  // namespace

}  // namespace helix16
