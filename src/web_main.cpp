// The program's entry on the web page (web/index.html): the system on the browser's one thread,
// the frames made on it alone, the page's screen (screens/web_screen.cpp) beside it.
#include "animation/frame/frame_workers.h"
#include "animation/startup.h"
#include "platform/pace.h"
#include "platform/program.h"

namespace helix16::platform {
int RunWebPage(Entry entry);
}  // namespace helix16::platform

int main() {
  // No threads in a page served without cross-origin isolation: the one-thread frame.
  helix16::SetFrameWorkers(0);
  helix16::SetFrameBands(0);
  helix16::platform::pace.EnableKeys(true);  // a user may choose the pace once the animation runs
  return helix16::platform::RunWebPage(helix16::RunProgram);
}
