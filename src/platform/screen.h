// The screens the surface can be shown on: a desktop window, a terminal, or none (headless).
// A screen owns only its own handles: it is handed the surface to show and where its keys go, shows
// the surface as it stands and turns key presses into presses on that sink. It runs on the
// process's main thread, the display thread.
#pragma once

#include <memory>
#include <string>

#include "platform/key_sink.h"

namespace helix16::platform {

class Surface;

// What a screen asks of the program while it runs.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  // True once the program is to stop (the system ended, or a signal asked it to); Run returns.
  virtual bool Ended() const = 0;
  // The user closed the window or typed the terminal's interrupt key: end as F10 does.
  virtual void QuitRequested() = 0;
  // The pace the user chose (a rung of the ladder in pace.h), for the title or status line to
  // name. Any thread.
  virtual int PaceRung() const = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual const char* Name() const = 0;
  // Takes the display. False, with the reason, when this screen cannot run here.
  virtual bool Open(std::string* reason) = 0;
  // The display thread's loop: presents `surface` and sends the keys read to `keys` until
  // host.Ended().
  virtual void Run(ScreenHost& host, const Surface& surface, KeySink& keys) = 0;
  // Gives the display back as it was found. Safe to call more than once.
  virtual void Close() = 0;
  // Any thread: host.Ended() may have turned true, so Run should look now rather than when its
  // wait for input ends by itself. Safe before, during and after Close.
  virtual void Wake() {}
  // Called from a crash signal handler: put the display back with async-signal-safe calls only.
  virtual void EmergencyRestore() noexcept {}
};

// Each returns null when that screen was not built in.
std::unique_ptr<Screen> MakeWindowScreen();
std::unique_ptr<Screen> MakeTerminalScreen();
std::unique_ptr<Screen> MakeHeadlessScreen();

}  // namespace helix16::platform
