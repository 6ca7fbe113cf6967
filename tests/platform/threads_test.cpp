// The platform's threads together, as the program runs them: the system thread running the whole
// program, the real clock thread signalling its periods, and this thread in the part of a screen,
// reading the surface and pressing keys, the answer while the system waits for it included; and
// the console input taking keys pressed by another thread. Nothing here waits for a figure of
// speed: the checks are on what the run leaves behind. Built with ThreadSanitizer, these are the
// runs that show a data race between the threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <vector>

#include "animation/startup.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "platform/timer.h"
#include "stats/stats.h"

namespace helix16::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The real clock thread at its shortest period, one PC-clock tick (about 55 ms), whatever period
// the program asks for, so that a short run sees many ticks.
class FastClock final : public TimerDriver {
 public:
  void Start(int64_t) override { clock_.Start(1); }
  void Stop() override { clock_.Stop(); }

 private:
  ClockThread clock_{events};
};

class ThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Fresh(); }

  static void Fresh() {
    events.Reset();
    keyboard.Reset();
    surface.SelectGraphicsMode();
    ResetProgramState();
    runStatus.ended.store(false);
    runStatus.mainLoopStarted.store(false);
    runStatus.framesCompleted.store(0);
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
  }

  // What a screen does once per update: the picture turned into colours through the palette.
  // Returns the sum of the colours, so that nothing of it is optimised away.
  static uint64_t Present(std::vector<uint8_t>& frame) {
    surface.CopyPixels(frame.data());
    uint32_t palette[kAttributes];
    for (int a = 0; a < kAttributes; ++a) palette[a] = surface.PaletteEntry(a);
    uint64_t sum = surface.Generation();
    for (uint8_t attribute : frame) sum += palette[attribute & (kAttributes - 1)];
    return sum;
  }
};

TEST_F(ThreadsTest, WholeProgramAgainstTheClockAndADisplayThread) {
  FastClock clock;
  events.SetTimerDriver(&clock);
  std::atomic<int> status{-1};
  std::thread system([&status] { status.store(RunSystem(helix16::RunProgram)); });

  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight);
  uint64_t shown = 0;
  // The answer, typed while the system thread starts up and waits for it.
  for (int key : std::initializer_list<int>{'1', '2', kKeyBackspace, '5', kKeyEnter}) {
    shown += Present(frame);
    keyboard.Press(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A second of animation and ticks, with the statistics shown and hidden and other keys typed
  // (queued and never read, until the queue is full), then F10.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
  int presses = 0;
  while (Clock::now() < end && !runStatus.ended.load()) {
    shown += Present(frame);
    if (runStatus.mainLoopStarted.load()) {
      keyboard.Press(++presses % 50 == 0 ? kKeyF9 : 'x');
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  keyboard.Press(kKeyF10);
  while (!runStatus.ended.load()) shown += Present(frame);
  system.join();
  static_cast<void>(shown);

  EXPECT_EQ(status.load(), 0);
  EXPECT_FALSE(runStatus.fatal) << runStatus.fatalMessage;
  EXPECT_EQ(pointsPerColor, 15);
  EXPECT_GT(runStatus.framesCompleted.load(), 0u);
  EXPECT_EQ(clockStarted, -1);  // the clock thread's periods were dispatched
  EXPECT_GE(elapsedSeconds, 1);
  for (EventId id : {EventId::kTimer, EventId::kF9, EventId::kF10})
    EXPECT_EQ(events.State(id), EventState::kOff);
}

int f10Runs = 0;

TEST_F(ThreadsTest, ConsoleInputTakesKeysPressedByAnotherThread) {
  f10Runs = 0;
  events.SetKeyHandler(10, [] { ++f10Runs; });
  events.EnableKey(10);
  std::thread typist([] {
    for (int key :
         std::initializer_list<int>{'1', '2', kKeyF10, kKeyBackspace, kKeyF10, '5', kKeyEnter}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      keyboard.Press(key);
    }
  });
  const float answer = ReadNumber("Points of each color(max 100)");
  typist.join();
  EXPECT_EQ(answer, 15);
  // F10 only signalled, twice, merging into one dispatch at the first safe point.
  EXPECT_EQ(f10Runs, 0);
  SafePoint();
  SafePoint();
  EXPECT_EQ(f10Runs, 1);
}

}  // namespace
}  // namespace helix16::platform
