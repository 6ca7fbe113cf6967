// Where the screen's rows are cut into bands (bands.h): as many rows each, or about as many
// puts each, as the frames from a store make them.
#pragma once

#include <cstdint>

#include "animation/frame/frame_workers.h"
#include "animation/particles.h"
#include "platform/surface.h"

namespace helix16 {

// Where the rows are cut: band b holds rows edge[b]..edge[b + 1] - 1.
struct BandEdges {
  int bands = 0;
  int edge[kMostFrameBands + 1] = {};
  uint8_t bandOf[platform::kHeight] = {};
};
// `bands` bands of as many rows each as can be.
BandEdges EvenBands(int bands);
// The puts that the frames following the store with `count` points a colour make in each row
// under the map, a circle's own cost beside its pixels' (worked out ahead on copies; nothing is
// drawn).
struct RowPuts {
  uint64_t row[platform::kHeight] = {};
  uint64_t total = 0;
};
RowPuts PutsByRow(const ParticleStore& store, float count, double pi, const platform::SpotMap& map);
// `bands` bands that take about as many of those puts each.
BandEdges BalancedBands(const RowPuts& puts, int bands);

}  // namespace helix16
