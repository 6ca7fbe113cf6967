// helix16-bench: measures the real program (the same start-up, handlers, frame step and
// platform as helix16) on a chosen screen, or the pace-setter, or the micro-benchmarks.
//
// Prints one line: fps=<f> cps=<f> frames=<n> circles=<n> rss_kib=<n> (frames and circles a
// second, the overlay's FPS and PPS), measured over wall time from the synchronising tick to the
// F10 that ends the run; --limit prints one such line for each of the program, the pace-setter and
// the limit (the same frames' circles replayed as bare stores), then
// pace_ratio=<program / pace-setter> limit_fraction=<program / limit>. Every option and value is
// checked before anything runs.
// The program's line ends with workers=<n>, the threads that planned its frames ahead: the
// program's own choice, or --threads N (0: the one-thread frame step); on the sixel and kitty
// screens (the terminal screen on a stand-in graphics terminal) then presents=<pictures a second>.
// --frames N runs the program the same way, with no timer period ending, until N passes of the main
// loop have completed, and writes its state and screen (--state, --attrs) as the replay tool's
// `state` and `attrs` do at the same frame.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "animation/frame/frame_workers.h"
#include "animation/startup.h"
#include "graphics_terminal.h"
#include "limit.h"
#include "pace.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/screens/system_runner.h"
#include "platform/timer.h"
#include "state.h"
#include "stats/stats.h"
#include "version.h"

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

// The threads that make the frames of `count` points a colour, as the options left the choice.
struct FrameThreadsUsed {
  int workers, bands;
};
FrameThreadsUsed ThreadsFor(const std::string& count) {
  const float points = std::strtof(count.c_str(), nullptr);
  const int workers = FrameWorkersFor(points);
  return {workers, FrameBandsFor(points, workers)};
}

void Report(double seconds, double frames, double circles,
            const FrameThreadsUsed* threads = nullptr, double presents = -1) {
  std::printf("fps=%.2f cps=%.2f frames=%.0f circles=%.0f rss_kib=%ld", frames / seconds,
              circles / seconds, frames, circles, PeakResidentKib());
  if (threads != nullptr) std::printf(" workers=%d bands=%d", threads->workers, threads->bands);
  if (presents >= 0) std::printf(" presents=%.2f", presents / seconds);
  std::printf("\n");
}

struct Rate {
  double fps = 0;
  bool ok = false;
};
Rate lastProgramRate;

// How the benchmark runs the system, with the timer given.
RunnerOptions BenchOptions(TimerDriver* timer) {
  RunnerOptions options;
  options.timer = timer;
  options.takeSignals = true;
  options.quitEndsProcess = false;  // a closed window ends the run as F10 does, with its figures
  return options;
}

bool IsGraphics(const std::string& screenName) {
  return screenName == "sixel" || screenName == "kitty";
}

// The screen asked for, open, with the count and Enter typed for the prompt; null after a line
// saying why it cannot be opened. The sixel and kitty screens are the terminal screen on
// `terminal`, started here as a stand-in terminal of that kind.
std::unique_ptr<Screen> OpenScreen(const std::string& screenName, const std::string& count,
                                   GraphicsTerminal& terminal) {
  const bool graphics = IsGraphics(screenName);
  std::unique_ptr<Screen> screen = screenName == "window"                 ? MakeWindowScreen()
                                   : screenName == "terminal" || graphics ? MakeTerminalScreen()
                                                                          : MakeHeadlessScreen();
  std::string reason = "not built in";
  if (screen == nullptr || (graphics && !terminal.Start(screenName, &reason)) ||
      !screen->Open(&reason)) {
    terminal.Stop();
    std::fprintf(stderr, "helix16-bench: cannot open the %s screen: %s\n", screenName.c_str(),
                 reason.c_str());
    return nullptr;
  }
  for (char c : count) keyboard.Queue(static_cast<unsigned char>(c));
  keyboard.Queue(kKeyEnter);
  return screen;
}

