// What the replay tool writes: the screen as a PNG (exact, or as the screens show it), as raw
// attributes and as text read off the pixels; the program's state as JSON is state.h's.
#pragma once

#include <string>

namespace helix16::replay {

// The text grid as it can be read off the pixels: 30 lines of 80 characters, each ending in a
// line feed. A cell showing a glyph exactly gives its character, an empty cell a blank, any other
// cell '?'.
std::string ScreenText();

// Each returns false with errno-style reason on failure.
bool WriteScreenshot(const std::string& path, std::string* reason);
// The screen as the window shows it: the screenshot's pixels with the text layer over them.
bool WriteView(const std::string& path, std::string* reason);
bool WriteAttrs(const std::string& path, std::string* reason);

}  // namespace helix16::replay
