// What a terminal answers when it is asked what it can show: the kitty graphics query's reply,
// the primary device attributes (DA1), the sixel geometry (XTSMGRAPHICS) and the text area's
// size in pixels. The key decoder hands these sequences here once they have ended, so that the
// answers never reach the prompt as typed keys. Pure: tested and fuzzed without a terminal.
// Answers come from outside the program, so every number is read strictly and bounded.
#pragma once

#include <cstdint>
#include <string_view>

namespace helix16::platform::terminal {

enum class AnswerKind : uint8_t {
  kNone,              // not an answer this program asks for
  kGraphicsOk,        // the kitty graphics query succeeded
  kGraphicsRefused,   // it was understood and refused
  kDeviceAttributes,  // DA1; `sixel` tells whether attribute 4 was among them
  kSixelGeometry,     // the largest sixel image, `width` x `height`
  kTextAreaPixels,    // the text area, `width` x `height` pixels
};

struct TerminalAnswer {
  AnswerKind kind = AnswerKind::kNone;
  bool sixel = false;
  int width = 0;
  int height = 0;
  friend bool operator==(const TerminalAnswer&, const TerminalAnswer&) = default;
};

// The largest number an answer may carry; a larger one makes the answer kNone.
inline constexpr int kLargestAnswerNumber = 65535;

// A control sequence CSI <parameters> <final>, the introducer left out: "?62;4" with 'c' is
// DA1, "?2;0;1000;1000" with 'S' the sixel geometry, "4;960;1280" with 't' the text area in
// pixels (height first). Anything else is kNone.
TerminalAnswer ReadControlAnswer(std::string_view parameters, char final);

// An application program command's text (between ESC _ and the string terminator): "Gi=7;OK" is
// the kitty reply of success, "Gi=7;ENOENT:..." a refusal. Anything else is kNone.
TerminalAnswer ReadCommandAnswer(std::string_view text);

}  // namespace helix16::platform::terminal
