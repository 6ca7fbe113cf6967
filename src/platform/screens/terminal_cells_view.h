// The terminal screen's cells mode: the surface drawn through ncursesw on an 80 x 30 area centred
// in the terminal, one terminal cell per text cell (terminal_cells says what each shows),
// sending only the cells that changed, and the status line below. Included only where ncursesw
// is built in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"
#include "platform/screens/terminal_cells.h"
#include "platform/screens/terminal_hold.h"  // the terminal library, with wide characters
#include "platform/surface.h"

namespace helix16::platform::terminal {

// One terminal cell as last sent: the character and the colour pair and attributes it was drawn
// in.
struct Drawn {
  char32_t character = 0xFFFFFFFF;  // no character: forces the cell to be sent
  int pair = 0;
  attr_t attributes = A_NORMAL;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

class CellsView {
 public:
  // Once the terminal is taken: braille where the locale's character set is UTF-8, and the
  // colour depth of the terminal's `colours` (-1: none).
  void Open(int colours);
  // One update: the picture when the terminal is large enough, else the request to enlarge it.
  // True where it had to forget what the terminal shows on the way (the colour pairs given up,
  // or the request to enlarge taken away), so that another update follows.
  bool Update(const Surface& shown, ScreenHost& host);
  // The pace the status line shows; -1 before it is drawn.
  int StatusRung() const { return statusRung_; }
  // Forget what the terminal shows: every cell is sent again at the next update.
  void Forget();

 private:
  struct PairEntry {
    int foreground, background, pair;
  };

  void ShowStatus(int line, int left, ScreenHost& host);
  Drawn Resolve(const CellLook& look) const;
  void ResolvePairs(const uint32_t palette[kAttributes]);
  int Pair(int foreground, int background);
  void Restart();

  bool braille_ = false;
  ColourDepth depth_ = ColourDepth::kNone;
  std::vector<PairEntry> pairs_;
  uint64_t pairResets_ = 0;
  int inkPair_[kAttributes] = {};
  int fillPair_[kAttributes] = {};
  std::vector<uint8_t> frame_;
  std::vector<Drawn> previous_;
  bool enlargeShown_ = false;
  int statusRung_ = -1;
  bool restarted_ = false;  // Restart was called during this update
};

}  // namespace helix16::platform::terminal
