// The statistics state and the handlers of the timer and the function keys.
#pragma once

namespace helix16 {

extern double framesDrawn;   // frames begun since the statistics clock was synchronised
extern double circlesDrawn;  // circles plotted since then, erasing ones included
extern float elapsedSeconds;
extern double clockStarted;  // 0 until the first tick, then -1
extern float statsVisible;   // 1 while shown, 0 while hidden
extern double fps;
extern double pps;

void StatsTick();    // the once-a-second timer handler
void ToggleStats();  // F9
void QuitProgram();  // F10

// The statistics state back to 0, as at program load.
void ClearStats();

}  // namespace helix16
