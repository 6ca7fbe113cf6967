// The program's entry: answers --help and --version, takes a screen (a desktop window, else the
// terminal) and runs the system beside it until the program ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "animation/startup.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/screens/system_runner.h"
#include "version.h"

namespace {

using namespace helix16::platform;

constexpr char kHelp[] =
    "Usage: helix16 [--help | --version]\n"
    "\n"
    "Four helices of points circling a vertical axis, drawn in perspective on a 640 x 480\n"
    "screen of 16 colours: in a desktop window, or in the terminal where there is no display\n"
    "(in real pixels where the terminal shows sixel or kitty graphics, else in braille cells).\n"
    "It asks how many points each of its four colour groups holds (at most 100), then runs\n"
    "until F10. It takes no options for its work and reads no files.\n"
    "\n"
    "Keys:\n"
    "  F9          show or hide the statistics: frames and circles a second, totals, time\n"
    "  F10         end the program\n"
    "  + and -     one pace step faster or slower (unpaced, 10000 ... 1 frames a second)\n"
    "  Space       pause or resume\n"
    "  Alt+Enter   the window to full screen and back\n"
    "  Ctrl+C      end the program in the terminal, as closing the window does\n"
    "  Ctrl+Z      suspend it in the terminal (fg resumes)\n"
    "\n"
    "Exit status:\n"
    "  0  ended by F10, Ctrl+C or closing the window\n"
    "  1  no screen to run on (no display and no usable terminal), or a fatal failure\n"
    "  2  an argument other than --help or --version\n"
    "\n"
    "More: man 6 helix16\n";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The window where there is a display, else the terminal. A display that was named but cannot be
// opened is reported at once, before the terminal takes over.
std::unique_ptr<Screen> OpenScreen(std::string* tried) {
  using Maker = std::unique_ptr<Screen> (*)();
  bool built = false;
  for (Maker make : {Maker{MakeWindowScreen}, Maker{MakeTerminalScreen}}) {
    std::unique_ptr<Screen> screen = make();
    if (screen == nullptr) continue;
    built = true;
    std::string reason;
    if (screen->Open(&reason)) return screen;
    if (std::strcmp(screen->Name(), "window") == 0 && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"))) {
      std::fprintf(stderr, "helix16: %s\n", reason.c_str());
      continue;
    }
    *tried += std::string(tried->empty() ? "" : "; ") + screen->Name() + ": " + reason;
  }
  if (!built) *tried = "no window or terminal screen was built in";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::puts("helix16 " HELIX16_VERSION);
      return 0;
    }
    std::fputs("helix16: takes no options (try --help)\n", stderr);
    return 2;
  }

  SystemRunner runner({.interactive = true, .takeSignals = true});
  std::string tried;
  std::unique_ptr<Screen> screen = OpenScreen(&tried);
  if (screen == nullptr) {
    std::fprintf(stderr, "helix16: no screen to run on%s\n",
                 tried.empty() ? "" : (" (" + tried + ")").c_str());
    return kFatalExitStatus;
  }
  pace.EnableKeys(true);  // a user may choose the pace once the animation runs
  const std::optional<int> status = runner.Run(helix16::RunProgram, *screen);
  if (!status) std::_Exit(0);  // the screens return first only when asked to quit
  if (runStatus.fatal) std::fprintf(stderr, "helix16: %s\n", runStatus.fatalMessage.c_str());
  return *status;
}
