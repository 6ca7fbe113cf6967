// Timer and function-key events and their dispatch at safe points.
//
// The asynchronous side (clock thread, display thread, replay script) only records signals. The
// system thread dispatches at safe points: signals since the last safe point become pending (the
// timer's before the keys'), and the oldest pending event runs its handler, at most one per safe
// point. While a handler runs its event is held: a signal meanwhile is remembered and makes the
// event pending again as soon as the handler returns, so the same event never nests. Signals to
// an event that is off are lost; signals before dispatch merge into one.
//
// When nothing is signalled or pending, a safe point is one relaxed atomic load and a branch. The
// safe points passed are tallied off the frame's path: one by one for those of the start-up, the
// layout and the handlers, a run's at once where it settles (added up in a register meanwhile),
// and the top of each pass by the passes themselves (PassSafePoint, SafePointsPassed).
#pragma once

#include <atomic>
#include <cstdint>

namespace helix16::platform {

using Handler = void (*)();

enum class EventId : uint8_t { kTimer = 0, kF9 = 1, kF10 = 2 };
inline constexpr int kEventCount = 3;

enum class EventState : uint8_t { kOff, kOn, kHeld };

// Starts and stops the source of timer periods. The real program's clock thread implements it;
// tests and the replay tool leave it unset and signal periods themselves.
class TimerDriver {
 public:
  virtual ~TimerDriver() = default;
  // Begins counting periods of `ticks` PC-clock ticks from now; each period's end calls
  // Events::SignalTimer(). Replaces any counting in progress.
  virtual void Start(int64_t ticks) = 0;
  virtual void Stop() = 0;
};

// Called on the slow path of a safe point, before anything is dispatched there, while a hook is
// installed (the replay tool parks the system thread in it). While one is installed the safe
// points are counted, and the hook is called at each one from the count CallHookFrom names on
// (at every one, until it names another).
using SafePointHook = void (*)(void* context);

class Events {
 public:
  // System-thread operations. Bad arguments are fatal ("Illegal function call").
  void SetTimerHandler(int64_t seconds, Handler handler);  // seconds 1..86400
  void EnableTimer();
  void SetKeyHandler(int key, Handler handler);  // key 9 (F9) or 10 (F10)
  void EnableKey(int key);
  bool KeyEnabled(int key) const;  // on or held: a press is taken by the event layer

  // No further dispatch, ever: every event off, the timer released. Used by program end.
  void Shutdown();

  // Asynchronous side, any thread.
  void SignalTimer();
  void SignalKey(int key);  // 9 or 10

  // The safe point.
  void SafePoint() {
    if (attention_.load(std::memory_order_relaxed) != 0) [[unlikely]]
      SlowPath();
  }
  // n safe points in a row: one load decides for all of them, and on the slow path each one is
  // passed in turn.
  void SafePoints(int n) {
    if (attention_.load(std::memory_order_relaxed) != 0) [[unlikely]]
      SlowPaths(n);
  }

  // Setup by the program, the replay tool and tests (system thread, before running).
  void SetTimerDriver(TimerDriver* driver);
  // Called first on the slow path of every safe point, and by CatchUp, while set: finishes what
  // other threads do on the system thread's behalf and a handler or a hook would see (the
  // frames' bands of the screen), so that whatever runs there finds it done. Costs the fast path
  // nothing.
  void SetCatchUp(SafePointHook catchUp, void* context) {
    catchUp_ = catchUp;
    catchUpContext_ = context;
  }
  void CatchUp() {
    if (catchUp_ != nullptr) catchUp_(catchUpContext_);
  }
  // Forces the slow path while set; the count starts at 0 and the hook is called at every safe
  // point.
  void SetSafePointHook(SafePointHook hook, void* context);
  // System thread: the hook is called again at the safe point that has `count` safe points
  // counted before it, and at every one after; the ones before it are only counted. The program
  // calls it with 0 as each pass of the main loop completes, so a hook that waits for a frame
  // hears of it at the next safe point.
  void CallHookFrom(uint64_t count) { hookFrom_ = count; }
  // Safe points passed since the hook was installed (read on the system thread, or while it is
  // parked in the hook).
  uint64_t SafePointsCounted() const { return counted_; }
  // Safe points passed since the program was loaded (or Reset), hook or none, as the code that
  // passes them tallies them: every one up to the last run that settled, but those at the top of
  // the main loop's passes (SafePointsPassed adds them); a run that the program's end leaves is
  // not tallied. Whole only while the tally is wanted (WantTally, before the program's first
  // step): counting the safe points of a frame's commit as it passes them costs every frame, so
  // the one-thread frame counts them only then.
  uint64_t SafePointsTallied() const { return tallied_; }
  void Tally(uint64_t passed) { tallied_ += passed; }
  void WantTally(bool wanted) { tallyWanted_ = wanted; }
  bool TallyWanted() const { return tallyWanted_; }
  // Every event off and without handler, nothing signalled or pending, no hook, no tally.
  void Reset();

