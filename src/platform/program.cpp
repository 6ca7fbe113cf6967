// Program end and fatal failures: both stop all dispatch and unwind the system thread to its top
// (RunSystem), where the exit status is picked up by the program or the replay tool.
#include "platform/program.h"

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/surface.h"

namespace helix16::platform {

RunStatus runStatus;

void InitPlatform() {
  // The display as it is before the program selects its graphics mode: cleared, default colours.
  surface.SelectGraphicsMode();
}

namespace {

// The screen back in text mode: nothing of the picture stays, the colours are the defaults.
void ReturnToTextMode() {
  surface.SelectGraphicsMode();
}

}  // namespace

void EndProgram() {
  events.Shutdown();
  pace.EnableKeys(false);
  ReturnToTextMode();
  runStatus.ended.store(true);
  throw ProgramExit{0};
}

void Fatal(std::string_view message) {
  events.Shutdown();
  pace.EnableKeys(false);  // any key, Space and - included, ends the wait below
  runStatus.fatalMessage.assign(message);
  runStatus.fatal = true;
  if (surface.Column() > 1) surface.LineEnd();
  surface.Print(message, true);
  surface.Print("Hit any key to return to system");
  if (keyboard.Interactive()) keyboard.Wait();
  ReturnToTextMode();
  runStatus.ended.store(true);
  throw ProgramExit{kFatalExitStatus};
}

int RunSystem(Entry entry) {
  try {
    InitPlatform();
    entry();
    EndProgram();  // an entry that returns ends the program as program end does
  } catch (const ProgramExit& exit) {
    runStatus.ended.store(true);
    return exit.status;
  } catch (const RunStopped&) {
    return 0;
  }
}

}  // namespace helix16::platform
