// One frame: every particle, from the highest index down to 1, has its old image painted over in
// the background attribute, its new position drawn in the shade of its depth and colour group,
// and its radius, angle and height moved on. A safe point precedes every assignment, test and
// call, so a handler can run between any two of them.
//
// The frame is made in two halves: the plan works out every value from the store, most of it in
// vector lanes (plan.h); the commit then walks the rules' steps, 1 to 4, with their safe
// points, counters, circles and store writes (commit.h).
#include "animation/frame/frame_step.h"

#include <memory>

#include "animation/frame/commit.h"
#include "animation/frame/crew.h"
#include "animation/frame/frame_workers.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/surface.h"

namespace helix16 {

FrameInputs ProgramFrameInputs() {
  return {&particles, pointsPerColor, pi, platform::surface.Spots()};
}

FrameEngine::FrameEngine(const FrameInputs& inputs, int workers, uint64_t firstFrame, int bands)
    : inputs_(inputs), plan_(std::make_unique<FramePlan>()), kept_(std::make_unique<KeptPlots>()) {
  if (workers > 0) crew_ = std::make_unique<FrameCrew>(inputs, workers, firstFrame, bands);
}

FrameEngine::FrameEngine(uint64_t firstFrame)
    : FrameEngine(ProgramFrameInputs(), FrameWorkersFor(pointsPerColor), firstFrame,
                  FrameBandsFor(pointsPerColor, FrameWorkersFor(pointsPerColor))) {}

FrameEngine::~FrameEngine() = default;

void FrameEngine::Step() {
  // 1. With workers: collect the parts and commit them (the crew's Step); a frame whose parts
  // were planned in brief before a hook came is made here instead, on the store brought up to
  // date.
  if (crew_ != nullptr && crew_->Step()) return;
  // 2. Without: plan and commit here.
  PlanAndCommit();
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
