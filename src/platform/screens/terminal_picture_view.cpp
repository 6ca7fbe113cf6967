// The terminal screen's pictures in real pixels and their status row.
#if HELIX16_HAVE_NCURSES

#include "platform/screens/terminal_picture_view.h"

#include <algorithm>
#include <string>

#include "platform/pace.h"
#include "platform/screens/terminal_hold.h"  // the terminal library, with wide characters

namespace helix16::platform::terminal {

namespace {

// Queues whole frames for a graphics terminal: cursor, encoded picture, status row when it
// changed, and a closing question. Choose must have set an encoder before Present, which uses it
// unchecked. Present only appends to the output queue; the run loop writes it out and calls Taken
// when the answer arrives or is given up. The remembered layout, message flag and rung stand for
// what the terminal shows, so Forget must follow anything else that alters it.
constexpr char kEnlargeGraphics[] = "Please enlarge the terminal";

// The cursor to row, column (both from 0).
void AppendCursor(int row, int column, std::string* out) {
  *out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

void PictureView::MakeEncoders() {
  sixel_ = MakeSixelEncoder();
  kitty_ = MakeKittyEncoder();
}

void PictureView::Choose(Mode mode, TerminalOutput& output) {
  mode_ = mode;
  encoder_ = mode == Mode::kKitty ? kitty_.get() : mode == Mode::kSixel ? sixel_.get() : nullptr;
  if (encoder_ == nullptr) return;
  TerminalHold::SetRemoval("\x1b\\" + encoder_->Removal());
  output.Queue() += "\x1b[0m\x1b[H\x1b[2J";
}

void PictureView::Present(Clock::time_point now, const Surface& shown, ScreenHost& host,
                          const TerminalGeometry& terminal, TerminalOutput& output) {
  std::string& out = output.Queue();
  const PictureLayout layout = LayOutPicture(terminal);
  if (!layout.fits) {
    if (!enlargeShown_) {
      out += encoder_->Removal();
      out += "\x1b[0m\x1b[2J";
      const int length = static_cast<int>(sizeof kEnlargeGraphics) - 1;
      AppendCursor(LINES / 2, std::max(0, (COLS - length) / 2), &out);
      out.append(kEnlargeGraphics, static_cast<size_t>(std::min(length, COLS)));
      enlargeShown_ = true;
      layout_ = {};
    }
    // Run redraws while this differs from the host's rung, so it is kept up to date although no
    // status row is shown.
    statusRung_ = host.PaceRung();
    return;
  }
  if (enlargeShown_ || !(layout == layout_)) {
    // A new place: whatever stood elsewhere goes.
    out += encoder_->Removal();
    out += "\x1b[0m\x1b[2J";
    enlargeShown_ = false;
    layout_ = layout;
    // The clear erased the status row too; -1 makes the comparison below write it again.
    statusRung_ = -1;
    scaler_.SetSize(layout.size.width, layout.size.height);
  }
  Rgb8 palette[kAttributes];
  for (int a = 0; a < kAttributes; ++a) palette[a] = ChannelsOf(shown.PaletteEntry(a));
  frame_.resize(static_cast<size_t>(kWidth) * kHeight);
  shown.CopyView(frame_.data());  // the text last printed stays readable
  scaled_.resize(static_cast<size_t>(layout.size.width) * layout.size.height);
  scaler_.Scale(frame_.data(), scaled_.data());
  AppendCursor(layout.row, layout.column, &out);
  encoder_->Encode(scaled_.data(), layout.size.width, layout.size.height, palette, &out);
  const int rung = host.PaceRung();
  if (rung != statusRung_) {
    statusRung_ = rung;
    const int cellWidth = terminal.cellWidth;
    const int width =
        std::min(COLS - layout.column, (layout.size.width + cellWidth - 1) / cellWidth);
    AppendCursor(layout.statusRow, layout.column, &out);
    out += "\x1b[0m" + StatusLine(width, PaceTitle(rung), ModeName(mode_));
  }
  // Asked last, so that its answer shows the terminal has worked through the frame before it.
  out += kAskDeviceAttributes;
  inFlight_ = true;
  inFlightSince_ = now;
}

void PictureView::Forget() {
  layout_ = {};
  enlargeShown_ = false;
  statusRung_ = -1;
}

void PictureView::Remove(TerminalOutput& output) {
  if (encoder_ == nullptr) return;
  output.Drain();
  // Assigning is sound only because Drain leaves the queue empty with its write position at 0; the
  // second Drain sends the removal before the terminal is given back.
  output.Queue() = encoder_->Removal();
  output.Drain();
}

}  // namespace helix16::platform::terminal

#endif
