// The pace of the main loop that a user may choose while the program runs. Unpaced (the start, and
// always in the replay tool and the benchmark) the loop runs as fast as the machine allows and the
// pace costs one relaxed load and a branch a frame. Once the user chooses a rate, the top of each
// main-loop pass waits for its frame's moment on a drift-free schedule (frame k at k / rate seconds
// from the choice); paused, no frame begins. While it waits it passes the safe point whenever an
// event is signalled or pending, so ticks, F9 and F10 are handled as they come. The keys are taken
// on the display thread, only once the main loop runs (at the prompt every key goes to the line
// editor).
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>

#if defined(HELIX16_WEB_PAGE)
#include "platform/web_page.h"
#endif

namespace helix16::platform {

// The ladder, fastest first: rung 0 is unpaced, rungs 1..9 these frames a second, the last
// rung paused.
inline constexpr int kPaceRates[] = {0, 10000, 3000, 1000, 300, 100, 60, 30, 10, 1};
inline constexpr int kUnpacedRung = 0;
inline constexpr int kPausedRung = static_cast<int>(std::size(kPaceRates));

// The steps of the ladder the keys take, without threads or time. `-` one rung slower (from 1
// frame a second to paused), `+` one faster (from paused back to the rung it was paused at),
// Space pauses and resumes there.
class PaceLadder {
 public:
  void Slower();
  void Faster();
  void TogglePause();
  int Rung() const { return paused_ ? kPausedRung : rung_; }

 private:
  int rung_ = kUnpacedRung;  // the rate, kept while paused
  bool paused_ = false;
};

// "helix16", "helix16 - 60 frames/s" or "helix16 - paused": what the window's title and the
// terminal's status line say.
std::string PaceTitle(int rung);

// When the frames of a chosen rate begin, in nanoseconds of a steady clock: frame k at the
// moment of the choice plus k / rate seconds, whole nanoseconds, so no error accumulates.
class PaceSchedule {
 public:
  void Start(int rate, int64_t now);
  int64_t MomentOf(int64_t frame) const;
  int64_t NextMoment() const { return MomentOf(frames_); }
  void FrameBegun() { ++frames_; }

 private:
  int64_t start_ = 0;
  int64_t frames_ = 0;  // frames begun since the choice
  int rate_ = 1;
};

// What the wait does next, decided from the chosen rung, the time and whether an event waits.
enum class PaceAction : uint8_t { kBeginFrame, kPassSafePoint, kSleep };

class Pace {
 public:
  // Display thread: a key press. True when it was a pace key and taken.
  bool Key(int key);
  // The program allows the keys (the replay tool and the benchmark never do). Fatal failures and
  // the program's end take them back, so the last keys reach the platform's wait for a key.
  void EnableKeys(bool enabled) { keysEnabled_.store(enabled, std::memory_order_relaxed); }
  // The rung chosen now; any thread.
  int Rung() const { return RungOf(setting_.load(std::memory_order_relaxed)); }

  // System thread, at the top of every main-loop pass.
  void AwaitFrame() {
#if defined(HELIX16_WEB_PAGE)
    WebFrameTop();
#endif
    if (setting_.load(std::memory_order_relaxed) != 0) [[unlikely]]
      AwaitSlow();
  }

  // Before the run: the main loop stops at the top of the pass after `frames` completed ones,
  // before its safe point, by RunStopped (the benchmark's runs of so many frames). The look costs
  // the passes nothing more: the setting the top of every pass reads says it.
  void StopAfter(uint64_t frames);

  // The wait's decision, exposed for tests: what to do now, and until when to sleep.
  PaceAction Decide(int64_t now, bool eventWaiting, int64_t* sleepUntil);

  // Back to unpaced with no keys, as at program load (tests).
  void Reset();

 private:
  static int RungOf(uint32_t setting) { return static_cast<int>(setting & 0xFF); }
  void AwaitSlow();
  void Publish(int rung);

  // 0 while unpaced and not to stop; otherwise the rung in the low byte, a count of changes above
  // it, so that every choice, also of the same rung again, restarts the schedule, and kStopBit
  // while a stop is asked for.
  static constexpr uint32_t kStopBit = 1u << 31;
  static constexpr uint32_t kChangesMask = kStopBit - 1;
  std::atomic<uint32_t> setting_{0};
  uint32_t stop_ = 0;       // kStopBit while a stop is asked for; set before the run
  uint64_t stopAfter_ = 0;  // the completed passes to stop after
  std::atomic<bool> keysEnabled_{false};
  uint32_t changes_ = 0;  // display thread
  PaceLadder ladder_;     // display thread
  uint32_t seen_ = 0;     // system thread: the setting the schedule was started for
  PaceSchedule schedule_;
};

extern Pace pace;

}  // namespace helix16::platform
