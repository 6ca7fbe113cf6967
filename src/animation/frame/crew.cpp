// Frames planned ahead on other cores (crew.h): the crew's workers, each with its part (part.h)
// and its ring (ring.h), and the system thread's side, which collects the parts and commits them.
//
// Each worker owns a part of the particles, low..high, copies of those entries of the store and
// its own kept plots. For frame after frame it plans its part from the copy the frame before left
// (PlanFrame), keeps the plots (KeepPlots), hands the plan to the system thread through a ring of
// bays, up to kDepth frames ahead, and moves the store on into the frame's own copy by the
// commit's own steps (CommitVisit, writing into the copy). A bay holds the part's visits in brief
// (BriefRecord) with their circles' places, and the whole visits while a hook watches; the frame's
// copy of the store stays as the frame left it while the bay is in the ring. The system thread
// takes each frame's bays in order and commits them, then frees them. While nothing but the
// handlers watches the safe points, it commits the visits in brief (CommitInBrief), with every safe
// point, counter and circle, and leaves the store writes to the copies: no handler reads the
// store. While a hook watches, it commits the whole visits with their store writes
// (CommitFrame), on a store first brought up to date from the copy of the frame committed last
// (or, for a frame planned before the hook came, makes it with the one-thread frame step); the
// store is brought up to date the same way when the frames end. With one worker the system
// thread plans the lowest part itself, the same way, just before it commits.
//
// How many workers and bands a run has is chosen in thread_counts.cpp.
#include "animation/frame/crew.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "animation/frame/bands.h"
#include "animation/frame/brief.h"
#include "animation/frame/commit.h"
#include "animation/frame/commit_way.h"
#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/part.h"
#include "animation/frame/plan.h"
#include "animation/frame/ring.h"
#include "animation/frame/stall.h"
#include "animation/frame/visited.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "arithmetic/extended.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

namespace {

// The bytes at the start of each part's records asked for before the commit begins: as far as
// the commit asks ahead within a part.
constexpr size_t kRecordsAskedAhead = (kRecordsAhead + 1) * sizeof(VisitRecord);

}  // namespace

struct FrameCrew::CrewState {
  // Written by the system thread, read by the workers; lines of their own.
  alignas(kLine) std::atomic<uint32_t> committed{0};  // frames committed; changed to wake at stop
  alignas(kLine) std::atomic<bool> stop{false};
  // Whether the frames planned from now on are to be handed over whole: while a hook watches.
  alignas(kLine) std::atomic<bool> wantWhole{false};

  // The system thread's: the frame to commit. Frames are numbered in 64 bits where they pick a
  // bay (a number of 32 bits would wrap onto the same bay twice in a row); the numbers the
  // threads hand each other are the low 32 bits, compared only for equality and short distances.
  alignas(kLine) uint64_t next = 0;
  const uint64_t firstFrame;  // where the numbering starts, read by the workers
  const FrameInputs in;
  int workers = 0;
  int systemPart = 0;        // 1 when the system thread plans a part too
  bool storeBehind = false;  // the store lacks the writes of frames committed in brief
  // The frame being collected: every part's circles in the bands' streams, and what they add to
  // the counters and safe points.
  bool inBands = false;
  uint32_t bandSafePoints = 0, bandCircles = 0;
  PlannedParts planned;
  uint8_t partOf[kParticleEntries] = {};
  PartFrame frames[kMostFrameWorkers];  // the parts of the frame being committed
  std::unique_ptr<Part[]> parts;        // the workers' parts, then the system thread's part
  std::unique_ptr<Ring[]> rings;        // the workers'
  std::unique_ptr<FrameBands> bands;    // null when the system thread puts every circle
  std::thread threads[kMostFrameWorkers];
  alignas(kLine) std::atomic<int> ended{0};  // workers whose threads have ended
  bool retired = false;

  // A worker, frame after frame: a free bay, the part planned, its records copied into the bay at
  // once, the bay handed over.
  void PlanFrames(int k) {
    Part& part = parts[k];
    Ring& ring = rings[k];
    for (uint64_t frame = firstFrame;; ++frame) {
      const uint32_t frame32 = static_cast<uint32_t>(frame);
      if (!ring.AwaitFree(frame32, committed, stop)) return;
      if (bands != nullptr && !bands->AwaitRoom(k, frame32, stop)) return;
      if (stop.load(std::memory_order_relaxed)) return;
      frame_stall::At(frame_stall::kPlanner, k, frame32);
      const bool whole = wantWhole.load(std::memory_order_relaxed);
      PartRecords& bay = ring.Bay(frame);
      bay.inBands = bands != nullptr && !whole;
      if (bay.inBands) {
        bay.summary = part.PlanInBands(frame, in, &bands->Writer(k));
        bay.visits = 0;
        bay.whole = false;
        ring.HandOver(frame32);
        continue;
      }
      // The circles' places go straight into the ring's bay: they are copied in whole ranges or
      // are few, and the system thread reads them only to draw a circle the long way.
      const int n = part.Plan(frame, in, whole, &bay);
      if (whole) std::memcpy(bay.records, part.staged.records, n * sizeof(VisitRecord));
      std::memcpy(bay.briefs, part.staged.briefs, n * sizeof(BriefRecord));
      bay.visits = n;
      bay.whole = whole;
      // The bands pass over a frame without circles in their streams.
      if (bands != nullptr) bands->Writer(k).EndFrame();
      ring.HandOver(frame32);
    }
  }

