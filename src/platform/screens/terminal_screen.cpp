// The terminal screen. At start it asks the terminal what it can show (the kitty graphics query
// where no multiplexer is in between, then DA1, whose answer closes the exchange) and picks one
// of three modes for the run:
//  - kitty or sixel: the picture as the window shows it, in real pixels at the largest scale the
//    text area holds, centred, the status row below it; presented at most about 60 times a second
//    with one frame in flight (a DA1 after each frame, the next only once it is answered), all
//    through one non-blocking output of this thread's own;
//  - cells: the surface drawn with ncursesw on an 80 x 30 area centred in the terminal, one
//    terminal cell per text cell, as braille dots (or coloured blanks where the locale cannot show
//    braille) and as plain characters where a cell shows a glyph exactly, about 30 times a second
//    when the surface changed, sending only the cells that changed.
// ncursesw keeps the terminal's modes and reads the keys in every mode; the answers are taken out
// of the keys by the key decoder. Ctrl+Z gives the terminal back and stops the process; fg takes
// it again. Used only from the display thread. Without ncursesw it is not built in.
// This file composes the parts (terminal_screen.h names them), runs the loop and reads the keys.
#include "platform/screen.h"

#if HELIX16_HAVE_NCURSES

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/screens/terminal_screen.h"

namespace helix16::platform::terminal {

static_assert(kCursesKeyBackspace == KEY_BACKSPACE && kCursesKeyF0 == KEY_F0 &&
              kCursesKeyEnter == KEY_ENTER && kCursesKeyResize == KEY_RESIZE);

bool TerminalScreen::Open(std::string* reason) {
  if (!hold_.Take(reason)) return false;
  // The pictures' own output: without it the terminal shows cells.
  output_.Open();
  cells_.Open(hold_.Colours());
  return true;
}

void TerminalScreen::Run(ScreenHost& host, const Surface& surface, KeySink& keys) {
  shown_ = &surface;
  keys_ = &keys;
  host_ = &host;
  dirty_ = true;
  StartProbe();
  RedrawTiming redraw(Clock::now());
  while (!host.Ended()) {
    // 1. The answers awaited: the probe's end, a frame's DA1 that never came.
    Clock::time_point now = Clock::now();
    if (probe_.Probing() && now >= probe_.End()) EndProbe();
    if (pictures_.InFlight() && now > pictures_.GivenUpAt()) pictures_.Taken();
    // 2. The picture, when it is due and changed.
    if (!probe_.Probing() && redraw.Due(now)) {
      const bool ready = mode_ == Mode::kCells || (!pictures_.InFlight() && output_.Idle());
      // Read first: a change during the update is shown next time.
      const uint64_t generation = shown_->Generation();
      if (ready && (dirty_ || redraw.Changed(generation) || host_->PaceRung() != StatusRung())) {
        redraw.Drew(generation, now, Period());
        dirty_ = false;
        if (mode_ == Mode::kCells)
          dirty_ = cells_.Update(*shown_, *host_);
        else
          pictures_.Present(now, *shown_, *host_, probe_.Geometry(mode_ == Mode::kSixel), output_);
      } else if (ready) {
        redraw.Skipped(now, Period());
      }
    }
    // 3. Output as far as the terminal takes it, then a wait for keys, room or the next turn.
    output_.WriteOut();
    Wait(redraw.Next());
    // 4. The keys read, and a sequence held too long given up as keys.
    ReadKeys();
    if (TerminalHold::HungUp()) {
      // The terminal is gone but no hangup signal reached us (the process that owned the
      // terminal caught it): end as that signal would. It reaches the signal thread, which
      // stops the program; meanwhile input fails at once, so pause instead of spinning.
      // Where hangups are ignored the signal does nothing: end as F10 does instead.
      if (hangupWaits_ == 0) kill(getpid(), SIGHUP);
      if (++hangupWaits_ > kHangupWaits) host.QuitRequested();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

// Keys read from the terminal, to the keyboard, the host or the screen itself.
void TerminalScreen::Deliver(const KeySequences::Keys& keys) {
  for (int k = 0; k < keys.count; ++k) {
    const KeyMeaning& meaning = keys.keys[k];
    switch (meaning.action) {
      case KeyAction::kPress:
        keys_->Press(meaning.key);
        break;
      case KeyAction::kQuit:
        host_->QuitRequested();
        break;
      case KeyAction::kResize:
        Resized();
        break;
      case KeyAction::kSuspend:
        Suspend();
        break;
      case KeyAction::kAnswer:
        Answered(meaning.answer);
        break;
    }
  }
}

void TerminalScreen::Answered(const TerminalAnswer& answer) {
  if (probe_.Answered(answer)) EndProbe();
  // The frame before a DA1 has been taken in.
  if (answer.kind == AnswerKind::kDeviceAttributes) pictures_.Taken();
}

void TerminalScreen::StartProbe() {
  pictures_.MakeEncoders();
  probe_.Start(pictures_.HasSixel(), pictures_.HasKitty(), output_);
}

void TerminalScreen::EndProbe() {
  mode_ = probe_.Finish(pictures_.HasSixel(), pictures_.HasKitty());
  // A terminal that knows none of the questions may have shown them: all is drawn afresh.
  if (mode_ == Mode::kCells) clearok(curscr, TRUE);
  pictures_.Choose(mode_, output_);
  Invalidate();
}

void TerminalScreen::Close() {
  if (!hold_.Held()) return;
  GiveBack();
  hold_.Release();
  output_.Close();
}

// Forget what the terminal shows: everything is sent again at the next update.
void TerminalScreen::Invalidate() {
  if (mode_ == Mode::kCells) erase();
  cells_.Forget();
  pictures_.Forget();
  dirty_ = true;
}

// Until a key (or an answer) comes, the output has room again, or the next turn is due; while
// the terminal is still taking a frame in, the turn waits for it.
void TerminalScreen::Wait(Clock::time_point next) {
  Clock::time_point until = Clock::now() + Period();
  const bool held = mode_ != Mode::kCells && (pictures_.InFlight() || !output_.Idle());
  if (!probe_.Probing() && !held) until = std::min(until, next);
  if (probe_.Probing()) until = std::min(until, probe_.End());
  if (pictures_.InFlight()) until = std::min(until, pictures_.GivenUpAt());
  if (sequences_.Pending()) until = std::min(until, heldSince_ + HeldWait());
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {output_.Descriptor(), POLLOUT, 0}};
  const nfds_t count = output_.Idle() || !output_.Opened() ? 1 : 2;
  poll(fds, count, static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000)));
}

Clock::duration TerminalScreen::HeldWait() const {
  return sequences_.Answering() ? kAnswerWait : std::chrono::milliseconds(kEscapeDelayMs);
}

// Every key the library has; a sequence held past its wait is given up as keys.
void TerminalScreen::ReadKeys() {
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t code = 0;
    const int got = wget_wch(stdscr, &code);
    if (got == ERR) break;
    if (!sequences_.Pending()) heldSince_ = Clock::now();
    Deliver(sequences_.Feed(static_cast<uint32_t>(code), got == KEY_CODE_YES));
  }
  if (sequences_.Pending() && Clock::now() - heldSince_ >= HeldWait()) Deliver(sequences_.Flush());
}

