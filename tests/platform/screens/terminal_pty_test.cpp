// The terminal screen for real on a pseudo-terminal whose other side is this test, with no
// terminal emulator: the program is started on it, the test answers (or does not answer) the
// screen's questions as kitty, sixel or plain terminals would, and decodes what the screen sends
// with decoders of its own (kitty: base64 and zlib; sixel: registers, repeats, $ and -). The
// picture of the prompt screen must equal the replay tool's view of it pixel for pixel, at the
// scale and place the text area gives, also after resizes; answers that never come, come late,
// come split across reads or mixed with typed keys choose the right mode, and every typed key
// reaches the prompt. Skipped where the program lacks the terminal screen or the encoders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if __has_include(<png.h>) && __has_include(<zlib.h>)
#include <png.h>
#include <zlib.h>
#define HELIX16_PTY_TEST 1
#endif

#include "platform/surface.h"
#include "support/replay_runner.h"

#if HELIX16_PTY_TEST && HELIX16_HAVE_NCURSES

namespace helix16::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// --- The expected picture: the replay tool's view. ---

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // three a pixel
  const uint8_t* At(int x, int y) const { return &bytes[3 * (size_t(y) * width + x)]; }
};

// The view of the prompt screen with `typed` typed at it.
Rgb PromptView(const std::string& typed) {
  testing::ReplayRun run("type " + typed + "\nwait-input\nview @/view.png\n");
  Rgb view;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (run.status() != 0 || !png_image_begin_read_from_file(&image, run.Path("view.png").c_str()))
    return view;
  image.format = PNG_FORMAT_RGB;
  view.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, view.bytes.data(), 0, nullptr)) return {};
  view.width = static_cast<int>(image.width);
  view.height = static_cast<int>(image.height);
  return view;
}

// --- Decoders of what the screen sends. ---

// The place of the picture that begins at `at`: the cursor position written right before it
// (row and column from 0), or -1, -1.
std::pair<int, int> PlaceBefore(const std::string& out, size_t at) {
  const size_t csi = out.rfind("\x1b[", at);
  int row = 0, column = 0;
  if (csi == std::string::npos || std::sscanf(out.c_str() + csi, "\x1b[%d;%dH", &row, &column) != 2)
    return {-1, -1};
  return {row - 1, column - 1};
}

std::vector<uint8_t> FromBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) continue;  // padding
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

struct Decoded {
  Rgb picture;
  int row = -1, column = -1;
  bool ok = false;
  std::string why;
};

// The last whole kitty image in `out`: its chunks joined, base64 decoded, inflated.
Decoded LastKittyImage(const std::string& out) {
  Decoded d;
  const size_t start = out.rfind("\x1b_Ga=T,");
  if (start == std::string::npos) return d.why = "no kitty image", d;
  std::string payload;
  size_t at = start;
  int width = 0, height = 0;
  for (bool first = true;; first = false) {
    if (out.compare(at, 3, "\x1b_G") != 0) return d.why = "a chunk is missing", d;
    const size_t end = out.find("\x1b\\", at);
    const size_t semicolon = out.find(';', at);
    if (end == std::string::npos || semicolon > end) return d.why = "an image cut short", d;
    const std::string keys = out.substr(at + 3, semicolon - at - 3);
    if (first && (std::sscanf(std::strstr(keys.c_str(), "s="), "s=%d", &width) != 1 ||
                  std::sscanf(std::strstr(keys.c_str(), "v="), "v=%d", &height) != 1 ||
                  keys.find("o=z") == std::string::npos || keys.find("f=24") == std::string::npos))
      return d.why = "image keys " + keys, d;
    if (end - semicolon - 1 > 4096) return d.why = "a chunk of more than 4096 bytes", d;
    payload += out.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
    if (keys.find("m=0") != std::string::npos) break;
    if (keys.find("m=1") == std::string::npos) return d.why = "a chunk without m=", d;
  }
  const std::vector<uint8_t> packed = FromBase64(payload);
  d.picture.width = width;
  d.picture.height = height;
  d.picture.bytes.resize(size_t(width) * height * 3);
  uLongf size = static_cast<uLongf>(d.picture.bytes.size());
  if (uncompress(d.picture.bytes.data(), &size, packed.data(), static_cast<uLong>(packed.size())) !=
          Z_OK ||
      size != d.picture.bytes.size())
    return d.why = "the image does not inflate to its size", d;
  std::tie(d.row, d.column) = PlaceBefore(out, start);
  d.ok = true;
  return d;
}

