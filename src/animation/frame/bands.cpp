// The band threads: each puts the circles of its rows, frame after frame, in visiting order,
// from the streams the planners write for it (bands.h).
//
// The streams' lines are not shared by a writer and a reader at once in a steady run: a planner
// writes words the band takes frames later. How far each side is lies on lines of their own, and
// each reads the other's only when the number it read last no longer lets it go on, or publishes
// its own every kBandSignalEvery frames and when it is about to wait: a number written on a line
// that another core reads stalls the writes behind it.
#include "animation/frame/bands.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "animation/frame/await.h"
#include "animation/frame/band_stream.h"
#include "animation/frame/stall.h"

namespace helix16 {

using frame_wait::Await;

namespace {

// The frames a planner may be ahead of the frames the system thread has booked, and one more.
constexpr uint32_t kWorstFramesAhead = 8;

}  // namespace

// A band thread's own: its rows, where it reads next in each planner's stream, and how far it is.
struct alignas(64) FrameBands::Band {
  // Written by the band, read by the planners and the system thread.
  alignas(64) std::atomic<uint32_t> done{0};  // frames put
  // The band's own.
  alignas(64) int index = 0;
  int rowLow = 0, rowHigh = 0;
  uint32_t at[kMostFrameBands] = {};  // in each planner's stream
  uint32_t frame = 0;
  uint32_t released = 0;  // the latest number of released frames read
  bool anyPut = false;    // pixels put since the band last published how far it is

  void PublishDone() {
    if (anyPut) platform::surface.ChangedFromAnyThread();
    anyPut = false;
    done.store(frame, std::memory_order_release);
    done.notify_all();
  }
};

FrameBands::FrameBands(int planners, int partParticles, const BandEdges& edges, uint64_t firstFrame,
                       bool systemBand)
    : edges_(edges), planners_(planners), systemBand_(systemBand) {
  const int bands = edges.bands;
  // Room for the frames a band may lag by, and for the most that the frames a planner may be
  // ahead of the booked frames can write (two circles a visit, two visits a particle, each circle
  // in words of its place), so that a planner never waits for a band that waits for a booking.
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
  booked_ = releasedByMe_ = first32;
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
      PutFrames(bands_[b]);
      ended_.fetch_add(1, std::memory_order_release);
    });
}

FrameBands::~FrameBands() {
  Retire();
  for (int b = systemBand_ ? 1 : 0; b < edges_.bands; ++b) threads_[b].join();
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
  for (int b = 0; b < edges_.bands; ++b) {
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
  if (systemBand_) bands_[0].PublishDone();
  releasedByMe_ = booked_;
  released_.store(booked_, std::memory_order_release);
  released_.notify_all();
}

void FrameBands::CatchUp() {
  if (caughtUp_) return;
  if (booked_ != releasedByMe_) Release();
  for (int b = systemBand_ ? 1 : 0; b < edges_.bands; ++b) {
    const std::atomic<uint32_t>& done = bands_[b].done;
    if (done.load(std::memory_order_acquire) == booked_) continue;
    Await(done, stop_, [&] { return done.load(std::memory_order_acquire) == booked_; });
  }
  caughtUp_ = true;
}

void FrameBands::PutFrames(Band& band) {
  for (;;) {
    // Frames to put: up to the number released, which is looked at again only when the band has
    // reached it; there the band publishes how far it is, then waits.
    if (band.frame == band.released) {
      band.released = released_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_acquire)) return;  // released moved on only to wake
      if (band.frame == band.released) {
        band.PublishDone();
        if (!Await(released_, stop_, [&] {
              band.released = released_.load(std::memory_order_acquire);
              return band.frame != band.released;
            }))
          return;
        if (stop_.load(std::memory_order_acquire)) return;
      }
    }
    frame_stall::At(frame_stall::kBand, band.index, band.frame);
    PutFrame(band);
    if (band.frame % kBandSignalEvery == 0) band.PublishDone();
  }
}

void FrameBands::PutFrame(Band& band) {
  // The frame's parts, the highest first, as the commit meets them.
  const bool skipped =
      skipped_[band.frame % kBandFrames].load(std::memory_order_relaxed) == band.frame;
  for (int k = 0; k < planners_; ++k) {
    const uint32_t* words =
        &words_[(size_t{static_cast<size_t>(k)} * edges_.bands + band.index) * (mask_ + 1)];
    band.at[k] = skipped ? PassPart(words, mask_, band.at[k])
                         : PutPart(words, mask_, band.at[k], band.rowLow, band.rowHigh);
  }
  band.anyPut |= !skipped;
  ++band.frame;
}

void FrameBands::PutSystemBand() {
  // The frame just booked: every planner has handed it over. The planners hear how far the band
  // is as they would from a thread of its own.
  Band& band = bands_[0];
  PutFrame(band);
  if (band.frame % kBandSignalEvery == 0) band.PublishDone();
}

}  // namespace helix16
