// The keyboard: the pace keys go to the pace while it takes them, enabled function keys to the
// event layer as signals, every other key into a fixed ring that the console input takes from on
// the system thread. Relies on pace.h and events.h (KeyEnabled, SignalKey).
#include "platform/keyboard.h"

#include "platform/events.h"
#include "platform/pace.h"

namespace helix16::platform {

Keyboard keyboard;

namespace {

constexpr int kF9Number = 9;
constexpr int kF10Number = 10;

}  // namespace

void Keyboard::Press(int key) {
  if (pace.Key(key)) return;
  if (key == kKeyF9 && events.KeyEnabled(kF9Number)) {
    events.SignalKey(kF9Number);
    return;
  }
  if (key == kKeyF10 && events.KeyEnabled(kF10Number)) {
    events.SignalKey(kF10Number);
    return;
  }
  Queue(key);
}

void Keyboard::Queue(int key) {
  {
    std::lock_guard lock(mutex_);
    if (count_ == kCapacity) return;  // typed ahead too far: dropped
    ring_[(head_ + count_) % kCapacity] = key;
    ++count_;
  }
  changed_.notify_all();
}

int Keyboard::Wait() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (interrupted_) {
      interrupted_ = false;
      return kKeyOther;
    }
    if (count_ > 0) {
      const int key = ring_[head_];
      head_ = (head_ + 1) % kCapacity;
      --count_;
      return key;
    }
    if (hook_ != nullptr) {
      const KeyWaitHook hook = hook_;
      void* const context = hookContext_;
      lock.unlock();
      hook(context);
      lock.lock();
      continue;
    }
    changed_.wait(lock);
  }
}

bool Keyboard::TryTake(int* key) {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return false;
  *key = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

bool Keyboard::Empty() const {
  std::lock_guard lock(mutex_);
  return count_ == 0;
}

void Keyboard::SetWaitHook(KeyWaitHook hook, void* context) {
  std::lock_guard lock(mutex_);
  hook_ = hook;
  hookContext_ = context;
}

void Keyboard::Interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void Keyboard::Reset() {
  std::lock_guard lock(mutex_);
  head_ = 0;
  count_ = 0;
  interrupted_ = false;
  hook_ = nullptr;
  hookContext_ = nullptr;
}

}  // namespace helix16::platform
