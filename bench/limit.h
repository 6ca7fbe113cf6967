// The limit: the circles of the program's frames, recorded once from the rules, then replayed as
// bare unrolled stores into a plain byte framebuffer, with nothing else in the way. No frame can
// go faster than its circles' stores; the program's rate as a fraction of this one says how
// much of a frame is left to shave.
#pragma once

#include <cstdint>

namespace helix16::bench {

struct LimitResult {
  double seconds = 0;
  uint64_t frames = 0;
  uint64_t circles = 0;
};

// Records `recorded` frames at the count, after the first 200 from the layout (so the picture
// is the steady one), then replays them in turn for the given time.
LimitResult RunLimit(float pointsPerColor, double seconds, int recorded = 64);

}  // namespace helix16::bench
