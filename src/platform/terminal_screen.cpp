// The terminal screen: the surface drawn with ncursesw on an 80 x 30 area centred in the
// terminal, one terminal cell per text cell, as braille dots (or coloured blanks where the locale
// cannot show braille) and as plain characters where a cell shows a glyph exactly. It updates
// about 30 times a second when the surface changed, sending only the cells that changed, and turns
// key presses into keyboard calls. Used only from the display thread. Without ncursesw it is not
// built in.
#include "platform/screen.h"

#if HELIX16_HAVE_NCURSES

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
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
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/surface.h"
#include "platform/terminal_cells.h"

namespace helix16::platform {

namespace {

using namespace terminal;
using Clock = std::chrono::steady_clock;

static_assert(kCursesKeyBackspace == KEY_BACKSPACE && kCursesKeyF0 == KEY_F0 &&
              kCursesKeyEnter == KEY_ENTER && kCursesKeyResize == KEY_RESIZE);

// About 30 updates a second.
constexpr Clock::duration kUpdatePeriod = std::chrono::microseconds(33333);
// How long a lone Escape waits for the rest of a key's sequence.
constexpr int kEscapeDelayMs = 50;
constexpr char kEnlarge[] = "Please enlarge the terminal to 80 x 30";
constexpr char kKeys[] = "F9 statistics, F10 quit, +/- speed, Space pause";
constexpr int kCells = kTextColumns * kTextRows;

// What EmergencyRestore needs, captured at Open into static storage so that a crash handler only
// copies bytes: the terminal's strings that leave the picture (attributes off, keypad mode off,
// alternate screen left, cursor shown) and the terminal modes found at Open.
struct EmergencyState {
  char bytes[512];
  size_t length;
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
    // The picture needs a terminal that can move its cursor to any cell.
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
    if (!addressable) {
      *reason = named + "\" cannot move the cursor to a place on the screen";
      return false;
    }
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      *reason = named + "\" is unknown or cannot be used";
      return false;
    }
    set_term(screen_);
    CaptureRestoreStrings();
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
    bool dirty = true;  // something other than the surface asks for an update
    uint64_t shown = 0;
    Clock::time_point next = Clock::now();
    while (!host.Ended()) {
      const Clock::time_point now = Clock::now();
      if (now >= next) {
        const uint64_t generation = shown_->Generation();
        if (dirty || generation != shown || pace.Rung() != statusRung_) {
          shown = generation;  // read first: a change during the update is shown next time
          dirty = false;
          Update();
          // Keep the rate without catching up on updates missed while busy.
          next = std::max(next + kUpdatePeriod, now);
        } else {
          next = now + kUpdatePeriod;
        }
      }
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
      wtimeout(stdscr, static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000)));
      wint_t code = 0;
      const int got = wget_wch(stdscr, &code);
      if (got == ERR) {
        // Nothing more came: an Escape or a sequence held so far is a key of its own.
        if (sequences_.Pending()) Deliver(sequences_.Flush(), host, &dirty);
        if (TerminalHungUp()) {
          // The terminal is gone but no hangup signal reached us (the process that owned the
          // terminal caught it): end as that signal would. It reaches the signal thread, which
          // stops the program; meanwhile input fails at once, so pause instead of spinning.
          // Where hangups are ignored the signal does nothing: end as F10 does instead.
          if (hangupWaits_ == 0) kill(getpid(), SIGHUP);
          if (++hangupWaits_ > kHangupWaits) host.QuitRequested();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        continue;
      }
      Deliver(sequences_.Feed(static_cast<uint32_t>(code), got == KEY_CODE_YES), host, &dirty);
    }
  }

  // Keys read from the terminal, to the keyboard or the host.
  void Deliver(const KeySequences::Keys& keys, ScreenHost& host, bool* dirty) {
    for (int k = 0; k < keys.count; ++k) {
      const KeyMeaning& meaning = keys.keys[k];
      switch (meaning.action) {
        case KeyAction::kPress:
          keys_->Press(meaning.key);
          break;
        case KeyAction::kQuit:
          host.QuitRequested();
          break;
        case KeyAction::kResize:
          Invalidate();
          *dirty = true;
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
    emergency.armed.store(false);
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.modes);
    delscreen(screen_);
    screen_ = nullptr;
  }

  void EmergencyRestore() noexcept override {
    if (!emergency.armed.load()) return;
    size_t done = 0;
    while (done < emergency.length) {
      const ssize_t n = write(STDOUT_FILENO, emergency.bytes + done, emergency.length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.modes);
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
      statusRung_ = pace.Rung();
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
      statusRung_ = pace.Rung();  // no row to spare
    wnoutrefresh(stdscr);
    doupdate();
  }

 private:
  // Forget what the terminal shows: everything is sent again at the next update.
  void Invalidate() {
    erase();
    std::fill(previous_.begin(), previous_.end(), Drawn{});
    enlargeShown_ = false;
    statusRung_ = -1;
  }

  // The line below the picture: the pace, as the window's title names it, and the keys at the
  // right, in the terminal's own colours.
  void ShowStatus(int line, int left) {
    const int rung = pace.Rung();
    if (rung == statusRung_) return;
    statusRung_ = rung;
    const std::string title = PaceTitle(rung);
    std::string status(kTextColumns, ' ');
    status.replace(0, title.size(), title);
    status.replace(kTextColumns - (sizeof kKeys - 1), sizeof kKeys - 1, kKeys);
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
  SCREEN* screen_ = nullptr;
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
