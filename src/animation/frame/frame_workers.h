// How many cores plan the frames. A frame's plan follows from the particle store alone, and each
// particle's from its own entries, so worker threads can each take a part of the particles, keep
// a copy of that part of the store, and plan frame after frame from it, a few frames ahead of the
// system thread, which only commits (crew.cpp); the counts are worked out in thread_counts.cpp.
// What the handlers, the screens and the replay tool see is the same with any number of workers.
#pragma once

#include <cstdint>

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
// counts where handing a part over costs more than planning it (thread_counts.cpp has the
// measurements).
int ChosenFrameWorkers(float count, int cores);

// Whether neither the workers nor the bands were asked for: the run chooses them, and changes
// them as it goes (shape_chooser.h).
bool FrameThreadsLeftToTheRun();

// The workers a run at `count` points a colour uses, as SetFrameWorkers left the choice.
int FrameWorkersFor(float count);

// How many threads put the frames' circles, each in a band of the screen's rows of its own,
// while the system thread only books the frames (bands.h): -1 (the default) lets the run
// choose, 0 is the commit on the system thread, k > 0 asks for k (up to kMostFrameBands), with
// workers. `even`: bands of as many rows each, instead of as many puts (for tests).
void SetFrameBands(int bands, bool even = false);
inline constexpr int kMostFrameBands = 16;
bool EvenFrameBands();

// The planners and bands chosen for `count` points a colour with `cores` cores to use, where the
// bands pay; none where they do not (small point counts, few cores).
struct FrameThreads {
  int workers = 0, bands = 0;
};
FrameThreads ChosenFrameThreads(float count, int cores);

// The bands a run at `count` points a colour with `workers` workers uses, as SetFrameBands left
// the choice.
int FrameBandsFor(float count, int workers);

}  // namespace helix16
