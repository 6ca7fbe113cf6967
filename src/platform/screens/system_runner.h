// Running the system beside a screen: the system on a thread of its own, the timer's clock, and
// the screen's loop on the calling thread (the display thread), with the ways out: the system's
// end, a quit asked for on the screen, the ending signals and crashes. The program, the benchmark
// and the replay tool each run the system through it.
#pragma once

#include <optional>

#include "platform/events.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace helix16::platform {

struct RunnerOptions {
  // The source of timer periods; null: the real clock.
  TimerDriver* timer = nullptr;
  // Someone can press keys: a fatal failure waits for one.
  bool interactive = false;
  // SIGINT, SIGTERM and SIGHUP stop the run, and the process then dies by the signal; a crash
  // signal puts the screen back before the process dies by it. The ending signals are blocked
  // from the runner's construction on, so construct it before anything starts a thread.
  bool takeSignals = false;
  // A quit asked for on the screen (the window closed, Ctrl+C in the terminal) ends the process at
  // once with status 0, wherever the system is (it may be waiting for a key); otherwise it
  // presses F10 and the run waits for the system to end.
  bool quitEndsProcess = true;
  // Called on the system thread before the system starts and after it has ended.
  void (*systemStarting)(void* context) = nullptr;
  void (*systemEnded)(void* context) = nullptr;
  void* context = nullptr;
};

class SystemRunner {
 public:
  explicit SystemRunner(const RunnerOptions& options);
  SystemRunner(const SystemRunner&) = delete;
  SystemRunner& operator=(const SystemRunner&) = delete;

  // Runs the system with `entry` on a thread of its own and the open screen's loop on this one,
  // until the system ends or the screen's loop returns, then closes the screen. Returns the
  // system's exit status; or nothing when the screen's loop returned while the system still runs:
  // the system thread is then left where it is, and the caller ends the process (std::_Exit).
  std::optional<int> Run(Entry entry, Screen& screen);

 private:
  RunnerOptions options_;
};

}  // namespace helix16::platform
