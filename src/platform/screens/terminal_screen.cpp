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
#include "platform/screen.h"

#if HELIX16_HAVE_NCURSES

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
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
#include "platform/screens/redraw_timing.h"
#include "platform/screens/terminal_cells.h"
#include "platform/screens/terminal_graphics.h"
#include "platform/screens/terminal_picture.h"
#include "platform/surface.h"

namespace helix16::platform {

namespace {

using namespace terminal;
using Clock = std::chrono::steady_clock;

static_assert(kCursesKeyBackspace == KEY_BACKSPACE && kCursesKeyF0 == KEY_F0 &&
              kCursesKeyEnter == KEY_ENTER && kCursesKeyResize == KEY_RESIZE);

// About 30 updates a second of the cells; the pictures come at kPresentPeriod, as the window's.
constexpr Clock::duration kUpdatePeriod = std::chrono::microseconds(33333);
// How long a lone Escape waits for the rest of a key's sequence.
constexpr int kEscapeDelayMs = 50;
// How long the terminal is given to answer the questions at start; one that says nothing by then
// shows cells.
constexpr Clock::duration kProbeWait = std::chrono::milliseconds(200);
// A frame whose DA1 is not answered by then is taken as shown, so that a lost answer does not
// stop the picture; a held answer cut short is given up as keys after as long.
constexpr Clock::duration kAnswerWait = std::chrono::seconds(1);
// At most this long Close and a suspension wait for a frame to be written out before the terminal
// is given back, so that no sequence is cut in the middle.
constexpr int kDrainMs = 500;
constexpr char kEnlarge[] = "Please enlarge the terminal to 80 x 30";
constexpr char kEnlargeGraphics[] = "Please enlarge the terminal";
constexpr int kCells = kTextColumns * kTextRows;

enum class Mode : uint8_t { kCells, kSixel, kKitty };

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kSixel:
      return "sixel";
    case Mode::kKitty:
      return "kitty";
    case Mode::kCells:
      break;
  }
  return "cells";
}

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

// What EmergencyRestore needs, captured at Open into static storage so that a crash handler only
// copies bytes: the terminal's strings that leave the picture (attributes off, keypad mode off,
// alternate screen left, cursor shown) and the terminal modes found at Open.
// Where a picture is shown, what takes it away goes first (a string terminator, should the crash
// come in the middle of an image, then the image's removal).
struct EmergencyState {
  char bytes[512];
  size_t length;
  char graphics[128];
  std::atomic<size_t> graphicsLength;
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

// One terminal cell as last sent: the character and the colour pair and attributes it was drawn
// in.
struct Drawn {
  char32_t character = 0xFFFFFFFF;  // no character: forces the cell to be sent
  int pair = 0;
  attr_t attributes = A_NORMAL;
  friend bool operator==(const Drawn&, const Drawn&) = default;
};

class TerminalScreen final : public Screen {
 public:
  ~TerminalScreen() override { Close(); }

  const char* Name() const override { return "terminal"; }

