// The replay controller. The script runs on the display thread as the run's screen, the program
// on the system thread beside it; the two take turns under one mutex: exactly one of them runs
// at a time, so the script reads the program's state without races.
#include "replay.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "animation/startup.h"
#include "gif.h"
#include "outputs.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/screens/system_runner.h"
#include "platform/surface.h"
#include "script.h"
#include "state.h"

namespace helix16::replay {

namespace {

using platform::keyboard;
using platform::runStatus;

enum class Until { kSafePoints, kFrames, kInputWanted };

// Why the system thread handed control back.
enum class Parked { kNotStarted, kSafePoint, kInputWanted, kMainLoopBegan, kEnded };

class Controller {
 public:
  // Script thread: runs the program until the stop condition; false with a reason when the
  // request cannot be met.
  bool Run(Until until, uint64_t count, std::string* reason) {
    if (parked_ == Parked::kEnded) return true;
    if (parked_ == Parked::kInputWanted && keyboard.Empty() && typed_.empty()) {
      if (until == Until::kInputWanted) return true;
      *reason = "the program waits for console input and no key is queued";
      return false;
    }
    until_ = until;
    targetSafePoints_ = platform::events.SafePointsCounted() + count;
    targetFrames_ = runStatus.framesCompleted.load() + count;
    if (until != Until::kInputWanted && count == 0) return true;
    HandOver();
    switch (parked_) {
      case Parked::kInputWanted:
        if (until == Until::kInputWanted) return true;
        *reason = "the program waits for console input and no key is queued";
        return false;
      case Parked::kMainLoopBegan:
        *reason = "the main loop began before the program asked for input";
        return false;
      default:
        return true;
    }
  }

  bool WaitingForInput() const { return parked_ == Parked::kInputWanted; }

  // Script thread: keys for the console input. They wait here, however many, and go to the
  // keyboard's queue when the program asks for a key and finds it empty.
  void Type(const std::string& keys) {
    for (unsigned char c : keys) {
      if (c == '\n')
        typed_.push_back(platform::kKeyEnter);
      else if (c == '\b')
        typed_.push_back(platform::kKeyBackspace);
      else
        typed_.push_back(c);
    }
  }
  uint64_t SafePoints() const { return platform::events.SafePointsCounted(); }

  // System thread, before the system starts: wait for the first running command.
  static void OnSystemStarting(void* context) {
    auto* self = static_cast<Controller*>(context);
    {
      std::unique_lock lock(self->mutex_);
      self->turn_.wait(lock, [self] { return self->systemTurn_; });
    }
    platform::events.SetSafePointHook(&Controller::OnSafePoint, self);
    keyboard.SetWaitHook(&Controller::OnKeyWanted, self);
  }
  // System thread, once the program has ended: the turn goes back for good.
  static void OnSystemEnded(void* context) {
    static_cast<Controller*>(context)->Park(Parked::kEnded, /*wait=*/false);
  }

 private:
  // Script thread: give the turn to the system thread and wait until it gives it back.
  void HandOver() {
    std::unique_lock lock(mutex_);
    systemTurn_ = true;
    turn_.notify_all();
    turn_.wait(lock, [this] { return !systemTurn_; });
  }

  // System thread: give the turn back to the script and, unless the program has ended, wait
  // for it to come back.
  void Park(Parked why, bool wait = true) {
    std::unique_lock lock(mutex_);
    parked_ = why;
    systemTurn_ = false;
    turn_.notify_all();
    if (!wait) return;
    turn_.wait(lock, [this] { return systemTurn_; });
    parked_ = Parked::kSafePoint;
  }

  bool StopHere() const {
    switch (until_) {
      case Until::kSafePoints:
        return platform::events.SafePointsCounted() >= targetSafePoints_;
      case Until::kFrames:
        return runStatus.framesCompleted.load() >= targetFrames_;
      case Until::kInputWanted:
        return false;
    }
    return false;
  }

  // Called where the running command may have to stop: the events count every safe point and
  // call this one only from the next that can meet the command's stop condition (the target
  // count of safe points, the safe point after a completed frame, or every one while waiting for
  // input), so a run between two stops costs a count, not a call, per safe point.
  static void OnSafePoint(void* context) {
    auto* self = static_cast<Controller*>(context);
    if (self->until_ == Until::kInputWanted && runStatus.mainLoopStarted.load())
      self->Park(Parked::kMainLoopBegan);
    while (self->StopHere()) self->Park(Parked::kSafePoint);
    switch (self->until_) {
      case Until::kSafePoints:
        // This safe point is passed next, so the target is at least one further.
        platform::events.CallHookFrom(self->targetSafePoints_);
        break;
      case Until::kFrames:
        platform::events.CallHookFrom(kNever);  // until the next frame completes
        break;
      case Until::kInputWanted:
        platform::events.CallHookFrom(0);
        break;
    }
  }

