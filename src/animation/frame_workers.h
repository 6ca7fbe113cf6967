// How many cores plan the frames. A frame's plan follows from the particle store alone, and each
// particle's from its own entries, so worker threads can each take a part of the particles, keep
// a copy of that part of the store, and plan frame after frame from it, a few frames ahead of the
// system thread, which only commits (frame/workers.cpp). What the handlers, the screens and the
// replay tool see is the same with any number of workers.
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
// counts where handing a part over costs more than planning it (frame/workers.cpp has the
// measurements).
int ChosenFrameWorkers(float count, int cores);

// The workers a run at `count` points a colour uses, as SetFrameWorkers left the choice.
int FrameWorkersFor(float count);

}  // namespace helix16
