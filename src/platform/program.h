// Program end, fatal failures and the platform's start. The system's code runs on one thread of
// its own; program end unwinds that thread to its top, where the program (or the replay tool)
// picks up the exit status.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/events.h"

namespace helix16::platform {

// Thrown to leave the system thread; carries the exit status.
struct ProgramExit {
  int status;
};

// Thrown by the pace to stop a run after the frames it was asked for (Pace::StopAfter): the
// system thread unwinds to its top as at program end, which ends the frames (their store is
// brought up to date), but nothing else of the end happens: the screen, the counters and the
// events stay as the frames left them, and the run has not ended.
struct RunStopped {};

// What the replay tool and the benchmark read about the run.
struct RunStatus {
  std::atomic<bool> ended{false};
  std::atomic<bool> mainLoopStarted{false};
  std::atomic<uint64_t> framesCompleted{0};  // passes of the main loop that returned
  std::string fatalMessage;                  // empty unless a fatal failure ended the run
  bool fatal = false;
};
extern RunStatus runStatus;

// Counts one completed pass of the main loop. The system thread is the only writer, so a plain
// load and store suffice; readers on other threads see a recent value. A safe-point hook that
// waits for a frame is called at the next safe point.
inline void FrameCompleted() {
  runStatus.framesCompleted.store(runStatus.framesCompleted.load(std::memory_order_relaxed) + 1,
                                  std::memory_order_relaxed);
  events.CallHookFrom(0);
}

// Safe points passed since the program was loaded, hook or none: the tally and one for the top of
// every completed pass. Exact between passes (where the benchmark stops a run of so many frames),
// where it equals the hook's count.
inline uint64_t SafePointsPassed() {
  return events.SafePointsTallied() + runStatus.framesCompleted.load(std::memory_order_relaxed);
}

// Before the system's first step: surface, events and keyboard to their state at start.
void InitPlatform();

// Ends the program: no further dispatch, the surface back to text mode (cleared, default
// palette), timer and keys released, exit status 0.
[[noreturn]] void EndProgram();

// A failing platform operation: the message on a new line, "Hit any key to return to system" on
// the next, a wait for a key where one can be pressed, then the end with a non-zero status.
[[noreturn]] void Fatal(std::string_view message);

inline constexpr int kFatalExitStatus = 1;

// The program's entry: the start-up and the main loop. It never returns: program end and fatal
// failures unwind out of it.
using Entry = void (*)();

// Runs the system on the calling thread: the platform's start, then the entry, until the program
// ends (its exit status) or the run is stopped (0).
int RunSystem(Entry entry);

}  // namespace helix16::platform
