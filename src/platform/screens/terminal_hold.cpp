// Taking the terminal and giving it back, and the state a crash handler gives it back with.
#if HELIX16_HAVE_NCURSES

#include "platform/screens/terminal_hold.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace helix16::platform::terminal {

namespace {

// What EmergencyRestore needs, captured at Take into static storage so that a crash handler only
// copies bytes: the terminal's strings that leave the library's screen (attributes off, keypad
// mode off, alternate screen left, cursor shown), the picture's removal where one is shown, and
// the terminal modes found at Take.
struct EmergencyState {
  char bytes[512];
  size_t length;
  char removal[128];
  std::atomic<size_t> removalLength;
  termios modes;
  std::atomic<bool> armed;
};
EmergencyState emergency;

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

void WriteAll(const char* bytes, size_t length) noexcept {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Whether the terminal's description can move the cursor to any cell; the reason where not.
bool Addressable(std::string* reason) {
  const char* term = std::getenv("TERM");
  const std::string named = std::string("the terminal type \"") + (term != nullptr ? term : "");
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    *reason = named + "\" is unknown or cannot be used";
    return false;
  }
  const char* cursorAddress = tigetstr("cup");
  const bool addressable =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable) *reason = named + "\" cannot move the cursor to a place on the screen";
  return addressable;
}

}  // namespace

bool TerminalHold::Take(std::string* reason) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    *reason = "standard input or output is not a terminal";
    return false;
  }
  // The locale's character set decides between braille and blanks. Numbers keep the C form.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (tcgetattr(STDIN_FILENO, &emergency.modes) != 0) {
    *reason = std::string("cannot read the terminal modes: ") + std::strerror(errno);
    return false;
  }
  if (!Addressable(reason)) return false;
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    *reason = std::string("the terminal type \"") + (term != nullptr ? term : "") +
              "\" is unknown or cannot be used";
    return false;
  }
  set_term(screen_);
  CaptureRestoreStrings();
  emergency.removalLength.store(0);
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
    colours_ = COLORS;
  }
  // Until the screen has once been left and resumed, ncurses takes it for a low-level caller and
  // flushes its output after every cursor move, one write per changed cell. Leaving and
  // resuming here, before anything is drawn, makes an update one write.
  endwin();
  doupdate();
  erase();
  return true;
}

void TerminalHold::Disarm() {
  emergency.armed.store(false);
}

void TerminalHold::Leave() {
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.modes);
}

void TerminalHold::StopAndResume() {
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
}

void TerminalHold::Release() {
  if (screen_ == nullptr) return;
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalHold::SetRemoval(const std::string& bytes) {
  const size_t length = std::min(bytes.size(), sizeof emergency.removal);
  std::memcpy(emergency.removal, bytes.data(), length);
  emergency.removalLength.store(length);
}

void TerminalHold::EmergencyRestore() noexcept {
  if (!emergency.armed.load()) return;
  WriteAll(emergency.removal, emergency.removalLength.load());
  WriteAll(emergency.bytes, emergency.length);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.modes);
}

bool TerminalHold::HungUp() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace helix16::platform::terminal

#endif
