// The replay tool: runs the real program on the headless surface with no real clock and no real
// keyboard. The system runs on a thread of its own that hands control back to the script at a
// safe point (or when it waits for a key) whenever the running command's stop condition is met.
#pragma once

#include <istream>
#include <ostream>

namespace helix16::replay {

// Runs a whole script; returns the tool's exit status (0, or 2 after "line N: reason" on err).
int RunScript(std::istream& in, std::ostream& err);

}  // namespace helix16::replay
