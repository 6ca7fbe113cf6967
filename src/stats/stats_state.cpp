// The statistics state: shared by the frame step, the drawing procedure and the handlers, all on
// the system thread, so it needs no locking.
#include "stats/stats.h"

namespace helix16 {

double framesDrawn = 0;
double circlesDrawn = 0;
float elapsedSeconds = 0;
double clockStarted = 0;
float statsVisible = 0;
double fps = 0;
double pps = 0;

void ClearStats() {
  framesDrawn = 0;
  circlesDrawn = 0;
  elapsedSeconds = 0;
  clockStarted = 0;
  statsVisible = 0;
  fps = 0;
  pps = 0;
}

}  // namespace helix16
