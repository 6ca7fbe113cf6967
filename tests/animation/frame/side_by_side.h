// Two runs side by side, the frames' threads in this process against the one-thread frame step in
// a child: what a frame leaves that anyone could see, sent down a pipe after every frame and
// compared bit for bit.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "plain_rules.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16::testing {

// What the handlers found when they last ran: the counters and the screen as they saw them.
struct HandlerLook {
  uint64_t handlers = 0;
  double framesDrawn = 0, circlesDrawn = 0;
  uint64_t pixels = 0;  // a hash of the screen
};
inline HandlerLook lastLook;

inline uint64_t ScreenHash() {
  static std::vector<uint8_t> screen(platform::kWidth * platform::kHeight);
  platform::surface.CopyPixels(screen.data());
  uint64_t hash = 1469598103934665603u;
  for (size_t k = 0; k < screen.size(); k += 8) {
    uint64_t word;
    std::memcpy(&word, &screen[k], 8);
    hash = (hash ^ word) * 1099511628211u;
  }
  return hash;
}

// The statistics handlers, looking first.
inline void Look() {
  lastLook = {lastLook.handlers + 1, framesDrawn, circlesDrawn, ScreenHash()};
}
inline void LookingStatsTick() {
  Look();
  StatsTick();
}
inline void LookingToggleStats() {
  Look();
  ToggleStats();
}

// The safe points a hook has counted, where one watches every safe point.
inline uint64_t safePointsPassed = 0;
inline void CountSafePoint(void*) {
  ++safePointsPassed;
}

// F9 that also sets the window anew, one of two of the same shape in turn: the spots found under
// the window before no longer stand, and every circle after it is drawn the long way. From the
// first such F9 on, every frame is made on the system thread, with its safe points where they
// stand.
inline bool windowMoved = false;
inline bool windowAway = false;
inline void ToggleStatsAndMoveWindow() {
  LookingToggleStats();
  windowMoved = true;
  windowAway = !windowAway;
  if (windowAway)
    platform::surface.SetWindow(-300, -250, 339, 229);
  else
    platform::surface.SetWindow(kProgramWindow);
}

// What a frame leaves that anyone could see.
struct Snapshot {
  double framesDrawn, circlesDrawn, fps, pps;
  float elapsedSeconds, statsVisible;
  uint64_t safePoints;
  uint64_t pixels;  // a hash of the screen
  HandlerLook look;
  ParticleStore store;
};

// `safePoints`: those a hook has counted, where one watches.
inline Snapshot Take(uint64_t safePoints) {
  Snapshot s;
  std::memset(static_cast<void*>(&s), 0,
              sizeof s);  // the padding too: snapshots are compared whole
  s.framesDrawn = framesDrawn;
  s.circlesDrawn = circlesDrawn;
  s.fps = fps;
  s.pps = pps;
  s.elapsedSeconds = elapsedSeconds;
  s.statsVisible = statsVisible;
  s.safePoints = safePoints;
  s.pixels = ScreenHash();
  s.look = lastLook;
  s.store = particles;
  return s;
}

// A fresh system whose statistics handlers look first, for frames side by side; the frames'
// threads as the program chooses them again afterwards.
class SideBySideFixture : public SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    lastLook = {};
    safePointsPassed = 0;
    windowMoved = windowAway = false;
    platform::events.SetTimerHandler(1, LookingStatsTick);
    platform::events.EnableTimer();
    platform::events.SetKeyHandler(9, LookingToggleStats);
    platform::events.EnableKey(9);
  }
  void TearDown() override {
    SetFrameWorkers(-1);
    SetFrameBands(-1);
    SystemFixture::TearDown();
  }

  static void Start(float count) {
    pointsPerColor = count;
    InitParticles();
  }
  // A hook on every safe point, as the replay tool has, counting them.
  static void WatchEverySafePoint() { platform::events.SetSafePointHook(CountSafePoint, nullptr); }
  // F9 sets the window anew too (ToggleStatsAndMoveWindow).
  static void MoveWindowOnF9() { platform::events.SetKeyHandler(9, ToggleStatsAndMoveWindow); }

  // The events before a frame: ticks, whose handler prints over the picture once F9 has shown
  // the statistics, and F9, which hides them again and clears the screen.
  static void Signals(int frame) {
    if (frame % 97 == 0) platform::events.SignalTimer();
    if (frame % 301 == 0) platform::events.SignalKey(9);
  }
  // A frame of the one-thread run, with the signals that come before it handled inside it, or,
  // where the run beside it stores the frame's circles in bands while nothing watches, at its
  // end, which a safe point there stands for.
  static void OneThreadFrame(int frame, bool signalsInside);
  // What a handler would find after a frame of the engine: the bands caught up, as before any
  // safe point's handler, and the store from the workers' copies.
  template <typename Engine>
  static void AsAHandlerFindsIt(Engine& frames) {
    platform::events.CatchUp();
    frames.BringStoreUpToDate();
  }
  // What a frame leaves, with the safe points the hook has counted.
  static Snapshot TakeCounted();
};

