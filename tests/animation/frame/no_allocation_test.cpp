// Nothing is allocated per frame: this test program counts every allocation through the global
// operator new while a thousand frames run, with the statistics tick and F9 dispatched among
// them, and expects none.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "animation/frame/frame_step.h"
#include "animation/frame/frame_workers.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "platform/events.h"
#include "stats/stats.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t))
    p = std::malloc(size);
  else if (posix_memalign(&p, alignment, size) != 0)
    p = nullptr;
  return p;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The replaceable global allocation functions, all of them, so that nothing passes uncounted.
void* operator new(std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace helix16 {
namespace {

class NoAllocation : public testing::SystemFixture {
 protected:
  // The statistics' tick and its key on, as the main loop has them.
  void SetUp() override {
    SystemFixture::SetUp();
    platform::events.SetTimerHandler(1, StatsTick);
    platform::events.EnableTimer();
    platform::events.SetKeyHandler(9, ToggleStats);
    platform::events.EnableKey(9);
  }
  void TearDown() override {
    counting = false;
    SystemFixture::TearDown();
  }

  static void LayOut(float count) {
    ResetProgramState();
    pi = testing::kProgramPi;
    pointsPerColor = count;
    InitParticles();
  }

  // A thousand frames by step(), the allocations counted: the tick runs at the frames' safe
  // points ten times, and the overlay is shown, then hidden.
  template <typename Step>
  static void CountedFrames(Step step) {
    allocations = 0;
    counting = true;
    for (int frame = 1; frame <= 1000; ++frame) {
      if (frame % 100 == 0) platform::events.SignalTimer();
      if (frame % 250 == 0) platform::events.SignalKey(9);
      step();
    }
    counting = false;
  }
};

TEST_F(NoAllocation, AThousandFramesAllocateNothing) {
  for (float count : {100.0f, 61.0f, 10.0f}) {  // plain mode and trailing mode
    SCOPED_TRACE(count);
    LayOut(count);
    FrameStep();  // anything that is set up once, on first use, is set up outside the count
    CountedFrames(FrameStep);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(circlesDrawn, 0);
    EXPECT_EQ(elapsedSeconds, 9);  // ten ticks: the first one synchronises
  }
}

// The same with the frames planned on workers: their rings are made with them, before the loop.
TEST_F(NoAllocation, AThousandFramesFromWorkersAllocateNothing) {
  for (float count : {100.0f, 10.0f}) {
    SCOPED_TRACE(count);
    LayOut(count);
    SetFrameWorkers(2);
    {
      FrameEngine frames;
      frames.Step();
      CountedFrames([&] { frames.Step(); });
    }
    SetFrameWorkers(-1);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(elapsedSeconds, 9);
  }
}

}  // namespace
}  // namespace helix16
