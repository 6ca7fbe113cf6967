// The stand-in graphics terminal. Its text area is 160 x 61 cells of 8 x 16 pixels, so the
// picture is shown at scale 2, as on a full-screen terminal of a common desktop.
#include "graphics_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace helix16::bench {

namespace {

constexpr unsigned short kColumns = 160;
constexpr unsigned short kRows = 61;
constexpr unsigned short kCellWidth = 8;
constexpr unsigned short kCellHeight = 16;

constexpr std::string_view kDeviceAttributes = "\x1b[c";
constexpr std::string_view kKittyQuery = "a=q,";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

bool GraphicsTerminal::Start(const std::string& kind, std::string* reason) {
  kitty_ = kind == "kitty";
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *reason = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = ptsname(master_);
  const int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    *reason = std::string("cannot open the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  winsize size{kRows, kColumns, kColumns * kCellWidth, kRows * kCellHeight};
  ioctl(slave, TIOCSWINSZ, &size);
  std::fflush(stdout);
  savedInput_ = dup(STDIN_FILENO);
  savedOutput_ = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  // A terminal that the terminal library knows, and no multiplexer in between.
  setenv("TERM", "xterm-256color", 1);
  unsetenv("TMUX");
  drainer_ = std::thread([this] { Drain(); });
  return true;
}

void GraphicsTerminal::Stop() {
  if (master_ < 0) return;
  std::fflush(stdout);
  dup2(savedInput_, STDIN_FILENO);
  dup2(savedOutput_, STDOUT_FILENO);
  close(savedInput_);
  close(savedOutput_);
  // With the last of the other side closed, reading ends.
  drainer_.join();
  close(master_);
  master_ = -1;
}

void GraphicsTerminal::Drain() {
  char buffer[1 << 16];
  // The tail of the last read, so that a question split across two reads is still seen.
  std::string tail;
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EIO once no one holds the other side
    std::string text = tail + std::string(buffer, static_cast<size_t>(n));
    // Answered in the order asked: the kitty query comes before the DA1 that closes the probe.
    if (kitty_ && text.find(kKittyQuery) != std::string::npos)
      WriteAll(master_, "\x1b_Gi=1608;OK\x1b\\");
    for (size_t at = text.find(kDeviceAttributes); at != std::string::npos;
         at = text.find(kDeviceAttributes, at + 1)) {
      asked_.fetch_add(1);
      WriteAll(master_, kitty_ ? "\x1b[?62;22c" : "\x1b[?62;4;22c");
    }
    // Keep fewer bytes than either question, so none is counted twice.
    tail = text.substr(text.size() - std::min<size_t>(text.size(), 2));
  }
}

}  // namespace helix16::bench
