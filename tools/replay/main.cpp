// helix16-replay [SCRIPT]: runs the program headless, driven by a script (standard input when no
// file is given). Exit status 0, or 2 after "line N: reason" on standard error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "animation/frame/frame_workers.h"
#include "replay.h"
#include "version.h"

namespace {

constexpr char kUsage[] =
    "Usage: helix16-replay [SCRIPT]\n"
    "       helix16-replay --help | --version\n"
    "\n"
    "Runs the real program on a headless screen with no clock and no keyboard, driven by the\n"
    "script in the file SCRIPT (standard input when none is given), one command a line; blank\n"
    "lines and lines starting with # are skipped.\n"
    "\n"
    "Input:\n"
    "  type TEXT        queue keys for the prompt (\\n Enter, \\b Backspace, \\\\ a backslash)\n"
    "  answer TEXT      the same as type TEXT\\n\n"
    "  key F9, key F10  a press of that function key happens now\n"
    "  timer            a timer period ends now\n"
    "Running:\n"
    "  steps N          run through N more safe points\n"
    "  frames N         run until N more passes of the main loop have completed\n"
    "  wait-input       run until the program waits for input with no key queued\n"
    "Output:\n"
    "  screenshot PATH  the screen as a 640 x 480 PNG through the current palette\n"
    "  view PATH        the screen as the window shows it: the screenshot with the printed text\n"
    "  gif PATH FRAMES  run FRAMES more frames; an animated GIF of the view at 60 frames a second\n"
    "  attrs PATH       the raw screen: 307,200 bytes, one palette attribute a pixel\n"
    "  text PATH        the text grid read off the pixels: 30 lines of 80 characters\n"
    "  state PATH       the program's variables, counters and store as one JSON object\n"
    "\n"
    "Exit status: 0 after the last line; 2 after \"line N: reason\" on standard error for a\n"
    "malformed line or a request that cannot be met, or for a bad argument.\n";

// The system thread may still be parked inside the program; end without unwinding it.
[[noreturn]] void End(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << kUsage;
    End(0);
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "helix16-replay " HELIX16_VERSION "\n";
    End(0);
  }
  if (argc > 2) {
    std::cerr << "helix16-replay: takes one script at most (try --help)\n";
    End(2);
  }
  if (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0') {
    std::cerr << "helix16-replay: unknown option " << argv[1] << " (try --help)\n";
    End(2);
  }
  // The frames planned ahead on two workers whatever the count and the machine, so that every
  // replayed run takes the threaded path, whose state at every safe point is the one-thread
  // path's (the commit makes every store write in its place). A hook watches every frame, where
  // bands would only pass over their words: none.
  helix16::SetFrameWorkers(2);
  helix16::SetFrameBands(0);
  if (argc == 2) {
    std::ifstream script(argv[1]);
    if (!script) {
      std::cerr << "helix16-replay: cannot read " << argv[1] << '\n';
      End(2);
    }
    End(helix16::replay::RunScript(script, std::cerr));
  }
  End(helix16::replay::RunScript(std::cin, std::cerr));
}
