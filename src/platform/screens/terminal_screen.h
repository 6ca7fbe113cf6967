// The terminal screen's state, shared by its three files (terminal_screen.cpp says what the screen
// does as a whole): terminal_screen.cpp takes the terminal and gives it back, runs the loop and
// reads the keys; terminal_screen_cells.cpp draws the cells mode through ncursesw;
// terminal_screen_pictures.cpp asks the terminal what it can show and presents the pictures in
// real pixels through the screen's own output. Included only where ncursesw is built in.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/screens/redraw_timing.h"
#include "platform/screens/terminal_cells.h"
#include "platform/screens/terminal_graphics.h"
#include "platform/screens/terminal_picture.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

using Clock = std::chrono::steady_clock;

// About 30 updates a second of the cells; the pictures come at kPresentPeriod, as the window's.
inline constexpr Clock::duration kUpdatePeriod = std::chrono::microseconds(33333);
// How long the terminal is given to answer the questions at start; one that says nothing by then
// shows cells.
inline constexpr Clock::duration kProbeWait = std::chrono::milliseconds(200);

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

// What EmergencyRestore needs, captured at Open into static storage so that a crash handler only
// copies bytes: the terminal's strings that leave the picture (attributes off, keypad mode off,
// alternate screen left, cursor shown) and the terminal modes found at Open.
// Where a picture is shown, what takes it away goes first (a string terminator, should the crash
// come in the middle of an image, then the image's removal).
struct EmergencyState {
  char bytes[512];
  size_t length;
  char graphics[128];
  std::atomic<size_t> graphicsLength;
  termios modes;
  std::atomic<bool> armed;
};
extern EmergencyState emergency;

// One terminal cell as last sent: the character and the colour pair and attributes it was drawn
// in.
struct Drawn {
  char32_t character = 0xFFFFFFFF;  // no character: forces the cell to be sent
  int pair = 0;
  attr_t attributes = A_NORMAL;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

class TerminalScreen final : public Screen {
 public:
  ~TerminalScreen() override { Close(); }

  const char* Name() const override { return "terminal"; }
  bool Open(std::string* reason) override;
  void Run(ScreenHost& host, const Surface& surface, KeySink& keys) override;
  void Close() override;
  void EmergencyRestore() noexcept override;

 private:
  // --- Taking the terminal, the loop and the keys (terminal_screen.cpp). ---
  void Deliver(const KeySequences::Keys& keys);
  static bool TerminalHungUp();
  bool CloseOutput();
  static void WriteAll(const char* bytes, size_t length) noexcept;
  void Invalidate();
  Clock::duration Period() const { return mode_ == Mode::kCells ? kUpdatePeriod : kPresentPeriod; }
  void Wait(Clock::time_point next);
  Clock::duration HeldWait() const;
  void ReadKeys();
  void Resized();
  void GiveBack();
  void Suspend();

  // --- The cells (terminal_screen_cells.cpp). ---
  void Update();
  void ShowStatus(int line, int left);
  Drawn Resolve(const CellLook& look) const;
  void ResolvePairs(const uint32_t palette[kAttributes]);
  int Pair(int foreground, int background);

  // --- Asking the terminal, the pictures in real pixels and their output
  // (terminal_screen_pictures.cpp). ---
  void StartProbe();
  void EndProbe();
  void Answered(const TerminalAnswer& answer);
  void ReadCellSize();
  void Present(Clock::time_point now);
  bool Idle() const { return sent_ >= out_.size(); }
  void WriteOut();
  void Drain();

  struct PairEntry {
    int foreground, background, pair;
  };

  const Surface* shown_ = nullptr;  // what Run shows, and where its keys go
  KeySink* keys_ = nullptr;
  ScreenHost* host_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool dirty_ = true;  // something other than the surface asks for an update
  Mode mode_ = Mode::kCells;

  // The probe and what the terminal answered.
  bool probing_ = false;
  Clock::time_point probeEnd_;
  bool kittyAnswered_ = false;
  bool sixelAnswered_ = false;
  int cellWidth_ = 0;  // a cell's pixels; 0 where unknown
  int cellHeight_ = 0;
  int largestWidth_ = 0;  // the largest sixel image; 0 where not said
  int largestHeight_ = 0;
  Clock::time_point heldSince_;  // when the sequence held began

  // The pictures: the encoders built in, the one in use, and the frame in flight.
  std::unique_ptr<PictureEncoder> sixel_;
  std::unique_ptr<PictureEncoder> kitty_;
  PictureEncoder* encoder_ = nullptr;
  PictureLayout layout_;
  PictureScaler scaler_;
  std::vector<uint8_t> scaled_;
  bool inFlight_ = false;
  Clock::time_point inFlightSince_;
  int output_ = -1;  // the terminal, non-blocking, for the pictures and the questions
  std::string out_;  // what is to be written, from sent_ on
  size_t sent_ = 0;
  KeySequences sequences_;                 // F9 and F10 as sent where the description lacks them
  static constexpr int kHangupWaits = 20;  // 10 ms each
  int hangupWaits_ = 0;
  bool braille_ = false;
  bool enlargeShown_ = false;
  int statusRung_ = -1;  // the pace the status line shows; -1 before it is drawn
  ColourDepth depth_ = ColourDepth::kNone;
  std::vector<PairEntry> pairs_;
  uint64_t pairResets_ = 0;
  int inkPair_[kAttributes] = {};
  int fillPair_[kAttributes] = {};
  std::vector<uint8_t> frame_;
  std::vector<Drawn> previous_;
};

}  // namespace helix16::platform::terminal
