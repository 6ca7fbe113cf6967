// The crew of a FrameEngine with workers: threads that plan the parts of frames ahead of the
// commit, each from its own copies of its part of the store (crew.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "animation/frame/frame_step.h"

namespace helix16 {

struct RowPuts;

class FrameCrew {
 public:
  // Starts `workers` threads on the store of `inputs` as it stands, and `bands` band threads that
  // put the circles (none without a unit window), cut by `rows` where given, else by the
  // puts of the frames from now on.
  FrameCrew(const FrameInputs& inputs, int workers, uint64_t firstFrame, int bands,
            const RowPuts* rows = nullptr);
  // Retires the crew and waits for its threads to end.
  ~FrameCrew();
  // The frames so far finished (the bands' puts, the store brought up to date) and the threads
  // told to end, without waiting for them: one that is not on a core ends once it is back on one.
  // Nothing of the program's is written by them after this; the crew makes no more frames.
  void Retire();
  // Every thread of the crew has ended: destroying it waits for nothing.
  bool Ended() const;
  FrameCrew(const FrameCrew&) = delete;
  FrameCrew& operator=(const FrameCrew&) = delete;

  // The next frame: its parts collected and committed. False when a hook came while they were
  // planned in brief: the store is brought up to date and the caller makes the frame itself (the
  // parts' copies move on all the same).
  bool Step();
  void BringStoreUpToDate();
  void CatchUp();  // the bands' too
  int Workers() const;
  int Bands() const;

 private:
  struct CrewState;
  std::unique_ptr<CrewState> state_;
};

}  // namespace helix16
