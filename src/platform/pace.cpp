// The pace of the main loop: the ladder the keys climb, the drift-free schedule, and the wait at
// the top of a pass, which sleeps in short slices so that a signalled event is passed to the
// safe point within a few milliseconds. Relies on events.h (the safe point, whether anything is
// signalled) and on program.h (whether the main loop runs yet).
#include "platform/pace.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/events.h"
#include "platform/program.h"

namespace helix16::platform {

Pace pace;

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
// The longest sleep of the wait: how soon a signal or a new choice is noticed.
constexpr int64_t kSleepSlice = 2'000'000;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void PaceLadder::Slower() {
  if (paused_) return;
  if (rung_ == kPausedRung - 1)
    paused_ = true;
  else
    ++rung_;
}

void PaceLadder::Faster() {
  if (paused_)
    paused_ = false;
  else if (rung_ > kUnpacedRung)
    --rung_;
}

void PaceLadder::TogglePause() {
  paused_ = !paused_;
}

std::string PaceTitle(int rung) {
  if (rung == kUnpacedRung) return "helix16";
  if (rung == kPausedRung) return "helix16 - paused";
  return "helix16 - " + std::to_string(kPaceRates[rung]) + " frames/s";
}

void PaceSchedule::Start(int rate, int64_t now) {
  start_ = now;
  frames_ = 0;
  rate_ = rate;
}

int64_t PaceSchedule::MomentOf(int64_t frame) const {
  // Whole seconds and the rest apart: exact, and far from overflowing for any run's length.
  return start_ + frame / rate_ * kNanosecondsPerSecond +
         frame % rate_ * kNanosecondsPerSecond / rate_;
}

bool Pace::Key(int key) {
  if (!keysEnabled_.load(std::memory_order_relaxed) ||
      !runStatus.mainLoopStarted.load(std::memory_order_relaxed) ||
      runStatus.ended.load(std::memory_order_relaxed))
    return false;
  const int before = ladder_.Rung();
  switch (key) {
    case '-':
      ladder_.Slower();
      break;
    case '+':
    case '=':
      ladder_.Faster();
      break;
    case ' ':
      ladder_.TogglePause();
      break;
    default:
      return false;
  }
  if (ladder_.Rung() != before) Publish(ladder_.Rung());
  return true;
}

void Pace::Publish(int rung) {
  ++changes_;
  const uint32_t setting =
      rung == kUnpacedRung ? 0 : (changes_ << 8 & kChangesMask) | static_cast<uint32_t>(rung);
  setting_.store(setting | stop_, std::memory_order_relaxed);
}

void Pace::StopAfter(uint64_t frames) {
  stopAfter_ = frames;
  stop_ = kStopBit;
  setting_.fetch_or(kStopBit, std::memory_order_relaxed);
}

PaceAction Pace::Decide(int64_t now, bool eventWaiting, int64_t* sleepUntil) {
  const uint32_t setting = setting_.load(std::memory_order_relaxed);
  const int rung = RungOf(setting);
  if (setting != seen_) {
    seen_ = setting;
    if (rung != kUnpacedRung && rung != kPausedRung) schedule_.Start(kPaceRates[rung], now);
  }
  if (rung == kUnpacedRung) return PaceAction::kBeginFrame;
  if (eventWaiting) return PaceAction::kPassSafePoint;
  *sleepUntil = now + kSleepSlice;
  if (rung == kPausedRung) return PaceAction::kSleep;
  const int64_t moment = schedule_.NextMoment();
  if (now >= moment) {
    schedule_.FrameBegun();
    return PaceAction::kBeginFrame;
  }
  *sleepUntil = std::min(moment, *sleepUntil);
  return PaceAction::kSleep;
}

void Pace::AwaitSlow() {
  if (stop_ != 0) {
    if (runStatus.framesCompleted.load(std::memory_order_relaxed) >= stopAfter_) throw RunStopped{};
    if (setting_.load(std::memory_order_relaxed) == kStopBit) return;  // unpaced: no clock read
  }
  // What the frames so far left to other threads is finished before the loop waits.
  events.CatchUp();
  for (;;) {
    int64_t until = 0;
    switch (Decide(Now(), !events.Idle(), &until)) {
      case PaceAction::kBeginFrame:
        return;
      case PaceAction::kPassSafePoint:
        SafePoint();
        break;
      case PaceAction::kSleep:
#if defined(HELIX16_WEB_PAGE)
        WebSleep(until - Now());
#else
        std::this_thread::sleep_for(std::chrono::nanoseconds(until - Now()));
#endif
        break;
    }
  }
}

void Pace::Reset() {
  setting_.store(0, std::memory_order_relaxed);
  keysEnabled_.store(false, std::memory_order_relaxed);
  changes_ = 0;
  ladder_ = PaceLadder{};
  seen_ = 0;
  schedule_ = PaceSchedule{};
  stop_ = 0;
  stopAfter_ = 0;
}

}  // namespace helix16::platform
