// The band threads: each stores the circles of its rows, frame after frame, in visiting order,
// from the streams the planners write for it (bands.h).
//
// The streams' lines are not shared by a writer and a reader at once in a steady run: a planner
// writes words the band takes frames later. How far each side is lies on lines of their own, and
// each reads the other's only when the count it read last no longer lets it go on, or tells its
// own every kBandSignalEvery frames and when it is about to wait: a count stored on a line that
// another core reads stalls the stores behind it.
#include "animation/frame/bands.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "animation/frame/await.h"
#include "animation/frame/brief.h"
#include "animation/frame/plan.h"
#include "animation/frame/stall.h"

namespace helix16 {

using frame_wait::Await;

BandEdges EvenBands(int bands) {
  BandEdges edges;
  edges.count = bands;
  for (int b = 0; b <= bands; ++b) edges.edge[b] = platform::kHeight * b / bands;
  for (int b = 0; b < bands; ++b)
    for (int row = edges.edge[b]; row < edges.edge[b + 1]; ++row)
      edges.bandOf[row] = static_cast<uint8_t>(b);
  return edges;
}

namespace {

// The frames looked at ahead to balance the bands: about one swing of the heights.
constexpr int kBalancingFrames = 512;
// The frames a planner may be ahead of the system thread's count, and one more.
constexpr uint32_t kWorstFramesAhead = 8;
// What a circle costs a band besides its pixels' stores, as so many stores.
constexpr int kCircleCost = 8;

}  // namespace

RowStores StoresByRow(const ParticleStore& store, float count, double pi,
                      const platform::SpotMap& map) {
  // The frames planned on copies, with plots kept of their own: nothing is drawn or counted.
  const auto plan = std::make_unique<FramePlan>();
  const auto kept = std::make_unique<KeptPlots>();
  auto before = std::make_unique<ParticleStore>(store);
  auto after = std::make_unique<ParticleStore>(store);
  RowStores stores;
  const auto add = [&](const PlotBrief& plot) {
    if (!plot.inView || plot.centre < 0) return;
    const int cost = kCircleCost + platform::circles::kOutlines[plot.radius].count;
    stores.row[plot.centre / platform::kWidth] += cost;
    stores.total += cost;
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
  return stores;
}

BandEdges BalancedBands(const RowStores& stores, int bands) {
  const uint64_t total = stores.total;
  if (total == 0) return EvenBands(bands);

  // Each edge where the stores above it first reach its share; every band keeps a row at least.
  // The first band, the system thread's, has half a share beside the others: the thread also
  // counts the frames and collects the planners' parts.
  BandEdges edges = EvenBands(bands);
  const uint64_t halves = 2 * bands - 1;
  uint64_t above = 0;
  int b = 1;
  for (int row = 0; row < platform::kHeight && b < bands; ++row) {
    above += stores.row[row];
    while (b < bands && above * halves >= total * (2 * b - 1)) edges.edge[b++] = row + 1;
  }
  for (int k = 1; k < bands; ++k)
    edges.edge[k] = std::clamp(edges.edge[k], edges.edge[k - 1] + 1, platform::kHeight - bands + k);
  for (int k = 0; k < bands; ++k)
    for (int row = edges.edge[k]; row < edges.edge[k + 1]; ++row)
      edges.bandOf[row] = static_cast<uint8_t>(k);
  return edges;
}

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

// A band thread's own: its rows, where it reads next in each planner's stream, and how far it is.
struct alignas(64) FrameBands::Band {
  // Written by the band, read by the planners and the system thread.
  alignas(64) std::atomic<uint32_t> done{0};  // frames stored
  // The band's own.
  alignas(64) int index = 0;
  int rowLow = 0, rowHigh = 0;
  uint32_t at[kMostFrameBands] = {};  // in each planner's stream
  uint32_t frame = 0;
  uint32_t released = 0;  // the latest count of released frames read
  bool stored = false;    // pixels stored since the band last told how far it is

  void Tell() {
    if (stored) platform::surface.ChangedFromAnyThread();
    stored = false;
    done.store(frame, std::memory_order_release);
    done.notify_all();
  }
};

FrameBands::FrameBands(int planners, int partParticles, const BandEdges& edges, uint64_t firstFrame,
                       bool systemBand)
    : edges_(edges), planners_(planners), systemBand_(systemBand) {
  const int bands = edges.count;
  // Room for the frames a band may lag by, and for the most that the frames a planner may be
  // ahead of the count can write (two circles a visit, two visits a particle, each circle in
  // words of its place), so that a planner never waits for a band that waits for the count.
  worst_ = static_cast<uint32_t>(2 * 2 * partParticles * (1 + band_word::kPlaceWords) + 1);
  const uint32_t typical = static_cast<uint32_t>(2 * 2 * partParticles / bands + 2);
  const uint32_t capacity = std::bit_ceil(kWorstFramesAhead * worst_ + kBandFrames * typical);
  mask_ = capacity - 1;
  words_ = std::make_unique<uint32_t[]>(size_t{capacity} * planners * bands);
  const uint32_t first32 = static_cast<uint32_t>(firstFrame);
  for (int k = 0; k < planners; ++k) {
    writers_[k] = std::make_unique<BandWriter>();
    BandWriter& writer = *writers_[k];
    writer.bands_ = bands;
    writer.mask_ = mask_;
    writer.edges_ = &edges_;
    writer.staging_ = std::make_unique<uint32_t[]>(size_t{worst_} * bands);
    for (int b = 0; b < bands; ++b)
      writer.put_[b] = writer.staged_[b] = &writer.staging_[size_t{worst_} * b];
    for (int b = 0; b < bands; ++b) writer.doneSeen_[b] = first32;
    for (int b = 0; b < bands; ++b)
      writer.words_[b] = &words_[(size_t{static_cast<size_t>(k)} * bands + b) * capacity];
  }
  for (auto& skipped : skipped_) skipped.store(first32 - 1, std::memory_order_relaxed);
  released_.store(first32, std::memory_order_relaxed);
  counted_ = releasedByMe_ = first32;
  bands_ = std::make_unique<Band[]>(bands);
  for (int b = 0; b < bands; ++b) {
    Band& band = bands_[b];
    band.index = b;
    band.rowLow = edges_.edge[b];
    band.rowHigh = edges_.edge[b + 1];
    band.frame = band.released = first32;
    band.done.store(first32, std::memory_order_relaxed);
  }
  // The threads start after everything they read is set (std::thread's start orders it).
  threadCount_ = bands - (systemBand ? 1 : 0);
  for (int b = systemBand ? 1 : 0; b < bands; ++b)
    threads_[b] = std::thread([this, b] {
      Store(bands_[b]);
      ended_.fetch_add(1, std::memory_order_release);
    });
}

FrameBands::~FrameBands() {
  Retire();
  for (int b = systemBand_ ? 1 : 0; b < edges_.count; ++b) threads_[b].join();
}

void FrameBands::Retire() {
  if (retired_) return;
  retired_ = true;
  CatchUp();
  stop_.store(true, std::memory_order_release);
  released_.fetch_add(1, std::memory_order_release);  // wakes a band asleep
  released_.notify_all();
}

bool FrameBands::AwaitRoom(int k, uint32_t frame, const std::atomic<bool>& stop) {
  BandWriter& writer = *writers_[k];
  writer.StartFrame(frame);
  const uint32_t capacity = mask_ + 1;
  for (int b = 0; b < edges_.count; ++b) {
    uint32_t& seen = writer.doneSeen_[b];
    const auto room = [&] {
      return frame - seen < kBandFrames && writer.Pending(b, seen) + worst_ <= capacity;
    };
    if (room()) continue;
    if (!Await(bands_[b].done, stop, [&] {
          seen = bands_[b].done.load(std::memory_order_acquire);
          return room();
        }))
      return false;
  }
  return true;
}

void FrameBands::Release() {
  if (systemBand_) bands_[0].Tell();
  releasedByMe_ = counted_;
  released_.store(counted_, std::memory_order_release);
  released_.notify_all();
}

void FrameBands::CatchUp() {
  if (caughtUp_) return;
  if (counted_ != releasedByMe_) Release();
  for (int b = systemBand_ ? 1 : 0; b < edges_.count; ++b) {
    const std::atomic<uint32_t>& done = bands_[b].done;
    if (done.load(std::memory_order_acquire) == counted_) continue;
    Await(done, stop_, [&] { return done.load(std::memory_order_acquire) == counted_; });
  }
  caughtUp_ = true;
}

namespace {

// One part's circles of a frame in the band's rows, to the part's kEnd; gives where it ends.
[[gnu::always_inline]] inline uint32_t StorePart(const uint32_t* words, uint32_t mask, uint32_t at,
                                                 int rowLow, int rowHigh) {
  using namespace band_word;
  platform::Surface& surface = platform::surface;
  for (;;) {
    const uint32_t word = words[at++ & mask];
    if ((word & (kPastEdge | kNoSpot)) == 0) [[likely]] {
      surface.StoreSpot(static_cast<int32_t>(word & kCentre), word >> kRadiusShift & 7,
                        static_cast<uint8_t>(word >> kAttributeShift & 15));
      continue;
    }
    if (word == kEnd) return at;
    const auto attribute = static_cast<uint8_t>(word >> kAttributeShift & 15);
    if (word & kNoSpot) {
      const float x = std::bit_cast<float>(words[at & mask]);
      const float y = std::bit_cast<float>(words[(at + 1) & mask]);
      const float radius = std::bit_cast<float>(words[(at + 2) & mask]);
      at += kPlaceWords;
      surface.DrawCircleInRows(x, y, radius, attribute, rowLow, rowHigh);
    } else {
      surface.StoreSpotInRows(static_cast<int32_t>(word & kCentre), word >> kRadiusShift & 7,
                              attribute, rowLow, rowHigh);
    }
  }
}

// The same part's words passed over.
uint32_t PassPart(const uint32_t* words, uint32_t mask, uint32_t at) {
  for (;;) {
    const uint32_t word = words[at++ & mask];
    if (word == band_word::kEnd) return at;
    if (word & band_word::kNoSpot) at += band_word::kPlaceWords;
  }
}

}  // namespace

void FrameBands::Store(Band& band) {
  for (;;) {
    // Frames to store: up to the count released, which is looked at again only when the band
    // has reached it; there the band tells how far it is, then waits.
    if (band.frame == band.released) {
      band.released = released_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return;  // the count moved on only to wake
      if (band.frame == band.released) {
        band.Tell();
        if (!Await(released_, stop_, [&] {
              band.released = released_.load(std::memory_order_acquire);
              return band.frame != band.released;
            }))
          return;
        if (stop_.load(std::memory_order_acquire)) return;
      }
    }
    frame_stall::At(frame_stall::kBand, band.index, band.frame);
    StoreFrame(band);
    if (band.frame % kBandSignalEvery == 0) band.Tell();
  }
}

void FrameBands::StoreFrame(Band& band) {
  // The frame's parts, the highest first, as the commit meets them.
  const bool skipped =
      skipped_[band.frame % kBandFrames].load(std::memory_order_relaxed) == band.frame;
  for (int k = 0; k < planners_; ++k) {
    const uint32_t* words =
        &words_[(size_t{static_cast<size_t>(k)} * edges_.count + band.index) * (mask_ + 1)];
    band.at[k] = skipped ? PassPart(words, mask_, band.at[k])
                         : StorePart(words, mask_, band.at[k], band.rowLow, band.rowHigh);
  }
  band.stored |= !skipped;
  ++band.frame;
}

void FrameBands::StoreOwnBand() {
  // The frame just counted: every planner has handed it over. The planners hear how far the band
  // is as they would from a thread of its own.
  Band& band = bands_[0];
  StoreFrame(band);
  if (band.frame % kBandSignalEvery == 0) band.Tell();
}

}  // namespace helix16
