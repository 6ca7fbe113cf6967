// The terminal screen's kitty and sixel modes: the picture as the window shows it, in real
// pixels at its place (terminal_picture) with the status row below it, presented with one frame
// in flight (a DA1 after each frame, the next only once it is answered or given up), all through
// the screen's own output; and its removal when the terminal is given back. Included only where
// ncursesw is built in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen.h"
#include "platform/screens/terminal_graphics.h"
#include "platform/screens/terminal_mode.h"
#include "platform/screens/terminal_output.h"
#include "platform/screens/terminal_picture.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

class PictureView {
 public:
  // The encoders built in; which there are decides what the probe asks.
  void MakeEncoders();
  bool HasSixel() const { return sixel_ != nullptr; }
  bool HasKitty() const { return kitty_ != nullptr; }
  // The mode of the run. In kitty or sixel, its encoder is the one in use, its removal is left
  // for a crash, and the terminal is cleared for the picture.
  void Choose(Mode mode, TerminalOutput& output);

  // One frame: the picture at its place, the status row, DA1; or the request to enlarge.
  void Present(Clock::time_point now, const Surface& shown, ScreenHost& host,
               const TerminalGeometry& terminal, TerminalOutput& output);
  bool InFlight() const { return inFlight_; }
  // When a frame in flight is given up as shown.
  Clock::time_point GivenUpAt() const { return inFlightSince_ + kAnswerWait; }
  // The frame in flight taken in: its DA1 answered, given up, or the screen redrawn.
  void Taken() { inFlight_ = false; }
  // The pace the status row shows; -1 before it is drawn.
  int StatusRung() const { return statusRung_; }
  // Forget what the terminal shows: all is drawn afresh at the next present.
  void Forget();
  // The picture taken off the screen, once what is queued has been written.
  void Remove(TerminalOutput& output);

 private:
  std::unique_ptr<PictureEncoder> sixel_;
  std::unique_ptr<PictureEncoder> kitty_;
  PictureEncoder* encoder_ = nullptr;
  Mode mode_ = Mode::kCells;
  PictureLayout layout_;
  PictureScaler scaler_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> scaled_;
  bool inFlight_ = false;
  Clock::time_point inFlightSince_;
  bool enlargeShown_ = false;
  int statusRung_ = -1;
};

}  // namespace helix16::platform::terminal
