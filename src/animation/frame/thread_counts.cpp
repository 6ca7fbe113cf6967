// How many threads make the frames (frame_workers.h): the cores this process may use, the
// workers and bands a run asks for, and those chosen where it leaves the choice to the point count.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "animation/frame/frame_workers.h"
#include "animation/frame/visited.h"

namespace helix16 {

namespace {

std::atomic<int> requestedWorkers{-1};
std::atomic<int> requestedBands{-1};
std::atomic<bool> evenBands{false};

// The workers that pay, by the particles a frame visits (measured in alternated runs; the figures
// are in docs/performance.md): two from 60 particles (below, handing the plans over costs more
// than it saves); a third never pays, the commit alone sets the pace. Where only one can be had
// it pays from 120: it plans three quarters of the particles, the system thread the rest as well
// as the commit, and below that the two together are slower than the one-thread frame.
constexpr int kTwoPayFrom = 60, kOnePaysFrom = 120;
// Bands pay from this many particles with this many cores (docs/performance.md has the
// measurements). The system thread puts the first band as it books each frame, waiting for the
// planners most of the time otherwise; of the other cores about two plan for each one that
// puts, up to these many, where a core stays with the display thread.
constexpr int kBandsPayFrom = 120, kBandsNeedCores = 4;
constexpr int kMostBandPlanners = 8, kMostBandThreads = 3;

}  // namespace

void SetFrameWorkers(int workers) {
  requestedWorkers.store(workers, std::memory_order_relaxed);
}

int UsableCores() {
#if defined(__EMSCRIPTEN__)
  // No affinity there: the workers the runtime can start, the cores of the machine at most.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
#endif
}

int ChosenFrameWorkers(float count, int cores) {
  const int spare = cores - 1 - (cores > 2 ? 1 : 0);
  const int visited = VisitedParticles(count);
  if (spare >= 2 && visited >= kTwoPayFrom) return 2;
  if (spare >= 1 && visited >= kOnePaysFrom) return 1;
  return 0;
}

bool FrameThreadsLeftToTheRun() {
  return requestedWorkers.load(std::memory_order_relaxed) < 0 &&
         requestedBands.load(std::memory_order_relaxed) < 0;
}

int FrameWorkersFor(float count) {
  const int requested = requestedWorkers.load(std::memory_order_relaxed);
  int n = requested;
  if (n < 0) {
    const int cores = UsableCores();
    n = requestedBands.load(std::memory_order_relaxed) == 0
            ? ChosenFrameWorkers(count, cores)
            : ChosenFrameThreads(count, cores).workers;
  }
  return std::max(0, std::min({n, VisitedParticles(count), kMostFrameWorkers}));
}

void SetFrameBands(int bands, bool even) {
  requestedBands.store(bands, std::memory_order_relaxed);
  evenBands.store(even, std::memory_order_relaxed);
}

bool EvenFrameBands() {
  return evenBands.load(std::memory_order_relaxed);
}

FrameThreads ChosenFrameThreads(float count, int cores) {
  if (VisitedParticles(count) < kBandsPayFrom || cores < kBandsNeedCores)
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

}  // namespace helix16
