// StatsTick, the once-a-second timer handler: keeps the statistics clock and prints either the
// overlay (rates, totals, elapsed time on rows 1, 2, 3 and 29) or the hint on row 3. Another event
// may be handled at the safe point between any two of its actions, except among the items that
// make up the text of row 29.
#include <cstdint>

#include "arithmetic/extended.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

namespace {

// The elapsed time after " Time:", all on the current line and without a safe point: the seconds
// form below a minute, then M:S, H:M:S and D/H:M:S, each field a plain 32-bit number.
void PrintElapsedTime(float t) {
  using platform::surface;
  const int32_t n = static_cast<int32_t>(t);  // t is always whole, so this is exact
  if (t < 60) {
    surface.Print(t);
    surface.Print("seconds.");
  } else if (t < 3600) {
    surface.Print(n / 60);
    surface.Print(":");
    surface.Print(n % 60);
  } else if (t < 86400) {
    surface.Print(n / 3600);
    surface.Print(":");
    surface.Print(n % 3600 / 60);
    surface.Print(":");
    surface.Print(n % 60);
  } else {
    surface.Print(n / 86400);
    surface.Print("/");
    surface.Print(n % 86400 / 3600);
    surface.Print(":");
    surface.Print(n % 3600 / 60);
    surface.Print(":");
    surface.Print(n % 60);
  }
}

// A total divided by the elapsed seconds in extended precision, stored as a double.
double Rate(double total, float seconds) {
  return static_cast<double>(Ext(total) / Ext(seconds));
}

}  // namespace

void StatsTick() {
  using platform::SafePoint;
  using platform::surface;

  // 1. The first tick ever: drop what was counted before it and run the clock from -1.
  if (elapsedSeconds == 0 && clockStarted == 0) {
    framesDrawn = 0;
    SafePoint();
    circlesDrawn = 0;
    SafePoint();
    elapsedSeconds = -1;
  }
  SafePoint();
  elapsedSeconds += 1;  // 2. stops advancing at 2^24
  SafePoint();
  // 3. Still the first tick: mark the clock started and print nothing.
  if (elapsedSeconds == 0 && clockStarted == 0) {
    clockStarted = -1;
    return;
  }
  SafePoint();
  // 4. Hidden: only the hint. This choice holds for the rest of the tick.
  if (statsVisible != 1) {
    surface.Locate(3, 1);
    SafePoint();
    surface.Print("Press <F9> to show statistics.");
    return;
  }
  SafePoint();
  fps = Rate(framesDrawn, elapsedSeconds);  // 5.
  SafePoint();
  surface.Locate(1, 1);  // 6.
  SafePoint();
  surface.Print("FPS:");
  SafePoint();
  surface.PrintPicture(fps, true);
  SafePoint();
  pps = Rate(circlesDrawn, elapsedSeconds);  // 7.
  SafePoint();
  surface.Locate(2, 1);  // 8.
  SafePoint();
  surface.Print("PPS:");
  SafePoint();
  surface.PrintPicture(pps, true);
  SafePoint();
  surface.Locate(3, 1);  // 9.
  SafePoint();
  surface.Print("Press <F9> to hide statistics.");
  SafePoint();
  surface.Locate(29, 1);  // 10.
  SafePoint();
  surface.Print("Total frames drawn:");
  surface.Print(framesDrawn);
  surface.Print(" Total circles drawn:");
  surface.Print(circlesDrawn);
  surface.Print(" Time:");
  SafePoint();
  PrintElapsedTime(elapsedSeconds);  // 11.
  // 12. Back to the interrupted point.
}

}  // namespace helix16
