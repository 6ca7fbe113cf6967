// The particles a frame visits, by the point count: what the numbers of threads (thread_counts.cpp)
// and the crew's parts (crew.cpp) are sized by.
#pragma once

#include <algorithm>

#include "animation/particles.h"
#include "arithmetic/extended.h"

namespace helix16 {

// The particles a frame visits: 1..VisitedParticles(count), none when the count is below one
// quarter.
inline int VisitedParticles(float count) {
  const float start = FourFold(count);
  if (!(start >= 1)) return 0;
  return std::min(RoundedIndex(start), kParticleEntries - 1);
}

}  // namespace helix16
