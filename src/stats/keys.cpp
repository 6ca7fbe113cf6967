// The function-key handlers: F9 shows or hides the statistics overlay, F10 ends the program.
#include "platform/events.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

void ToggleStats() {
  if (statsVisible != 1) {
    statsVisible = 1;  // drawn by the next tick; nothing is cleared
  } else {
    statsVisible = 0;
    platform::SafePoint();
    platform::surface.Clear();  // the overlay and every particle image go
  }
}

void QuitProgram() {
  platform::EndProgram();
}

}  // namespace helix16
