// Frames planned ahead on other cores. A frame's plan follows from the particle store alone, and
// each particle's from its own entries, so worker threads can each take a part of the particles,
// keep a copy of that part of the store, and plan frame after frame from it, a few frames ahead of
// the system thread. The system thread only commits: for each frame, in order, it takes the
// parts' plans and walks the frame's visits with every safe point, counter and circle in its
// place, exactly as the one-thread frame step does; the store writes it makes while a hook
// watches, and otherwise leaves to the workers' copies (see BringStoreUpToDate). What the
// handlers, the screens and the replay tool see is the same either way; the workers touch nothing
// but their own copies and their rings.
#pragma once

#include <cstdint>
#include <memory>

namespace helix16 {

// How many workers the main loop's frames use: -1 (the default) lets the run choose, from the
// cores it may use and the point count; 0 is the one-thread frame step; n > 0 asks for n (up to
// one a particle and kMostFrameWorkers). For the benchmark, the replay tool and the tests; the
// program always chooses.
void SetFrameWorkers(int workers);
inline constexpr int kMostFrameWorkers = 16;

// The cores this process may run on: its affinity mask.
int UsableCores();

// The workers chosen for `count` points a colour with `cores` cores to use: one core stays with
// the system thread and, where there are more than two, one with the display thread; and none at
// counts where handing a part over costs more than planning it (frame_workers.cpp has the
// measurements).
int ChosenFrameWorkers(float count, int cores);

// The workers a run at `count` points a colour uses, as SetFrameWorkers left the choice.
int FrameWorkersFor(float count);

// The frames of the main loop. Made after the start-up has laid out the store (it reads the
// store, the point count, pi and the window as they stand), it starts the workers; destroyed,
// however the loop is left (F10, a fatal failure), it stops them and waits for each to end, which
// takes at most the frame a worker is planning.
class FrameWorkers {
 public:
  // firstFrame: where the count of frames starts, for tests (the threads hand each other its low
  // 32 bits, and a run long enough wraps them).
  explicit FrameWorkers(uint64_t firstFrame = 0);
  ~FrameWorkers();
  FrameWorkers(const FrameWorkers&) = delete;
  FrameWorkers& operator=(const FrameWorkers&) = delete;

  // One frame: FrameStep() without workers, else the commit of the next frame they planned.
  void Step();

  // While nothing but the handlers watches, the store writes of the frames are made on the
  // workers' copies of the store, which the workers move on anyway, and not on the program's
  // store, which nobody reads then. The program's store is brought up to date before a frame that
  // a hook watches, when the frames end, and here.
  void BringStoreUpToDate();

  int Workers() const;

 private:
  struct Crew;
  std::unique_ptr<Crew> crew_;  // null without workers
};

}  // namespace helix16
