// The start-up sequence and the main loop. Every step is one platform call or one assignment,
// with a safe point before it, so a tick or a key can be handled between any two of them.
#include "animation/startup.h"

#include "animation/frame/frame_step.h"
#include "animation/particles.h"
#include "platform/console.h"
#include "platform/events.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

float pointsPerColor = 0;
double pi = 0;

bool FitsTheStore(float answer) {
  return answer <= kMaxPointsPerColor;
}

void RunProgram() {
  using platform::events;
  using platform::SafePoint;
  using platform::surface;

  SafePoint();
  events.SetTimerHandler(1, StatsTick);  // 1. the statistics tick, once a second
  SafePoint();
  events.EnableTimer();  // 2.
  SafePoint();
  events.SetKeyHandler(10, QuitProgram);  // 3. F10
  SafePoint();
  events.SetKeyHandler(9, ToggleStats);  // 4. F9
  SafePoint();
  events.EnableKey(9);  // 5.
  SafePoint();
  events.EnableKey(10);  // 6.
  SafePoint();
  surface.SelectGraphicsMode();  // 7. 640 x 480, 16 attributes
  SafePoint();
  circlesDrawn = 0;  // 8.
  SafePoint();
  elapsedSeconds = 0;  // 9.
  SafePoint();
  framesDrawn = 0;  // 10.
  SafePoint();
  surface.SetWindow(kProgramWindow);  // 11. y grows upward
  SafePoint();
  pointsPerColor = platform::ReadNumber("Points of each color(max 100)", FitsTheStore);  // 12.
  SafePoint();
  surface.Clear();  // 13. the prompt and the answer go with it
  for (int attribute = 0; attribute < 16; ++attribute) {  // 14. after the clear
    SafePoint();
    const int* level = kStartupPalette[attribute];
    surface.SetPaletteEntry(attribute, platform::Colour(level[0], level[1], level[2]));
  }
  SafePoint();
  pi = kProgramPi;  // 15.
  SafePoint();
  InitParticles();  // 16.

  // 17. The main loop: no exit test; F10 or a fatal failure unwinds out of it, and stops the
  // threads that plan its frames ahead.
  FrameEngine frames;
  platform::runStatus.mainLoopStarted.store(true, std::memory_order_relaxed);
  // A pace the user chose waits for each frame's moment before the pass's safe point; a run
  // asked to stop after so many frames (the benchmark's) stops there.
  for (;;) {
    platform::pace.AwaitFrame();
    platform::PassSafePoint();
    frames.Step();  // with its plans made on other cores where that pays
    platform::FrameCompleted();
  }
}

void ResetProgramState() {
  pointsPerColor = 0;
  pi = 0;
  ClearParticles();
  ClearStats();
}

}  // namespace helix16