void TerminalScreen::Resized() {
  if (mode_ != Mode::kCells) {
    output_.Drain();
    wnoutrefresh(stdscr);
    doupdate();  // the library's own redraw of the new size goes before the picture's
    probe_.ReadCellSize();
  }
  Invalidate();
}

// The terminal as it was found: the picture taken away, the library's modes left. An answer
// still awaited is read first, so that it does not reach the shell as typed text.
void TerminalScreen::GiveBack() {
  const Clock::time_point end = Clock::now() + kProbeWait;
  while ((probe_.Probing() || pictures_.InFlight()) && Clock::now() < end) {
    output_.WriteOut();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, 10);
    ReadKeys();
  }
  hold_.GiveBack([this] { pictures_.Remove(output_); });
}

// Ctrl+Z: the terminal given back and the process stopped, as the shell's job control expects;
// on continuing, the terminal taken again and everything redrawn.
void TerminalScreen::Suspend() {
  GiveBack();
  hold_.StopAndResume();
  if (mode_ != Mode::kCells) {
    output_.Queue() += "\x1b[0m\x1b[H\x1b[2J";
    probe_.ReadCellSize();
  }
  pictures_.Taken();
  Invalidate();
}

}  // namespace helix16::platform::terminal

namespace helix16::platform {

std::unique_ptr<Screen> MakeTerminalScreen() {
  return std::make_unique<terminal::TerminalScreen>();
}

}  // namespace helix16::platform

#else

namespace helix16::platform {

std::unique_ptr<Screen> MakeTerminalScreen() {
  return nullptr;
}

}  // namespace helix16::platform

#endif
