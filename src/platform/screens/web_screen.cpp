// The web page's screen: the surface on a canvas of the page, the page's keys, the pace in its
// title, all on the browser's one thread. The system gives that thread back to the browser
// (emscripten_sleep, which Asyncify makes a return to the browser's event loop and a resumption
// after) where it waits: for a key, in the pace's sleeps, and at the top of the main loop's
// passes once a share of the browser's frame has gone by. At each turn the page's keys are
// taken, the timer's periods that have ended are signalled and, once the browser has drawn a
// frame since (requestAnimationFrame), the picture is shown again.
#if defined(HELIX16_WEB_PAGE)

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/screen_size.h"
#include "platform/surface.h"
#include "platform/timer.h"
#include "platform/web_page.h"

// The page's side (web/index.html holds the canvas and the rest): the keys pressed since the last
// look, one at a time (-1: none); whether the browser has drawn a frame since the last picture;
// the picture, the title, the end.
EM_JS(int, helix_web_next_key, (), { return Module.helixNextKey ? Module.helixNextKey() : -1; });
EM_JS(int, helix_web_frame_due, (), { return Module.helixFrameDue ? Module.helixFrameDue() : 1; });
EM_JS(void, helix_web_show, (const uint8_t* rgba, int width, int height), {
  if (Module.helixShow)
    Module.helixShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The frames completed so far, at each turn (the page's &rate= log).
EM_JS(void, helix_web_progress, (double frames), {
  if (Module.helixProgress) Module.helixProgress(frames);
});
EM_JS(void, helix_web_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, helix_web_ended, (int status), {
  if (Module.helixEnded) Module.helixEnded(status);
});
// The browser's turn with no wait asked for: a task of the page's (web/index.html) that resumes the
// system as soon as the browser has run what was queued before it. emscripten_sleep(0) is a
// setTimeout, which browsers hold back to 4 ms once nested.
EM_ASYNC_JS(void, helix_web_yield, (),
            { await new Promise((resume) = > Module.helixYield(resume)); });
// The page asks for a run of so many frames (0: the whole program), and hears when it stopped.
EM_JS(double, helix_web_stop_after, (), { return Module.helixStopAfter || 0; });
EM_JS(void, helix_web_stopped, (double frames), {
  if (Module.helixStopped) Module.helixStopped(frames);
});

namespace helix16::platform {

namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;
// The longest the system keeps the browser's thread between turns, unpaced: a share of a 60 Hz
// frame, so that the keys and the picture keep up.
constexpr double kMostMillisecondsBetweenTurns = 8;
// And at most this many passes, whatever the clock says (a browser's virtual clock may stand still
// while the program works).
constexpr int kMostPassesBetweenTurns = 200;
// The wait for a key, a turn at a time.
constexpr int kKeyWaitMilliseconds = 10;

// The timer's periods on the page's clock, looked at at every turn (no thread to mark them).
class PageClock final : public TimerDriver {
 public:
  void Start(int64_t ticks) override {
    ticks_ = ticks;
    start_ = emscripten_get_now();
    k_ = 1;
  }
  void Stop() override { ticks_ = 0; }
  void Look() {
    if (ticks_ <= 0) return;
    const double elapsed = (emscripten_get_now() - start_) * kNanosecondsPerMillisecond;
    while (static_cast<double>(PeriodEndNanoseconds(ticks_, k_)) <= elapsed) {
      events.SignalTimer();
      ++k_;
    }
  }

 private:
  int64_t ticks_ = 0;
  double start_ = 0;
  int64_t k_ = 1;
};

PageClock pageClock;
std::vector<uint8_t> attributes(kWidth* kHeight);
std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
int titleRung = -1;
double lastTurn = 0;
int passesSinceTurn = 0;

void Show() {
  uint8_t colours[kAttributes][4];
  for (int a = 0; a < kAttributes; ++a) {
    const Rgb8 c = ChannelsOf(surface.PaletteEntry(a));
    colours[a][0] = c.red;
    colours[a][1] = c.green;
    colours[a][2] = c.blue;
    colours[a][3] = 0xFF;
  }
  surface.CopyView(attributes.data());  // the text last printed stays readable
  for (size_t i = 0; i < attributes.size(); ++i)
    for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = colours[attributes[i] & 0x0F][k];
  helix_web_show(rgba.data(), kWidth, kHeight);
}

// What the page has for the system: its keys, the timer's periods, the title, the picture.
void Look() {
  for (int key = helix_web_next_key(); key >= 0; key = helix_web_next_key()) keyboard.Press(key);
  pageClock.Look();
  helix_web_progress(
      static_cast<double>(runStatus.framesCompleted.load(std::memory_order_relaxed)));
  if (const int rung = pace.Rung(); rung != titleRung) {
    titleRung = rung;
    helix_web_title(PaceTitle(rung).c_str());
  }
  if (helix_web_frame_due()) Show();
}

// The browser's turn, for `milliseconds` at least (0: as soon as it has had it).
void Turn(int milliseconds) {
  Look();
  if (milliseconds > 0)
    emscripten_sleep(static_cast<unsigned>(milliseconds));
  else
    helix_web_yield();
  lastTurn = emscripten_get_now();
  passesSinceTurn = 0;
  Look();
}

void KeyWait(void*) {
  Turn(kKeyWaitMilliseconds);
}

}  // namespace

void WebFrameTop() {
  pageClock.Look();
  if (++passesSinceTurn >= kMostPassesBetweenTurns ||
      emscripten_get_now() - lastTurn >= kMostMillisecondsBetweenTurns)
    Turn(0);
}

void WebSleep(int64_t nanoseconds) {
  Turn(static_cast<int>(nanoseconds / kNanosecondsPerMillisecond));
}

// The page's run: the system on the browser's thread until the program ends (or has made the
// frames the page asked for); then the last picture (the program's end has cleared it) and the
// page told.
int RunWebPage(Entry entry) {
  if (const double frames = helix_web_stop_after(); frames > 0)
    pace.StopAfter(static_cast<uint64_t>(frames));
  keyboard.SetInteractive(true);
  keyboard.SetWaitHook(KeyWait, nullptr);
  events.SetTimerDriver(&pageClock);
  lastTurn = emscripten_get_now();
  const int status = RunSystem(entry);
  pageClock.Stop();
  Show();
  if (runStatus.ended.load())
    helix_web_ended(status);
  else
    helix_web_stopped(static_cast<double>(runStatus.framesCompleted.load()));
  return status;
}

}  // namespace helix16::platform

#endif
