// helix16-bench: measures the real program (the same start-up, handlers, frame step and
// platform as helix16) on a chosen screen, or the pace-setter, or the micro-benchmarks.
//
//   helix16-bench [--screen headless|window|terminal] [--count N] [--seconds S] [--threads N]
//   helix16-bench --pace [--count N] [--seconds S]
//   helix16-bench --limit [--count N] [--seconds S]   the program, the pace-setter and the limit
//                          (the same frames' circles replayed as bare stores), with the ratios
//   helix16-bench --micro [benchmark options]
//
// Prints one line: fps=<f> cps=<f> frames=<n> circles=<n> rss_kib=<n>, measured over wall time
// from the synchronising tick to the F10 that ends the run; --limit prints one such line for
// each of the three and then pace_ratio=<program / pace-setter> limit_fraction=<program / limit>.
// The program's line ends with workers=<n>, the threads that planned its frames ahead: the
// program's own choice, or --threads N (0: the one-thread frame step).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "animation/frame_workers.h"
#include "limit.h"
#include "pace.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "stats/stats.h"

namespace helix16::bench {

int RunMicro(int argc, char** argv);

#ifndef HELIX16_HAVE_BENCHMARK
int RunMicro(int, char**) {
  std::fprintf(stderr, "helix16-bench: built without the micro-benchmarks\n");
  return 2;
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace helix16::platform;

long PeakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The program's timer, with a stopwatch: period ends at the same drift-free times as the real
// clock's; the first one (the synchronising tick) is timed, and F9 is pressed right after it so
// that every later tick prints the overlay.
class TimedClock final : public TimerDriver {
 public:
  ~TimedClock() override { Stop(); }
  void Start(int64_t ticks) override {
    Stop();
    stop_ = false;
    thread_ = std::thread([this, ticks] {
      const auto start = Clock::now();
      std::unique_lock lock(mutex_);
      for (int64_t k = 1;; ++k) {
        const auto end = start + std::chrono::nanoseconds(PeriodEndNanoseconds(ticks, k));
        if (wake_.wait_until(lock, end, [this] { return stop_; })) return;
        if (k == 1) {
          firstTick_ = Clock::now();
          synced_.store(true);
        }
        events.SignalTimer();
        if (k == 1) keyboard.Press(kKeyF9);
      }
    });
  }
  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool Synced() const { return synced_.load(); }
  Clock::time_point FirstTick() const { return firstTick_; }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool stop_ = false;
  std::atomic<bool> synced_{false};
  Clock::time_point firstTick_;
};

std::atomic<bool> systemEnded{false};

class Host final : public ScreenHost {
 public:
  bool Ended() const override { return systemEnded.load(); }
  void QuitRequested() override { keyboard.Press(kKeyF10); }
};

void Report(double seconds, double frames, double circles, int workers = -1) {
  std::printf("fps=%.2f cps=%.2f frames=%.0f circles=%.0f rss_kib=%ld", frames / seconds,
              circles / seconds, frames, circles, PeakResidentKib());
  if (workers >= 0) std::printf(" workers=%d", workers);
  std::printf("\n");
}

struct Rate {
  double fps = 0;
  bool ok = false;
};
Rate lastProgramRate;

int RunProgramBench(const std::string& screenName, const std::string& count, double seconds) {
  std::unique_ptr<Screen> screen = screenName == "window"     ? MakeWindowScreen()
                                   : screenName == "terminal" ? MakeTerminalScreen()
                                                              : MakeHeadlessScreen();
  std::string reason = "not built in";
  if (screen == nullptr || !screen->Open(&reason)) {
    std::fprintf(stderr, "helix16-bench: cannot open the %s screen: %s\n", screenName.c_str(),
                 reason.c_str());
    return 1;
  }
  for (char c : count) keyboard.Queue(static_cast<unsigned char>(c));
  keyboard.Queue(kKeyEnter);

  TimedClock clock;
  events.SetTimerDriver(&clock);
  std::thread system([] {
    RunSystem();
    systemEnded.store(true);
  });
  Clock::time_point end;
  std::thread stopwatch([&] {
    while (!clock.Synced() && !systemEnded.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_until(clock.FirstTick() + std::chrono::duration<double>(seconds));
    end = Clock::now();
    keyboard.Press(kKeyF10);
  });
  Host host;
  screen->Run(host);
  stopwatch.join();
  system.join();
  screen->Close();
  clock.Stop();
  if (runStatus.fatal) {
    std::fprintf(stderr, "helix16-bench: %s\n", runStatus.fatalMessage.c_str());
    return 1;
  }
  // Both counters were zeroed by the synchronising tick; the system thread has ended.
  const double elapsed = std::chrono::duration<double>(end - clock.FirstTick()).count();
  Report(elapsed, framesDrawn, circlesDrawn,
         FrameWorkersFor(std::strtof(count.c_str(), nullptr)));
  lastProgramRate = {framesDrawn / elapsed, true};
  return 0;
}

// The program, the pace-setter and the limit one after another, and the program's rate beside
// each of the other two.
int RunLimitBench(const std::string& count, double seconds) {
  const int status = RunProgramBench("headless", count, seconds);
  if (status != 0 || !lastProgramRate.ok) return status;
  const float points = std::strtof(count.c_str(), nullptr);
  const PaceResult pace = RunPace(points, seconds);
  Report(pace.seconds, static_cast<double>(pace.frames), static_cast<double>(pace.circles));
  const LimitResult limit = RunLimit(points, seconds);
  Report(limit.seconds, static_cast<double>(limit.frames), static_cast<double>(limit.circles));
  const double paceFps = static_cast<double>(pace.frames) / pace.seconds;
  const double limitFps = static_cast<double>(limit.frames) / limit.seconds;
  std::printf("pace_ratio=%.2f limit_fraction=%.2f\n", lastProgramRate.fps / paceFps,
              lastProgramRate.fps / limitFps);
  return 0;
}

}  // namespace
}  // namespace helix16::bench

int main(int argc, char** argv) {
  std::string screen = "headless";
  std::string count = "100";
  double seconds = 5;
  bool pace = false;
  bool limit = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "helix16-bench: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--micro") return helix16::bench::RunMicro(argc - i, argv + i);
    if (arg == "--screen")
      screen = value();
    else if (arg == "--count")
      count = value();
    else if (arg == "--seconds")
      seconds = std::strtod(value().c_str(), nullptr);
    else if (arg == "--threads")
      helix16::SetFrameWorkers(std::atoi(value().c_str()));
    else if (arg == "--pace")
      pace = true;
    else if (arg == "--limit")
      limit = true;
    else {
      std::fprintf(stderr,
                   "usage: helix16-bench [--screen headless|window|terminal] [--count N] "
                   "[--seconds S] [--threads N] [--pace | --limit] | --micro [benchmark "
                   "options]\n");
      return 2;
    }
  }
  if (pace) {
    const auto result = helix16::bench::RunPace(std::strtof(count.c_str(), nullptr), seconds);
    helix16::bench::Report(result.seconds, static_cast<double>(result.frames),
                           static_cast<double>(result.circles));
    return 0;
  }
  if (limit) return helix16::bench::RunLimitBench(count, seconds);
  return helix16::bench::RunProgramBench(screen, count, seconds);
}
