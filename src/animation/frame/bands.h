// The screen in bands of rows, each band's circles stored in visiting order by a thread of its
// own (bands.cpp). A pixel's value is the last store to it, so stores to different pixels may be
// made by different threads as long as each pixel's stores keep their order: a band that applies
// every circle reaching into it, in visiting order and only within its rows, leaves its pixels as
// the one-thread frame leaves them.
//
// The planners of the parts write each band's circles of their part's frame into a stream of
// words of their own for that band, in visiting order, and close it with kEnd; a band takes a
// frame's parts in the commit's order, the highest first. While nothing but the handlers watches,
// the system thread only counts the frames (their counters and safe points, which the planners
// sum) and lets the bands go on up to the frames it has counted; before a handler or a hook can
// run, and before the loop waits, it lets them finish every frame counted (CatchUp).
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "animation/frame/frame_workers.h"
#include "animation/particles.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

// A circle as a band stores it: one word with the spot's centre pixel, pixel radius and attribute,
// marked kPastEdge when the circle reaches past the band's rows (only the band's rows are then
// stored), or kNoSpot with the circle's place in the kPlaceWords words after it (x, y and the dot
// radius, their bits), for a circle without a spot.
namespace band_word {
inline constexpr uint32_t kCentre = (1u << 19) - 1;
inline constexpr int kRadiusShift = 19, kAttributeShift = 22;
inline constexpr uint32_t kPastEdge = 1u << 26, kNoSpot = 1u << 27;
inline constexpr uint32_t kEnd = 0xFFFFFFFF;  // a part's frame ends
inline constexpr int kPlaceWords = 3;
static_assert(platform::kWidth * platform::kHeight <= kCentre + 1);
inline constexpr uint32_t Spot(int32_t centre, int radius, int attribute) {
  return static_cast<uint32_t>(centre) | static_cast<uint32_t>(radius) << kRadiusShift |
         static_cast<uint32_t>(attribute) << kAttributeShift;
}
}  // namespace band_word

// Where the rows are cut: band b holds rows edge[b]..edge[b + 1] - 1.
struct BandEdges {
  int count = 0;
  int edge[kMostFrameBands + 1] = {};
  uint8_t bandOf[platform::kHeight] = {};
};
// `bands` bands of as many rows each as can be.
BandEdges EvenBands(int bands);
// The stores that the frames following the store of `count` points a colour make in each row
// under the map, a circle's own cost beside its pixels' (worked out ahead on copies; nothing is
// drawn).
struct RowStores {
  uint64_t row[platform::kHeight] = {};
  uint64_t total = 0;
};
RowStores StoresByRow(const ParticleStore& store, float count, double pi,
                      const platform::SpotMap& map);
// `bands` bands that take about as many of those stores each.
BandEdges BalancedBands(const RowStores& stores, int bands);

// The frames a band may lag the system thread's count by, and how often a band and the system
// thread tell each other how far they are when neither waits.
inline constexpr uint32_t kBandFrames = 256;
inline constexpr uint32_t kBandSignalEvery = 64;

// What a part's frame adds to the frame's count while its circles are stored in bands: the safe
// points of its visits as the commit in brief passes them, its circles, and whether any circle
// needs the one-thread commit (one that the surface would refuse and end the program with).
struct BandSummary {
  uint32_t safePoints = 0;
  uint32_t circles = 0;
  bool odd = false;
};

// A planner's side of its streams: where it writes next into each band's stream. A frame's words
// are made in the planner's own memory and copied into the streams at once, at its end: written
// into a stream one by one, each word's line would be taken back from the band's cache first.
class BandWriter {
 public:
  // Before the words of a frame: the positions it starts at.
  void StartFrame(uint32_t frame) {
    for (int b = 0; b < bands_; ++b) {
      frameStart_[frame % kBandFrames][b] = at_[b];
      put_[b] = staged_[b];
    }
  }
  // A circle with a spot, into each band it reaches.
  [[gnu::always_inline]] void Circle(int32_t centre, int radius, int attribute) {
    const int row = centre / platform::kWidth;
    const int top = edges_->bandOf[row - radius], bottom = edges_->bandOf[row + radius];
    const uint32_t word = band_word::Spot(centre, radius, attribute);
    if (top == bottom) [[likely]] {
      Push(top, word);
      return;
    }
    for (int b = top; b <= bottom; ++b) Push(b, word | band_word::kPastEdge);
  }
  // A circle without a spot, into every band its rows may reach (the map is a unit one).
  void CircleWithoutSpot(const CirclePlace& place, int attribute, double mapTop);
  // The frame's words, each band's closed by kEnd, into the streams.
  void EndFrame();
  // The words the frame has written so far, and those the band has not yet taken, in the
  // stream of band b; `done` frames taken.
  uint32_t Pending(int b, uint32_t done) const {
    return static_cast<uint32_t>(at_[b] - frameStart_[done % kBandFrames][b]);
  }

