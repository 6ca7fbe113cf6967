// The event layer: the three events' states, the transfer of signals to pending events and the
// dispatch of one handler at a safe point. Relies on program.h (Fatal) for bad arguments and on
// a TimerDriver, when one is set, to count the timer's periods.
#include "platform/events.h"

#include "platform/program.h"

namespace helix16::platform {

Events events;

namespace {

constexpr const char* kIllegalFunctionCall = "Illegal function call";

constexpr int64_t kMinTimerSeconds = 1;
constexpr int64_t kMaxTimerSeconds = 86400;  // one day
constexpr int64_t kTicksPerSecond = 18;      // whole PC-clock ticks in a second
constexpr int64_t kExtraTickEvery = 5;       // plus one tick for every five seconds, rounded

constexpr uint32_t kSignalledBits = 0x7;  // bits 0..2, one per EventId
constexpr uint32_t kPendingBit = 1u << 3;
constexpr uint32_t kHookBit = 1u << 4;

constexpr uint32_t SignalBit(int index) {
  return 1u << index;
}

constexpr uint8_t Raw(EventState state) {
  return static_cast<uint8_t>(state);
}

// The event of function key 9 or 10, or -1 for any other key.
constexpr int KeyIndex(int key) {
  if (key == 9) return static_cast<int>(EventId::kF9);
  if (key == 10) return static_cast<int>(EventId::kF10);
  return -1;
}

}  // namespace

int64_t Events::PeriodTicks(int64_t seconds) {
  // seconds / 5 never ends in exactly one half, so adding 2 before dividing rounds it to nearest.
  return kTicksPerSecond * seconds + (seconds + kExtraTickEvery / 2) / kExtraTickEvery;
}

void Events::SetTimerHandler(int64_t seconds, Handler handler) {
  if (seconds < kMinTimerSeconds || seconds > kMaxTimerSeconds) Fatal(kIllegalFunctionCall);
  timerSeconds_ = seconds;
  handlers_[static_cast<int>(EventId::kTimer)] = handler;
  // A new period while the timer counts: counting starts over with it.
  if (!shutDown_ && timerDriver_ != nullptr &&
      state_[static_cast<int>(EventId::kTimer)].load(std::memory_order_relaxed) !=
          Raw(EventState::kOff))
    timerDriver_->Start(PeriodTicks(timerSeconds_));
}

void Events::EnableTimer() {
  if (shutDown_) return;
  const int index = static_cast<int>(EventId::kTimer);
  // A period that ended before counting (re)starts is not one of the new periods.
  attention_.fetch_and(~SignalBit(index), std::memory_order_relaxed);
  if (state_[index].load(std::memory_order_relaxed) == Raw(EventState::kOff))
    state_[index].store(Raw(EventState::kOn), std::memory_order_release);
  if (timerDriver_ != nullptr && timerSeconds_ > 0) timerDriver_->Start(PeriodTicks(timerSeconds_));
}

void Events::SetKeyHandler(int key, Handler handler) {
  const int index = KeyIndex(key);
  if (index < 0) Fatal(kIllegalFunctionCall);
  handlers_[index] = handler;
}

void Events::EnableKey(int key) {
  const int index = KeyIndex(key);
  if (index < 0) Fatal(kIllegalFunctionCall);
  if (shutDown_) return;
  if (state_[index].load(std::memory_order_relaxed) != Raw(EventState::kOff)) return;
  // A press while the key was off is lost, also when no safe point has come since.
  attention_.fetch_and(~SignalBit(index), std::memory_order_relaxed);
  state_[index].store(Raw(EventState::kOn), std::memory_order_release);
}

bool Events::KeyEnabled(int key) const {
  const int index = KeyIndex(key);
  return index >= 0 && state_[index].load(std::memory_order_acquire) != Raw(EventState::kOff);
}

void Events::Shutdown() {
  shutDown_ = true;
  for (auto& state : state_) state.store(Raw(EventState::kOff), std::memory_order_release);
  for (bool& remembered : remembered_) remembered = false;
  pendingCount_ = 0;
  if (timerDriver_ != nullptr) timerDriver_->Stop();
  attention_.fetch_and(~(kSignalledBits | kPendingBit), std::memory_order_relaxed);
  RefreshAttention();
}

void Events::SignalTimer() {
  const int index = static_cast<int>(EventId::kTimer);
  // Skipping an event that is off only saves a slow path; the transfer drops it as well.
  if (state_[index].load(std::memory_order_acquire) == Raw(EventState::kOff)) return;
  attention_.fetch_or(SignalBit(index), std::memory_order_release);
}

void Events::SignalKey(int key) {
  const int index = KeyIndex(key);
  if (index < 0) return;
  if (state_[index].load(std::memory_order_acquire) == Raw(EventState::kOff)) return;
  attention_.fetch_or(SignalBit(index), std::memory_order_release);
}

void Events::SetTimerDriver(TimerDriver* driver) {
  timerDriver_ = driver;
}

void Events::SetSafePointHook(SafePointHook hook, void* context) {
  hook_ = hook;
  hookContext_ = context;
  counted_ = 0;
  hookFrom_ = 0;
  RefreshAttention();
}

void Events::Reset() {
  attention_.store(0, std::memory_order_relaxed);
  for (auto& state : state_) state.store(Raw(EventState::kOff), std::memory_order_relaxed);
  for (Handler& handler : handlers_) handler = nullptr;
  for (bool& remembered : remembered_) remembered = false;
  pendingCount_ = 0;
  timerSeconds_ = 0;
  timerDriver_ = nullptr;  // not stopped here: it may belong to a run that has already ended
  hook_ = nullptr;
  hookContext_ = nullptr;
  catchUp_ = nullptr;
  catchUpContext_ = nullptr;
  counted_ = 0;
  hookFrom_ = 0;
  tallied_ = 0;
  tallyWanted_ = false;
  shutDown_ = false;
}

EventState Events::State(EventId id) const {
  return static_cast<EventState>(state_[static_cast<int>(id)].load(std::memory_order_relaxed));
}

bool Events::Pending(EventId id) const {
  for (int i = 0; i < pendingCount_; ++i) {
    if (pendingQueue_[i] == id) return true;
  }
  return false;
}

int64_t Events::TimerPeriodTicks() const {
  return timerSeconds_ > 0 ? PeriodTicks(timerSeconds_) : 0;
}

void Events::RefreshAttention() {
  const uint32_t wanted = (pendingCount_ > 0 ? kPendingBit : 0) | (hook_ != nullptr ? kHookBit : 0);
  const uint32_t unwanted = (kPendingBit | kHookBit) & ~wanted;
  // The signalled bits belong to the asynchronous side: only the two flags are touched here.
  if (unwanted != 0) attention_.fetch_and(~unwanted, std::memory_order_relaxed);
  if (wanted != 0) attention_.fetch_or(wanted, std::memory_order_relaxed);
}

void Events::SlowPaths(int n) {
  // Only the hook asks for the slow path and it is not due at any of these: they are counted at
  // once, as one by one they would only be counted.
  if (attention_.load(std::memory_order_relaxed) == kHookBit && counted_ + n <= hookFrom_) {
    counted_ += n;
    return;
  }
  for (int k = 0; k < n; ++k) SlowPath();
}

void Events::SlowPath() {
  CatchUp();
  if (hook_ != nullptr) {
    if (counted_ >= hookFrom_) hook_(hookContext_);
    ++counted_;
    // Nothing signalled or pending (the hook's own signals included): nothing to transfer or
    // dispatch, so the atomic read-modify-writes below are skipped.
    if (attention_.load(std::memory_order_relaxed) == kHookBit) return;
  }
  if (shutDown_) return;

  // Signals since the last safe point become pending, in the order of EventId: the timer first.
  const uint32_t signalled =
      attention_.fetch_and(~kSignalledBits, std::memory_order_acq_rel) & kSignalledBits;
  for (int index = 0; index < kEventCount; ++index) {
    if ((signalled & SignalBit(index)) == 0) continue;
    const auto id = static_cast<EventId>(index);
    switch (static_cast<EventState>(state_[index].load(std::memory_order_relaxed))) {
      case EventState::kOff:
        break;  // lost
      case EventState::kOn:
        if (!Pending(id)) pendingQueue_[pendingCount_++] = id;
        break;
      case EventState::kHeld:
        remembered_[index] = true;
        break;
    }
  }

  if (pendingCount_ > 0) {
    const EventId id = pendingQueue_[0];
    const int index = static_cast<int>(id);
    for (int i = 1; i < pendingCount_; ++i) pendingQueue_[i - 1] = pendingQueue_[i];
    --pendingCount_;
    state_[index].store(Raw(EventState::kHeld), std::memory_order_release);
    RefreshAttention();
    // The handler's own safe points may dispatch the other events, never this one: it is held.
    if (handlers_[index] != nullptr) handlers_[index]();
    if (shutDown_) return;
    state_[index].store(Raw(EventState::kOn), std::memory_order_release);
    if (remembered_[index]) {
      remembered_[index] = false;
      if (!Pending(id)) pendingQueue_[pendingCount_++] = id;
    }
  }
  RefreshAttention();
}

}  // namespace helix16::platform
