// The status row every mode of the terminal screen shows.
#include "platform/screens/terminal_mode.h"

#include <algorithm>

namespace helix16::platform::terminal {

namespace {

constexpr char kKeys[] = "F9 statistics, F10 quit, +/- speed, Space pause";
constexpr int kGap = 2;  // blanks between the parts of the status row

}  // namespace

std::string StatusLine(int width, std::string_view title, std::string_view mode) {
  if (width <= 0) return {};
  const int keys = static_cast<int>(sizeof kKeys - 1);
  const int named = static_cast<int>(title.size());
  std::string right;
  if (named + kGap + static_cast<int>(mode.size()) + kGap + keys <= width)
    right = std::string(mode) + std::string(kGap, ' ') + kKeys;
  else if (named + kGap + static_cast<int>(mode.size()) <= width)
    right = mode;
  std::string line(static_cast<size_t>(width), ' ');
  line.replace(0, std::min<size_t>(title.size(), line.size()), title.substr(0, line.size()));
  if (!right.empty()) line.replace(line.size() - right.size(), right.size(), right);
  return line;
}

}  // namespace helix16::platform::terminal
