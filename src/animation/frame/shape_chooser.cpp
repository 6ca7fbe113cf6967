// The shape chooser (shape_chooser.h). The rate of a rung is frames over the steady time of a
// stretch: a trial's stretch after the rung has settled (its threads started, its caches warm), the
// kept rung's stretches all along. Every rung is tried at the start and whenever the kept rung
// slows down; while a rung with fewer threads than the first is kept, the rung above it is tried
// every so often, and again at once while each one tried wins, so the threads come back as soon as
// the cores do. On an idle machine the first rung wins its sweeps and the sweeps grow rare.
#include "animation/frame/shape_chooser.h"

#include <algorithm>

#include "animation/frame/frame_workers.h"
#include "animation/frame/visited.h"

namespace helix16 {

namespace {

int Threads(const CrewShape& shape) {
  return shape.workers + std::max(0, shape.bands - 1);
}

}  // namespace

ShapeLadder ShapesFor(float count, int cores) {
  ShapeLadder ladder;
  const auto add = [&](CrewShape shape) {
    // As FrameWorkersFor and FrameBandsFor hold them.
    shape.workers =
        std::clamp(shape.workers, 0, std::min(VisitedParticles(count), kMostFrameWorkers));
    shape.bands = shape.workers == 0 ? 0 : std::clamp(shape.bands, 0, kMostFrameBands);
    for (int k = 0; k < ladder.rungs; ++k)
      if (ladder.rung[k] == shape) return;
    if (ladder.rungs < ShapeLadder::kMostRungs) ladder.rung[ladder.rungs++] = shape;
  };
  const auto chosen = [&](int c) {
    const FrameThreads threads = ChosenFrameThreads(count, c);
    add({threads.workers, threads.bands});
  };
  chosen(cores);
  for (int c : {cores / 2, 4, 2})
    if (c >= 2 && c < cores) chosen(c);
  add({ChosenFrameWorkers(count, cores), 0});
  add({0, 0});
  // Most threads first; the one-thread frame, with none, last.
  std::stable_sort(ladder.rung, ladder.rung + ladder.rungs,
                   [](const CrewShape& a, const CrewShape& b) { return Threads(a) > Threads(b); });
  return ladder;
}

ShapeChooser::ShapeChooser(int rungs, int64_t now) : rungs_(std::max(1, rungs)) {
  Started(now);
}

void ShapeChooser::Started(int64_t now) {
  lookRate_ = 0;
  longTrial_ = false;
  stretchStart_ = now;
  stretchFrames_ = 0;
  settled_ = false;
}

bool ShapeChooser::Look(int64_t now, uint32_t frames, bool steady) {
  if (!steady) {
    // Paced, paused or watched: the time is the pace's or the hook's, not the frames'.
    stretchStart_ = now;
    stretchFrames_ = 0;
    return false;
  }
  stretchFrames_ += frames;
  const int64_t span = now - stretchStart_;
  if (!settled_) {
    if (span < kSettle) return false;
    settled_ = true;
    lookRate_ = static_cast<double>(stretchFrames_) * 1e9 / static_cast<double>(span);
    stretchStart_ = now;
    stretchFrames_ = 0;
    // A trial far behind already while it settles is judged at once.
    if (mode_ != Mode::kHome && lookRate_ < kHopeless * Against()) return Decide(now, lookRate_);
    return false;
  }
  const bool trial = mode_ != Mode::kHome;
  if (span < (!trial ? kHomeStretch : longTrial_ ? kLongTrialStretch : kTrialStretch)) return false;
  const double rate = static_cast<double>(stretchFrames_) * 1e9 / static_cast<double>(span);
  lookRate_ = rate;
  // A trial that comes near the rate it is up against is measured longer before it is judged:
  // a new crew's threads take a while to find cores of their own on a busy machine.
  if (trial && !longTrial_ && rate >= kNear * Against()) {
    longTrial_ = true;
    return false;
  }
  longTrial_ = false;
  stretchStart_ = now;
  stretchFrames_ = 0;
  return Decide(now, rate);
}

double ShapeChooser::Against() const {
  if (mode_ == Mode::kClimb) return homeRate_;
  double best = 0;
  for (int k = 0; k < rungs_; ++k)
    if (tried_[k] && k != rung_) best = std::max(best, rate_[k]);
  return best;
}

bool ShapeChooser::Decide(int64_t now, double rate) {
  switch (mode_) {
    case Mode::kSweep:
      rate_[rung_] = rate;
      tried_[rung_] = true;
      return TryNext(now);
    case Mode::kClimb:
      // A rung above the one kept, against the kept one's last look.
      mode_ = Mode::kHome;
      if (rate >= kBetter * homeRate_) {
        home_ = rung_;
        homeRate_ = homeBest_ = rate;
        slowLooks_ = 0;
        climbGap_ = kFirstClimbGap;
        return home_ > 0 && Climb(home_ - 1);
      }
      // The next climb tries the rung above this one, and once the first has lost, the one
      // under the kept one again, a longer while later.
      climbTo_ = rung_ - 1;
      if (climbTo_ < 0) {
        climbTo_ = home_ - 1;
        climbGap_ = std::min(2 * climbGap_, kLongestClimbGap);
      }
      nextClimb_ = now + climbGap_;
      return Take(home_);
    case Mode::kHome:
      break;
  }
  homeRate_ = rate;
  homeBest_ = std::max(rate, homeBest_ * kBestFades);
  slowLooks_ = rate < kDistress * homeBest_ ? slowLooks_ + 1 : 0;
  if ((slowLooks_ >= kSlowLooks && now - lastSweep_ >= kLeastSweepGap) || now >= nextSweep_) {
    rate_[home_] = rate;
    return StartSweep(now);
  }
  if (home_ > 0 && now >= nextClimb_) return Climb(std::min(climbTo_, home_ - 1));
  return false;
}

bool ShapeChooser::Climb(int rung) {
  mode_ = Mode::kClimb;
  return Take(rung);
}

bool ShapeChooser::StartSweep(int64_t now) {
  mode_ = Mode::kSweep;
  lastSweep_ = now;
  std::fill(tried_, tried_ + rungs_, false);
  tried_[home_] = true;  // measured just now
  return TryNext(now);
}

bool ShapeChooser::TryNext(int64_t now) {
  // The fewest threads first: the one-thread frame's rate is the surest on a busy machine, and
  // what it sets lets the trials far behind it end early.
  for (int k = rungs_ - 1; k >= 0; --k)
    if (!tried_[k]) return Take(k);
  // Every rung tried: the fastest of those clearly faster than the one kept, else the kept one.
  int best = home_;
  for (int k = 0; k < rungs_; ++k)
    if (rate_[k] > rate_[best] && rate_[k] >= kBetter * rate_[home_]) best = k;
  mode_ = Mode::kHome;
  const bool sameHome = best == home_;
  home_ = best;
  homeRate_ = homeBest_ = rate_[best];
  slowLooks_ = 0;
  if (best == 0 && sameHome) {
    nextSweep_ = now + sweepGap_;
    sweepGap_ = std::min(2 * sweepGap_, kLongestSweepGap);
  } else {
    sweepGap_ = kFirstSweepGap;
    nextSweep_ = now + (best == 0 ? sweepGap_ : kLongestSweepGap);
  }
  climbGap_ = kFirstClimbGap;
  climbTo_ = best - 1;
  nextClimb_ = now + climbGap_;
  return Take(best);
}

uint32_t ShapeChooser::LookEvery() const {
  // About every kLookSpan of frames at the rate last seen: often enough that a slow rung's trial
  // ends on time, rarely enough that a fast one pays nothing for the clock.
  const double frames = lookRate_ * (static_cast<double>(kLookSpan) * 1e-9);
  if (!settled_ || !(frames >= 1)) return 1;
  return static_cast<uint32_t>(std::min(frames, double{kMostFramesALook}));
}

bool ShapeChooser::Take(int rung) {
  if (rung == rung_) return false;
  rung_ = rung;
  return true;
}

}  // namespace helix16