 private:
  friend class FrameBands;
  void Push(int b, uint32_t word) { *put_[b]++ = word; }

  int bands_ = 0;
  uint32_t mask_ = 0;
  const BandEdges* edges_ = nullptr;
  uint32_t* put_[kMostFrameBands] = {};  // where the frame's next word for each band goes
  uint32_t* staged_[kMostFrameBands] =
      {};  // the frame's words for each band, in the writer's memory
  std::unique_ptr<uint32_t[]> staging_;
  uint32_t* words_[kMostFrameBands] = {};
  uint32_t at_[kMostFrameBands] = {};
  uint32_t doneSeen_[kMostFrameBands] = {};  // the latest count of each band's stored frames read
  uint32_t frameStart_[kBandFrames][kMostFrameBands] = {};
};

// The band threads of a crew and the streams its planners write to them.
class FrameBands {
 public:
  // `planners` planners, whose parts hold at most `partParticles` particles each, and the edges'
  // bands, from the frame `firstFrame` on; with `systemBand`, the system thread stores the first
  // band itself as it counts each frame, and the others have threads of their own.
  FrameBands(int planners, int partParticles, const BandEdges& edges, uint64_t firstFrame,
             bool systemBand);
  // Finishes the frames counted, then stops the threads and waits for them to end.
  ~FrameBands();
  // Finishes the frames counted and tells the threads to end, without waiting for them: a
  // thread that is not on a core ends once it is back on one. Nothing is stored after it.
  void Retire();
  // Every band thread has ended.
  bool Ended() const { return ended_.load(std::memory_order_acquire) == threadCount_; }
  FrameBands(const FrameBands&) = delete;
  FrameBands& operator=(const FrameBands&) = delete;

  int Count() const { return edges_.count; }
  const BandEdges& Edges() const { return edges_; }

  // The planners' side. Planner k's writer, and its wait for room for frame `frame` in each of
  // its streams; false when stopped.
  BandWriter& Writer(int k) { return *writers_[k]; }
  bool AwaitRoom(int k, uint32_t frame, const std::atomic<bool>& stop);

  // The system thread's side. Frame `frame` counted: its circles stored by the bands, or, with
  // stored false, left to the system thread (the bands pass over its words).
  void Counted(uint64_t frame, bool stored) {
    if (!stored)
      skipped_[frame % kBandFrames].store(static_cast<uint32_t>(frame), std::memory_order_relaxed);
    counted_ = static_cast<uint32_t>(frame + 1);
    if (systemBand_) StoreOwnBand();
    caughtUp_ = false;
    if (counted_ % kBandSignalEvery == 0) Release();
  }
  // Before the system thread waits for a planner: the bands go on meanwhile.
  void BeforeWait() {
    if (counted_ != releasedByMe_) Release();
  }
  // Every frame counted stored by every band.
  void CatchUp();

 private:
  struct Band;
  void Release();
  void Store(Band& band);  // a band thread's frames
  void StoreFrame(Band& band);
  void StoreOwnBand();

  BandEdges edges_;
  int planners_ = 0;
  bool systemBand_ = false;
  uint32_t mask_ = 0;
  uint32_t worst_ = 0;  // the most words a part's frame writes into one stream
  std::unique_ptr<uint32_t[]> words_;
  std::unique_ptr<BandWriter> writers_[kMostFrameBands];
  std::unique_ptr<Band[]> bands_;
  std::thread threads_[kMostFrameBands];

  int threadCount_ = 0;
  bool retired_ = false;
  alignas(64) std::atomic<int> ended_{0};  // band threads that have ended
  // Written by the system thread, read by the bands; lines of their own.
  alignas(64) std::atomic<uint32_t> released_{0};  // frames the bands may store
  alignas(64) std::atomic<bool> stop_{false};
  alignas(64) std::atomic<uint32_t> skipped_[kBandFrames] = {};
  // The system thread's own.
  alignas(64) uint32_t counted_ = 0;
  uint32_t releasedByMe_ = 0;
  bool caughtUp_ = true;
};

}  // namespace helix16
