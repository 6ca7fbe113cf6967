// The rings of the crew's workers (crew.cpp), and the records of a part's frame that a ring's
// bay holds.
//
// The ring's lines are never shared by a writer and a reader at once: a bay is written only
// while it is free and read only once it is handed over; each worker's number of planned frames
// and the system thread's number of committed ones lie on lines of their own, and each side reads
// the other's number only when the number it read last no longer lets it go on. A part's records
// lie one after another in visiting order, so the system thread reads them as one stream and
// asks for them well ahead (CommitInBrief in brief.cpp, VisitReader in commit.cpp). They are made
// in the worker's own memory and copied into the bay at once (the library's memcpy writes whole
// lines without first taking them back from the system thread's cache): written into the bay
// one by one they bounced between the cores, and writes that pass by the caches left the system
// thread reading every line from memory (docs/performance.md).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "animation/frame/await.h"
#include "animation/frame/bands.h"
#include "animation/frame/brief.h"
#include "animation/frame/commit.h"
#include "animation/particles.h"
#include "rendering/plot.h"

namespace helix16 {

// Included by crew.cpp alone, and in an unnamed namespace: with internal linkage the compiler
// inlines there the waits it calls once, which it calls out of line when they could be shared.
namespace {

// Frames a worker may plan ahead of the commit. Two would do while the workers keep up; the
// others absorb a worker's stall (a preemption) without stalling the commit.
inline constexpr uint32_t kDepth = 4;
// One bay more than that: the bay of the frame committed last stays as it was, for the store it
// moved on.
inline constexpr uint32_t kBays = kDepth + 1;

inline constexpr size_t kLine = 64;

// A frame's visits of one part, one record after another in visiting order, whole and in brief:
// the commit reads them as one stream, the processor fetching ahead. Room for two visits a
// particle, and for the commit's look ahead past the last.
struct alignas(kLine) PartRecords {
  int visits = 0;
  bool whole = false;    // the whole records are made (while a hook watches)
  bool inBands = false;  // the circles are in the bands' streams instead of the records
  BandSummary summary;   // what the frame adds to the counters and safe points, in bands
  VisitRecord records[2 * kParticleEntries];
  alignas(kLine) BriefRecord briefs[2 * kParticleEntries + kBriefAhead];
  BriefPlaces places[2];  // of the part's first visits and of its second ones
  // The places of the circles in view without a spot, in visiting order: two a visit at most.
  alignas(kLine) CirclePlace withoutSpot[4 * kParticleEntries];

  PartFrame Frame() const { return {records, briefs, places, withoutSpot, visits}; }
};

// A worker's ring: the frames it has planned, each in a bay, handed over to the system thread
// in order. A bay is written only while it is free and read only once it is handed over; the
// two numbers lie on lines of their own, and each side reads the other's number only when the one
// it read last no longer lets it go on.
struct alignas(kLine) Ring {
  // Written by the worker, read by the system thread.
  alignas(kLine) std::atomic<uint32_t> planned{0};  // frames handed over
  // The worker's own: the latest number of committed frames it has read.
  alignas(kLine) uint32_t committed = 0;
  // The system thread's own: the latest number of planned frames it has read.
  alignas(kLine) uint32_t seen = 0;
  PartRecords bays[kBays];

  PartRecords& Bay(uint64_t frame) { return bays[frame % kBays]; }

  // The worker: waits for a free bay for `frame`, until the commit is kDepth frames behind.
  bool AwaitFree(uint32_t frame, const std::atomic<uint32_t>& commits,
                 const std::atomic<bool>& stop) {
    return frame - committed < kDepth || frame_wait::Await(commits, stop, [&] {
             committed = commits.load(std::memory_order_acquire);
             return frame - committed < kDepth;
           });
  }
  void HandOver(uint32_t frame) {
    planned.store(frame + 1, std::memory_order_release);
    planned.notify_one();
  }
  // The system thread: waits until `frame` is handed over, calling beforeWait() first when it
  // has to wait.
  template <typename BeforeWait>
  void AwaitPlanned(uint32_t frame, const std::atomic<bool>& stop, BeforeWait&& beforeWait) {
    if (seen != frame) return;
    seen = planned.load(std::memory_order_acquire);
    if (seen != frame) return;
    beforeWait();
    frame_wait::Await(planned, stop, [&] {
      seen = planned.load(std::memory_order_acquire);
      return seen != frame;
    });
  }
};

}  // namespace

}  // namespace helix16