// The last whole sixel image in `out`, each pixel the 8-bit colour of its register's
// percentages; a pixel no band painted is an error.
Decoded LastSixelImage(const std::string& out) {
  Decoded d;
  const size_t start = out.rfind("\x1bP");
  if (start == std::string::npos) return d.why = "no sixel image", d;
  const size_t end = out.find("\x1b\\", start);
  if (end == std::string::npos) return d.why = "an image cut short", d;
  size_t at = out.find('q', start);
  if (at == std::string::npos || at > end) return d.why = "no sixel introducer", d;
  ++at;
  auto number = [&]() {
    int v = 0;
    while (at < end && out[at] >= '0' && out[at] <= '9') v = v * 10 + (out[at++] - '0');
    return v;
  };
  int width = 0, height = 0;
  std::vector<std::array<int, 3>> registers(256, {-1, -1, -1});
  std::vector<int> pixels;  // register per pixel, -1 unpainted
  int colour = 0, x = 0, band = 0;
  while (at < end) {
    const char c = out[at];
    if (c == '"') {
      ++at;
      number(), ++at, number(), ++at;
      width = number(), ++at, height = number();
      pixels.assign(size_t(width) * height, -1);
    } else if (c == '#') {
      ++at;
      colour = number();
      if (at < end && out[at] == ';') {
        ++at;
        const int space = number();
        int p[3];
        for (int& v : p) ++at, v = number();
        if (space != 2 || colour > 255) return d.why = "a register not in RGB", d;
        registers[colour] = {p[0], p[1], p[2]};
      }
    } else if (c == '$') {
      ++at, x = 0;
    } else if (c == '-') {
      ++at, x = 0, band += 6;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int repeat = 1;
      if (c == '!') ++at, repeat = number();
      const int bits = out[at++] - '?';
      for (int k = 0; k < repeat; ++k, ++x) {
        for (int b = 0; b < 6; ++b) {
          if ((bits >> b & 1) == 0) continue;
          const int y = band + b;
          if (x >= width || y >= height) return d.why = "a pixel outside the raster", d;
          pixels[size_t(y) * width + x] = colour;
        }
      }
    } else {
      ++at;  // line feeds and the like between the data
    }
  }
  d.picture.width = width;
  d.picture.height = height;
  d.picture.bytes.resize(size_t(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] < 0 || registers[pixels[i]][0] < 0)
      return d.why = "pixel " + std::to_string(i) + " unpainted", d;
    for (int k = 0; k < 3; ++k)
      d.picture.bytes[3 * i + k] = static_cast<uint8_t>(registers[pixels[i]][k]);  // percent
  }
  std::tie(d.row, d.column) = PlaceBefore(out, start);
  d.ok = true;
  return d;
}

