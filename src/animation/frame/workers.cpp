// Frames planned ahead on other cores (frame_workers.h, workers.h).
//
// Each worker owns a part of the particles, low..high, copies of those entries of the store and
// its own kept plots. For frame after frame it plans its part from the copy the frame before left
// (PlanFrame), keeps the plots (KeepPlots), hands the plan to the system thread through a ring of
// places, up to kDepth frames ahead, and moves the store on into the frame's own copy by the
// commit's own steps (CommitVisit, writing into the copy). A place holds the part's visits in brief
// (BriefRecord) with their circles' places, and the whole visits while a hook watches; the frame's
// copy of the store stays as the frame left it while the place is in the ring. The system thread
// takes each frame's places in order and commits them, then frees them. While nothing but the
// handlers watches the safe points, it commits the visits in brief (CommitInBrief), with every safe
// point, counter and circle, and leaves the store writes to the copies: no handler reads the
// store. While a hook watches, it commits the whole visits with their store writes
// (CommitFrame), on a store first brought up to date from the copy of the frame committed last
// (or, for a frame planned before the hook came, makes it with the one-thread frame step); the
// store is brought up to date the same way when the frames end. With one worker the system
// thread plans the lowest part itself, the same way, just before it commits.
//
// The ring's lines are never shared by a writer and a reader at once: a place is written only
// while it is free and read only once it is handed over; each worker's count of planned frames
// and the system thread's count of committed ones lie on lines of their own, and each side reads
// the other's count only when the count it read last no longer lets it go on. A part's records
// lie one after another in visiting order, so the system thread reads them as one stream and
// asks for them well ahead (CommitInBrief in brief.cpp, VisitReader in commit.cpp). They are made
// in the worker's own memory and copied into the place at once (the library's memcpy writes whole
// lines without first taking them back from the system thread's cache): written into the place
// one by one they bounced between the cores, and stores that pass by the caches left the system
// thread reading every line from memory (docs/performance.md).
#include "animation/frame/workers.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>

#include "animation/frame/await.h"
#include "animation/frame/bands.h"
#include "animation/frame/brief.h"
#include "animation/frame/commit.h"
#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "arithmetic/extended.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

namespace {

using frame_wait::Await;

std::atomic<int> requestedWorkers{-1};
std::atomic<int> requestedBands{-1};
std::atomic<bool> evenBands{false};

// Frames a worker may plan ahead of the commit. Two would do while the workers keep up; the
// others absorb a worker's stall (a preemption) without stalling the commit.
constexpr uint32_t kDepth = 4;
// One place more than that: the place of the frame committed last stays as it was, for the store it
// moved on.
constexpr uint32_t kPlaces = kDepth + 1;

constexpr size_t kLine = 64;
// The bytes at the start of each part's records asked for before the commit begins: as far as
// the commit asks ahead within a part.
constexpr size_t kRecordsAskedAhead = (kRecordsAhead + 1) * sizeof(VisitRecord);

// The workers that pay, by the particles a frame visits (measured in alternated runs; the figures
// are in docs/performance.md): two from 60 particles (below, handing the plans over costs more
// than it saves); a third never pays, the commit alone sets the pace. Where only one can be had
// it pays from 120: it plans three quarters of the particles, the system thread the rest as well
// as the commit, and below that the two together are slower than the one-thread frame.
constexpr int kTwoPayFrom = 60, kOnePaysFrom = 120;
// Bands pay from this many particles with this many cores (docs/performance.md has the
// measurements). The system thread stores the first band as it counts each frame, waiting for the
// planners most of the time otherwise; of the other cores about two plan for each one that
// stores, up to these many, where a core stays with the display thread.
constexpr int kBandsPayFrom = 120, kBandsNeedCores = 4;
constexpr int kMostBandPlanners = 8, kMostBandThreads = 3;

// The particles a frame visits: 1..Visited(count), none when the count is below one quarter.
int Visited(float count) {
  const float start = FourFold(count);
  if (!(start >= 1)) return 0;
  return std::min(RoundedIndex(start), kParticleEntries - 1);
}

// A frame's visits of one part, one record after another in visiting order, whole and in brief:
// the commit reads them as one stream, the processor fetching ahead. Room for two visits a
// particle, and for the commit's look ahead past the last.
struct alignas(kLine) PartRecords {
  int visits = 0;
  bool whole = false;    // the whole records are made (while a hook watches)
  bool inBands = false;  // the circles are in the bands' streams instead of the records
  BandSummary summary;   // what the frame adds to the count, in bands
  VisitRecord records[2 * kParticleEntries];
  alignas(kLine) BriefRecord briefs[2 * kParticleEntries + kBriefAhead];
  BriefPlaces places[2];  // of the part's first visits and of its second ones
  // The places of the circles in view without a spot, in visiting order: two a visit at most.
  alignas(kLine) CirclePlace spotless[4 * kParticleEntries];

