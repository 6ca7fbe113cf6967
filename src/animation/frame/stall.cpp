// The hold on a thread of the frames, for tests (stall.h).
#include "animation/frame/stall.h"

#include <chrono>
#include <thread>

namespace helix16::frame_stall {

namespace {

Stall chosen;  // written only while no thread of the frames runs
std::atomic<bool> held{false};

}  // namespace

void Set(const Stall& stall) {
  chosen = stall;
  held.store(false, std::memory_order_relaxed);
  armed.store(true, std::memory_order_relaxed);
}

void Clear() {
  armed.store(false, std::memory_order_relaxed);
  chosen = Stall{};
}

bool Held() {
  return held.load(std::memory_order_relaxed);
}

void HoldIfChosen(Who who, int index, uint32_t frame) {
  if (who != chosen.who || index != chosen.index) return;
  if (!chosen.everyFrame && frame != chosen.frame) return;
  held.store(true, std::memory_order_relaxed);
  std::this_thread::sleep_for(std::chrono::microseconds(chosen.microseconds));
}

}  // namespace helix16::frame_stall
