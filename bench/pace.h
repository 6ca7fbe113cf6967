// The pace-setter: the same frames as the program, written plainly in double precision with no
// event layer and no safe points. Not exact, and not meant to be: it shows what a frame costs
// when extended precision costs nothing.
#pragma once

#include <cstdint>

namespace helix16::bench {

struct PaceResult {
  double seconds = 0;
  uint64_t frames = 0;
  uint64_t circles = 0;
};

PaceResult RunPace(float pointsPerColor, double seconds);

}  // namespace helix16::bench
