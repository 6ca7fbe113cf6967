// One frame: every particle, from the highest index down to 1, has its old image painted over in
// the background attribute, its new position drawn in the shade of its depth and colour group,
// and its radius, angle and height moved on. A safe point precedes every assignment, test and
// call, so a handler can run between any two of them.
//
// The frame is made in two halves: the plan works out every value from the store, most of it in
// vector lanes (plan.h); the commit then walks the rules' steps, 1 to 4, with their safe
// points, counters, circles and store writes (commit.h).
#include "animation/frame/frame_step.h"

#include <chrono>
#include <memory>

#include "animation/frame/bands.h"
#include "animation/frame/commit.h"
#include "animation/frame/crew.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/plan.h"
#include "animation/frame/shape_chooser.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/events.h"
#include "platform/pace.h"
#include "platform/surface.h"

namespace helix16 {

namespace {

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The ladder of shapes the run may take and the chooser among them, with the frames between its
// looks.
struct FrameEngine::Shaping {
  ShapeLadder ladder;
  ShapeChooser chooser;
  uint32_t lookedAfter = 0;  // the frames from one look to the next

  Shaping(const ShapeLadder& shapes, int64_t now)
      : ladder(shapes), chooser(shapes.rungs, now), lookedAfter(chooser.LookEvery()) {}
};

FrameInputs ProgramFrameInputs() {
  return {&particles, pointsPerColor, pi, platform::surface.Spots()};
}

FrameEngine::FrameEngine(const FrameInputs& inputs, int workers, uint64_t firstFrame, int bands)
    : inputs_(inputs),
      plan_(std::make_unique<FramePlan>()),
      kept_(std::make_unique<KeptPlots>()),
      frame_(firstFrame) {
  if (workers > 0) crew_ = std::make_unique<FrameCrew>(inputs, workers, firstFrame, bands);
}

FrameEngine::FrameEngine(uint64_t firstFrame)
    : FrameEngine(ProgramFrameInputs(), FrameWorkersFor(pointsPerColor), firstFrame,
                  FrameBandsFor(pointsPerColor, FrameWorkersFor(pointsPerColor))) {
  if (!FrameThreadsLeftToTheRun()) return;
#if defined(__EMSCRIPTEN__)
  // There the threads come from a pool of workers that gets an ended thread's worker back only
  // when the main thread returns to its event loop, which it does not while the program runs:
  // every reshape would spend a crew's worth of the pool, until a crew waited for ever for a
  // thread that cannot start. The first rung, the choice from the cores and the count, holds.
  return;
#endif
  const ShapeLadder ladder = ShapesFor(pointsPerColor, UsableCores());
  if (ladder.rungs < 2) return;
  shaping_ = std::make_unique<Shaping>(ladder, Now());
  untilLook_ = shaping_->lookedAfter;
}

FrameEngine::FrameEngine(const FrameInputs& inputs, const ShapeLadder& ladder, uint64_t firstFrame)
    : FrameEngine(inputs, ladder.rung[0].workers, firstFrame, ladder.rung[0].bands) {
  shaping_ = std::make_unique<Shaping>(ladder, Now());
  untilLook_ = shaping_->lookedAfter;
}

FrameEngine::~FrameEngine() {
  crew_.reset();
  EndRetiredCrews(true);
}

void FrameEngine::Step() {
  // 1. With workers: collect the parts and commit them (the crew's Step); a frame whose parts
  // were planned in brief before a hook came is made here instead, on the store brought up to
  // date.
  // 2. Without: plan and commit here.
  if (crew_ == nullptr || !crew_->Step()) PlanAndCommit();
  ++frame_;
  // 3. Every so many frames, while the run chooses its threads, a look at how fast they go.
  if (untilLook_ != 0 && --untilLook_ == 0) [[unlikely]]
    LookAtTheShape();
}

void FrameEngine::LookAtTheShape() {
  Shaping& shaping = *shaping_;
  // Only unpaced frames with nothing watching them measure the threads.
  const bool steady =
      platform::pace.Rung() == platform::kUnpacedRung && !platform::events.Watched();
  if (shaping.chooser.Look(Now(), shaping.lookedAfter, steady)) {
    Reshape(shaping.ladder.rung[shaping.chooser.Rung()]);
    shaping.chooser.Started(Now());
  }
  untilLook_ = shaping.lookedAfter = shaping.chooser.LookEvery();
}

void FrameEngine::Reshape(const CrewShape& shape) {
  EndRetiredCrews(false);
  if (crew_ != nullptr) {
    crew_->Retire();
    int free = 0;
    while (free < kMostRetired && retired_[free] != nullptr) ++free;
    if (free == kMostRetired) {
      // Every room for a retired crew taken by one with a thread still off its core: the oldest is
      // waited for.
      retired_[0].reset();
      free = 0;
    }
    retired_[free] = std::move(crew_);
  }
  if (shape.workers > 0) {
    if (shape.bands > 0 && rows_ == nullptr && inputs_.map.unit)
      rows_ = std::make_unique<RowPuts>(
          PutsByRow(*inputs_.store, inputs_.count, inputs_.pi, inputs_.map));
    crew_ = std::make_unique<FrameCrew>(inputs_, shape.workers, frame_, shape.bands, rows_.get());
  } else {
    // The kept plots are the last frame this engine made itself: they change no result, and
    // start afresh.
    kept_ = std::make_unique<KeptPlots>();
  }
}

void FrameEngine::EndRetiredCrews(bool wait) {
  for (std::unique_ptr<FrameCrew>& crew : retired_)
    if (crew != nullptr && (wait || crew->Ended())) crew.reset();
}

void FrameEngine::PlanAndCommit() {
  PlanFrame(*inputs_.store, inputs_.count, inputs_.pi, inputs_.map, *kept_, plan_.get());
  CommitFrame(*plan_, inputs_.store);
  KeepPlots(*plan_, kept_.get());
}

void FrameEngine::BringStoreUpToDate() {
  if (crew_ != nullptr) crew_->BringStoreUpToDate();
}

void FrameEngine::CatchUp() {
  if (crew_ != nullptr) crew_->CatchUp();
}

int FrameEngine::Workers() const {
  return crew_ == nullptr ? 0 : crew_->Workers();
}

int FrameEngine::Bands() const {
  return crew_ == nullptr ? 0 : crew_->Bands();
}

void FrameStep() {
  static FrameEngine engine(ProgramFrameInputs(), 0);
  engine.SetInputs(ProgramFrameInputs());
  engine.Step();
}

}  // namespace helix16