  // With one worker, the system thread plans the lowest 1 / kSystemPartDivisor of the particles
  // (a quarter) itself: the worker, with the whole plan and its hand-over, would otherwise set
  // the pace while the commit waits.
  static constexpr int kSystemPartDivisor = 4;

  CrewState(const FrameInputs& inputs, int n, uint64_t firstFrame, int bandsAskedFor,
            const RowPuts* rows)
      : next(firstFrame),
        firstFrame(firstFrame),
        in(inputs),
        workers(n),
        // Bands need a unit window: they place the circles without a spot by its rows.
        systemPart(n == 1 && VisitedParticles(inputs.count) >= kSystemPartDivisor &&
                           (bandsAskedFor == 0 || !inputs.map.unit)
                       ? 1
                       : 0),
        parts(new Part[n + systemPart]),
        rings(new Ring[n]) {
    planned.startIndex = FourFold(in.count);
    planned.trailing = Trailing(in.count);
    planned.partOf = partOf;
    planned.frames = frames;
    planned.parts = n + systemPart;
    planned.windowStamp = in.map.window;
    wantWhole.store(platform::events.Watched(), std::memory_order_relaxed);
    // Equal parts of 1..top, the highest first (the commit meets them in that order), and the
    // system thread's part below them.
    const int top = VisitedParticles(in.count);
    const int shared = systemPart ? top - top / kSystemPartDivisor : top;
    for (int k = 0; k < n + systemPart; ++k) {
      Part& part = parts[k];
      part.high = k < n ? top - shared * k / n : top - shared;
      part.low = k < n ? top - shared * (k + 1) / n + 1 : 1;
      for (int p = part.low; p <= part.high; ++p) partOf[p] = static_cast<uint8_t>(k);
      for (ParticleStore& copy : part.stores) copy = *in.store;
    }
    if (bandsAskedFor > 0 && in.map.unit) {
      const BandEdges edges =
          EvenFrameBands() ? EvenBands(bandsAskedFor)
          : rows != nullptr
              ? BalancedBands(*rows, bandsAskedFor)
              : BalancedBands(PutsByRow(*in.store, in.count, in.pi, in.map), bandsAskedFor);
      bands = std::make_unique<FrameBands>(n, parts[0].high - parts[0].low + 1, edges, firstFrame,
                                           true);
      platform::events.SetCatchUp(
          [](void* crew) { static_cast<CrewState*>(crew)->bands->CatchUp(); }, this);
    }
    const uint32_t first32 = static_cast<uint32_t>(firstFrame);
    committed.store(first32, std::memory_order_relaxed);
    for (int k = 0; k < n; ++k) {
      rings[k].planned.store(first32, std::memory_order_relaxed);
      rings[k].committed = rings[k].seen = first32;
    }
    // The threads start after everything they read is set (std::thread's start orders it).
    for (int k = 0; k < n; ++k)
      threads[k] = std::thread([this, k] {
        PlanFrames(k);
        ended.fetch_add(1, std::memory_order_release);
      });
  }

  ~CrewState() {
    Retire();
    for (int k = 0; k < workers; ++k) threads[k].join();
    bands.reset();
  }

  void Retire() {
    if (retired) return;
    retired = true;
    if (bands != nullptr) platform::events.SetCatchUp(nullptr, nullptr);
    stop.store(true, std::memory_order_release);
    committed.fetch_add(1, std::memory_order_release);  // wakes a worker asleep on a full ring
    committed.notify_all();
    // The bands finish the frames booked, which wakes a worker asleep for room in a stream, and
    // end. A worker that goes on plans into copies of the store past the last committed one:
    // the ring lets it only as far as the stop it then sees.
    if (bands != nullptr) bands->Retire();
    BringStoreUpToDate();
  }

  bool Ended() const {
    return ended.load(std::memory_order_acquire) == workers && (bands == nullptr || bands->Ended());
  }

