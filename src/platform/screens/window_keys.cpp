// The window's keys (window_keys.h).
#include "platform/screens/window_keys.h"

#if HELIX16_HAVE_SDL2

#include "platform/keyboard.h"

namespace helix16::platform {

namespace {

// Modifier and lock keys bring no text, so without this test holding Shift for a capital would
// also press kKeyOther.
bool IsModifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool WindowKeys::Down(const SDL_KeyboardEvent& key) {
  // Text follows right behind its own key press, so one still pending here has none: F1 then F2
  // presses kKeyOther twice.
  Flush();
  const SDL_Keycode code = key.keysym.sym;
  const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
  // Auto-repeats return false and press nothing, so holding Alt+Enter neither toggles again nor
  // sends kKeyEnter.
  if (enter && (key.keysym.mod & KMOD_ALT) != 0) return key.repeat == 0;
  if (code == SDLK_F9) {
    keys_->Press(kKeyF9);
  } else if (code == SDLK_F10) {
    keys_->Press(kKeyF10);
  } else if (code == SDLK_BACKSPACE) {
    keys_->Press(kKeyBackspace);
  } else if (enter) {
    keys_->Press(kKeyEnter);
  } else if (!IsModifier(code)) {
    // Text keys arrive again as SDL_TEXTINPUT right behind this event; a key that brings no
    // printable character counts as some other key.
    otherKey_ = true;
  }
  return false;
}

void WindowKeys::Text(const char* text) {
  bool printable = false;
  for (const char* c = text; *c != '\0'; ++c) {
    // Bytes of a multi-byte UTF-8 character fall outside this range, so é alone presses nothing
    // here and leaves otherKey_ for Flush.
    if (*c >= ' ' && *c <= '~') {
      keys_->Press(*c);
      printable = true;
    }
  }
  if (printable) otherKey_ = false;
}

void WindowKeys::Flush() {
  if (otherKey_) keys_->Press(kKeyOther);
  otherKey_ = false;
}

}  // namespace helix16::platform

#endif
