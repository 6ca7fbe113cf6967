// Tests of the event layer: the period in PC-clock ticks, bad arguments, the transfer of signals
// at a safe point (merging, lost signals, the timer before the keys, oldest first, one dispatch
// per safe point), held events and dispatch inside handlers, the safe-point hook, the timer
// driver, Shutdown and Reset, and the fast path when idle. Relies on events.h, program.h
// (Fatal, runStatus) and surface.h (where a fatal message is written).
#include "platform/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/program.h"
#include "platform/surface.h"

namespace helix16::platform {
namespace {

// What the handlers did, in order: "T<" when the timer handler begins, "T>" when it returns.
std::vector<std::string> journal;
// Run inside a handler, between its begin and its end; null for nothing.
void (*timerBody)() = nullptr;
void (*f9Body)() = nullptr;

void Note(const char* what) {
  journal.emplace_back(what);
}

void TimerHandler() {
  Note("T<");
  if (timerBody != nullptr) timerBody();
  Note("T>");
}
void F9Handler() {
  Note("9<");
  if (f9Body != nullptr) f9Body();
  Note("9>");
}
void F10Handler() {
  Note("10");
}

class FakeDriver final : public TimerDriver {
 public:
  void Start(int64_t ticks) override { starts.push_back(ticks); }
  void Stop() override { ++stops; }
  std::vector<int64_t> starts;
  int stops = 0;
};

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.Reset();
    surface.SelectGraphicsMode();
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    journal.clear();
    timerBody = nullptr;
    f9Body = nullptr;
  }
  void TearDown() override {
    events.Reset();
    runStatus.fatal = false;
    runStatus.fatalMessage.clear();
    runStatus.ended.store(false);
  }

  // Every event with its handler and enabled, the timer every second.
  static void EnableAll() {
    events.SetTimerHandler(1, TimerHandler);
    events.EnableTimer();
    events.SetKeyHandler(9, F9Handler);
    events.SetKeyHandler(10, F10Handler);
    events.EnableKey(9);
    events.EnableKey(10);
  }

  // The journal after one more safe point, cleared for the next.
  static std::vector<std::string> AfterSafePoint() {
    SafePoint();
    std::vector<std::string> done;
    done.swap(journal);
    return done;
  }

  using Entries = std::vector<std::string>;
};

TEST(PeriodTicksTest, EighteenTicksASecondPlusOneForEveryFiveRounded) {
  const struct {
    int64_t seconds;
    int64_t ticks;
  } cases[] = {{1, 18},  {2, 36},   {3, 55},
               {4, 73},  {5, 91},   {7, 127},
               {8, 146}, {10, 182}, {86400, 1555200 + 17280}};
  for (const auto& c : cases) EXPECT_EQ(Events::PeriodTicks(c.seconds), c.ticks) << c.seconds;
}