// Whether `picture` shows `view` scaled to its size, nearest pixel (kitty: exact; sixel: each
// channel the nearest percentage of the view's). Names the first pixel that differs.
::testing::AssertionResult ShowsView(const Rgb& picture, const Rgb& view, bool percent) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* want = view.At(x * kWidth / picture.width, y * kHeight / picture.height);
      const uint8_t* got = picture.At(x, y);
      for (int k = 0; k < 3; ++k) {
        const int expected = percent ? (want[k] * 100 + 127) / 255 : want[k];
        if (got[k] != expected)
          return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " channel " << k
                                               << ": " << int(got[k]) << ", expected " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// --- The terminal the test plays. ---

enum class Kind { kKitty, kSixel, kPlain };

// What the test types at the prompt.
constexpr char kTyped[] = "12";

struct Behaviour {
  Kind kind = Kind::kKitty;
  bool answers = true;
  std::chrono::milliseconds delay{0};  // before the probe's answers
  bool split = false;                  // the answers a byte at a time
  std::string typedBetween = "";       // keys typed between the answers, one a gap
  bool pixelsKnown = true;             // the size in pixels in the terminal's size
  bool multiplexer = false;            // TMUX set
};

class FakeTerminal {
 public:
  FakeTerminal(const Behaviour& behaviour, unsigned short columns, unsigned short rows)
      : behaviour_(behaviour) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    Resize(columns, rows);
    const std::string slave = ptsname(master_);
    char pattern[] = "/tmp/helix16-pty-XXXXXX";
    folder_ = mkdtemp(pattern);
    const std::string program = std::string(HELIX16_BINARY_DIR) + "/helix16";
    const std::string errors = folder_ + "/stderr";
    child_ = fork();
    if (child_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);  // the controlling terminal
      dup2(fd, 0), dup2(fd, 1);
      const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      unsetenv("DISPLAY"), unsetenv("WAYLAND_DISPLAY"), unsetenv("TMUX");
      if (behaviour_.multiplexer) setenv("TMUX", "/tmp/tmux-test,1,0", 1);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1), setenv("LC_ALL", "C.UTF-8", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~FakeTerminal() {
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    std::filesystem::remove_all(folder_);
  }

  void Resize(unsigned short columns, unsigned short rows) {
    columns_ = columns, rows_ = rows;
    const unsigned short xp = behaviour_.pixelsKnown ? columns * 8 : 0;
    const unsigned short yp = behaviour_.pixelsKnown ? rows * 16 : 0;
    winsize size{rows, columns, xp, yp};
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel signals the change to the program
  }

  void Type(const std::string& keys) { Write(keys); }

  // Reads and answers until `done` holds or `limit` has passed; false on the limit.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= end) return false;
      Pump(10ms);
    }
    return true;
  }
  void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
  }

  const std::string& Output() const { return out_; }
  std::string Stderr() const {
    FILE* f = std::fopen((folder_ + "/stderr").c_str(), "r");
    std::string text;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    if (f != nullptr) std::fclose(f);
    return text;
  }
  int probes() const { return probes_; }

  // Enter (F10 at the prompt ends the program only once it is answered) and F10, then the exit
  // status (-1 when it did not end).
  int End() {
    Write("\r\x1b[21~");
    return Ended();
  }
  void Signal(int signal) { kill(child_, signal); }
  // The exit status, or 128 + the signal that ended it; -1 when it did not end.
  // Bounded by time rather than by turns: once the child has let go of the terminal a pump
  // returns at once, while the child may still take a while to be gone.
  int Ended() {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
      Pump(10ms);
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        Pump(10ms);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(1ms);
    }
    return -1;
  }

 private:
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  void Pump(std::chrono::milliseconds wait) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[1 << 16];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    out_.append(buffer, size_t(n));
    Answer();
  }

  // Every question not yet answered, in the order asked.
  void Answer() {
    for (;;) {
      const size_t da = out_.find("\x1b[c", scanned_);
      if (da == std::string::npos) return;
      std::vector<std::string> answers;
      const std::string asked = out_.substr(scanned_, da - scanned_);
      const bool probe = probes_ == 0;
      if (behaviour_.kind == Kind::kKitty && asked.find("a=q,") != std::string::npos)
        answers.push_back("\x1b_Gi=1608;OK\x1b\\");
      if (asked.find("\x1b[14t") != std::string::npos)
        answers.push_back("\x1b[4;" + std::to_string(rows_ * 16) + ";" +
                          std::to_string(columns_ * 8) + "t");
      if (behaviour_.kind == Kind::kSixel && asked.find("\x1b[?2;4;0S") != std::string::npos)
        answers.push_back("\x1b[?2;0;1000;1000S");
      answers.push_back(behaviour_.kind == Kind::kSixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c");
      scanned_ = da + 3;
      ++probes_;
      if (!behaviour_.answers) continue;
      if (!probe) {
        Write(answers.back());  // a frame's DA1
        continue;
      }
      std::this_thread::sleep_for(behaviour_.delay);
      size_t typed = 0;
      for (const std::string& answer : answers) {
        if (typed < behaviour_.typedBetween.size()) {
          Write(behaviour_.typedBetween.substr(typed++, 1));
          std::this_thread::sleep_for(5ms);
        }
        if (!behaviour_.split) {
          Write(answer);
          continue;
        }
        for (char c : answer) {
          Write(std::string(1, c));
          std::this_thread::sleep_for(3ms);
        }
      }
      if (typed < behaviour_.typedBetween.size()) Write(behaviour_.typedBetween.substr(typed));
    }
  }

  Behaviour behaviour_;
  int master_ = -1;
  pid_t child_ = -1;
  std::string folder_;
  std::string out_;
  size_t scanned_ = 0;
  int probes_ = 0;
  unsigned short columns_ = 0, rows_ = 0;
};

// Whether the program, the replay tool and the encoder for `kind` were built.
bool Built(Kind kind) {
#if !HELIX16_HAVE_SIXEL
  if (kind == Kind::kSixel) return false;
#endif
#if !HELIX16_HAVE_ZLIB
  if (kind == Kind::kKitty) return false;
#endif
  (void)kind;
  return std::filesystem::exists(testing::ReplayRun::Tool()) &&
         std::filesystem::exists(std::string(HELIX16_BINARY_DIR) + "/helix16");
}

