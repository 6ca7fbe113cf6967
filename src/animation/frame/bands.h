// The screen in bands of rows, each band's circles put in visiting order by a thread of its own
// (bands.cpp). A pixel's value is the last put to it, so puts to different pixels may be made by
// different threads as long as each pixel's puts keep their order: a band that applies
// every circle reaching into it, in visiting order and only within its rows, leaves its pixels as
// the one-thread frame leaves them.
//
// The planners write each band's circles into streams of words (band_stream.h); a band takes a
// frame's parts in the commit's order, the highest first. While nothing but the handlers watches,
// the system thread only books the frames (their counters and safe points, which the planners
// sum) and lets the bands go on up to the frames it has booked; before a handler or a hook can
// run, and before the loop waits, it lets them finish every frame booked (CatchUp).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "animation/frame/band_edges.h"
#include "animation/frame/band_stream.h"
#include "animation/frame/frame_workers.h"

namespace helix16 {

// How often a band and the system thread publish how far they are when neither waits.
inline constexpr uint32_t kBandSignalEvery = 64;

// The band threads of a crew and the streams its planners write to them.
class FrameBands {
 public:
  // `planners` planners, whose parts hold at most `partParticles` particles each, and the edges'
  // bands, from the frame `firstFrame` on; with `systemBand`, the system thread puts the first
  // band itself as it books each frame, and the others have threads of their own.
  FrameBands(int planners, int partParticles, const BandEdges& edges, uint64_t firstFrame,
             bool systemBand);
  // Finishes the frames booked, then stops the threads and waits for them to end.
  ~FrameBands();
  // Finishes the frames booked and tells the threads to end, without waiting for them: a
  // thread that is not on a core ends once it is back on one. Nothing is put after it.
  void Retire();
  // Every band thread has ended.
  bool Ended() const { return ended_.load(std::memory_order_acquire) == threadCount_; }
  FrameBands(const FrameBands&) = delete;
  FrameBands& operator=(const FrameBands&) = delete;

  int Bands() const { return edges_.bands; }
  const BandEdges& Edges() const { return edges_; }

  // The planners' side. Planner k's writer, and its wait for room for frame `frame` in each of
  // its streams; false when stopped.
  BandWriter& Writer(int k) { return *writers_[k]; }
  bool AwaitRoom(int k, uint32_t frame, const std::atomic<bool>& stop);

  // The system thread's side. Frame `frame` booked: its circles put by the bands, or, with `put`
  // false, left to the system thread (the bands pass over its words).
  void Booked(uint64_t frame, bool put) {
    if (!put)
      skipped_[frame % kBandFrames].store(static_cast<uint32_t>(frame), std::memory_order_relaxed);
    booked_ = static_cast<uint32_t>(frame + 1);
    if (systemBand_) PutSystemBand();
    caughtUp_ = false;
    if (booked_ % kBandSignalEvery == 0) Release();
  }
  // Before the system thread waits for a planner: the bands go on meanwhile.
  void BeforeWait() {
    if (booked_ != releasedByMe_) Release();
  }
  // Every frame booked put by every band.
  void CatchUp();

 private:
  struct Band;
  void Release();
  void PutFrames(Band& band);  // a band thread's frames
  void PutFrame(Band& band);
  void PutSystemBand();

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
  alignas(64) std::atomic<uint32_t> released_{0};  // frames the bands may put
  alignas(64) std::atomic<bool> stop_{false};
  alignas(64) std::atomic<uint32_t> skipped_[kBandFrames] = {};
  // The system thread's own.
  alignas(64) uint32_t booked_ = 0;
  uint32_t releasedByMe_ = 0;
  bool caughtUp_ = true;
};

}  // namespace helix16