  static void OnKeyWanted(void* context) {
    auto* self = static_cast<Controller*>(context);
    if (self->typed_.empty()) {
      self->Park(Parked::kInputWanted);
      // The next command's stop condition is checked from the next safe point on.
      platform::events.CallHookFrom(0);
      return;
    }
    for (int n = 0; n < kKeysAtOnce && !self->typed_.empty(); ++n) {
      keyboard.Queue(self->typed_.front());
      self->typed_.pop_front();
    }
  }

  static constexpr int kKeysAtOnce = 64;  // well within the keyboard's queue
  static constexpr uint64_t kNever = ~uint64_t{0};

  std::mutex mutex_;
  std::condition_variable turn_;
  bool systemTurn_ = false;
  Parked parked_ = Parked::kNotStarted;
  Until until_ = Until::kSafePoints;
  uint64_t targetSafePoints_ = 0;
  uint64_t targetFrames_ = 0;
  std::deque<int> typed_;
};

// gif PATH FRAMES: runs the frames one by one and records the view after every second one.
bool RecordGif(Controller& controller, const Command& command, std::string* reason) {
  GifWriter gif;
  if (!gif.Open(command.text, reason)) return false;
  std::vector<uint8_t> view(platform::kWidth * platform::kHeight);
  platform::Rgb8 palette[platform::kAttributes];
  int pictures = 0;
  for (uint64_t frame = 1; frame <= command.count; ++frame) {
    if (!controller.Run(Until::kFrames, 1, reason)) return false;
    if (frame % kGifFramesPerPicture != 0) continue;
    platform::surface.CopyView(view.data());
    for (int a = 0; a < platform::kAttributes; ++a)
      palette[a] = platform::ChannelsOf(platform::surface.PaletteEntry(a));
    if (!gif.Add(view.data(), palette, GifDelay(pictures++), reason)) return false;
  }
  return gif.Close(reason);
}

// The script as the run's screen: it shows nothing, presses the keys and ends the timer's periods
// where its lines say, and its loop is the script itself.
class ScriptScreen final : public platform::Screen {
 public:
  ScriptScreen(std::istream& in, std::ostream& err, Controller& controller)
      : in_(in), err_(err), controller_(controller) {}
  const char* Name() const override { return "script"; }
  bool Open(std::string*) override { return true; }
  // The script types and presses through the program's own keyboard and events, as the replay
  // contract has it, and reads the surface for its outputs.
  void Run(platform::ScreenHost&, const platform::Surface&, platform::KeySink&) override {
    status_ = RunLines();
  }
  void Close() override {}
  int Status() const { return status_; }

 private:
  int RunLines() {
    std::string line;
    std::string reason;
    for (int number = 1; std::getline(in_, line); ++number) {
      if (!RunLine(line, &reason)) {
        err_ << "line " << number << ": " << reason << '\n';
        return 2;
      }
    }
    return 0;
  }

  bool RunLine(const std::string& line, std::string* reason) {
    Command command;
    if (!ParseLine(line, &command, reason)) return false;
    switch (command.kind) {
      case CommandKind::kNone:
        return true;
      case CommandKind::kType:
        controller_.Type(command.text);
        return true;
      case CommandKind::kKey:
        platform::events.SignalKey(command.key);
        return true;
      case CommandKind::kTimer:
        platform::events.SignalTimer();
        return true;
      case CommandKind::kSteps:
        return controller_.Run(Until::kSafePoints, command.count, reason);
      case CommandKind::kFrames:
        return controller_.Run(Until::kFrames, command.count, reason);
      case CommandKind::kWaitInput:
        return controller_.Run(Until::kInputWanted, 0, reason);
      case CommandKind::kScreenshot:
        return WriteScreenshot(command.text, reason);
      case CommandKind::kView:
        return WriteView(command.text, reason);
      case CommandKind::kAttrs:
        return WriteAttrs(command.text, reason);
      case CommandKind::kGif:
        return RecordGif(controller_, command, reason);
      case CommandKind::kText:
        return state::WriteFile(command.text, ScreenText(), reason);
      case CommandKind::kState:
        return state::WriteFile(
            command.text, state::StateJson(controller_.WaitingForInput(), controller_.SafePoints()),
            reason);
    }
    return true;
  }

  std::istream& in_;
  std::ostream& err_;
  Controller& controller_;
  int status_ = 0;
};

// No clock: a period ends only where the script says so.
class ScriptTimer final : public platform::TimerDriver {
 public:
  void Start(int64_t) override {}
  void Stop() override {}
};

}  // namespace

int RunScript(std::istream& in, std::ostream& err) {
  // Never destroyed: the system thread may stay parked on it until the process ends.
  Controller& controller = *new Controller;
  ScriptTimer& timer = *new ScriptTimer;
  platform::RunnerOptions options;
  options.timer = &timer;
  options.systemStarting = &Controller::OnSystemStarting;
  options.systemEnded = &Controller::OnSystemEnded;
  options.context = &controller;
  platform::SystemRunner runner(options);
  ScriptScreen screen(in, err, controller);
  runner.Run(RunProgram, screen);  // the system is left where the script stopped it
  return screen.Status();
}

}  // namespace helix16::replay
