// Why an X display could not be opened, in words a user can act on.
#pragma once

#include <string>

namespace helix16::platform {

// For a display on this machine (":N", "unix:N"), what connecting to its socket says (no server
// there, or the server's refusal); else `said`, the window library's own words.
std::string WhyNoX(const std::string& display, const std::string& said);

}  // namespace helix16::platform
