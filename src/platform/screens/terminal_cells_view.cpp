// The terminal screen's cells mode, drawn through ncursesw.
#if HELIX16_HAVE_NCURSES

#include "platform/screens/terminal_cells_view.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/pace.h"
#include "platform/screens/terminal_mode.h"

namespace helix16::platform::terminal {

namespace {

constexpr char kEnlarge[] = "Please enlarge the terminal to 80 x 30";
constexpr int kCells = kTextColumns * kTextRows;

}  // namespace

void CellsView::Open(int colours) {
  braille_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  depth_ = colours < 0 ? ColourDepth::kNone : ChooseDepth(true, colours);
  previous_.assign(kCells, Drawn{});
}

bool CellsView::Update(const Surface& shown, ScreenHost& host) {
  restarted_ = false;
  if (LINES < kTextRows || COLS < kTextColumns) {
    if (!enlargeShown_) {
      erase();
      const int length = static_cast<int>(sizeof kEnlarge) - 1;
      mvaddnstr(LINES / 2, std::max(0, (COLS - length) / 2), kEnlarge, COLS);
      enlargeShown_ = true;
      wnoutrefresh(stdscr);
      doupdate();
    }
    statusRung_ = host.PaceRung();
    return false;
  }
  if (enlargeShown_) Restart();

  uint32_t palette[kAttributes];
  for (int a = 0; a < kAttributes; ++a) palette[a] = shown.PaletteEntry(a);
  uint8_t order[kAttributes];
  OrderByBrightness(palette, order);
  ResolvePairs(palette);
  frame_.resize(static_cast<size_t>(kWidth) * kHeight);
  shown.CopyView(frame_.data());

  const int top = (LINES - kTextRows) / 2;
  const int left = (COLS - kTextColumns) / 2;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const CellLook look = LookOf(ReadCell(frame_.data(), row, column, order), braille_);
      const Drawn drawn = Resolve(look);
      Drawn& before = previous_[row * kTextColumns + column];
      if (drawn == before) continue;
      before = drawn;
      const wchar_t text[2] = {static_cast<wchar_t>(drawn.character), L'\0'};
      cchar_t cell;
      int pair = drawn.pair;
      setcchar(&cell, text, drawn.attributes, 0, &pair);
      mvwadd_wch(stdscr, top + row, left + column, &cell);
    }
  }
  if (top + kTextRows < LINES)
    ShowStatus(top + kTextRows, left, host);
  else
    statusRung_ = host.PaceRung();  // no row to spare
  wnoutrefresh(stdscr);
  doupdate();
  return restarted_;
}

void CellsView::Forget() {
  std::fill(previous_.begin(), previous_.end(), Drawn{});
  enlargeShown_ = false;
  statusRung_ = -1;
}

// Everything drawn afresh, from this update on.
void CellsView::Restart() {
  erase();
  Forget();
  restarted_ = true;
}

// The line below the picture: the pace, as the window's title names it, and the keys at the
// right, in the terminal's own colours.
void CellsView::ShowStatus(int line, int left, ScreenHost& host) {
  const int rung = host.PaceRung();
  if (rung == statusRung_) return;
  statusRung_ = rung;
  const std::string status = StatusLine(kTextColumns, PaceTitle(rung), ModeName(Mode::kCells));
  attr_set(A_NORMAL, 0, nullptr);
  mvaddnstr(line, left, status.c_str(), kTextColumns);
}

Drawn CellsView::Resolve(const CellLook& look) const {
  if (depth_ == ColourDepth::kNone) return {look.character, 0, look.filled ? A_REVERSE : A_NORMAL};
  return {look.character, look.filled ? fillPair_[look.attribute] : inkPair_[look.attribute],
          A_NORMAL};
}

// The colour pairs of this palette: each attribute's colour over the background (attribute 0),
// and the background filled with each attribute's colour.
void CellsView::ResolvePairs(const uint32_t palette[kAttributes]) {
  if (depth_ == ColourDepth::kNone) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint64_t resets = pairResets_;
    const int background = TerminalColour(palette[0], depth_);
    for (int a = 0; a < kAttributes; ++a) {
      const int colour = TerminalColour(palette[a], depth_);
      inkPair_[a] = Pair(colour, background);
      fillPair_[a] = Pair(colour, colour);
    }
    if (resets == pairResets_) return;  // no pair was redefined under the ones above
  }
}

// The pair for these colours, defined on first use. Pairs are keyed by their colours, so a
// palette change gives a cell a new pair and the cell is sent again. When the terminal has no
// pair left they are all given up and the whole picture is sent again.
int CellsView::Pair(int foreground, int background) {
  for (const PairEntry& entry : pairs_) {
    if (entry.foreground == foreground && entry.background == background) return entry.pair;
  }
  if (static_cast<int>(pairs_.size()) + 1 >= COLOR_PAIRS) {
    pairs_.clear();
    ++pairResets_;
    Restart();
    clearok(curscr, TRUE);
  }
  const int pair = static_cast<int>(pairs_.size()) + 1;
  if (pair >= COLOR_PAIRS || init_extended_pair(pair, foreground, background) == ERR) return 0;
  pairs_.push_back({foreground, background, pair});
  return pair;
}

}  // namespace helix16::platform::terminal

#endif
