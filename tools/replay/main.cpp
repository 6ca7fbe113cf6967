// helix16-replay [SCRIPT]: runs the program headless, driven by a script (standard input when no
// file is given). Exit status 0, or 2 after "line N: reason" on standard error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "animation/frame_workers.h"
#include "replay.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: helix16-replay [SCRIPT]\n";
    return 2;
  }
  // The frames planned ahead on two workers whatever the count and the machine, so that every
  // replayed run takes the threaded path, whose state at every safe point is the one-thread
  // path's (the commit makes every store write in its place).
  helix16::SetFrameWorkers(2);
  int status;
  if (argc == 2) {
    std::ifstream script(argv[1]);
    if (!script) {
      std::cerr << "helix16-replay: cannot read " << argv[1] << '\n';
      return 2;
    }
    status = helix16::replay::RunScript(script, std::cerr);
  } else {
    status = helix16::replay::RunScript(std::cin, std::cerr);
  }
  // The system thread may still be parked inside the program; end without unwinding it.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}
