// A hold on one thread of the frames at a chosen frame, for tests: a planner or a band thread put
// to sleep for a while, as the kernel does when other programs want its core. Nothing that anyone
// sees may depend on it. Unset, the check costs a thread one relaxed load a frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace helix16::frame_stall {

enum Who : uint8_t { kPlanner, kBand };

// Thread `index` of its kind sleeps `microseconds` before it makes frame `frame` (the low 32 bits
// of the count), or before every frame it makes.
struct Stall {
  Who who = kPlanner;
  int index = 0;
  uint32_t frame = 0;
  int microseconds = 0;
  bool everyFrame = false;
};

// Set before the threads it holds start, cleared once they have ended.
void Set(const Stall& stall);
void Clear();
// Whether a thread has been held since Set.
bool Held();

inline std::atomic<bool> armed{false};
void HoldIfChosen(Who who, int index, uint32_t frame);

// Called by each planner and band thread before each frame it makes.
inline void At(Who who, int index, uint32_t frame) {
  if (armed.load(std::memory_order_relaxed)) [[unlikely]]
    HoldIfChosen(who, index, frame);
}

}  // namespace helix16::frame_stall
