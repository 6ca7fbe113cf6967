// The streams of words the planners write for the bands (bands.h): the words, a planner's writer,
// the visits of a part's frame written as circles, and a band's reader of a part's words.
//
// The planners of the parts write each band's circles of their part's frame into a stream of
// words of their own for that band, in visiting order, and close it with kEnd; a band takes a
// frame's parts in the commit's order, the highest first.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "animation/frame/band_edges.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

// A circle as a band puts it: one word with the spot's centre pixel, pixel radius and attribute,
// marked kPastEdge when the circle reaches past the band's rows (only the band's rows are then
// put), or kNoSpot with the circle's place in the kPlaceWords words after it (x, y and the dot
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

// The frames a band may lag the system thread's bookings by: the writers keep where each of them
// starts in each stream.
inline constexpr uint32_t kBandFrames = 256;

// What a part's frame adds to the frame's counters and safe points while its circles are put in
// bands: the safe
// points of its visits as the commit in brief passes them, its circles, and whether any circle
// needs the one-thread commit (one that the surface would refuse and end the program with).
struct BandSummary {
  uint32_t safePoints = 0;
  uint32_t circles = 0;
  bool needsOneThread = false;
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
  uint32_t doneSeen_[kMostFrameBands] = {};  // the latest number of each band's put frames read
  uint32_t frameStart_[kBandFrames][kMostFrameBands] = {};
};

// The visits of a plan of a part of the frame as circles in the bands' streams, in visiting
// order, with what they add to the frame's counters and safe points; and the store moved on as by
// RecordPart. The map is a unit one (its top places the circles without a spot).
BandSummary RecordPartInBands(const FramePlan& plan, const ParticleStore& from, ParticleStore* to,
                              BandWriter* bands, double mapTop);

// A band's side of a stream: the words of one part's frame, from `at` in a ring of mask + 1 words.
// One part's circles of a frame in the band's rows, to the part's kEnd; gives where it ends.
[[gnu::always_inline]] inline uint32_t PutPart(const uint32_t* words, uint32_t mask, uint32_t at,
                                               int rowLow, int rowHigh) {
  using namespace band_word;
  platform::Surface& surface = platform::surface;
  for (;;) {
    const uint32_t word = words[at++ & mask];
    if ((word & (kPastEdge | kNoSpot)) == 0) [[likely]] {
      surface.PutSpot(static_cast<int32_t>(word & kCentre), word >> kRadiusShift & 7,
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
      surface.PutSpotInRows(static_cast<int32_t>(word & kCentre), word >> kRadiusShift & 7,
                            attribute, rowLow, rowHigh);
    }
  }
}

// The same part's words passed over.
inline uint32_t PassPart(const uint32_t* words, uint32_t mask, uint32_t at) {
  for (;;) {
    const uint32_t word = words[at++ & mask];
    if (word == band_word::kEnd) return at;
    if (word & band_word::kNoSpot) at += band_word::kPlaceWords;
  }
}

}  // namespace helix16
