// The terminal screen's questions and pictures: what the terminal is asked at start and what its
// answers choose, the picture in real pixels at its place with the status row below it, and the
// one non-blocking output they are written through.
#if HELIX16_HAVE_NCURSES

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pace.h"
#include "platform/screens/terminal_screen.h"

namespace helix16::platform::terminal {

namespace {

// At most this long Close and a suspension wait for a frame to be written out before the terminal
// is given back, so that no sequence is cut in the middle.
constexpr int kDrainMs = 500;
constexpr char kEnlargeGraphics[] = "Please enlarge the terminal";

// Inside tmux or screen, which take the kitty query into the pane's title.
bool InsideMultiplexer() {
  const char* tmux = std::getenv("TMUX");
  const char* term = std::getenv("TERM");
  const std::string type = term != nullptr ? term : "";
  return (tmux != nullptr && tmux[0] != '\0') || type.starts_with("screen") ||
         type.starts_with("tmux");
}

// The cursor to row, column (both from 0).
void AppendCursor(int row, int column, std::string* out) {
  *out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

// The questions: the text area's size in pixels where the terminal's size does not say it,
// the kitty query (not through a multiplexer), the largest sixel image, and DA1 last.
void TerminalScreen::StartProbe() {
  sixel_ = MakeSixelEncoder();
  kitty_ = MakeKittyEncoder();
  if (output_ < 0 || (sixel_ == nullptr && kitty_ == nullptr)) return;
  wnoutrefresh(stdscr);
  doupdate();  // whatever the library still has to send goes before the questions
  ReadCellSize();
  if (cellWidth_ == 0) out_ += kAskTextAreaPixels;
  if (kitty_ != nullptr && !InsideMultiplexer()) out_ += KittyQuery(kKittyImage);
  if (sixel_ != nullptr) out_ += kAskSixelLargest;
  out_ += kAskDeviceAttributes;
  probing_ = true;
  probeEnd_ = Clock::now() + kProbeWait;
}

// The mode, from what was answered by now.
void TerminalScreen::EndProbe() {
  probing_ = false;
  Mode mode = Mode::kCells;
  if (kittyAnswered_ && kitty_ != nullptr)
    mode = Mode::kKitty;
  else if (sixelAnswered_ && sixel_ != nullptr)
    mode = Mode::kSixel;
  if (cellWidth_ == 0 || cellHeight_ == 0) mode = Mode::kCells;  // no size to scale to
  mode_ = mode;
  encoder_ = mode == Mode::kKitty ? kitty_.get() : mode == Mode::kSixel ? sixel_.get() : nullptr;
  // A terminal that knows none of the questions may have shown them: all is drawn afresh.
  if (mode == Mode::kCells) clearok(curscr, TRUE);
  if (encoder_ != nullptr) {
    const std::string removal = "\x1b\\" + encoder_->Removal();
    const size_t length = std::min(removal.size(), sizeof emergency.graphics);
    std::memcpy(emergency.graphics, removal.data(), length);
    emergency.graphicsLength.store(length);
    out_ += "\x1b[0m\x1b[H\x1b[2J";
  }
  Invalidate();
}

void TerminalScreen::Answered(const TerminalAnswer& answer) {
  switch (answer.kind) {
    case AnswerKind::kGraphicsOk:
      kittyAnswered_ = true;
      break;
    case AnswerKind::kSixelGeometry:
      largestWidth_ = answer.width;
      largestHeight_ = answer.height;
      break;
    case AnswerKind::kTextAreaPixels:
      if (cellWidth_ == 0 && answer.width > 0 && answer.height > 0 && COLS > 0 && LINES > 0) {
        cellWidth_ = answer.width / COLS;
        cellHeight_ = answer.height / LINES;
      }
      break;
    case AnswerKind::kDeviceAttributes:
      if (probing_) {
        sixelAnswered_ = answer.sixel;
        EndProbe();
      }
      inFlight_ = false;  // the frame before it has been taken in
      break;
    case AnswerKind::kGraphicsRefused:
    case AnswerKind::kNone:
      break;
  }
}

// The size of one cell in pixels, where the terminal's size gives it.
void TerminalScreen::ReadCellSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  if (size.ws_xpixel == 0 || size.ws_ypixel == 0) return;
  cellWidth_ = size.ws_xpixel / size.ws_col;
  cellHeight_ = size.ws_ypixel / size.ws_row;
}

// One frame: the picture at its place, the status row, DA1; or the request to enlarge.
void TerminalScreen::Present(Clock::time_point now) {
  const PictureLayout layout = LayOutPicture({COLS, LINES, cellWidth_, cellHeight_,
                                              mode_ == Mode::kSixel ? largestWidth_ : 0,
                                              mode_ == Mode::kSixel ? largestHeight_ : 0});
  if (!layout.fits) {
    if (!enlargeShown_) {
      out_ += encoder_->Removal();
      out_ += "\x1b[0m\x1b[2J";
      const int length = static_cast<int>(sizeof kEnlargeGraphics) - 1;
      AppendCursor(LINES / 2, std::max(0, (COLS - length) / 2), &out_);
      out_.append(kEnlargeGraphics, static_cast<size_t>(std::min(length, COLS)));
      enlargeShown_ = true;
      layout_ = {};
    }
    statusRung_ = host_->PaceRung();
    return;
  }
  if (enlargeShown_ || !(layout == layout_)) {
    // A new place: whatever stood elsewhere goes.
    out_ += encoder_->Removal();
    out_ += "\x1b[0m\x1b[2J";
    enlargeShown_ = false;
    layout_ = layout;
    statusRung_ = -1;
    scaler_.SetSize(layout.size.width, layout.size.height);
  }
  Rgb8 palette[kAttributes];
  for (int a = 0; a < kAttributes; ++a) palette[a] = ChannelsOf(shown_->PaletteEntry(a));
  frame_.resize(static_cast<size_t>(kWidth) * kHeight);
  shown_->CopyView(frame_.data());  // the text last printed stays readable
  scaled_.resize(static_cast<size_t>(layout.size.width) * layout.size.height);
  scaler_.Scale(frame_.data(), scaled_.data());
  AppendCursor(layout.row, layout.column, &out_);
  encoder_->Encode(scaled_.data(), layout.size.width, layout.size.height, palette, &out_);
  const int rung = host_->PaceRung();
  if (rung != statusRung_) {
    statusRung_ = rung;
    const int width =
        std::min(COLS - layout.column, (layout.size.width + cellWidth_ - 1) / cellWidth_);
    AppendCursor(layout.statusRow, layout.column, &out_);
    out_ += "\x1b[0m" + StatusLine(width, PaceTitle(rung), ModeName(mode_));
  }
  out_ += kAskDeviceAttributes;
  inFlight_ = true;
  inFlightSince_ = now;
}

// As much of the output as the terminal takes now. A terminal that fails to take it is gone:
// the rest is dropped and the hangup is found by the input.
void TerminalScreen::WriteOut() {
  while (!Idle() && output_ >= 0) {
    const ssize_t n = write(output_, out_.data() + sent_, out_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    sent_ = out_.size();
  }
  if (Idle()) {
    out_.clear();  // the capacity stays for the next frame
    sent_ = 0;
  }
}

// Everything written before the terminal library writes or the terminal is given back, within
// kDrainMs.
void TerminalScreen::Drain() {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kDrainMs);
  WriteOut();
  while (!Idle() && output_ >= 0 && Clock::now() < end) {
    pollfd room{output_, POLLOUT, 0};
    poll(&room, 1, 10);
    WriteOut();
  }
  if (!Idle()) {
    // Cut short: a string left open would swallow what follows, so it is ended.
    out_.assign("\x1b\\");
    sent_ = 0;
    WriteOut();
  }
  out_.clear();
  sent_ = 0;
}
}  // namespace helix16::platform::terminal

#endif
