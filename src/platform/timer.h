// The real clock: marks the end of every timer period on a thread of its own. Periods are counted
// in PC-clock ticks (1193182 / 65536 a second) from the moment the timer is enabled; period k
// ends at a fixed time k * period after that moment, so no drift accumulates.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/events.h"

namespace helix16::platform {

inline constexpr int64_t kPitHz = 1193182;          // input clock of the PC timer
inline constexpr int64_t kPitTicksDivisor = 65536;  // one PC-clock tick = 65536 input cycles

// Nanoseconds from the start of counting to the end of period k of `ticks` PC-clock ticks.
int64_t PeriodEndNanoseconds(int64_t ticks, int64_t k);

class ClockThread final : public TimerDriver {
 public:
  explicit ClockThread(Events& events) : events_(events) {}
  ~ClockThread() override;
  void Start(int64_t ticks) override;
  void Stop() override;

 private:
  void Run(int64_t ticks, uint64_t generation);

  Events& events_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  std::chrono::steady_clock::time_point start_{};  // the moment of the latest Start
  uint64_t generation_ = 0;  // bumped by Start and Stop; a thread of an older one stops
};

}  // namespace helix16::platform
