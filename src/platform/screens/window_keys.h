// The window's keys: SDL's key presses and text turned into the keyboard's keys. A text key comes
// twice, as a key press and right behind it as its text; a key press that brings no printable
// text by the end of the events at hand is some other key (kKeyOther). Display thread only.
#pragma once

#if HELIX16_HAVE_SDL2

#include <SDL.h>

#include "platform/screen.h"

namespace helix16::platform {

class WindowKeys {
 public:
  WindowKeys() = default;
  explicit WindowKeys(KeySink* keys) : keys_(keys) {}

  // A key went down. True when it is Alt+Enter pressed anew: full screen on or off, which is
  // the window's and not a key of the program's.
  bool Down(const SDL_KeyboardEvent& key);
  // Text typed: its printable characters.
  void Text(const char* text);
  // The events at hand are done: a key press still without text was some other key.
  void Flush();

 private:
  KeySink* keys_ = nullptr;
  bool otherKey_ = false;  // a key went down whose text, if any, has not arrived yet
};

}  // namespace helix16::platform

#endif
