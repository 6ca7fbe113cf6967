// How the threads of the frames wait for each other.
#pragma once

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <cstdint>
#include <thread>

namespace helix16::frame_wait {

// The pauses a waiting thread spins (a few microseconds) and the times it then gives its core
// away (some hundreds of microseconds, many frames' worth) before it sleeps, so that in a steady
// run nothing sleeps.
inline constexpr int kSpins = 1 << 7;
inline constexpr int kYields = 1 << 10;

// One turn of a spin: the processor's hint that this is a wait loop (which on x86-64 also keeps
// the loop from flooding the memory pipeline when the word changes), nothing where it has none.
[[gnu::always_inline]] inline void Pause() {
#if defined(__x86_64__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Waits until ready() or stop: a short spin (a frame's wait on a core of its own), then giving
// the core away between looks (so that a thread sharing the core with the one it waits for lets
// that one run), then sleeping on `word` (whose change wakes it). False when stopped.
template <typename Ready>
bool Await(const std::atomic<uint32_t>& word, const std::atomic<bool>& stop, Ready ready) {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (stop.load(std::memory_order_relaxed)) return false;
    if (ready()) return true;
    Pause();
  }
  for (int yield = 0; yield < kYields; ++yield) {
    if (stop.load(std::memory_order_relaxed)) return false;
    if (ready()) return true;
    std::this_thread::yield();
  }
  for (;;) {
    const uint32_t seen = word.load(std::memory_order_acquire);
    if (stop.load(std::memory_order_acquire)) return false;
    if (ready()) return true;
    word.wait(seen, std::memory_order_acquire);
  }
}

}  // namespace helix16::frame_wait
