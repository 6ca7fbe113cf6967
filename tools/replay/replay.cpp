// The replay controller. The script thread and the system thread take turns under one mutex:
// exactly one of them runs at a time, so the script reads the program's state without races.
#include "replay.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gif.h"
#include "outputs.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "script.h"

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
    targetSafePoints_ = safePoints_ + count;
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
  uint64_t SafePoints() const { return safePoints_; }

  // Leaves the system thread parked for good; the process ends without joining it.
  void Abandon() {
    if (system_.joinable()) system_.detach();
  }

 private:
  // Script thread: give the turn to the system thread and wait until it gives it back.
  void HandOver() {
    std::unique_lock lock(mutex_);
    if (parked_ == Parked::kNotStarted) {
      platform::events.SetSafePointHook(&Controller::OnSafePoint, this);
      keyboard.SetWaitHook(&Controller::OnKeyWanted, this);
      systemTurn_ = true;
      system_ = std::thread([this] {
        {
          std::unique_lock systemLock(mutex_);
          turn_.wait(systemLock, [this] { return systemTurn_; });
        }
        platform::RunSystem();
        Park(Parked::kEnded, /*wait=*/false);
      });
    } else {
      systemTurn_ = true;
      turn_.notify_all();
    }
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
        return safePoints_ >= targetSafePoints_;
      case Until::kFrames:
        return runStatus.framesCompleted.load() >= targetFrames_;
      case Until::kInputWanted:
        return false;
    }
    return false;
  }

  static void OnSafePoint(void* context) {
    auto* self = static_cast<Controller*>(context);
    if (self->until_ == Until::kInputWanted && runStatus.mainLoopStarted.load())
      self->Park(Parked::kMainLoopBegan);
    while (self->StopHere()) self->Park(Parked::kSafePoint);
    ++self->safePoints_;
  }

  static void OnKeyWanted(void* context) {
    auto* self = static_cast<Controller*>(context);
    if (self->typed_.empty()) {
      self->Park(Parked::kInputWanted);
      return;
    }
    for (int n = 0; n < kKeysAtOnce && !self->typed_.empty(); ++n) {
      keyboard.Queue(self->typed_.front());
      self->typed_.pop_front();
    }
  }

  static constexpr int kKeysAtOnce = 64;  // well within the keyboard's queue

  std::mutex mutex_;
  std::condition_variable turn_;
  bool systemTurn_ = false;
  std::thread system_;
  Parked parked_ = Parked::kNotStarted;
  Until until_ = Until::kSafePoints;
  uint64_t targetSafePoints_ = 0;
  uint64_t targetFrames_ = 0;
  uint64_t safePoints_ = 0;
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

}  // namespace

int RunScript(std::istream& in, std::ostream& err) {
  // Never destroyed: the system thread may stay parked on it until the process ends.
  Controller& controller = *new Controller;
  std::string line;
  std::string reason;
  for (int number = 1; std::getline(in, line); ++number) {
    Command command;
    bool ok = ParseLine(line, &command, &reason);
    if (ok) {
      switch (command.kind) {
        case CommandKind::kNone:
          break;
        case CommandKind::kType:
          controller.Type(command.text);
          break;
        case CommandKind::kKey:
          platform::events.SignalKey(command.key);
          break;
        case CommandKind::kTimer:
          platform::events.SignalTimer();
          break;
        case CommandKind::kSteps:
          ok = controller.Run(Until::kSafePoints, command.count, &reason);
          break;
        case CommandKind::kFrames:
          ok = controller.Run(Until::kFrames, command.count, &reason);
          break;
        case CommandKind::kWaitInput:
          ok = controller.Run(Until::kInputWanted, 0, &reason);
          break;
        case CommandKind::kScreenshot:
          ok = WriteScreenshot(command.text, &reason);
          break;
        case CommandKind::kView:
          ok = WriteView(command.text, &reason);
          break;
        case CommandKind::kAttrs:
          ok = WriteAttrs(command.text, &reason);
          break;
        case CommandKind::kText:
          ok = WriteFile(command.text, ScreenText(), &reason);
          break;
        case CommandKind::kGif:
          ok = RecordGif(controller, command, &reason);
          break;
        case CommandKind::kState:
          ok = WriteFile(command.text,
                         StateJson(controller.WaitingForInput(), controller.SafePoints()), &reason);
          break;
      }
    }
    if (!ok) {
      err << "line " << number << ": " << reason << '\n';
      controller.Abandon();
      return 2;
    }
  }
  controller.Abandon();
  return 0;
}

}  // namespace helix16::replay
