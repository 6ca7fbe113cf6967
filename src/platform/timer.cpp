// The real clock: a thread that signals the timer event at the end of every period. Period ends
// are absolute times from the moment counting started, computed exactly from the PC clock's rate,
// so rounding never accumulates. Relies on events.h (SignalTimer) and the steady clock.
#include "platform/timer.h"

namespace helix16::platform {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

__extension__ using Wide = unsigned __int128;  // k * ticks * 65536e9 exceeds 64 bits within hours

}  // namespace

int64_t PeriodEndNanoseconds(int64_t ticks, int64_t k) {
  const Wide numerator = static_cast<Wide>(k) * static_cast<Wide>(ticks) *
                         static_cast<Wide>(kPitTicksDivisor) *
                         static_cast<Wide>(kNanosecondsPerSecond);
  const Wide denominator = static_cast<Wide>(kPitHz);
  // The numerator is even and half the denominator odd, so no quotient ends in exactly one half.
  return static_cast<int64_t>((numerator + denominator / 2) / denominator);
}

ClockThread::~ClockThread() {
  Stop();
}

void ClockThread::Start(int64_t ticks) {
  Stop();
  if (ticks <= 0) return;  // no period to count
  std::lock_guard lock(mutex_);
  start_ = std::chrono::steady_clock::now();
  thread_ = std::thread(&ClockThread::Run, this, ticks, generation_);
}

void ClockThread::Stop() {
  std::thread running;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    running = std::move(thread_);
  }
  wake_.notify_all();
  if (running.joinable()) running.join();
}

void ClockThread::Run(int64_t ticks, uint64_t generation) {
  std::unique_lock lock(mutex_);
  const auto start = start_;
  for (int64_t k = 1;; ++k) {
    const auto end = start + std::chrono::nanoseconds(PeriodEndNanoseconds(ticks, k));
    if (wake_.wait_until(lock, end, [&] { return generation_ != generation; })) return;
    events_.SignalTimer();
  }
}

}  // namespace helix16::platform