TEST(TerminalPty, ModeFromTheAnswersAndEveryKeyReachesThePrompt) {
  struct Case {
    const char* what;
    Behaviour behaviour;
    const char* mode;
  };
  const Case cases[] = {
      {"kitty", {.kind = Kind::kKitty}, "kitty"},
      {"sixel", {.kind = Kind::kSixel}, "sixel"},
      {"a plain terminal", {.kind = Kind::kPlain}, "cells"},
      {"no answer at all", {.kind = Kind::kKitty, .answers = false}, "cells"},
      {"answers late", {.kind = Kind::kKitty, .delay = 400ms}, "cells"},
      {"kitty, split across reads", {.kind = Kind::kKitty, .split = true}, "kitty"},
      {"sixel, split across reads", {.kind = Kind::kSixel, .split = true}, "sixel"},
      {"kitty, mixed with typed keys", {.kind = Kind::kKitty, .typedBetween = kTyped}, "kitty"},
      {"sixel, mixed with typed keys, split",
       {.kind = Kind::kSixel, .split = true, .typedBetween = kTyped},
       "sixel"},
      {"late and mixed with typed keys",
       {.kind = Kind::kSixel, .delay = 400ms, .typedBetween = kTyped},
       "cells"},
      {"pixels asked for", {.kind = Kind::kKitty, .pixelsKnown = false}, "kitty"},
      {"in a multiplexer", {.kind = Kind::kKitty, .multiplexer = true}, "cells"},
  };
  if (!Built(Kind::kPlain)) GTEST_SKIP() << "the program or the replay tool was not built";
  const Rgb view = PromptView(kTyped);
  ASSERT_EQ(view.width, kWidth) << "the replay tool's view";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!Built(c.behaviour.kind)) continue;
    FakeTerminal terminal(c.behaviour, 100, 40);
    ASSERT_TRUE(terminal.PumpUntil([&] { return terminal.probes() > 0; }, 20s))
        << "no probe; stderr: " << terminal.Stderr();
    if (c.behaviour.typedBetween.empty()) {
      terminal.PumpFor(100ms);
      terminal.Type(kTyped);
    }
    const std::string mode = c.mode;
    ASSERT_TRUE(terminal.PumpUntil(
        [&] { return terminal.Output().find(mode + "  F9") != std::string::npos; }, 10s))
        << "the status row does not name " << mode;
    if (c.behaviour.multiplexer) {
      EXPECT_EQ(terminal.Output().find("a=q"), std::string::npos) << "kitty query in tmux";
    }
    if (mode == "cells") {
      // The answers were no keys: the prompt takes the answer typed, and the animation begins.
      const size_t answered = terminal.Output().size();
      terminal.Type("\r");
      // Points drawn: braille patterns (U+2801 on, E2 A0..A3 in UTF-8), so the answer was a
      // number of points and no answer's text went into it.
      EXPECT_TRUE(terminal.PumpUntil(
          [&] {
            const std::string& out = terminal.Output();
            for (size_t at = out.find('\xe2', answered); at != std::string::npos;
                 at = out.find('\xe2', at + 1))
              if (at + 2 < out.size() && (out[at + 1] & 0xFC) == 0xA0 && out[at + 2] != '\x80')
                return true;
            return false;
          },
          10s))
          << "no points drawn after the answer";
      EXPECT_EQ(terminal.Output().find("Redo from start"), std::string::npos);
      EXPECT_EQ(terminal.Output().find("\x1b_Ga=T"), std::string::npos);
      EXPECT_EQ(terminal.End(), 0);
      continue;
    }
    // The last picture shows the prompt with what was typed, as the view does.
    terminal.PumpFor(1000ms);
    const Decoded picture =
        mode == "kitty" ? LastKittyImage(terminal.Output()) : LastSixelImage(terminal.Output());
    ASSERT_TRUE(picture.ok) << picture.why;
    EXPECT_EQ(picture.picture.width, kWidth);
    EXPECT_EQ(picture.picture.height, kHeight);
    EXPECT_EQ(picture.row, 4);  // 80 x 30 cells of 8 x 16 centred in 100 x 39
    EXPECT_EQ(picture.column, 10);
    EXPECT_TRUE(ShowsView(picture.picture, view, mode == "sixel"));
    EXPECT_EQ(terminal.End(), 0);
    // Given back: the image deleted (kitty), the alternate screen left.
    const std::string tail = terminal.Output().substr(terminal.Output().size() / 2);
    if (mode == "kitty") {
      EXPECT_NE(tail.find("\x1b_Ga=d,d=I,i=1608"), std::string::npos);
    }
    EXPECT_NE(tail.find("\x1b[?1049l"), std::string::npos);
  }
}

