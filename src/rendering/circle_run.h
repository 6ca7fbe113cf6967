// A run of circles with its safe points: the circles' count and the surface's change mark held
// back between the safe points where a handler or a hook could look (plot.h draws the plots'
// circles through it).
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

// circlesDrawn moved on by the circles counted, and the surface marked changed if any was drawn.
[[gnu::always_inline]] inline void PublishCircles(uint32_t circles, bool drawn) {
  if (circles != 0) circlesDrawn = CountedUpBy(circlesDrawn, circles);
  if (drawn) platform::surface.Changed();
}
// The same, off the run's path: where a circle run gives up what it holds back.
[[gnu::cold, gnu::noinline]] void ReleaseCircles(uint32_t circles, bool drawn);

// The safe points of a run of circles, with the circles' count and the surface's change mark
// held back until a handler or a hook could look: at a safe point that takes its slow path,
// before a circle that is drawn the long way (which can fail), and where the run settles. In
// between, only the handlers and the hooks read circlesDrawn, and a screen that looks meanwhile
// finds the pixels drawn so far and looks again at the change. Nothing is held in the object
// itself when an exception can leave the run, so it needs no destructor, and its counts stay in
// registers. kTally: whether the run's safe points are tallied (platform::RunTally).
template <platform::RunTally kTally>
class CircleRunOf {
 public:
  void Owe() { run_.Owe(); }
  void OweIf(bool reached) { run_.OweIf(reached); }
  void Owe(int n) { run_.Owe(n); }
  // The owed safe points and this one, before touching shared state (the release inlined too).
  [[gnu::always_inline]] void Pass() {
    run_.Pass([this]() HELIX16_RUN_INLINE { Release(); });
  }
  // The owed ones, where the work ends; nothing is held back after it.
  HELIX16_RUN_INLINE void Settle() {
    PublishCircles(circles_, drawn_);
    circles_ = 0;
    drawn_ = false;
    run_.Settle();
  }
  // circlesDrawn moved on by one.
  void Count() { ++circles_; }
  // The circle at its spot when the spot stands, and true; otherwise false, with nothing held
  // back: the caller then draws the circle by DrawCircleAt.
  [[gnu::always_inline]] bool DrawInRun(platform::CircleSpot spot, int attribute) {
    if (platform::surface.DrawCircleInRun(spot, attribute)) [[likely]] {
      drawn_ = true;
      return true;
    }
    Release();
    return false;
  }
  // The circle, at its spot or by longWay() (DrawCircleAt) when the spot does not stand.
  template <typename LongWay>
  [[gnu::always_inline]] void Draw(platform::CircleSpot spot, int attribute, LongWay&& longWay) {
    if (!DrawInRun(spot, attribute)) [[unlikely]]
      longWay();
  }

 private:
  [[gnu::always_inline]] void Release() {
    if ((circles_ != 0) | drawn_) ReleaseCircles(circles_, drawn_);
    circles_ = 0;
    drawn_ = false;
  }

  platform::SafePointRun<kTally> run_;
  uint32_t circles_ = 0;
  bool drawn_ = false;
};
using CircleRun = CircleRunOf<platform::RunTally::kCounted>;

}  // namespace helix16
