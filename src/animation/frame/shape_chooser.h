// The crew's shape while the frames run: how many planners and bands make them, chosen by
// measuring. Every frame needs every planner's part and every band's puts, so a thread that the
// kernel has taken off its core (other programs want the cores) stops every frame until it is back
// on one: a time slice is milliseconds, a frame microseconds. The shapes that the run may take
// form a ladder, most threads first and the one-thread frame last; the chooser tries them in short
// trials, keeps the fastest, sheds threads when its frames slow down and takes them back when the
// cores free up. Which shape makes a frame changes nothing that anyone sees (shape_chooser.cpp).
#pragma once

#include <cstdint>

namespace helix16 {

// The threads of a crew: planners (0: the one-thread frame) and bands (0: the commit on the
// system thread).
struct CrewShape {
  int workers = 0, bands = 0;
  bool operator==(const CrewShape&) const = default;
};

// The shapes a run of `count` points a colour with `cores` cores may take, most threads first: the
// own choice for the cores, the choices for fewer cores, the commit without bands, and the
// one-thread frame last; each shape once.
struct ShapeLadder {
  static constexpr int kMostRungs = 8;
  CrewShape rung[kMostRungs];
  int rungs = 0;
};
ShapeLadder ShapesFor(float count, int cores);

// Which rung of a ladder makes the frames, decided from looks at a steady clock every so many
// frames. No clock or threads of its own: the frame engine looks, and reshapes its crew when told.
class ShapeChooser {
 public:
  // Nanoseconds.
  static constexpr int64_t kSettle = 2'000'000;             // after a reshape: not measured
  static constexpr int64_t kTrialStretch = 2'000'000;       // a trial of a rung
  static constexpr int64_t kLongTrialStretch = 10'000'000;  // one that comes near
  static constexpr int64_t kHomeStretch = 8'000'000;        // a look at the rung kept
  static constexpr int64_t kLookSpan = 250'000;             // between looks, about
  static constexpr uint32_t kMostFramesALook = 64;
  // The rung above the one kept is tried again after this, twice as long after each loss.
  static constexpr int64_t kFirstClimbGap = 100'000'000, kLongestClimbGap = 800'000'000;
  static constexpr int64_t kFirstSweepGap = 1'000'000'000;
  static constexpr int64_t kLongestSweepGap = 4'000'000'000;
  static constexpr int64_t kLeastSweepGap = 250'000'000;  // between sweeps a slow-down starts
  // A trial's rung is kept when it is this much faster than the rung kept. A trial is judged as
  // it settles when it is kHopeless of the rate it is up against or less, and measured longer
  // when its first stretch comes kNear to it. The rung kept has slowed down when kSlowLooks of its
  // looks in a row are kDistress of its best of late or less (the best fading by kBestFades a
  // look).
  static constexpr double kBetter = 1.03, kHopeless = 0.35, kNear = 0.7;
  static constexpr double kDistress = 0.5, kBestFades = 0.98;
  static constexpr int kSlowLooks = 3;

  // Starts on rung 0, with a sweep of every rung.
  ShapeChooser(int rungs, int64_t now);

  // `frames` frames made since the last look, which ends at `now`; `steady`: the frames ran
  // unpaced and unwatched since then (other time is not measured). True when the frames are to
  // take another rung, Rung(), from the next frame on; Started() follows once it has been taken.
  bool Look(int64_t now, uint32_t frames, bool steady);
  void Started(int64_t now);

  // The frames to make before the next look.
  uint32_t LookEvery() const;
  int Rung() const { return rung_; }
  int Home() const { return home_; }
  bool Trying() const { return mode_ != Mode::kHome; }

 private:
  enum class Mode : uint8_t { kSweep, kClimb, kHome };
  bool Decide(int64_t now, double rate);
  bool TryNext(int64_t now);  // the sweep's next rung, or its end
  bool Take(int rung);
  bool Climb(int rung);
  bool StartSweep(int64_t now);
  double Against() const;  // the rate a trial is up against

  int rungs_;
  int rung_ = 0, home_ = 0;
  Mode mode_ = Mode::kSweep;
  double rate_[ShapeLadder::kMostRungs] = {};
  bool tried_[ShapeLadder::kMostRungs] = {};
  double homeRate_ = 0, homeBest_ = 0;
  double lookRate_ = 0;  // the latest rate seen, for the looks' spacing
  int slowLooks_ = 0;
  // The stretch measured now: from stretchStart_, stretchFrames_ frames; settling until settled_.
  int64_t stretchStart_ = 0;
  uint64_t stretchFrames_ = 0;
  bool settled_ = false;
  bool longTrial_ = false;  // the trial's stretch is measured longer
  int64_t nextSweep_ = 0, sweepGap_ = kFirstSweepGap, lastSweep_ = 0;
  int64_t nextClimb_ = 0, climbGap_ = kFirstClimbGap;
  int climbTo_ = 0;  // the rung the next climb tries
};

}  // namespace helix16
