// The terminal screen, composed of its parts (terminal_screen.cpp says what it does as a whole):
// the hold on the terminal (terminal_hold), its own output (terminal_output), the questions at
// start (terminal_probe), the pictures in real pixels (terminal_picture_view) and the cells
// (terminal_cells_view); the screen itself runs the loop and reads the keys. Included only where
// ncursesw is built in.
#pragma once

#include <string>

#include "platform/screen.h"
#include "platform/screens/redraw_timing.h"
#include "platform/screens/terminal_cells_view.h"
#include "platform/screens/terminal_hold.h"
#include "platform/screens/terminal_keys.h"
#include "platform/screens/terminal_mode.h"
#include "platform/screens/terminal_output.h"
#include "platform/screens/terminal_picture_view.h"
#include "platform/screens/terminal_probe.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

class TerminalScreen final : public Screen {
 public:
  ~TerminalScreen() override { Close(); }

  const char* Name() const override { return "terminal"; }
  bool Open(std::string* reason) override;
  void Run(ScreenHost& host, const Surface& surface, KeySink& keys) override;
  void Close() override;
  void EmergencyRestore() noexcept override { TerminalHold::EmergencyRestore(); }

 private:
  void Deliver(const KeySequences::Keys& keys);
  void Answered(const TerminalAnswer& answer);
  void StartProbe();
  void EndProbe();
  void Invalidate();
  Clock::duration Period() const { return mode_ == Mode::kCells ? kUpdatePeriod : kPresentPeriod; }
  int StatusRung() const {
    return mode_ == Mode::kCells ? cells_.StatusRung() : pictures_.StatusRung();
  }
  void Wait(Clock::time_point next);
  Clock::duration HeldWait() const;
  void ReadKeys();
  void Resized();
  void GiveBack();
  void Suspend();

  TerminalHold hold_;
  TerminalOutput output_;  // for the pictures and the questions
  TerminalProbe probe_;
  PictureView pictures_;
  CellsView cells_;
  Mode mode_ = Mode::kCells;

  const Surface* shown_ = nullptr;  // what Run shows, and where its keys go
  KeySink* keys_ = nullptr;
  ScreenHost* host_ = nullptr;
  bool dirty_ = true;  // something other than the surface asks for an update

  KeySequences sequences_;
  Clock::time_point heldSince_;            // when the sequence held began
  static constexpr int kHangupWaits = 20;  // 10 ms each
  int hangupWaits_ = 0;
};

}  // namespace helix16::platform::terminal
