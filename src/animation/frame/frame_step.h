// One frame of the animation: every particle erased, moved on and drawn again, made by a
// FrameEngine on this thread or with its plans made ahead on other cores.
#pragma once

#include <cstdint>
#include <memory>

#include "animation/particles.h"
#include "platform/surface.h"

namespace helix16 {

struct FramePlan;
struct KeptPlots;
class FrameCrew;
struct CrewShape;
struct ShapeLadder;
struct RowPuts;

// What the frames are made from: the store they move on, the point count, pi and the window's
// map of spots. No handler changes any of them while the frames run, so a plan made from them
// holds to the end of its frame.
struct FrameInputs {
  ParticleStore* store = nullptr;
  float count = 0;
  double pi = 0;
  platform::SpotMap map;
};
// The program's, as they stand: `particles`, pointsPerColor, pi and the surface's map.
FrameInputs ProgramFrameInputs();

// The frames of a run. Each frame is planned from the store (plan.h) and then committed with
// every safe point, counter, circle and store write (commit.h). Without workers both halves
// run on this thread, the engine keeping its plan and the plots of the images on the screen; with
// workers the parts of each frame are planned ahead on other cores (crew.h), and the
// engine collects them and commits. While the run chooses its threads, the engine measures how
// fast its frames go and reshapes its crew as the chooser says (shape_chooser.h): a crew taken
// apart finishes its frames and is left to end on its own, so that a thread that is off its core
// holds up no frame. Made after the start-up has laid out the store; destroyed, however the loop
// is left (F10, a fatal failure), it stops its threads and waits for each to end, which takes at
// most the frame a thread is making.
class FrameEngine {
 public:
  // firstFrame: where the frames' numbering starts, for tests (the threads hand each other its low
  // 32 bits, and a run long enough wraps them).
  // bands: threads that put the circles in bands of rows, with workers (bands.h).
  FrameEngine(const FrameInputs& inputs, int workers, uint64_t firstFrame = 0, int bands = 0);
  // The program's frames: its inputs as they stand, with the workers and bands FrameWorkersFor
  // and FrameBandsFor choose; where neither was asked for, the run's frames take the shapes of
  // ShapesFor's ladder as they go, the first to start with.
  explicit FrameEngine(uint64_t firstFrame = 0);
  // Frames that take the shapes of `ladder` as they go, the first to start with (tests).
  FrameEngine(const FrameInputs& inputs, const ShapeLadder& ladder, uint64_t firstFrame = 0);
  ~FrameEngine();
  FrameEngine(const FrameEngine&) = delete;
  FrameEngine& operator=(const FrameEngine&) = delete;

  void Step();

  // While nothing but the handlers watches, the store writes of the frames are made on the
  // workers' copies of the store, which the workers move on anyway, and not on the program's
  // store, which nobody reads then. The program's store is brought up to date before a frame that
  // a hook watches, when the frames end, and here.
  void BringStoreUpToDate();
  // The store and the screen as the frames so far left them: with bands, the screen lags the
  // frames booked until something could look (a handler, a hook, the loop's wait), and here.
  void CatchUp();

  int Workers() const;
  int Bands() const;

  // The crew taken apart and made anew in `shape` (no workers: the one-thread frame) before the
  // next frame; as the chooser does, and for tests.
  void Reshape(const CrewShape& shape);

  // For an engine without workers whose inputs change between frames (tests).
  void SetInputs(const FrameInputs& inputs) { inputs_ = inputs; }

 private:
  struct Shaping;
  void PlanAndCommit();   // the frame on this thread
  void LookAtTheShape();  // every so many frames, while the run chooses its threads
  void EndRetiredCrews(bool wait);

  FrameInputs inputs_;
  std::unique_ptr<FramePlan> plan_;
  std::unique_ptr<KeptPlots> kept_;
  std::unique_ptr<FrameCrew> crew_;   // null without workers
  uint64_t frame_ = 0;                // the next frame's number
  uint32_t untilLook_ = 0;            // frames to the chooser's next look; 0: no chooser
  std::unique_ptr<Shaping> shaping_;  // null unless the run chooses its threads
  // Crews taken apart whose threads may not all have ended yet.
  static constexpr int kMostRetired = 4;
  std::unique_ptr<FrameCrew> retired_[kMostRetired];
  std::unique_ptr<RowPuts> rows_;  // the bands' cut, worked out for the first crew with bands
};

// One frame of the program's inputs as they stand, on this thread: for the tests and tools that
// step the frames one at a time, by an engine without workers kept for them.
void FrameStep();

}  // namespace helix16
