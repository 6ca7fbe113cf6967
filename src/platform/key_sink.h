// Where a screen sends the keys it reads: printable ASCII as itself, and the key codes of
// keyboard.h. The program's keyboard is one; a test can hand a screen one of its own.
#pragma once

namespace helix16::platform {

class KeySink {
 public:
  virtual ~KeySink() = default;
  // Any thread.
  virtual void Press(int key) = 0;
};

}  // namespace helix16::platform