  bool Open(std::string* reason) override {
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

  void Run(ScreenHost& host, const Surface& surface, KeySink& keys) override {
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
  void Deliver(const KeySequences::Keys& keys) {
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
  static bool TerminalHungUp() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  void Close() override {
    if (screen_ == nullptr) return;
    GiveBack();
    delscreen(screen_);
    screen_ = nullptr;
    CloseOutput();
  }

  // Closes the pictures' output; false, for a failing Open to return.
  bool CloseOutput() {
    if (output_ >= 0) close(output_);
    output_ = -1;
    return false;
  }

  void EmergencyRestore() noexcept override {
    if (!emergency.armed.load()) return;
    WriteAll(emergency.graphics, emergency.graphicsLength.load());
    WriteAll(emergency.bytes, emergency.length);
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.modes);
  }

  static void WriteAll(const char* bytes, size_t length) noexcept {
    size_t done = 0;
    while (done < length) {
      const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }

  // One update: the picture when the terminal is large enough, else the request to enlarge it.
  void Update() {
    if (LINES < kTextRows || COLS < kTextColumns) {
      if (!enlargeShown_) {
        erase();
        const int length = static_cast<int>(sizeof kEnlarge) - 1;
        mvaddnstr(LINES / 2, std::max(0, (COLS - length) / 2), kEnlarge, COLS);
        enlargeShown_ = true;
        wnoutrefresh(stdscr);
        doupdate();
      }
      statusRung_ = host_->PaceRung();
      return;
    }
    if (enlargeShown_) Invalidate();

    uint32_t palette[kAttributes];
    for (int a = 0; a < kAttributes; ++a) palette[a] = shown_->PaletteEntry(a);
    uint8_t order[kAttributes];
    OrderByBrightness(palette, order);
    ResolvePairs(palette);
    frame_.resize(static_cast<size_t>(kWidth) * kHeight);
    shown_->CopyView(frame_.data());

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
      ShowStatus(top + kTextRows, left);
    else
      statusRung_ = host_->PaceRung();  // no row to spare
    wnoutrefresh(stdscr);
    doupdate();
  }

 private:
  // Forget what the terminal shows: everything is sent again at the next update.
  void Invalidate() {
    if (mode_ == Mode::kCells) erase();
    std::fill(previous_.begin(), previous_.end(), Drawn{});
    enlargeShown_ = false;
    statusRung_ = -1;
    layout_ = {};
    dirty_ = true;
  }

  Clock::duration Period() const { return mode_ == Mode::kCells ? kUpdatePeriod : kPresentPeriod; }

  // --- Asking the terminal. ---

  // The questions: the text area's size in pixels where the terminal's size does not say it,
  // the kitty query (not through a multiplexer), the largest sixel image, and DA1 last.
  void StartProbe() {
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
  void EndProbe() {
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

  void Answered(const TerminalAnswer& answer) {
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
  void ReadCellSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
      return;
    if (size.ws_xpixel == 0 || size.ws_ypixel == 0) return;
    cellWidth_ = size.ws_xpixel / size.ws_col;
    cellHeight_ = size.ws_ypixel / size.ws_row;
  }

  // --- The picture in real pixels. ---

  // One frame: the picture at its place, the status row, DA1; or the request to enlarge.
  void Present(Clock::time_point now) {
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

  // --- The one output of the pictures and the wait. ---

  bool Idle() const { return sent_ >= out_.size(); }

  // As much of the output as the terminal takes now. A terminal that fails to take it is gone:
  // the rest is dropped and the hangup is found by the input.
  void WriteOut() {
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
  void Drain() {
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

  // Until a key (or an answer) comes, the output has room again, or the next turn is due; while
  // the terminal is still taking a frame in, the turn waits for it.
  void Wait(Clock::time_point next) {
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

  Clock::duration HeldWait() const {
    return sequences_.Answering() ? kAnswerWait : std::chrono::milliseconds(kEscapeDelayMs);
  }

  // Every key the library has; a sequence held past its wait is given up as keys.
  void ReadKeys() {
    wtimeout(stdscr, 0);
    for (;;) {
      wint_t code = 0;
      const int got = wget_wch(stdscr, &code);
      if (got == ERR) break;
      if (!sequences_.Pending()) heldSince_ = Clock::now();
      Deliver(sequences_.Feed(static_cast<uint32_t>(code), got == KEY_CODE_YES));
    }
    if (sequences_.Pending() && Clock::now() - heldSince_ >= HeldWait())
      Deliver(sequences_.Flush());
  }

  // --- Resizes, suspension and the way out. ---

  void Resized() {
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
  void GiveBack() {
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
  void Suspend() {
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

  // The line below the picture: the pace, as the window's title names it, and the keys at the
  // right, in the terminal's own colours.
  void ShowStatus(int line, int left) {
    const int rung = host_->PaceRung();
    if (rung == statusRung_) return;
    statusRung_ = rung;
    const std::string status = StatusLine(kTextColumns, PaceTitle(rung), ModeName(mode_));
    attr_set(A_NORMAL, 0, nullptr);
    mvaddnstr(line, left, status.c_str(), kTextColumns);
  }

  Drawn Resolve(const CellLook& look) const {
    if (depth_ == ColourDepth::kNone)
      return {look.character, 0, look.filled ? A_REVERSE : A_NORMAL};
    return {look.character, look.filled ? fillPair_[look.attribute] : inkPair_[look.attribute],
            A_NORMAL};
  }

  // The colour pairs of this palette: each attribute's colour over the background (attribute 0),
  // and the background filled with each attribute's colour.
  void ResolvePairs(const uint32_t palette[kAttributes]) {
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
  int Pair(int foreground, int background) {
    for (const PairEntry& entry : pairs_) {
      if (entry.foreground == foreground && entry.background == background) return entry.pair;
    }
    if (static_cast<int>(pairs_.size()) + 1 >= COLOR_PAIRS) {
      pairs_.clear();
      ++pairResets_;
      Invalidate();
      clearok(curscr, TRUE);
    }
    const int pair = static_cast<int>(pairs_.size()) + 1;
    if (pair >= COLOR_PAIRS || init_extended_pair(pair, foreground, background) == ERR) return 0;
    pairs_.push_back({foreground, background, pair});
    return pair;
  }

  struct PairEntry {
    int foreground, background, pair;
  };

  const Surface* shown_ = nullptr;  // what Run shows, and where its keys go
  KeySink* keys_ = nullptr;
  ScreenHost* host_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool dirty_ = true;  // something other than the surface asks for an update
  Mode mode_ = Mode::kCells;

  // The probe and what the terminal answered.
  bool probing_ = false;
  Clock::time_point probeEnd_;
  bool kittyAnswered_ = false;
  bool sixelAnswered_ = false;
  int cellWidth_ = 0;  // a cell's pixels; 0 where unknown
  int cellHeight_ = 0;
  int largestWidth_ = 0;  // the largest sixel image; 0 where not said
  int largestHeight_ = 0;
  Clock::time_point heldSince_;  // when the sequence held began

  // The pictures: the encoders built in, the one in use, and the frame in flight.
  std::unique_ptr<PictureEncoder> sixel_;
  std::unique_ptr<PictureEncoder> kitty_;
  PictureEncoder* encoder_ = nullptr;
  PictureLayout layout_;
  PictureScaler scaler_;
  std::vector<uint8_t> scaled_;
  bool inFlight_ = false;
  Clock::time_point inFlightSince_;
  int output_ = -1;  // the terminal, non-blocking, for the pictures and the questions
  std::string out_;  // what is to be written, from sent_ on
  size_t sent_ = 0;
  KeySequences sequences_;                 // F9 and F10 as sent where the description lacks them
  static constexpr int kHangupWaits = 20;  // 10 ms each
  int hangupWaits_ = 0;
  bool braille_ = false;
  bool enlargeShown_ = false;
  int statusRung_ = -1;  // the pace the status line shows; -1 before it is drawn
  ColourDepth depth_ = ColourDepth::kNone;
  std::vector<PairEntry> pairs_;
  uint64_t pairResets_ = 0;
  int inkPair_[kAttributes] = {};
  int fillPair_[kAttributes] = {};
  std::vector<uint8_t> frame_;
  std::vector<Drawn> previous_;
};

}  // namespace

std::unique_ptr<Screen> MakeTerminalScreen() {
  return std::make_unique<TerminalScreen>();
}

}  // namespace helix16::platform

#else

namespace helix16::platform {

std::unique_ptr<Screen> MakeTerminalScreen() {
  return nullptr;
}

}  // namespace helix16::platform

#endif
