// What the replay tool writes: the screen as a PNG (exact, or as the screens show it), as raw
// attributes, as text read off the pixels, and the program's state as JSON.
#pragma once

#include <string>

namespace helix16::replay {

// The text grid as it can be read off the pixels: 30 lines of 80 characters, each ending in a
// line feed. A cell showing a glyph exactly gives its character, an empty cell a blank, any other
// cell '?'.
std::string ScreenText();

// The state as one JSON object; numbers in the shortest form that reads back to the same value.
std::string StateJson(bool waitingForInput, uint64_t safePoints);

// Each returns false with errno-style reason on failure.
bool WriteScreenshot(const std::string& path, std::string* reason);
// The screen as the window shows it: the screenshot's pixels with the text layer over them.
bool WriteView(const std::string& path, std::string* reason);
bool WriteAttrs(const std::string& path, std::string* reason);
bool WriteFile(const std::string& path, const std::string& contents, std::string* reason);

}  // namespace helix16::replay