  PartFrame Frame() const { return {records, briefs, places, spotless, visits}; }
};

}  // namespace

void SetFrameWorkers(int workers) {
  requestedWorkers.store(workers, std::memory_order_relaxed);
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int ChosenFrameWorkers(float count, int cores) {
  const int spare = cores - 1 - (cores > 2 ? 1 : 0);
  const int visited = Visited(count);
  if (spare >= 2 && visited >= kTwoPayFrom) return 2;
  if (spare >= 1 && visited >= kOnePaysFrom) return 1;
  return 0;
}

namespace {

// A worker's ring: the frames it has planned, each in a place, handed over to the system thread
// in order. A place is written only while it is free and read only once it is handed over; the
// two counts lie on lines of their own, and each side reads the other's count only when the one
// it read last no longer lets it go on.
struct alignas(kLine) Ring {
  // Written by the worker, read by the system thread.
  alignas(kLine) std::atomic<uint32_t> planned{0};  // frames handed over
  // The worker's own: the latest count of committed frames it has read.
  alignas(kLine) uint32_t committed = 0;
  // The system thread's own: the latest count of planned frames it has read.
  alignas(kLine) uint32_t seen = 0;
  PartRecords places[kPlaces];

  PartRecords& Place(uint64_t frame) { return places[frame % kPlaces]; }

  // The worker: waits for a free place for `frame`, until the commit is kDepth frames behind.
  bool AwaitFree(uint32_t frame, const std::atomic<uint32_t>& commits,
                 const std::atomic<bool>& stop) {
    return frame - committed < kDepth || Await(commits, stop, [&] {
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
    Await(planned, stop, [&] {
      seen = planned.load(std::memory_order_acquire);
      return seen != frame;
    });
  }
};

// One part of the particles, low..high, and what its planner keeps from frame to frame.
struct alignas(kLine) Part {
  int low = 0, high = 0;
  // The part's store as each frame of the ring leaves it: frame f is planned from the copy of
  // frame f - 1 and moves on into its own, which stays as it is until frame f + kPlaces.
  ParticleStore stores[kPlaces];
  KeptPlots kept;
  FramePlan plan;
  PartRecords staged;  // the frame's records, made here and copied to the ring at once

  const ParticleStore& StoreBefore(uint64_t frame) const {
    return stores[(frame + kPlaces - 1) % kPlaces];
  }
  ParticleStore& StoreAfter(uint64_t frame) { return stores[frame % kPlaces]; }

  // Frame `frame` of the part planned from the store the frame before left: its plots kept, its
  // records made (whole too when asked, the places into `into`), its copy of the store moved on.
  int Plan(uint64_t frame, const FrameInputs& in, bool whole, PartRecords* into) {
    const ParticleStore& from = StoreBefore(frame);
    PlanFrame(from, in.count, in.pi, in.map, kept, &plan, low, high);
    KeepPlots(plan, &kept);
    for (int t = 0; t < (plan.twice ? 2 : 1); ++t)
      PlacesOf(plan.visits[t], plan.low, plan.top, into->places[t].erase, into->places[t].draw);
    return RecordPart(plan, from, &StoreAfter(frame), staged.briefs,
                      whole ? staged.records : nullptr, into->spotless);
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

struct FrameCrew::Crew {
  // Written by the system thread, read by the workers; lines of their own.
  alignas(kLine) std::atomic<uint32_t> committed{0};  // frames committed; changed to wake at stop
  alignas(kLine) std::atomic<bool> stop{false};
  // Whether the frames planned from now on are to be handed over whole: while a hook watches.
  alignas(kLine) std::atomic<bool> wantWhole{false};

  // The system thread's: the frame to commit. Frames are counted in 64 bits where they pick a
  // place (a count of 32 bits would wrap onto the same place twice in a row); the counts the
  // threads hand each other are the low 32 bits, compared only for equality and short distances.
  alignas(kLine) uint64_t next = 0;
  const uint64_t firstFrame;  // where the count starts, read by the workers
  const FrameInputs in;
  int workers = 0;
  int own = 0;               // 1 when the system thread plans a part too
  bool storeBehind = false;  // the store lacks the writes of frames committed in brief
  // The frame being collected: every part's circles in the bands' streams, and what they add to
  // the count.
  bool inBands = false;
  uint32_t bandSafePoints = 0, bandCircles = 0;
  PlannedParts planned;
  uint8_t partOf[kParticleEntries] = {};
  PartFrame frames[kMostFrameWorkers];  // the parts of the frame being committed
  std::unique_ptr<Part[]> parts;        // the workers' parts, then the system thread's own
  std::unique_ptr<Ring[]> rings;        // the workers'
  std::unique_ptr<FrameBands> bands;    // null when the system thread stores every circle
  std::thread threads[kMostFrameWorkers];

  // A worker, frame after frame: a free place, the part planned, its records copied into the place
  // at once, the place handed over.
  void PlanFrames(int k) {
    Part& part = parts[k];
    Ring& ring = rings[k];
    for (uint64_t frame = firstFrame;; ++frame) {
      const uint32_t count32 = static_cast<uint32_t>(frame);
      if (!ring.AwaitFree(count32, committed, stop)) return;
      if (bands != nullptr && !bands->AwaitRoom(k, count32, stop)) return;
      if (stop.load(std::memory_order_relaxed)) return;
      const bool whole = wantWhole.load(std::memory_order_relaxed);
      PartRecords& place = ring.Place(frame);
      place.inBands = bands != nullptr && !whole;
      if (place.inBands) {
        place.summary = part.PlanInBands(frame, in, &bands->Writer(k));
        place.visits = 0;
        place.whole = false;
        ring.HandOver(count32);
        continue;
      }
      // The circles' places go straight into the ring's place: they are copied in whole ranges or
      // are few, and the system thread reads them only to draw a circle the long way.
      const int n = part.Plan(frame, in, whole, &place);
      if (whole) std::memcpy(place.records, part.staged.records, n * sizeof(VisitRecord));
      std::memcpy(place.briefs, part.staged.briefs, n * sizeof(BriefRecord));
      place.visits = n;
      place.whole = whole;
      // The bands pass over a frame without circles in their streams.
      if (bands != nullptr) bands->Writer(k).EndFrame();
      ring.HandOver(count32);
    }
  }

  // With one worker, the system thread plans the lowest quarter itself: the worker, with the
  // whole plan and its hand-over, would otherwise set the pace while the commit waits.
  static constexpr int kOwnShareOfOne = 4;

  Crew(const FrameInputs& inputs, int n, uint64_t firstFrame, int bandCount)
      : next(firstFrame),
        firstFrame(firstFrame),
        in(inputs),
        workers(n),
        // Bands need a unit window: they place the circles without a spot by its rows.
        own(n == 1 && Visited(inputs.count) >= kOwnShareOfOne &&
                    (bandCount == 0 || !inputs.map.unit)
                ? 1
                : 0),
        parts(new Part[n + own]),
        rings(new Ring[n]) {
    planned.startIndex = FourFold(in.count);
    planned.trailing = Trailing(in.count);
    planned.partOf = partOf;
    planned.parts = frames;
    planned.count = n + own;
    planned.window = in.map.window;
    wantWhole.store(platform::events.Watched(), std::memory_order_relaxed);
    // Equal parts of 1..top, the highest first (the commit meets them in that order), and the
    // system thread's own below them.
    const int top = Visited(in.count);
    const int shared = own ? top - top / kOwnShareOfOne : top;
    for (int k = 0; k < n + own; ++k) {
      Part& part = parts[k];
      part.high = k < n ? top - shared * k / n : top - shared;
      part.low = k < n ? top - shared * (k + 1) / n + 1 : 1;
      for (int p = part.low; p <= part.high; ++p) partOf[p] = static_cast<uint8_t>(k);
      for (ParticleStore& copy : part.stores) copy = *in.store;
    }
    if (bandCount > 0 && in.map.unit) {
      const BandEdges edges = EvenFrameBands()
                                  ? EvenBands(bandCount)
                                  : BalancedBands(*in.store, in.count, in.pi, in.map, bandCount);
      bands = std::make_unique<FrameBands>(n, parts[0].high - parts[0].low + 1, edges, firstFrame,
                                           true);
      platform::events.SetCatchUp([](void* crew) { static_cast<Crew*>(crew)->bands->CatchUp(); },
                                  this);
    }
    const uint32_t first32 = static_cast<uint32_t>(firstFrame);
    committed.store(first32, std::memory_order_relaxed);
    for (int k = 0; k < n; ++k) {
      rings[k].planned.store(first32, std::memory_order_relaxed);
      rings[k].committed = rings[k].seen = first32;
    }
    // The threads start after everything they read is set (std::thread's start orders it).
    for (int k = 0; k < n; ++k) threads[k] = std::thread([this, k] { PlanFrames(k); });
  }

  ~Crew() {
    if (bands != nullptr) platform::events.SetCatchUp(nullptr, nullptr);
    stop.store(true, std::memory_order_release);
    committed.fetch_add(1, std::memory_order_release);  // wakes a worker asleep on a full ring
    committed.notify_all();
    // The bands finish the frames counted, which wakes a worker asleep for room in a stream.
    if (bands != nullptr) bands->CatchUp();
    for (int k = 0; k < workers; ++k) threads[k].join();
    BringStoreUpToDate();
    bands.reset();
  }

  // The store as the frames committed so far left it: each part's entries in the copy of the last
  // of them (a copy stays as its frame left it until the frame kPlaces later, which no worker
  // reaches before the next commit).
  void BringStoreUpToDate() {
    if (!storeBehind) return;
    for (int k = 0; k < workers + own; ++k)
      in.store->CopyEntries(parts[k].StoreAfter(next - 1), parts[k].low, parts[k].high);
    storeBehind = false;
  }

  // Each part's frame, into `frames`: the system thread's own planned now, each worker's taken
  // from its ring once handed over, and the start of its records asked for. True when every part
  // came whole.
  bool CollectParts(uint64_t frame, bool watched) {
    bool whole = watched;
    inBands = bands != nullptr;
    bandSafePoints = bandCircles = 0;
    if (own) {
      Part& part = parts[workers];
      PartRecords& staged = part.staged;
      staged.visits = part.Plan(frame, in, watched, &staged);
      staged.whole = watched;
      frames[workers] = staged.Frame();
    }
    for (int k = 0; k < workers; ++k) {
      // The bands go on with the frames counted while the system thread waits.
      rings[k].AwaitPlanned(static_cast<uint32_t>(frame), stop, [&] {
        if (bands != nullptr) bands->BeforeWait();
      });
      const PartRecords& place = rings[k].Place(frame);
      frames[k] = place.Frame();
      whole &= place.whole;
      inBands &= place.inBands & !place.summary.odd;
      bandSafePoints += place.summary.safePoints;
      bandCircles += place.summary.circles;
      // The start of each part's records, asked for now: the commit reads further ahead as it goes.
      // A part in bands has none.
      if (place.inBands) continue;
      const char* start = watched ? reinterpret_cast<const char*>(place.records)
                                  : reinterpret_cast<const char*>(place.briefs);
      for (size_t b = 0; b < kRecordsAskedAhead; b += kLine) __builtin_prefetch(start + b);
      if (!watched) __builtin_prefetch(place.spotless);
    }
    return whole;
  }

  bool Step() {
    const uint64_t frame = next;
    // A hook sees the store at every safe point: the frame's store writes are then made by the
    // commit of its whole visits, on a store brought up to date first.
    const bool watched = platform::events.Watched();
    if (watched != wantWhole.load(std::memory_order_relaxed))
      wantWhole.store(watched, std::memory_order_relaxed);
    if (watched) {
      if (bands != nullptr) bands->CatchUp();
      BringStoreUpToDate();
    }
    // 1. Collect the parts.
    const bool whole = CollectParts(frame, watched);
    // 2. Commit them: in bands while nothing but the handlers watches and the window is the one
    // the circles were placed under; otherwise on this thread once the bands have caught up,
    // whole while a hook watches, else in brief with the store writes left to the parts' copies.
    // A hook that came while the parts were planned in brief or in bands, or a frame in bands
    // that needs this thread, leaves the frame to the caller, on the store brought up to date.
    bool made = true;
    int owed = 0;  // the frame's safe points, where they are passed at its end
    if (inBands && !watched && platform::surface.Spots().window == in.map.window) {
      owed = CountInBands(frame);
      storeBehind = true;
    } else {
      if (bands != nullptr) {
        bands->CatchUp();
        bands->Counted(frame, false);
      }
      if (whole) {
        CommitFrame(planned, in.store);
      } else if (!watched && bands == nullptr) {
        CommitInBrief(planned);
        storeBehind = true;
      } else {
        BringStoreUpToDate();
        made = false;
      }
    }
    // 3. Free the places of the frame before.
    next = frame + 1;
    committed.store(static_cast<uint32_t>(next), std::memory_order_release);
    committed.notify_all();
    // 4. In bands, the frame's safe points, now that everything of it is done (a handler that
    // ends the program finds the frame's copies of the store the latest).
    if (owed > 0) {
      platform::events.SafePoints(owed);
      platform::events.Tally(static_cast<uint64_t>(owed));
    }
    return made;
  }

  // A frame whose circles the bands store: its counters, and its safe points, which are all
  // passed at its end (Step). No handler reads the store, and the counters and the screen only at
  // a safe point, where the bands first catch up (events.SetCatchUp): every safe point of the
  // frame is passed with the shared state as at its end, which it would be had the signals come a
  // little later. Gives the safe points.
  int CountInBands(uint64_t frame) {
    bands->Counted(frame, true);
    // 1. Count the frame.
    framesDrawn = CountedUp(framesDrawn);
    // 2. and 3. The visits' circles and safe points, and the frame's own: its count, the test
    // before the first visit and the one that ends the loop.
    if (bandCircles != 0) circlesDrawn = CountedUpBy(circlesDrawn, bandCircles);
    return static_cast<int>(bandSafePoints) + 3;
  }
};

int FrameWorkersFor(float count) {
  const int requested = requestedWorkers.load(std::memory_order_relaxed);
  int n = requested;
  if (n < 0) {
    const int cores = UsableCores();
    n = requestedBands.load(std::memory_order_relaxed) == 0
            ? ChosenFrameWorkers(count, cores)
            : ChosenFrameThreads(count, cores).workers;
  }
  return std::max(0, std::min({n, Visited(count), kMostFrameWorkers}));
}

void SetFrameBands(int bands, bool even) {
  requestedBands.store(bands, std::memory_order_relaxed);
  evenBands.store(even, std::memory_order_relaxed);
}

bool EvenFrameBands() {
  return evenBands.load(std::memory_order_relaxed);
}

FrameThreads ChosenFrameThreads(float count, int cores) {
  if (Visited(count) < kBandsPayFrom || cores < kBandsNeedCores)
    return {ChosenFrameWorkers(count, cores), 0};
  // With four cores the display thread shares one: it sleeps between its pictures.
  const int others = cores - 1;
  const int bandThreads = std::clamp(others / 4 - (others < 8 ? 1 : 0), 0, kMostBandThreads);
  const int workers =
      std::min(others - bandThreads - (cores > kBandsNeedCores ? 1 : 0), kMostBandPlanners);
  return {workers, 1 + bandThreads};
}

int FrameBandsFor(float count, int workers) {
  if (workers <= 0) return 0;
  const int requested = requestedBands.load(std::memory_order_relaxed);
  const int n = requested < 0 ? ChosenFrameThreads(count, UsableCores()).bands : requested;
  return std::clamp(n, 0, kMostFrameBands);
}

FrameCrew::FrameCrew(const FrameInputs& inputs, int workers, uint64_t firstFrame, int bands)
    : crew_(std::make_unique<Crew>(inputs, workers, firstFrame, bands)) {}

FrameCrew::~FrameCrew() = default;

bool FrameCrew::Step() {
  return crew_->Step();
}

void FrameCrew::BringStoreUpToDate() {
  crew_->BringStoreUpToDate();
}

void FrameCrew::CatchUp() {
  if (crew_->bands != nullptr) crew_->bands->CatchUp();
  crew_->BringStoreUpToDate();
}

int FrameCrew::Workers() const {
  return crew_->workers;
}

int FrameCrew::Bands() const {
  return crew_->bands == nullptr ? 0 : crew_->bands->Count();
}

}  // namespace helix16