TEST(TerminalPty, ResizesRescaleAndCentreAtOnce) {
  if (!Built(Kind::kKitty)) GTEST_SKIP() << "no kitty encoder or replay tool";
  const Rgb view = PromptView(kTyped);
  ASSERT_EQ(view.width, kWidth);
  FakeTerminal terminal({.kind = Kind::kKitty}, 100, 40);
  ASSERT_TRUE(terminal.PumpUntil([&] { return terminal.probes() > 0; }, 20s));
  terminal.Type(kTyped);
  struct Step {
    unsigned short columns, rows;
    int width, height, row, column;
  };
  const Step steps[] = {
      {170, 64, 1280, 960, 1, 5},  // larger: scale 2
      {60, 25, 480, 360, 0, 0},    // smaller: scaled down, shape kept
      {100, 40, 640, 480, 4, 10},  // back
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.columns) + " x " + std::to_string(step.rows));
    terminal.PumpFor(600ms);
    terminal.Resize(step.columns, step.rows);
    const size_t before = terminal.Output().size();
    const std::string size =
        "s=" + std::to_string(step.width) + ",v=" + std::to_string(step.height);
    ASSERT_TRUE(terminal.PumpUntil(
        [&] { return terminal.Output().find(size, before) != std::string::npos; }, 5s));
    terminal.PumpFor(300ms);
    const Decoded picture = LastKittyImage(terminal.Output());
    ASSERT_TRUE(picture.ok) << picture.why;
    EXPECT_EQ(picture.picture.width, step.width);
    EXPECT_EQ(picture.row, step.row);
    EXPECT_EQ(picture.column, step.column);
    EXPECT_TRUE(ShowsView(picture.picture, view, false));
  }
  EXPECT_EQ(terminal.End(), 0);
}

TEST(TerminalPty, EveryWayOutTakesThePictureAway) {
  if (!Built(Kind::kKitty)) GTEST_SKIP() << "no kitty encoder or replay tool";
  struct Case {
    const char* what;
    std::function<void(FakeTerminal&)> leave;
    int status;
  };
  const Case cases[] = {
      {"F10", [](FakeTerminal& t) { t.Type("\r\x1b[21~"); }, 0},
      {"Ctrl+C", [](FakeTerminal& t) { t.Type("\x03"); }, 0},
      {"SIGTERM", [](FakeTerminal& t) { t.Signal(SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](FakeTerminal& t) { t.Signal(SIGHUP); }, 128 + SIGHUP},
      {"a crash", [](FakeTerminal& t) { t.Signal(SIGSEGV); }, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminal terminal({.kind = Kind::kKitty}, 100, 40);
    ASSERT_TRUE(terminal.PumpUntil(
        [&] { return terminal.Output().find("\x1b_Ga=T") != std::string::npos; }, 20s));
    terminal.PumpFor(200ms);
    c.leave(terminal);
    EXPECT_EQ(terminal.Ended(), c.status);
    const std::string& out = terminal.Output();
    const size_t image = out.rfind("\x1b_Ga=T");
    const size_t removal = out.rfind("\x1b_Ga=d,d=I,i=1608");
    EXPECT_TRUE(removal != std::string::npos && removal > image) << "the image is not deleted";
    EXPECT_NE(out.find("\x1b[?1049l", image), std::string::npos) << "the alternate screen stays";
  }
}

TEST(TerminalPty, SuspendingGivesTheTerminalBackAndTakesItAgain) {
  if (!Built(Kind::kKitty)) GTEST_SKIP() << "no kitty encoder or replay tool";
  // The program leads a session of its own here, so its process group has no shell to stop for
  // it and the stop is dropped: it takes the terminal again at once, as on fg.
  FakeTerminal terminal({.kind = Kind::kKitty}, 100, 40);
  ASSERT_TRUE(terminal.PumpUntil(
      [&] { return terminal.Output().find("\x1b_Ga=T") != std::string::npos; }, 20s));
  terminal.PumpFor(200ms);
  const size_t before = terminal.Output().size();
  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.PumpUntil(
      [&] { return terminal.Output().find("\x1b_Ga=T", before) != std::string::npos; }, 5s));
  const std::string after = terminal.Output().substr(before);
  const size_t removal = after.find("\x1b_Ga=d,d=I,i=1608");
  const size_t left = after.find("\x1b[?1049l");
  const size_t taken = after.find("\x1b[?1049h");
  const size_t redrawn = after.find("\x1b_Ga=T");
  EXPECT_NE(removal, std::string::npos);
  EXPECT_TRUE(left != std::string::npos && left > removal);
  EXPECT_TRUE(taken != std::string::npos && taken > left);
  EXPECT_GT(redrawn, taken);
  EXPECT_EQ(terminal.End(), 0);
}

}  // namespace
}  // namespace helix16::platform

#endif
