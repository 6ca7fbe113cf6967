// Why an X display could not be opened: a display on this machine is asked through its socket,
// anything else keeps the window library's words.
#include "platform/screens/x_display.h"

#include <gtest/gtest.h>

#include <string>

namespace helix16::platform {
namespace {

TEST(WhyNoX, ALocalDisplayWithoutAServerIsNamedByItsSocket) {
  // A display number no server here has.
  const std::string none = "/tmp/.X11-unix/X7919";
  struct Case {
    const char* display;
    std::string reason;
  };
  const Case cases[] = {
      {":7919", "no X server at " + none + ": No such file or directory"},
      {":7919.0", "no X server at " + none + ": No such file or directory"},
      {"unix:7919", "no X server at " + none + ": No such file or directory"},
      {"elsewhere:0", "said"},  // another machine's: not ours to ask
      {":x", "said"},
      {":", "said"},
      {"", "said"},
  };
  for (const Case& c : cases) EXPECT_EQ(WhyNoX(c.display, "said"), c.reason) << c.display;
}

}  // namespace
}  // namespace helix16::platform
