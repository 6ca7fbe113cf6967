// The terminal screen's questions and the mode their answers choose.
#if HELIX16_HAVE_NCURSES

#include "platform/screens/terminal_probe.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/screens/terminal_graphics.h"
#include "platform/screens/terminal_hold.h"  // the terminal library, with wide characters

namespace helix16::platform::terminal {

namespace {

// Inside tmux or screen, which take the kitty query into the pane's title.
bool InsideMultiplexer() {
  const char* tmux = std::getenv("TMUX");
  const char* term = std::getenv("TERM");
  const std::string type = term != nullptr ? term : "";
  // Prefixes are compared so that variants such as screen-256color and tmux-256color match too.
  return (tmux != nullptr && tmux[0] != '\0') || type.starts_with("screen") ||
         type.starts_with("tmux");
}

}  // namespace

void TerminalProbe::Start(bool sixel, bool kitty, TerminalOutput& output) {
  // Returning here leaves probing_ false, so Run draws at once instead of waiting for answers.
  if (!output.Opened() || (!sixel && !kitty)) return;
  wnoutrefresh(stdscr);
  doupdate();  // whatever the library still has to send goes before the questions
  ReadCellSize();
  std::string& out = output.Queue();
  if (cellWidth_ == 0) out += kAskTextAreaPixels;
  if (kitty && !InsideMultiplexer()) out += KittyQuery(kKittyImage);
  if (sixel) out += kAskSixelLargest;
  // Terminals answer in order, so once this answer arrives those to the questions above are
  // already in; a question queued after it could be answered too late for Finish.
  out += kAskDeviceAttributes;
  probing_ = true;
  end_ = Clock::now() + kProbeWait;
}

bool TerminalProbe::Answered(const TerminalAnswer& answer) {
  switch (answer.kind) {
    case AnswerKind::kGraphicsOk:
      kittyAnswered_ = true;
      break;
    case AnswerKind::kSixelGeometry:
      largestWidth_ = answer.width;
      largestHeight_ = answer.height;
      break;
    case AnswerKind::kTextAreaPixels:
      // A size already known from the system is kept. The tests on COLS and LINES prevent division
      // by zero, and the division rounds down: 805 pixels over 80 columns give 10.
      if (cellWidth_ == 0 && answer.width > 0 && answer.height > 0 && COLS > 0 && LINES > 0) {
        cellWidth_ = answer.width / COLS;
        cellHeight_ = answer.height / LINES;
      }
      break;
    case AnswerKind::kDeviceAttributes:
      // Outside the probe this answer belongs to a picture frame, and TerminalScreen::Answered
      // marks that frame as taken.
      if (!probing_) break;
      sixelAnswered_ = answer.sixel;
      return true;
    case AnswerKind::kGraphicsRefused:
    case AnswerKind::kNone:
      break;
  }
  return false;
}

Mode TerminalProbe::Finish(bool sixel, bool kitty) {
  probing_ = false;
  Mode mode = Mode::kCells;
  // Kitty wins where both formats were answered; a question left unanswered counts as a no.
  if (kittyAnswered_ && kitty)
    mode = Mode::kKitty;
  else if (sixelAnswered_ && sixel)
    mode = Mode::kSixel;
  if (cellWidth_ == 0 || cellHeight_ == 0) mode = Mode::kCells;  // no size to scale to
  return mode;
}

void TerminalProbe::ReadCellSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  // Returning early keeps the earlier cell size, such as one worked out from the text area answer,
  // rather than overwriting it with 0.
  if (size.ws_xpixel == 0 || size.ws_ypixel == 0) return;
  cellWidth_ = size.ws_xpixel / size.ws_col;
  cellHeight_ = size.ws_ypixel / size.ws_row;
}

TerminalGeometry TerminalProbe::Geometry(bool sixel) const {
  // COLS and LINES are read at each call, so a resize shows up in the next layout; a bound of 0
  // means none to LayOutPicture.
  return {
      COLS, LINES, cellWidth_, cellHeight_, sixel ? largestWidth_ : 0, sixel ? largestHeight_ : 0};
}

}  // namespace helix16::platform::terminal

#endif
