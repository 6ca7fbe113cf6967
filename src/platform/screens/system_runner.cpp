// The system beside a screen. The ending signals are taken by a thread of their own, so every
// thread can be stopped cleanly and the screen given back before the process ends by the same
// signal; crash signals put the screen back with what is safe in a signal handler.
#include "platform/screens/system_runner.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/surface.h"
#include "platform/timer.h"

namespace helix16::platform {

namespace {

Screen* activeScreen = nullptr;  // for the crash handler
std::atomic<int> stopSignal{0};  // SIGINT, SIGTERM or SIGHUP from outside
std::atomic<bool> quitRequested{false};
std::atomic<bool> systemEnded{false};

sigset_t EndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  return ending;
}

// A crash: put the screen back, then die by the signal.
void OnCrash(int signal) {
  if (activeScreen != nullptr) activeScreen->EmergencyRestore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

class Host final : public ScreenHost {
 public:
  explicit Host(bool quitEndsProcess) : quitEndsProcess_(quitEndsProcess) {}
  bool Ended() const override {
    return systemEnded.load() || stopSignal.load() != 0 ||
           (quitEndsProcess_ && quitRequested.load());
  }
  void QuitRequested() override {
    quitRequested.store(true);
    if (!quitEndsProcess_) keyboard.Press(kKeyF10);
  }
  int PaceRung() const override { return pace.Rung(); }

 private:
  bool quitEndsProcess_;
};

}  // namespace

SystemRunner::SystemRunner(const RunnerOptions& options) : options_(options) {
  if (!options_.takeSignals) return;
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

std::optional<int> SystemRunner::Run(Entry entry, Screen& screen) {
  if (options_.takeSignals) {
    activeScreen = &screen;
    // Crashes, and the other signals whose default is to end the process: restore, then die.
    for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGQUIT, SIGUSR1,
                      SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
      std::signal(crash, OnCrash);
    std::thread signalWaiter([] {
      const sigset_t ending = EndingSignals();
      int signal = 0;
      if (sigwait(&ending, &signal) == 0) stopSignal.store(signal);
    });
    signalWaiter.detach();
  }

  keyboard.SetInteractive(options_.interactive);
  // Outlives a system thread that is left running.
  static ClockThread realClock(events);
  TimerDriver* timer = options_.timer != nullptr ? options_.timer : &realClock;
  events.SetTimerDriver(timer);
  std::atomic<int> status{0};
  std::thread system([this, entry, &status, &screen] {
    if (options_.systemStarting != nullptr) options_.systemStarting(options_.context);
    status.store(RunSystem(entry));
    systemEnded.store(true);
    if (options_.systemEnded != nullptr) options_.systemEnded(options_.context);
    screen.Wake();  // the screen gives the display back at once
  });

  Host host(options_.quitEndsProcess);
  screen.Run(host, surface, keyboard);
  screen.Close();
  activeScreen = nullptr;

  if (int signal = stopSignal.load(); signal != 0 && !systemEnded.load()) {
    // Die by the signal, as the caller expects.
    std::signal(signal, SIG_DFL);
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
  }
  if (!systemEnded.load()) {
    if (quitRequested.load() && options_.quitEndsProcess) {
      // End as F10 does. The system thread may be anywhere, even waiting for a key, so the
      // process ends without waiting for it.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    if (!quitRequested.load()) {
      system.detach();
      return std::nullopt;
    }
  }
  system.join();
  timer->Stop();
  return status.load();
}

}  // namespace helix16::platform
