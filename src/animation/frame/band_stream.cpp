// The bands' streams (band_stream.h): a planner's words for each band, and the visits of its part's
// frame written into them as circles.
#include "animation/frame/band_stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "animation/frame/brief.h"
#include "animation/frame/plan.h"
#include "animation/frame/record_in_brief.h"
#include "animation/frame/visit_values.h"
#include "animation/particles.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

void BandWriter::CircleWithoutSpot(const CirclePlace& place, int attribute, double mapTop) {
  // The rows the circle may reach, with a row's margin for each rounding of the centre and the
  // radius; any band, when they are not known.
  const double row = mapTop - double(place.y);
  const double low = std::floor(row - double(place.radius)) - 2;
  const double high = std::ceil(row + double(place.radius)) + 2;
  int top = 0, bottom = bands_ - 1;
  if (std::isfinite(low) && std::isfinite(high)) {
    if (high < 0 || low > platform::kHeight - 1) return;  // no pixel of it lands on the screen
    top = edges_->bandOf[static_cast<int>(std::max(low, 0.0))];
    bottom = edges_->bandOf[static_cast<int>(std::min(high, double(platform::kHeight - 1)))];
  }
  const uint32_t words[] = {band_word::kNoSpot | static_cast<uint32_t>(attribute)
                                                     << band_word::kAttributeShift,
                            std::bit_cast<uint32_t>(place.x), std::bit_cast<uint32_t>(place.y),
                            std::bit_cast<uint32_t>(place.radius)};
  for (int b = top; b <= bottom; ++b)
    for (uint32_t word : words) Push(b, word);
}

void BandWriter::EndFrame() {
  for (int b = 0; b < bands_; ++b) {
    Push(b, band_word::kEnd);
    const uint32_t n = static_cast<uint32_t>(put_[b] - staged_[b]);
    const uint32_t start = at_[b] & mask_;
    const uint32_t first = std::min(n, mask_ + 1 - start);
    std::memcpy(&words_[b][start], staged_[b], first * sizeof(uint32_t));
    if (first < n) std::memcpy(&words_[b][0], staged_[b] + first, (n - first) * sizeof(uint32_t));
    at_[b] += n;
  }
}

namespace {

// The most a circle drawn the long way may have for a radius in the bands: far below what the
// surface refuses as an overflow under a unit window.
constexpr float kBandRadiusLimit = 0x1p14f;

// A circle of a visit in brief into the bands' streams; false when it needs the one-thread
// commit.
[[gnu::always_inline]] inline bool InBands(int32_t centre, int radius, int attribute,
                                           const CirclePlace*& withoutSpot, BandWriter* bands,
                                           double mapTop) {
  if (static_cast<uint32_t>(attribute) >= platform::kAttributes) [[unlikely]]
    return false;
  if (centre >= 0) [[likely]] {
    bands->Circle(centre, radius, attribute);
    return true;
  }
  const CirclePlace& place = *withoutSpot++;
  if (!(place.radius >= 0 && place.radius <= kBandRadiusLimit)) return false;
  bands->CircleWithoutSpot(place, attribute, mapTop);
  return true;
}

}  // namespace

BandSummary RecordPartInBands(const FramePlan& plan, const ParticleStore& __restrict from,
                              ParticleStore* __restrict to, BandWriter* bands, double mapTop) {
  constexpr int kErase = static_cast<int>(visit::kEraseAttribute);
  constexpr uint8_t kRadius = (1 << BriefRecord::kRadiusBits) - 1;
  const bool trailing = plan.trailing;
  const VisitPlans& firstVisits = plan.visits[0];
  const VisitPlans& secondVisits = plan.visits[1];
  BandSummary summary;
  uint32_t safePoints = 0, circles = 0;
  bool fitsBands = true;  // every circle so far fits the bands
  ForEachVisit(plan, [&](int p, auto second) [[gnu::always_inline]] {
    BriefRecord brief;
    CirclePlace places[2];
    CirclePlace* withoutSpot = places;
    RecordInBrief(second ? secondVisits : firstVisits, p, trailing, second, &brief, &withoutSpot);
    const CirclePlace* taken = places;
    // The visit's safe points as CommitInBrief passes them: the loop's test and step, those
    // counted between the circles, and two a circle.
    safePoints += 2u + brief.owed[0] + brief.owed[1] + brief.owed[2];
    if (brief.shape & BriefRecord::kEraseInView) {
      safePoints += 2;
      ++circles;
      fitsBands &= InBands(brief.eraseCentre, brief.shape & kRadius, kErase, taken, bands, mapTop);
    }
    if (brief.shape & BriefRecord::kDrawInView) {
      safePoints += 2;
      ++circles;
      fitsBands &= InBands(brief.drawCentre, (brief.shape >> BriefRecord::kRadiusBits) & kRadius,
                           brief.attribute, taken, bands, mapTop);
    }
  });
  bands->EndFrame();
  MoveStoreOn(plan, from, to);
  summary.safePoints = safePoints;
  summary.circles = circles;
  summary.needsOneThread = !fitsBands;
  return summary;
}

}  // namespace helix16
