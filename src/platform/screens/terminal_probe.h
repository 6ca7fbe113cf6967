// The terminal screen's questions at start and what the answers say: whether the terminal shows
// kitty graphics or sixel images, the size of a cell in pixels (from the terminal's size, or
// asked for), the largest sixel image; and the mode they choose. The questions go out through the
// screen's own output; the answers come back through the key decoder. Included only where
// ncursesw is built in.
#pragma once

#include "platform/screens/terminal_answers.h"
#include "platform/screens/terminal_mode.h"
#include "platform/screens/terminal_output.h"
#include "platform/screens/terminal_picture.h"

namespace helix16::platform::terminal {

class TerminalProbe {
 public:
  // Asks about the picture formats built in (none where neither is, or where the screen has no
  // output of its own): the text area's pixels where the terminal's size lacks them, the kitty
  // query (not through a multiplexer), the largest sixel image, and DA1 last, whose answer closes
  // the exchange.
  void Start(bool sixel, bool kitty, TerminalOutput& output);
  bool Probing() const { return probing_; }
  // When the probe ends without DA1's answer.
  Clock::time_point End() const { return end_; }
  // An answer; true where it is DA1's while probing, which ends the probe.
  bool Answered(const TerminalAnswer& answer);
  // The probe over: the mode from what was answered by now, among the formats built in; cells
  // where no cell size in pixels is known.
  Mode Finish(bool sixel, bool kitty);

  // The size of one cell in pixels, where the terminal's size gives it.
  void ReadCellSize();
  // The terminal as the picture is laid out in: its cells of now, their pixels, and the sixel
  // bound where `sixel`.
  TerminalGeometry Geometry(bool sixel) const;

 private:
  bool probing_ = false;
  Clock::time_point end_;
  bool kittyAnswered_ = false;
  bool sixelAnswered_ = false;
  int cellWidth_ = 0;  // a cell's pixels; 0 where unknown
  int cellHeight_ = 0;
  int largestWidth_ = 0;  // the largest sixel image; 0 where not said
  int largestHeight_ = 0;
};

}  // namespace helix16::platform::terminal