  // Inspection for tests and the replay tool.
  EventState State(EventId id) const;
  bool Pending(EventId id) const;
  int64_t TimerPeriodTicks() const;
  // True when a safe point takes the fast path: nothing signalled or pending, no hook.
  bool Idle() const { return attention_.load(std::memory_order_relaxed) == 0; }
  // True while a safe-point hook is installed (system thread): something then watches every
  // safe point, not only the handlers.
  bool Watched() const { return hook_ != nullptr; }

  // 18n + round(n / 5) PC-clock ticks for a period of n seconds.
  static int64_t PeriodTicks(int64_t seconds);

 private:
  void SlowPath();
  void SlowPaths(int n);
  void RefreshAttention();

  // Bits 0..2: signalled, by EventId. Bit 3: something is pending. Bit 4: hook installed.
  std::atomic<uint32_t> attention_{0};
  std::atomic<uint8_t> state_[kEventCount] = {};  // EventState, read by the asynchronous side
  Handler handlers_[kEventCount] = {};
  bool remembered_[kEventCount] = {};
  EventId pendingQueue_[kEventCount] = {};  // oldest first
  int pendingCount_ = 0;
  int64_t timerSeconds_ = 0;
  TimerDriver* timerDriver_ = nullptr;
  SafePointHook hook_ = nullptr;
  void* hookContext_ = nullptr;
  SafePointHook catchUp_ = nullptr;
  void* catchUpContext_ = nullptr;
  uint64_t counted_ = 0;   // safe points passed while the hook is installed
  uint64_t hookFrom_ = 0;  // the count from which the hook is called
  uint64_t tallied_ = 0;   // system thread
  bool tallyWanted_ = false;
  bool shutDown_ = false;
};

extern Events events;

// The safe point of the system's code, tallied.
inline void SafePoint() {
  events.Tally(1);
  events.SafePoint();
}

// The safe point at the top of a pass of the main loop: not tallied here, so that the frames'
// path keeps to the load and the branch; the completed passes count it (SafePointsPassed).
inline void PassSafePoint() {
  events.SafePoint();
}

// Safe points that stand before work no handler can see or change: work on the code's own values
// (locals, its own caches) that reads nothing a handler writes. They are owed as they are
// reached and passed together just before the code next touches state a handler can see or
// change (or ends). A handler and anything watching the safe points find every shared value as
// they would have had each safe point been passed in its place, the same number of safe points
// are passed, and a signal waits only as long as that work lasts. The code that uses a run says
// why its work is of that kind.
//
// kCounted: the run adds up the safe points it passes and tallies them where it settles. kNone:
// nothing is tallied, for work that takes such a run only while nobody wants the tally
// (Events::TallyWanted).
enum class RunTally { kCounted, kNone };

// On a run's calls that clang leaves out of line (it builds the WebAssembly tools): a call that
// took the run's address would keep its counts in memory rather than in registers. GCC inlines
// them by itself, and its code stays as it lays it out.
#if defined(__clang__)
#define HELIX16_RUN_INLINE __attribute__((always_inline))
#else
#define HELIX16_RUN_INLINE
#endif

template <RunTally kTally = RunTally::kCounted>
class SafePointRun {
 public:
  void Owe() { ++owed_; }
  void OweIf(bool reached) { owed_ += reached; }
  void Owe(int n) { owed_ += n; }
  // The owed safe points and this one, before touching shared state.
  void Pass() {
    events.SafePoints(owed_ + 1);
    Passed();
  }
  // Pass(), with before() first where a handler or a hook can run here: the code can hold back
  // writes to shared state that only the handlers and the hooks read, and make them there.
  template <typename Before>
  [[gnu::always_inline]] void Pass(Before&& before) {
    if (!events.Idle()) [[unlikely]] {
      before();
      events.SafePoints(owed_ + 1);
    }
    Passed();
  }
  // The owed ones, where the work ends, and the run's safe points tallied (kCounted).
  HELIX16_RUN_INLINE void Settle() {
    if (owed_ != 0) events.SafePoints(owed_);
    if constexpr (kTally == RunTally::kCounted)
      events.Tally(static_cast<uint64_t>(passed_ + owed_));
    owed_ = passed_ = 0;
  }

 private:
  void Passed() {
    if constexpr (kTally == RunTally::kCounted) passed_ += owed_ + 1;
    owed_ = 0;
  }

  int owed_ = 0;    // safe points reached since the last one passed
  int passed_ = 0;  // kCounted: safe points passed in the run
};

}  // namespace helix16::platform
