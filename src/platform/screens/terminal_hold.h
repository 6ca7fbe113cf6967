// The terminal screen's hold on the terminal: taking it (its modes read, the terminal library
// started on it in raw mode without echo), giving it back as it was found on every way out
// (Close, Ctrl+Z, the ending signals through Close, a crash through EmergencyRestore), and
// taking it again when a suspended run continues. The one global state of the terminal screen,
// what a crash handler writes, is this file's own. Included only where ncursesw is built in.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>

namespace helix16::platform::terminal {

// How long a lone Escape waits for the rest of a key's sequence.
inline constexpr int kEscapeDelayMs = 50;

class TerminalHold {
 public:
  // Takes the terminal; false, with the reason, where standard input or output is no terminal
  // or its type is unknown or cannot move the cursor to any cell.
  bool Take(std::string* reason);
  bool Held() const { return screen_ != nullptr; }
  // The colours the terminal shows (the library's COLORS), or -1 where it shows none.
  int Colours() const { return colours_; }

  // Gives the terminal back: the emergency restore disarmed, then `takeAway` (what takes the
  // screen's own output off the terminal), then the library's modes left and the terminal's
  // modes as found.
  template <typename TakeAway>
  void GiveBack(TakeAway&& takeAway) {
    Disarm();
    takeAway();
    Leave();
  }
  // Once given back: the process group stopped as the terminal's suspend character would stop
  // it; on continuing, the terminal taken again at its size of now and the library's screen
  // redrawn.
  void StopAndResume();
  // Ends the library's hold on the terminal once it has been given back.
  void Release();

  // What takes a picture off the screen, for EmergencyRestore to write first (a string
  // terminator first, should the crash come in the middle of an image).
  static void SetRemoval(const std::string& bytes);
  // Only copies bytes, so a crash handler may call it: the removal, the terminal's strings that
  // leave the library's screen, and the modes found at Take.
  static void EmergencyRestore() noexcept;
  // Whether the terminal has hung up: its input reports a hangup or an error.
  static bool HungUp();

 private:
  static void Disarm();
  static void Leave();

  SCREEN* screen_ = nullptr;
  int colours_ = -1;
};

}  // namespace helix16::platform::terminal
