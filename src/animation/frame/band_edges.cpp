// The bands' edges (band_edges.h): even, or balanced by the pixel writes of the frames ahead.
#include "animation/frame/band_edges.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "animation/frame/brief.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

BandEdges EvenBands(int bands) {
  BandEdges edges;
  edges.bands = bands;
  for (int b = 0; b <= bands; ++b) edges.edge[b] = platform::kHeight * b / bands;
  for (int b = 0; b < bands; ++b)
    for (int row = edges.edge[b]; row < edges.edge[b + 1]; ++row)
      edges.bandOf[row] = static_cast<uint8_t>(b);
  return edges;
}

namespace {

// The frames looked at ahead to balance the bands: about one swing of the heights.
constexpr int kBalancingFrames = 512;
// What a circle costs a band besides its pixels' puts, as so many puts.
constexpr int kCircleCost = 8;

}  // namespace

RowPuts PutsByRow(const ParticleStore& store, float count, double pi,
                  const platform::SpotMap& map) {
  // The frames planned on copies, with plots kept of their own: nothing is drawn or booked.
  const auto plan = std::make_unique<FramePlan>();
  const auto kept = std::make_unique<KeptPlots>();
  auto before = std::make_unique<ParticleStore>(store);
  auto after = std::make_unique<ParticleStore>(store);
  RowPuts puts;
  const auto add = [&](const PlotBrief& plot) {
    if (!plot.inView || plot.centre < 0) return;
    const int cost = kCircleCost + platform::circles::kOutlines[plot.radius].count;
    puts.row[plot.centre / platform::kWidth] += cost;
    puts.total += cost;
  };
  for (int frame = 0; frame < kBalancingFrames; ++frame) {
    PlanFrame(*before, count, pi, map, *kept, plan.get());
    ForEachVisit(*plan, [&](int p, bool second) {
      const VisitPlans& visits = plan->visits[second ? 1 : 0];
      add(visits.erase.BriefOf(p));
      add(visits.draw.BriefOf(p));
    });
    MoveStoreOn(*plan, *before, after.get());
    KeepPlots(*plan, kept.get());
    std::swap(before, after);
  }
  return puts;
}

BandEdges BalancedBands(const RowPuts& puts, int bands) {
  const uint64_t total = puts.total;
  if (total == 0) return EvenBands(bands);

  // Each edge where the puts above it first reach its share; every band keeps a row at least.
  // The first band, the system thread's, has half a share beside the others: the thread also
  // books the frames and collects the planners' parts.
  BandEdges edges = EvenBands(bands);
  const uint64_t halves = 2 * bands - 1;
  uint64_t above = 0;
  int b = 1;
  for (int row = 0; row < platform::kHeight && b < bands; ++row) {
    above += puts.row[row];
    while (b < bands && above * halves >= total * (2 * b - 1)) edges.edge[b++] = row + 1;
  }
  for (int k = 1; k < bands; ++k)
    edges.edge[k] = std::clamp(edges.edge[k], edges.edge[k - 1] + 1, platform::kHeight - bands + k);
  for (int k = 0; k < bands; ++k)
    for (int row = edges.edge[k]; row < edges.edge[k + 1]; ++row)
      edges.bandOf[row] = static_cast<uint8_t>(k);
  return edges;
}

}  // namespace helix16
