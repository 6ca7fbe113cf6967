// The text grid as it can be read off the surface's pixels: the character a cell shows exactly
// (glyph pixels attribute 15, the rest attribute 0), a blank for an empty cell, or nothing.
// Used by the replay tool's text output and by tests.
#pragma once

#include <string>

namespace helix16::platform {

// The character cell (row 1..30, column 1..80) shows, ' ' for an empty cell, 0 for a cell that
// shows no character exactly.
char ReadTextCell(int row, int column);

// Row 1..30 as 80 characters, with `unreadable` for cells that show no character exactly.
std::string ReadTextRow(int row, char unreadable = '?');

}  // namespace helix16::platform