inline void SideBySideFixture::OneThreadFrame(int frame, bool signalsInside) {
  if (signalsInside) Signals(frame);
  FrameStep();
  if (!signalsInside) {
    Signals(frame);
    for (int k = 0; k < platform::kEventCount; ++k) platform::events.SafePoint();
  }
}

inline Snapshot SideBySideFixture::TakeCounted() {
  return Take(safePointsPassed);
}

inline std::string Difference(const Snapshot& mine, const Snapshot& theirs) {
  if (mine.framesDrawn != theirs.framesDrawn || mine.circlesDrawn != theirs.circlesDrawn)
    return "counters " + std::to_string(mine.framesDrawn) + ", " +
           std::to_string(mine.circlesDrawn) + " instead of " + std::to_string(theirs.framesDrawn) +
           ", " + std::to_string(theirs.circlesDrawn);
  if (mine.safePoints != theirs.safePoints)
    return std::to_string(mine.safePoints) + " safe points instead of " +
           std::to_string(theirs.safePoints);
  if (std::string differs = reference::StoreDifference(mine.store, theirs.store); !differs.empty())
    return differs;
  if (mine.pixels != theirs.pixels) return "screen";
  if (std::memcmp(&mine.look, &theirs.look, sizeof mine.look) != 0)
    return "what handler " + std::to_string(mine.look.handlers) + " found";
  if (std::memcmp(&mine, &theirs, sizeof mine) != 0) return "statistics";
  return "";
}

inline bool ReadWhole(int fd, void* to, size_t n) {
  char* p = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

inline bool WriteWhole(int fd, const void* from, size_t n) {
  const char* p = static_cast<const char*>(from);
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// `frames` frames side by side: in a child forked first, each made by reference(frame); here by
// mine(compare), which makes its frames and calls compare(frame) after each, stopping when it
// gives false. take() is what a frame leaves, in both. Gives the first difference, or "", and
// the frame it was found at. The child is forked before mine starts any thread.
template <typename Reference, typename Mine, typename TakeFn>
std::string SideBySide(int frames, Reference&& reference, Mine&& mine, TakeFn&& take, int* at) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {  // the one-thread frame step
    close(pipeEnds[0]);
    for (int frame = 1; frame <= frames; ++frame) {
      reference(frame);
      const Snapshot s = take();
      if (!WriteWhole(pipeEnds[1], &s, sizeof s)) _exit(1);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string difference;
  *at = 0;
  mine([&](int frame) {
    *at = frame;
    const Snapshot ours = take();
    Snapshot theirs;
    difference = ReadWhole(pipeEnds[0], &theirs, sizeof theirs) ? Difference(ours, theirs)
                                                                : "the one-thread run ended early";
    return difference.empty();
  });
  close(pipeEnds[0]);
  int status = 0;
  if (!difference.empty()) kill(child, SIGKILL);
  waitpid(child, &status, 0);
  if (difference.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    difference = "the one-thread run failed";
  return difference;
}

// A run's name for a test: "Count", the count with '_' for its point, "Workers" and how many,
// then `more` and each mark that holds.
inline std::string RunName(float count, int workers, const std::string& more,
                           std::initializer_list<std::pair<bool, const char*>> marks) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", count);
  std::string name = std::string("Count") + text + "Workers" + std::to_string(workers) + more;
  for (char& ch : name)
    if (ch == '.') ch = '_';
  for (const auto& [holds, mark] : marks)
    if (holds) name += mark;
  return name;
}

// The threads of this process.
inline int Threads() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

}  // namespace helix16::testing
