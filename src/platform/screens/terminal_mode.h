// What every mode of the terminal screen shares: the clock and the waits it keeps, the mode of a
// run and its name, and the status row's text that each mode shows below the picture. Pure:
// tested without a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace helix16::platform::terminal {

using Clock = std::chrono::steady_clock;

// About 30 updates a second of the cells; the pictures come at kPresentPeriod, as the window's.
inline constexpr Clock::duration kUpdatePeriod = std::chrono::microseconds(33333);
// How long the terminal is given to answer the questions at start; one that says nothing by then
// shows cells.
inline constexpr Clock::duration kProbeWait = std::chrono::milliseconds(200);
// A frame whose DA1 is not answered by then is taken as shown, so that a lost answer does not
// stop the picture; a held answer cut short is given up as keys after as long.
inline constexpr Clock::duration kAnswerWait = std::chrono::seconds(1);

enum class Mode : uint8_t { kCells, kSixel, kKitty };

inline const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kSixel:
      return "sixel";
    case Mode::kKitty:
      return "kitty";
    case Mode::kCells:
      break;
  }
  return "cells";
}

// The status row of `width` characters: the pace's title at the left, the mode and the keys at
// the right; where it is too narrow the keys go first, then the mode.
std::string StatusLine(int width, std::string_view title, std::string_view mode);

}  // namespace helix16::platform::terminal