TEST_F(EventsTest, BadArgumentsAreFatal) {
  const struct {
    const char* what;
    void (*call)();
  } cases[] = {
      {"interval 0", [] { events.SetTimerHandler(0, TimerHandler); }},
      {"interval -1", [] { events.SetTimerHandler(-1, TimerHandler); }},
      {"interval 86401", [] { events.SetTimerHandler(86401, TimerHandler); }},
      {"key handler 8", [] { events.SetKeyHandler(8, F9Handler); }},
      {"key handler 11", [] { events.SetKeyHandler(11, F9Handler); }},
      {"enable key 0", [] { events.EnableKey(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events.Reset();
    runStatus.fatalMessage.clear();
    EXPECT_THROW(c.call(), ProgramExit);
    EXPECT_EQ(runStatus.fatalMessage, "Illegal function call");
  }
}

TEST_F(EventsTest, IntervalBoundsAreAccepted) {
  events.SetTimerHandler(86400, TimerHandler);
  EXPECT_EQ(events.TimerPeriodTicks(), 1555200 + 17280);
  events.SetTimerHandler(1, TimerHandler);
  EXPECT_EQ(events.TimerPeriodTicks(), 18);
  EXPECT_FALSE(runStatus.fatal);
}

TEST_F(EventsTest, StartsOffAndIdle) {
  for (EventId id : {EventId::kTimer, EventId::kF9, EventId::kF10}) {
    EXPECT_EQ(events.State(id), EventState::kOff);
    EXPECT_FALSE(events.Pending(id));
  }
  EXPECT_FALSE(events.KeyEnabled(9));
  EXPECT_FALSE(events.KeyEnabled(10));
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, SignalsWhileOffAreLostAlsoWhenEnabledBeforeTheNextSafePoint) {
  events.SetTimerHandler(1, TimerHandler);
  events.SetKeyHandler(9, F9Handler);
  events.SetKeyHandler(10, F10Handler);
  events.SignalTimer();
  events.SignalKey(9);
  events.SignalKey(10);
  EXPECT_EQ(AfterSafePoint(), Entries{});
  events.SignalTimer();
  events.SignalKey(9);
  events.EnableTimer();
  events.EnableKey(9);
  EXPECT_EQ(AfterSafePoint(), Entries{});
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, SignalsBeforeASafePointMergeIntoOneDispatch) {
  EnableAll();
  for (int i = 0; i < 3; ++i) {
    events.SignalTimer();
    events.SignalKey(9);
  }
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(AfterSafePoint(), (Entries{"9<", "9>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{});
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, TimerBeforeKeysThenOldestFirstOnePerSafePoint) {
  EnableAll();
  events.SignalKey(10);
  events.SignalKey(9);
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_TRUE(events.Pending(EventId::kF9));
  EXPECT_TRUE(events.Pending(EventId::kF10));
  // A new tick queues behind the keys that are already pending.
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"9<", "9>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{"10"});
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{});
}

TEST_F(EventsTest, PendingEventIsNotQueuedTwice) {
  EnableAll();
  events.SignalTimer();
  events.SignalKey(9);
  SafePoint();  // the timer runs, F9 stays pending
  journal.clear();
  events.SignalKey(9);
  EXPECT_EQ(AfterSafePoint(), (Entries{"9<", "9>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{});
}

TEST_F(EventsTest, SignalDuringItsOwnHandlerRunsAfterItReturnsNotNested) {
  EnableAll();
  timerBody = [] {
    EXPECT_EQ(events.State(EventId::kTimer), EventState::kHeld);
    timerBody = nullptr;  // only the first run signals
    events.SignalTimer();
    SafePoint();
    SafePoint();
  };
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(events.State(EventId::kTimer), EventState::kOn);
  EXPECT_TRUE(events.Pending(EventId::kTimer));
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{});
}

TEST_F(EventsTest, SignalAfterTheHandlersLastSafePointStillCounts) {
  EnableAll();
  timerBody = [] {
    timerBody = nullptr;
    events.SignalTimer();
  };
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
}

TEST_F(EventsTest, OtherEventsDispatchAtTheHandlersOwnSafePoints) {
  EnableAll();
  timerBody = [] {
    events.SignalKey(10);
    events.SignalKey(9);
    SafePoint();  // F9: the key events keep their order
    SafePoint();  // F10
  };
  f9Body = [] {
    EXPECT_EQ(events.State(EventId::kTimer), EventState::kHeld);
    EXPECT_EQ(events.State(EventId::kF9), EventState::kHeld);
  };
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "9<", "9>", "10", "T>"}));
  EXPECT_EQ(events.State(EventId::kF9), EventState::kOn);
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, EnabledEventWithoutHandlerDispatchesNothing) {
  events.EnableKey(9);
  EXPECT_TRUE(events.KeyEnabled(9));
  events.SignalKey(9);
  SafePoint();
  EXPECT_EQ(events.State(EventId::kF9), EventState::kOn);
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, FastPathWheneverNothingIsSignalledPendingOrHooked) {
  EnableAll();
  EXPECT_TRUE(events.Idle());
  events.SignalKey(10);
  EXPECT_FALSE(events.Idle());
  events.SignalTimer();
  SafePoint();  // the timer runs; F10 stays pending
  EXPECT_FALSE(events.Idle());
  SafePoint();
  EXPECT_TRUE(events.Idle());
  int calls = 0;
  events.SetSafePointHook([](void* context) { ++*static_cast<int*>(context); }, &calls);
  EXPECT_FALSE(events.Idle());
  SafePoint();
  SafePoint();
  EXPECT_EQ(calls, 2);
  events.SetSafePointHook(nullptr, nullptr);
  EXPECT_TRUE(events.Idle());
}

TEST_F(EventsTest, HookRunsFirstAndItsSignalsAreTakenAtTheSameSafePoint) {
  EnableAll();
  bool signalled = false;
  events.SetSafePointHook(
      [](void* context) {
        Note("hook");
        bool& signalled = *static_cast<bool*>(context);
        if (!signalled) events.SignalKey(9);
        signalled = true;
      },
      &signalled);
  EXPECT_EQ(AfterSafePoint(), (Entries{"hook", "9<", "9>"}));
  EXPECT_EQ(AfterSafePoint(), Entries{"hook"});
}

// A hook that asks to be called only every fifth safe point: the ones between are counted, in
// runs or one by one, and the events are dispatched at them all the same.
TEST_F(EventsTest, AHookIsCalledFromTheCountItNamesAndEverySafePointIsCounted) {
  EnableAll();
  static std::vector<uint64_t> calledAt;
  calledAt.clear();
  events.SetSafePointHook(
      [](void*) {
        calledAt.push_back(events.SafePointsCounted());
        events.CallHookFrom(events.SafePointsCounted() + 5);
      },
      nullptr);
  SafePoint();           // 0: called
  events.SafePoints(3);  // 1..3
  events.SignalKey(9);
  EXPECT_EQ(AfterSafePoint(), (Entries{"9<", "9>"}));  // 4: dispatched, the hook not called
  events.SafePoints(2);                                // 5: called, 6
  events.SafePoints(4);                                // 7..9, then 10: called
  events.SafePoints(4);                                // 11..14: counted at once
  EXPECT_EQ(calledAt, (std::vector<uint64_t>{0, 5, 10}));
  EXPECT_EQ(events.SafePointsCounted(), 15u);
  events.CallHookFrom(0);  // as a completed frame does
  SafePoint();
  EXPECT_EQ(calledAt.back(), 15u);
  events.SetSafePointHook(nullptr, nullptr);
}

TEST_F(EventsTest, EnablingTheTimerStartsTheDriverAndDropsAStaleTick) {
  FakeDriver driver;
  events.SetTimerDriver(&driver);
  events.SetTimerHandler(3, TimerHandler);
  EXPECT_TRUE(driver.starts.empty());
  events.EnableTimer();
  EXPECT_EQ(driver.starts, std::vector<int64_t>{55});
  events.SignalTimer();
  events.EnableTimer();  // counting starts over: the period that just ended is not a new one
  EXPECT_EQ(driver.starts, (std::vector<int64_t>{55, 55}));
  EXPECT_EQ(AfterSafePoint(), Entries{});
  // A new interval while counting restarts the count with it.
  events.SetTimerHandler(5, TimerHandler);
  EXPECT_EQ(driver.starts, (std::vector<int64_t>{55, 55, 91}));
}

TEST_F(EventsTest, ShutdownEndsAllDispatchUntilReset) {
  FakeDriver driver;
  events.SetTimerDriver(&driver);
  EnableAll();
  events.SignalTimer();
  events.SignalKey(9);
  SafePoint();  // the timer runs, F9 stays pending
  journal.clear();
  events.SignalKey(10);
  events.Shutdown();
  EXPECT_EQ(driver.stops, 1);
  for (EventId id : {EventId::kTimer, EventId::kF9, EventId::kF10}) {
    EXPECT_EQ(events.State(id), EventState::kOff);
    EXPECT_FALSE(events.Pending(id));
  }
  EXPECT_TRUE(events.Idle());
  events.EnableTimer();
  events.EnableKey(9);
  events.SignalTimer();
  events.SignalKey(9);
  EXPECT_EQ(AfterSafePoint(), Entries{});
  EXPECT_EQ(driver.starts.size(), 1u);

  events.Reset();
  events.EnableTimer();  // the driver is gone with Reset, and so are the handlers
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), Entries{});
  EXPECT_EQ(driver.starts.size(), 1u);
}

TEST_F(EventsTest, ShutdownInsideAHandlerKeepsEverythingOff) {
  EnableAll();
  timerBody = [] {
    events.SignalTimer();
    events.SignalKey(9);
    events.Shutdown();
  };
  events.SignalTimer();
  EXPECT_EQ(AfterSafePoint(), (Entries{"T<", "T>"}));
  EXPECT_EQ(events.State(EventId::kTimer), EventState::kOff);
  EXPECT_EQ(AfterSafePoint(), Entries{});
}

TEST_F(EventsTest, AHandlerMayLeaveByAnException) {
  EnableAll();
  timerBody = [] { throw ProgramExit{0}; };
  events.SignalTimer();
  EXPECT_THROW(SafePoint(), ProgramExit);
}

// Signals from another thread while the system thread passes safe points: each kind is
// dispatched, nothing nests, and nothing is left over once the signals stop.
TEST_F(EventsTest, SignalsFromAnotherThreadAreAllAccountedFor) {
  EnableAll();
  std::atomic<bool> done{false};
  std::thread signaller([&done] {
    for (int i = 0; i < 2000; ++i) {
      events.SignalTimer();
      if (i % 7 == 0) events.SignalKey(9);
    }
    done.store(true);
  });
  while (!done.load()) SafePoint();
  signaller.join();
  for (int i = 0; i < 3; ++i) SafePoint();
  EXPECT_TRUE(events.Idle());
  ASSERT_FALSE(journal.empty());
  int depth = 0;
  for (const std::string& entry : journal) {
    if (entry == "T<" || entry == "9<") ++depth;
    if (entry == "T>" || entry == "9>") --depth;
    EXPECT_LE(depth, 1);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "T<"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "9<"), journal.end());
}

}  // namespace
}  // namespace helix16::platform
