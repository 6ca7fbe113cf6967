// The F9 and F10 handlers driven through the event layer, as the start-up registers them, with
// ticks and key presses falling at safe points inside the handlers.
#include <string>
#include <vector>

#include "stats_fixture.h"

namespace helix16::testing {
namespace {

using platform::EventId;
using platform::events;
using platform::EventState;
using platform::surface;

// Signals an event from inside the system's code, at the first safe point at which `when` holds.
struct Trigger {
  // A plain function pointer, so a condition can't capture anything and has to read global state
  // such as statsVisible or an event's state.
  bool (*when)();
  void (*signal)();
  bool fired = false;

  // The hook is handed a bare pointer to this object, so the trigger must outlive every safe point
  // that may still call it.
  void Install() { events.SetSafePointHook(&Trigger::Hook, this); }
  static void Hook(void* context) {
    auto* trigger = static_cast<Trigger*>(context);
    if (!trigger->fired && trigger->when()) {
      // Set before signalling, so that a safe point reached from within signal() or the handlers
      // it leads to can't fire the trigger a second time.
      trigger->fired = true;
      trigger->signal();
    }
  }
};

class KeysTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    events.SetTimerHandler(1, StatsTick);
    events.EnableTimer();
    events.SetKeyHandler(10, QuitProgram);
    events.SetKeyHandler(9, ToggleStats);
    events.EnableKey(9);
    events.EnableKey(10);
  }

  // Signalling alone doesn't run ToggleStats here; the safe point that follows gives the handler
  // its chance to run.
  static void PressF9() {
    events.SignalKey(9);
    platform::SafePoint();
  }
  static void Tick() {
    events.SignalTimer();
    platform::SafePoint();
  }
};

TEST_F(KeysTest, ShowingClearsNothingAndTheNextTickDrawsTheOverlay) {
  ClockAt(4);
  PutPixel(100, 150, 4);
  PressF9();
  EXPECT_EQ(statsVisible, 1);
  EXPECT_EQ(LitRows(), std::vector<int>{10});
  Tick();
  EXPECT_EQ(LitRows(), (std::vector<int>{1, 2, 3, 10, 29}));
  EXPECT_EQ(RowText(3), Row(kHideHint));
  EXPECT_EQ(surface.Pixel(100, 150), 4);
}

TEST_F(KeysTest, HidingClearsTheWholeScreenAndKeepsCounting) {
  ClockAt(4);
  framesDrawn = 100;
  circlesDrawn = 900;
  PressF9();
  Tick();
  PutPixel(100, 150, 4);
  PressF9();
  EXPECT_EQ(statsVisible, 0);
  EXPECT_TRUE(LitRows().empty());
  EXPECT_EQ(framesDrawn, 100);
  EXPECT_EQ(circlesDrawn, 900);
  // One tick from 4; neither key press touches the clock or the totals.
  EXPECT_EQ(elapsedSeconds, 5);
  Tick();
  EXPECT_EQ(elapsedSeconds, 6);
  EXPECT_EQ(LitRows(), std::vector<int>{3});
  EXPECT_EQ(RowText(3), Row(kShowHint));
}

TEST_F(KeysTest, TwoPressesWithoutATickClearOnceAndNeverDrawTheOverlay) {
  ClockAt(4);
  PutPixel(100, 150, 4);
  PressF9();
  EXPECT_EQ(surface.Pixel(100, 150), 4);  // showing did not clear
  PutPixel(200, 300, 8);
  PressF9();
  EXPECT_EQ(statsVisible, 0);
  EXPECT_TRUE(LitRows().empty());
  Tick();
  EXPECT_EQ(LitRows(), std::vector<int>{3});
  EXPECT_EQ(RowText(3), Row(kShowHint));
}

std::string row3AfterTick;

// Row 3 is copied inside the tick because the clear has wiped it by the time PressF9 returns.
void TickThenReadRow3() {
  StatsTick();
  row3AfterTick = RowText(3);
}

TEST_F(KeysTest, TickBetweenHidingAndTheClearPrintsTheHintThatTheClearWipes) {
  events.SetTimerHandler(1, TickThenReadRow3);
  ClockAt(4);
  // Set directly, so that the single F9 press below hides the overlay.
  statsVisible = 1;
  row3AfterTick.clear();
  Trigger trigger{
      [] { return statsVisible == 0 && events.State(EventId::kF9) == EventState::kHeld; },
      [] { events.SignalTimer(); }};
  trigger.Install();
  PressF9();
  EXPECT_TRUE(trigger.fired);
  EXPECT_EQ(elapsedSeconds, 5);
  EXPECT_EQ(row3AfterTick, Row(kShowHint));
  EXPECT_TRUE(LitRows().empty());
}

TEST_F(KeysTest, HidingDuringATickLeavesTheRestOfTheOverlayOnTheClearedScreen) {
  ClockAt(4);
  statsVisible = 1;
  // Right after row 1 is printed.
  Trigger trigger{
      [] { return events.State(EventId::kTimer) == EventState::kHeld && surface.Row() == 2; },
      [] { events.SignalKey(9); }};
  trigger.Install();
  Tick();
  EXPECT_TRUE(trigger.fired);
  EXPECT_EQ(statsVisible, 0);
  // The F9 handler runs nested in the tick and clears row 1; the tick then resumes and prints rows
  // 2, 3 and 29. Row 3 still gets the hide hint although statsVisible is already 0.
  EXPECT_EQ(LitRows(), (std::vector<int>{2, 3, 29}));
  EXPECT_EQ(RowText(3), Row(kHideHint));
}

TEST_F(KeysTest, F10DuringATickEndsTheProgramAtOnce) {
  ClockAt(4);
  statsVisible = 1;
  // Inside the tick, once it has counted the second.
  Trigger trigger{
      [] { return events.State(EventId::kTimer) == EventState::kHeld && elapsedSeconds == 5; },
      [] { events.SignalKey(10); }};
  trigger.Install();
  events.SignalTimer();
  // No exit leaves -1, which fails the check for 0 below.
  int status = -1;
  // ProgramExit is thrown in the nested F10 handler and unwinds through StatsTick, so the rates
  // after the count are never computed.
  try {
    platform::SafePoint();
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(trigger.fired);
  EXPECT_TRUE(platform::runStatus.ended);
  EXPECT_EQ(fps, 0);  // the tick went no further
  EXPECT_EQ(pps, 0);
}

}  // namespace
}  // namespace helix16::testing