// The frame rate of each `every` seconds of a run from its first tick, one line each as it ends:
//   every t=<seconds from the first tick> fps=<frames a second over those seconds>
// read off the count of completed main-loop passes, so that the run pays nothing for it.
void ReportEvery(Clock::time_point first, double every, double seconds) {
  uint64_t before = runStatus.framesCompleted.load(std::memory_order_relaxed);
  for (int k = 1; k * every <= seconds + 1e-9 && !runStatus.ended.load(); ++k) {
    std::this_thread::sleep_until(first + std::chrono::duration<double>(k * every));
    const uint64_t now = runStatus.framesCompleted.load(std::memory_order_relaxed);
    std::printf("every t=%.3f fps=%.2f\n", k * every, static_cast<double>(now - before) / every);
    std::fflush(stdout);
    before = now;
  }
}

int RunProgramBench(const std::string& screenName, const std::string& count, double seconds,
                    double every = 0) {
  TimedClock clock;
  SystemRunner runner(BenchOptions(&clock));
  GraphicsTerminal terminal;
  const std::unique_ptr<Screen> screen = OpenScreen(screenName, count, terminal);
  if (screen == nullptr) return 1;

  Clock::time_point end;
  uint64_t presents = 0;
  std::thread stopwatch([&] {
    while (!clock.Synced() && !runStatus.ended.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint64_t presentsBefore = terminal.Presents();
    if (every > 0) ReportEvery(clock.FirstTick(), every, seconds);
    std::this_thread::sleep_until(clock.FirstTick() + std::chrono::duration<double>(seconds));
    end = Clock::now();
    presents = terminal.Presents() - presentsBefore;
    keyboard.Press(kKeyF10);
  });
  const std::optional<int> status = runner.Run(RunProgram, *screen);
  terminal.Stop();
  if (!status) std::_Exit(1);  // the screens return first only when asked to quit
  stopwatch.join();
  clock.Stop();
  if (runStatus.fatal) {
    std::fprintf(stderr, "helix16-bench: %s\n", runStatus.fatalMessage.c_str());
    return 1;
  }
  // Both counters were zeroed by the synchronising tick; the system thread has ended.
  const double elapsed = std::chrono::duration<double>(end - clock.FirstTick()).count();
  const FrameThreadsUsed threads = ThreadsFor(count);
  Report(elapsed, framesDrawn, circlesDrawn, &threads,
         IsGraphics(screenName) ? static_cast<double>(presents) : -1);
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

// No clock: no timer period ends, so the counters run from the start-up on.
class NoClock final : public TimerDriver {
 public:
  void Start(int64_t) override {}
  void Stop() override {}
};

// Where --state and --attrs go, opened for writing before anything runs.
struct Outputs {
  std::string statePath, attrsPath;
  std::FILE* state = nullptr;
  std::FILE* attrs = nullptr;
};

// The state and the screen as they stand, with nothing waiting for input: the main loop runs,
// or nothing has run yet.
int WriteOutputs(const Outputs& outputs) {
  std::string reason;
  if (outputs.state != nullptr &&
      !helix16::state::WriteAndClose(
          outputs.state, outputs.statePath,
          helix16::state::StateJson(false, helix16::platform::SafePointsPassed()), &reason)) {
    std::fprintf(stderr, "helix16-bench: %s\n", reason.c_str());
    return 1;
  }
  if (outputs.attrs != nullptr &&
      !helix16::state::WriteAndClose(outputs.attrs, outputs.attrsPath,
                                     helix16::state::ScreenAttributes(), &reason)) {
    std::fprintf(stderr, "helix16-bench: %s\n", reason.c_str());
    return 1;
  }
  return 0;
}

// The program as RunProgramBench runs it, stopped by the pace at the top of the pass after the
// frames asked for. With none asked for nothing runs, as a replay script's `frames 0` runs nothing.
int RunFramesBench(const std::string& screenName, const std::string& count, uint64_t frames,
                   const Outputs& outputs) {
  const FrameThreadsUsed threads = ThreadsFor(count);
  if (frames == 0) {
    if (const int status = WriteOutputs(outputs); status != 0) return status;
    std::printf("frames=0 circles=0 workers=%d bands=%d\n", threads.workers, threads.bands);
    return 0;
  }
  NoClock clock;
  SystemRunner runner(BenchOptions(&clock));
  GraphicsTerminal terminal;
  const std::unique_ptr<Screen> screen = OpenScreen(screenName, count, terminal);
  if (screen == nullptr) return 1;
  pace.StopAfter(frames);
  events.WantTally(true);  // for the state's safe points
  const std::optional<int> status = runner.Run(RunProgram, *screen);
  terminal.Stop();
  if (!status) std::_Exit(1);
  if (runStatus.fatal) {
    std::fprintf(stderr, "helix16-bench: %s\n", runStatus.fatalMessage.c_str());
    return 1;
  }
  if (runStatus.ended.load()) {
    std::fprintf(stderr, "helix16-bench: the program ended after %llu of %llu frames\n",
                 static_cast<unsigned long long>(runStatus.framesCompleted.load()),
                 static_cast<unsigned long long>(frames));
    return 1;
  }
  if (const int written = WriteOutputs(outputs); written != 0) return written;
  std::printf("frames=%llu circles=%.0f workers=%d bands=%d\n",
              static_cast<unsigned long long>(runStatus.framesCompleted.load()), circlesDrawn,
              threads.workers, threads.bands);
  return 0;
}

constexpr char kUsage[] =
    "Usage: helix16-bench [--screen headless|window|terminal|sixel|kitty] [--count N]\n"
    "                     [--seconds S] [--every S] [--threads N] [--bands K]\n"
    "       helix16-bench --frames N [--state FILE] [--attrs FILE] [--screen ...] [--count N]\n"
    "                     [--threads N] [--bands K]\n"
    "       helix16-bench --pace [--count N] [--seconds S]\n"
    "       helix16-bench --micro [benchmark options]\n"
    "       helix16-bench --limit [--count N] [--seconds S]\n"
    "       helix16-bench --help | --version\n"
    "\n"
    "Runs the program on a screen (headless unless told) with N points a colour (default 100;\n"
    "any answer the prompt takes) for S seconds (default 5) after its first tick, and prints\n"
    "  fps=<frames a second> cps=<circles a second> frames=<n> circles=<n> rss_kib=<peak memory>\n"
    "the overlay's FPS and PPS over the whole run. sixel and kitty: the terminal screen on a\n"
    "stand-in terminal of that kind (a pseudo-terminal drained and answered), and then\n"
    "  presents=<pictures a second>\n"
    "  --every S  also the frame rate of each S seconds of the run, a line each as it ends:\n"
    "            every t=<seconds from the first tick> fps=<frames a second>\n"
    "  --pace    the pace-setter instead: the same frames in plain double, no events\n"
    "  --micro   the micro-benchmarks (Google Benchmark options follow)\n"
    "  --threads N  workers that plan the frames ahead (0: the one-thread frame step; unless "
    "told,\n"
    "            the program's own choice)\n"
    "  --bands K  threads that store the circles, each in a band of the screen's rows, while\n"
    "            the system thread counts the frames (0: the system thread stores them; unless\n"
    "            told, the program's own choice; none without workers)\n"
    "  --limit   the program, the pace-setter and the limit (the same frames' circles recorded\n"
    "            once and replayed as bare stores), then the program's ratio to each\n"
    "  --frames N  the program the same way with no timer period ending, stopped once N passes\n"
    "            of the main loop have completed, where a replay script's answer of the count\n"
    "            then \"frames N\" stops; prints frames=<n> circles=<n> workers=<n>\n"
    "  --state FILE, --attrs FILE  with --frames: the program's state and the raw screen there,\n"
    "            as helix16-replay's state and attrs write them\n"
    "Exit status: 0 done, 1 the run failed, 2 a bad option or value.\n";

// A bad option or value: one line naming it, status 2, before anything runs.
[[noreturn]] void Refuse(const std::string& what) {
  std::fprintf(stderr, "helix16-bench: %s\n", what.c_str());
  std::exit(2);
}

// The count as the prompt would take it: the keys typed are the text itself, so it must be
// printable, fit the line, read as one number and be an answer the start-up takes.
void CheckCount(const std::string& count) {
  const std::string named = "--count " + count;
  for (unsigned char c : count)
    if (c < ' ' || c > '~') Refuse(named + ": not a number");
  if (count.size() > static_cast<size_t>(kMaxLineLength)) Refuse(named + ": too long an answer");
  const std::optional<float> value = ParseNumber(count);
  if (!value) Refuse(named + ": not a number");
  if (!FitsTheStore(*value)) Refuse(named + ": more than 100 points a colour");
}

double CheckSeconds(const std::string& text, const std::string& option = "--seconds") {
  const std::string named = option + " " + text;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double seconds = std::strtod(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(seconds))
    Refuse(named + ": not a number");
  if (!(seconds > 0)) Refuse(named + ": not above 0");
  return seconds;
}

// A whole number from 0 to `most` for `option`.
int CheckWholeNumber(const std::string& option, const std::string& text, int most) {
  const std::string named = option + " " + text;
  const char* begin = text.c_str();
  char* end = nullptr;
  const long n = std::strtol(begin, &end, 10);
  if (text.empty() || end != begin + text.size()) Refuse(named + ": not a whole number");
  if (n < 0 || n > most) Refuse(named + ": not from 0 to " + std::to_string(most));
  return static_cast<int>(n);
}

// The frames to run: a whole number from 0.
uint64_t CheckFrames(const std::string& text) {
  const std::string named = "--frames " + text;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    Refuse(named + ": not a whole number from 0");
  errno = 0;
  const unsigned long long frames = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) Refuse(named + ": too many");
  return frames;
}

// An output file, opened (and so emptied) now, so that one that cannot be written is refused
// before anything runs.
std::FILE* OpenOutput(const std::string& option, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Refuse(option + " " + helix16::state::Failure(path));
  return file;
}

}  // namespace
}  // namespace helix16::bench