  // The store as the frames committed so far left it: each part's entries in the copy of the last
  // of them (a copy stays as its frame left it until the frame kBays later, which no worker
  // reaches before the next commit).
  void BringStoreUpToDate() {
    if (!storeBehind) return;
    for (int k = 0; k < workers + systemPart; ++k)
      in.store->CopyEntries(parts[k].StoreAfter(next - 1), parts[k].low, parts[k].high);
    storeBehind = false;
  }

  // Each part's frame, into `frames`: the system thread's part planned now, each worker's taken
  // from its ring once handed over, and the start of its records asked for. True when every part
  // came whole.
  bool CollectParts(uint64_t frame, bool watched) {
    bool whole = watched;
    inBands = bands != nullptr;
    bandSafePoints = bandCircles = 0;
    if (systemPart) {
      Part& part = parts[workers];
      PartRecords& staged = part.staged;
      staged.visits = part.Plan(frame, in, watched, &staged);
      staged.whole = watched;
      frames[workers] = staged.Frame();
    }
    for (int k = 0; k < workers; ++k) {
      // The bands go on with the frames booked while the system thread waits.
      rings[k].AwaitPlanned(static_cast<uint32_t>(frame), stop, [&] {
        if (bands != nullptr) bands->BeforeWait();
      });
      const PartRecords& bay = rings[k].Bay(frame);
      frames[k] = bay.Frame();
      whole &= bay.whole;
      inBands &= bay.inBands & !bay.summary.needsOneThread;
      bandSafePoints += bay.summary.safePoints;
      bandCircles += bay.summary.circles;
      // The start of each part's records, asked for now: the commit reads further ahead as it goes.
      // A part in bands has none.
      if (bay.inBands) continue;
      const char* start = watched ? reinterpret_cast<const char*>(bay.records)
                                  : reinterpret_cast<const char*>(bay.briefs);
      for (size_t b = 0; b < kRecordsAskedAhead; b += kLine) __builtin_prefetch(start + b);
      if (!watched) __builtin_prefetch(bay.withoutSpot);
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
    // 2. Commit them, the way ChooseCommit picks. Any way but the bands' makes the frame on this
    // thread or leaves it to the caller: the bands first catch up and pass over its words. A frame
    // left to the caller is made on the store brought up to date.
    const CommitWay way =
        ChooseCommit({.watched = watched,
                      .bands = bands != nullptr,
                      .everyPartInBands = inBands,
                      .windowAsPlaced = platform::surface.Spots().window == in.map.window,
                      .everyPartWhole = whole});
    if (way != CommitWay::kInBands && bands != nullptr) {
      bands->CatchUp();
      bands->Booked(frame, false);
    }
    bool made = true;
    int owed = 0;  // the frame's safe points, where they are passed at its end
    switch (way) {
      case CommitWay::kInBands:
        owed = BookInBands(frame);
        storeBehind = true;
        break;
      case CommitWay::kWhole:
        CommitFrame(planned, in.store);
        break;
      case CommitWay::kInBrief:
        CommitInBrief(planned);
        storeBehind = true;
        break;
      case CommitWay::kLeftToCaller:
        BringStoreUpToDate();
        made = false;
        break;
    }
    // 3. Free the bays of the frame before.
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

  // A frame whose circles the bands put: its counters, and its safe points, which are all
  // passed at its end (Step). No handler reads the store, and the counters and the screen only at
  // a safe point, where the bands first catch up (events.SetCatchUp): every safe point of the
  // frame is passed with the shared state as at its end, which it would be had the signals come a
  // little later. Gives the safe points.
  int BookInBands(uint64_t frame) {
    bands->Booked(frame, true);
    // 1. Count the frame.
    framesDrawn = CountedUp(framesDrawn);
    // 2. and 3. The visits' circles and safe points, and the frame's own: its counter's, the test
    // before the first visit and the one that ends the loop.
    if (bandCircles != 0) circlesDrawn = CountedUpBy(circlesDrawn, bandCircles);
    return static_cast<int>(bandSafePoints) + 3;
  }
};

FrameCrew::FrameCrew(const FrameInputs& inputs, int workers, uint64_t firstFrame, int bands,
                     const RowPuts* rows)
    : state_(std::make_unique<CrewState>(inputs, workers, firstFrame, bands, rows)) {}

FrameCrew::~FrameCrew() = default;

void FrameCrew::Retire() {
  state_->Retire();
}

bool FrameCrew::Ended() const {
  return state_->Ended();
}

bool FrameCrew::Step() {
  return state_->Step();
}

void FrameCrew::BringStoreUpToDate() {
  state_->BringStoreUpToDate();
}

void FrameCrew::CatchUp() {
  if (state_->bands != nullptr) state_->bands->CatchUp();
  state_->BringStoreUpToDate();
}

int FrameCrew::Workers() const {
  return state_->workers;
}

int FrameCrew::Bands() const {
  return state_->bands == nullptr ? 0 : state_->bands->Bands();
}

}  // namespace helix16
