// The terminal screen's non-blocking output.
#if HELIX16_HAVE_NCURSES

#include "platform/screens/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/screens/terminal_mode.h"

namespace helix16::platform::terminal {

namespace {

// At most this long Close and a suspension wait for a frame to be written out before the terminal
// is given back, so that no sequence is cut in the middle.
constexpr int kDrainMs = 500;

}  // namespace

void TerminalOutput::Open() {
  Close();
  if (const char* name = ttyname(STDOUT_FILENO); name != nullptr)
    descriptor_ = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void TerminalOutput::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

void TerminalOutput::WriteOut() {
  while (!Idle() && descriptor_ >= 0) {
    const ssize_t n = write(descriptor_, out_.data() + sent_, out_.size() - sent_);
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

void TerminalOutput::Drain() {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kDrainMs);
  WriteOut();
  while (!Idle() && descriptor_ >= 0 && Clock::now() < end) {
    pollfd room{descriptor_, POLLOUT, 0};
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
