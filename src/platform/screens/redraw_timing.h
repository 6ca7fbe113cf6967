// When a screen redraws: at most once a period, and only when there is something new to show. A
// redraw made late moves the next one on from its own moment rather than catching up on the ones
// missed while the screen was busy; a turn with nothing new looks again a whole period later.
// Shared by the window and the terminal; no clock is read here, so it is tested without one.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace helix16::platform {

class RedrawTiming {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RedrawTiming(Clock::time_point start) : next_(start) {}

  // Whether the next redraw may be made now.
  bool Due(Clock::time_point now) const { return now >= next_; }
  // When it may be made: what the screen's wait for input waits until.
  Clock::time_point Next() const { return next_; }
  // Whether the surface at `generation` differs from the one last drawn.
  bool Changed(uint64_t generation) const { return generation != drawn_; }

  // A redraw of the surface at `generation`, made at `now` when it was due.
  void Drew(uint64_t generation, Clock::time_point now, Clock::duration period) {
    drawn_ = generation;
    next_ = std::max(next_ + period, now);
  }
  // Due, but nothing new to show.
  void Skipped(Clock::time_point now, Clock::duration period) { next_ = now + period; }

 private:
  Clock::time_point next_;
  uint64_t drawn_ = 0;  // the surface's generation at the last redraw
};

// About 60 presentations a second: the window's, and the terminal's pictures in real pixels.
inline constexpr RedrawTiming::Clock::duration kPresentPeriod = std::chrono::microseconds(16667);

}  // namespace helix16::platform
