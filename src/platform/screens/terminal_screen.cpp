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
// This file takes the terminal and gives it back, runs the loop and reads the keys; the cells and
// the pictures are drawn in terminal_screen_cells.cpp and terminal_screen_pictures.cpp.
#include "platform/screen.h"

#if HELIX16_HAVE_NCURSES

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/screens/terminal_screen.h"
#include "platform/surface.h"

namespace helix16::platform::terminal {

namespace {

static_assert(kCursesKeyBackspace == KEY_BACKSPACE && kCursesKeyF0 == KEY_F0 &&
              kCursesKeyEnter == KEY_ENTER && kCursesKeyResize == KEY_RESIZE);

// How long a lone Escape waits for the rest of a key's sequence.
constexpr int kEscapeDelayMs = 50;
// A frame whose DA1 is not answered by then is taken as shown, so that a lost answer does not
// stop the picture; a held answer cut short is given up as keys after as long.
constexpr Clock::duration kAnswerWait = std::chrono::seconds(1);
constexpr int kCells = kTextColumns * kTextRows;

int CaptureByte(int c) {
  if (emergency.length < sizeof emergency.bytes)
    emergency.bytes[emergency.length++] = static_cast<char>(c);
  return c;
}

void CaptureRestoreStrings() {
  emergency.length = 0;
  for (const char* name : {"sgr0", "rmkx", "rmcup", "cnorm"}) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    tputs(value, 1, CaptureByte);  // expands any padding into plain bytes
  }
}

}  // namespace

EmergencyState emergency;

bool TerminalScreen::Open(std::string* reason) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    *reason = "standard input or output is not a terminal";
    return false;
  }
  // The locale's character set decides between braille and blanks. Numbers keep the C form.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  braille_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (tcgetattr(STDIN_FILENO, &emergency.modes) != 0) {
    *reason = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return false;
  }
  // The pictures' own output: the terminal opened once more, so that only this description of
  // it is non-blocking and the keys are read as before. Without it the terminal shows cells.
  if (const char* name = ttyname(STDOUT_FILENO); name != nullptr)
    output_ = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // The picture needs a terminal that can move its cursor to any cell.
  const char* term = std::getenv("TERM");
  const std::string named = std::string("the terminal type \"") + (term != nullptr ? term : "");
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    *reason = named + "\" is unknown or cannot be used";
    return CloseOutput();
  }
  const char* cursorAddress = tigetstr("cup");
  const bool addressable =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    *reason = named + "\" cannot move the cursor to a place on the screen";
    return CloseOutput();
  }
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    *reason = named + "\" is unknown or cannot be used";
    return CloseOutput();
  }
  set_term(screen_);
  CaptureRestoreStrings();
  emergency.graphicsLength.store(0);
  emergency.armed.store(true);

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  leaveok(stdscr, TRUE);
  curs_set(0);
  set_escdelay(kEscapeDelayMs);
  if (has_colors() && start_color() == OK) {
    use_default_colors();
    depth_ = ChooseDepth(true, COLORS);
  }
  // Until the screen has once been left and resumed, ncurses takes it for a low-level caller and
  // flushes its output after every cursor move, one write per changed cell. Leaving and
  // resuming here, before anything is drawn, makes an update one write.
  endwin();
  doupdate();
  erase();
  previous_.assign(kCells, Drawn{});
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
    if (probing_ && now >= probeEnd_) EndProbe();
    if (inFlight_ && now - inFlightSince_ > kAnswerWait) inFlight_ = false;
    // 2. The picture, when it is due and changed.
    if (!probing_ && redraw.Due(now)) {
      const bool ready = mode_ == Mode::kCells || (!inFlight_ && Idle());
      // Read first: a change during the update is shown next time.
      const uint64_t generation = shown_->Generation();
      if (ready && (dirty_ || redraw.Changed(generation) || host_->PaceRung() != statusRung_)) {
        redraw.Drew(generation, now, Period());
        dirty_ = false;
        if (mode_ == Mode::kCells)
          Update();
        else
          Present(now);
      } else if (ready) {
        redraw.Skipped(now, Period());
      }
    }
    // 3. Output as far as the terminal takes it, then a wait for keys, room or the next turn.
    WriteOut();
    Wait(redraw.Next());
    // 4. The keys read, and a sequence held too long given up as keys.
    ReadKeys();
    if (TerminalHungUp()) {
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

// Whether the terminal has hung up: its input reports a hangup or an error.
bool TerminalScreen::TerminalHungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TerminalScreen::Close() {
  if (screen_ == nullptr) return;
  GiveBack();
  delscreen(screen_);
  screen_ = nullptr;
  CloseOutput();
}

// Closes the pictures' output; false, for a failing Open to return.
bool TerminalScreen::CloseOutput() {
  if (output_ >= 0) close(output_);
  output_ = -1;
  return false;
}

void TerminalScreen::EmergencyRestore() noexcept {
  if (!emergency.armed.load()) return;
  WriteAll(emergency.graphics, emergency.graphicsLength.load());
  WriteAll(emergency.bytes, emergency.length);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.modes);
}

void TerminalScreen::WriteAll(const char* bytes, size_t length) noexcept {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Forget what the terminal shows: everything is sent again at the next update.
void TerminalScreen::Invalidate() {
  if (mode_ == Mode::kCells) erase();
  std::fill(previous_.begin(), previous_.end(), Drawn{});
  enlargeShown_ = false;
  statusRung_ = -1;
  layout_ = {};
  dirty_ = true;
}

// Until a key (or an answer) comes, the output has room again, or the next turn is due; while
// the terminal is still taking a frame in, the turn waits for it.
void TerminalScreen::Wait(Clock::time_point next) {
  Clock::time_point until = Clock::now() + Period();
  const bool held = mode_ != Mode::kCells && (inFlight_ || !Idle());
  if (!probing_ && !held) until = std::min(until, next);
  if (probing_) until = std::min(until, probeEnd_);
  if (inFlight_) until = std::min(until, inFlightSince_ + kAnswerWait);
  if (sequences_.Pending()) until = std::min(until, heldSince_ + HeldWait());
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {output_, POLLOUT, 0}};
  const nfds_t count = Idle() || output_ < 0 ? 1 : 2;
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
    Drain();
    wnoutrefresh(stdscr);
    doupdate();  // the library's own redraw of the new size goes before the picture's
    ReadCellSize();
  }
  Invalidate();
}

// The terminal as it was found: the picture taken away, the library's modes left. An answer
// still awaited is read first, so that it does not reach the shell as typed text.
void TerminalScreen::GiveBack() {
  const Clock::time_point end = Clock::now() + kProbeWait;
  while ((probing_ || inFlight_) && Clock::now() < end) {
    WriteOut();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, 10);
    ReadKeys();
  }
  emergency.armed.store(false);
  if (encoder_ != nullptr) {
    Drain();
    out_ = encoder_->Removal();
    Drain();
  }
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.modes);
}

// Ctrl+Z: the terminal given back and the process stopped, as the shell's job control expects;
// on continuing, the terminal taken again and everything redrawn.
void TerminalScreen::Suspend() {
  GiveBack();
  struct sigaction stop {};
  struct sigaction before {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &before);
  // To the whole process group, as the terminal's own suspend character would send it: a
  // shell that started the program through another stops with it, and its job shows stopped.
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &before, nullptr);
  // Continued: the library's modes again, at the terminal's size of now.
  emergency.armed.store(true);
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS))
    resizeterm(size.ws_row, size.ws_col);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  if (mode_ != Mode::kCells) {
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    ReadCellSize();
  }
  inFlight_ = false;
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
