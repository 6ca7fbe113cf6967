// The program's entry: takes a screen (a desktop window, else the terminal), runs the system on a
// thread of its own and the screen on this one, and gives the screen back on every way out.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace {

using namespace helix16::platform;

Screen* activeScreen = nullptr;  // for the crash handler
std::atomic<int> stopSignal{0};  // SIGINT, SIGTERM or SIGHUP from outside
std::atomic<bool> quitRequested{false};
std::atomic<bool> systemEnded{false};

class Host final : public ScreenHost {
 public:
  bool Ended() const override {
    return systemEnded.load() || stopSignal.load() != 0 || quitRequested.load();
  }
  void QuitRequested() override { quitRequested.store(true); }
};

// A crash: put the screen back with what is safe in a signal handler, then die by the signal.
void OnCrash(int signal) {
  if (activeScreen != nullptr) activeScreen->EmergencyRestore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::unique_ptr<Screen> OpenScreen(std::string* tried) {
  using Maker = std::unique_ptr<Screen> (*)();
  for (Maker make : {Maker{MakeWindowScreen}, Maker{MakeTerminalScreen}}) {
    std::unique_ptr<Screen> screen = make();
    if (screen == nullptr) continue;
    std::string reason;
    if (screen->Open(&reason)) return screen;
    *tried += std::string(tried->empty() ? "" : "; ") + screen->Name() + ": " + reason;
  }
  return nullptr;
}

}  // namespace

int main() {
  // The ending signals are taken by a thread of their own, so every thread can be stopped
  // cleanly and the screen restored before the process ends by the same signal.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  std::string tried;
  std::unique_ptr<Screen> screen = OpenScreen(&tried);
  if (screen == nullptr) {
    std::fprintf(stderr, "helix16: no screen to run on (%s)\n",
                 tried.empty() ? "no window or terminal screen was built in" : tried.c_str());
    return kFatalExitStatus;
  }
  activeScreen = screen.get();
  // Crashes, and the other signals whose default is to end the process: restore, then die by them.
  for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGQUIT, SIGUSR1,
                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
    std::signal(crash, OnCrash);

  std::thread signalWaiter([&ending] {
    int signal = 0;
    if (sigwait(&ending, &signal) == 0) stopSignal.store(signal);
  });
  signalWaiter.detach();

  keyboard.SetInteractive(true);
  pace.EnableKeys(true);  // a user may choose the pace once the animation runs
  ClockThread clock(events);
  events.SetTimerDriver(&clock);
  std::atomic<int> status{0};
  std::thread system([&status, &screen] {
    status.store(RunSystem());
    systemEnded.store(true);
    screen->Wake();  // the screen gives the display back at once
  });

  Host host;
  screen->Run(host);
  screen->Close();
  activeScreen = nullptr;

  if (int signal = stopSignal.load(); signal != 0 && !systemEnded.load()) {
    // Die by the signal, as the caller expects.
    std::signal(signal, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
  }
  if (quitRequested.load() && !systemEnded.load()) {
    // The window was closed or the terminal interrupted: end as F10 does. The system thread may
    // be anywhere, even waiting for a key, so the process ends without waiting for it.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  system.join();
  clock.Stop();
  if (runStatus.fatal) std::fprintf(stderr, "helix16: %s\n", runStatus.fatalMessage.c_str());
  return status.load();
}