int main(int argc, char** argv) {
  using namespace helix16::bench;
  std::string screen = "headless";
  std::string count = "100";
  double seconds = 5;
  bool pace = false;
  bool limit = false;
  bool timed = false;
  double every = 0;
  std::optional<uint64_t> frames;
  Outputs outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Refuse(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("helix16-bench " HELIX16_VERSION);
      return 0;
    }
    if (arg == "--micro") return RunMicro(argc - i, argv + i);
    if (arg == "--screen") {
      screen = value();
      if (screen != "headless" && screen != "window" && screen != "terminal" && screen != "sixel" &&
          screen != "kitty")
        Refuse("--screen " + screen + ": not headless, window, terminal, sixel or kitty");
    } else if (arg == "--count") {
      count = value();
      CheckCount(count);
    } else if (arg == "--seconds") {
      seconds = CheckSeconds(value());
      timed = true;
    } else if (arg == "--every") {
      every = CheckSeconds(value(), arg);
    } else if (arg == "--threads") {
      // 0: the one-thread frame step.
      helix16::SetFrameWorkers(CheckWholeNumber(arg, value(), helix16::kMostFrameWorkers));
    } else if (arg == "--bands") {
      // 0: the commit on the system thread.
      helix16::SetFrameBands(CheckWholeNumber(arg, value(), helix16::kMostFrameBands));
    } else if (arg == "--pace") {
      pace = true;
    } else if (arg == "--limit") {
      limit = true;
    } else if (arg == "--frames") {
      frames = CheckFrames(value());
    } else if (arg == "--state") {
      outputs.statePath = value();
    } else if (arg == "--attrs") {
      outputs.attrsPath = value();
    } else {
      Refuse("unknown option " + arg + " (try --help)");
    }
  }
  if (every > 0 && (frames || pace || limit))
    Refuse("--every times the program's run: not with --frames, --pace or --limit");
  if (frames) {
    if (pace || limit) Refuse("--frames runs the program: not with --pace or --limit");
    if (timed) Refuse("--frames runs so many frames: not with --seconds");
    // Opened once every option is known good, so that a refused command line leaves no file.
    if (!outputs.statePath.empty()) outputs.state = OpenOutput("--state", outputs.statePath);
    if (!outputs.attrsPath.empty()) outputs.attrs = OpenOutput("--attrs", outputs.attrsPath);
    return RunFramesBench(screen, count, *frames, outputs);
  }
  if (!outputs.statePath.empty() || !outputs.attrsPath.empty())
    Refuse("--state and --attrs write what a run of --frames leaves");
  if (pace) {
    const auto value = helix16::platform::ParseNumber(count);
    const auto result = RunPace(*value, seconds);
    Report(result.seconds, static_cast<double>(result.frames), static_cast<double>(result.circles));
    return 0;
  }
  if (limit) return RunLimitBench(count, seconds);
  return RunProgramBench(screen, count, seconds, every);
}
