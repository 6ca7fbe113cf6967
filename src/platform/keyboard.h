// Key presses from the screens. The pace keys are taken by the pace once the main loop runs,
// enabled function keys by the event layer; everything else goes into the queue of typed keys
// that the console input reads on the system thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/key_sink.h"

namespace helix16::platform {

// Key codes the screens deliver: printable ASCII as itself, and these.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyF9 = 0x109;
inline constexpr int kKeyF10 = 0x10A;
inline constexpr int kKeyOther = 0x1FF;  // any other key: ends a wait for "any key"

// Called by the keyboard on the system thread when it is asked for a key and none is queued,
// instead of blocking (the replay tool parks there until the script queues more or gives up).
// It returns when keys may have been queued; returning with the queue still empty is allowed.
using KeyWaitHook = void (*)(void* context);

class Keyboard final : public KeySink {
 public:
  // Any thread. Pace keys the pace takes change it, function keys whose event is enabled signal
  // it; every other key is queued.
  void Press(int key) override;
  // Any thread: queue a key for the console input, whatever it is.
  void Queue(int key);

  // System thread: the next queued key, waiting for one.
  int Wait();
  bool TryTake(int* key);
  bool Empty() const;

  // Whether anyone can press a key at all (false in the replay tool and headless runs).
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  bool Interactive() const { return interactive_; }

  void SetWaitHook(KeyWaitHook hook, void* context);
  // Wakes a Wait() in progress so it can notice that the program is ending.
  void Interrupt();
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  static constexpr int kCapacity = 256;  // further keys are dropped while it is full
  int ring_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
  bool interrupted_ = false;
  bool interactive_ = false;
  KeyWaitHook hook_ = nullptr;
  void* hookContext_ = nullptr;
};

extern Keyboard keyboard;

}  // namespace helix16::platform
