// The web page's screen: the surface on a canvas of the page, the page's keys, the pace in its
// title, all on the browser's one thread. The system gives that thread back to the browser
// (emscripten_sleep, or helix_web_yield where no wait is asked for, which Asyncify makes a return
// to the browser's event loop and a resumption after) where it waits: for a key, in the pace's
// sleeps, and at the top of the main loop's passes once a share of the browser's frame has gone
// by. At each turn the page's keys are
// taken, the timer's periods that have ended are signalled and, once the browser has drawn a
// frame since (requestAnimationFrame), the picture is shown again.
#if defined(HELIX16_WEB_PAGE)

#include <emscripten.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <bit>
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
EM_JS(void, helix_web_show, (const uint32_t* rgba, int width, int height), {
  if (Module.helixShow)
    Module.helixShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The frames completed so far, at each turn (the page's &rate= log, its look at its clock).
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
            { await new Promise(function(resume) { Module.helixYield(resume); }); });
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
// And at most this many passes while the clock has not moved since the last turn (a browser's
// virtual clock may stand still while the program works; a real one moves on, and each turn costs
// the fastest frames dearly).
constexpr int kMostPassesBetweenTurns = 200;
// The clock is a call out to the page, which costs the fastest passes more than the passes
// themselves: between turns it is read about this many times, every so many passes as the last
// turn's passes say, and at least every this many passes.
constexpr int kLooksBetweenTurns = 32;
constexpr int kMostPassesBetweenLooks = 64;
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
  // `now`: the page's clock read at the look, in milliseconds.
  void Look(double now) {
    if (ticks_ <= 0) return;
    const double elapsed = (now - start_) * kNanosecondsPerMillisecond;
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
static_assert(std::endian::native == std::endian::little);  // a word's low byte first
std::vector<uint32_t> rgba(static_cast<size_t>(kWidth) * kHeight);
int titleRung = -1;
double lastTurn = 0;
int passesSinceTurn = 0;
int passesBetweenLooks = 1;
int nextLook = 1;  // passesSinceTurn at the next read of the clock
// A fatal failure's message is on the canvas, its wait for a key still to come (KeyWait).
bool fatalHeld = false;

void Show() {
  // Each attribute's colour as the canvas takes it: red, green, blue, opaque, in that order in
  // memory, one word a pixel.
  uint32_t colours[kAttributes];
  for (int a = 0; a < kAttributes; ++a) {
    const Rgb8 c = ChannelsOf(surface.PaletteEntry(a));
    colours[a] = static_cast<uint32_t>(c.red) | static_cast<uint32_t>(c.green) << 8 |
                 static_cast<uint32_t>(c.blue) << 16 | 0xFF000000U;
  }
  surface.CopyView(attributes.data());  // the text last printed stays readable
  size_t i = 0;
#if defined(__wasm_simd128__)
  // 16 pixels at a time: each channel of 16 attributes looked up at once (the 16 colours are one
  // vector's bytes), the four channels then interleaved.
  uint8_t channels[3][kAttributes];
  for (int a = 0; a < kAttributes; ++a)
    for (int k = 0; k < 3; ++k) channels[k][a] = static_cast<uint8_t>(colours[a] >> (8 * k));
  const v128_t red = wasm_v128_load(channels[0]), green = wasm_v128_load(channels[1]),
               blue = wasm_v128_load(channels[2]), opaque = wasm_i8x16_splat(-1),
               low = wasm_i8x16_splat(0x0F);
  for (; i + 16 <= attributes.size(); i += 16) {
    const v128_t a = wasm_v128_and(wasm_v128_load(&attributes[i]), low);
    const v128_t r = wasm_i8x16_swizzle(red, a), g = wasm_i8x16_swizzle(green, a),
                 b = wasm_i8x16_swizzle(blue, a);
    const v128_t rg0 =
        wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t rg1 =
        wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const v128_t ba0 =
        wasm_i8x16_shuffle(b, opaque, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t ba1 =
        wasm_i8x16_shuffle(b, opaque, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    wasm_v128_store(&rgba[i], wasm_i16x8_shuffle(rg0, ba0, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(&rgba[i + 4], wasm_i16x8_shuffle(rg0, ba0, 4, 12, 5, 13, 6, 14, 7, 15));
    wasm_v128_store(&rgba[i + 8], wasm_i16x8_shuffle(rg1, ba1, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(&rgba[i + 12], wasm_i16x8_shuffle(rg1, ba1, 4, 12, 5, 13, 6, 14, 7, 15));
  }
#endif
  for (; i < attributes.size(); ++i) rgba[i] = colours[attributes[i] & 0x0F];
  helix_web_show(rgba.data(), kWidth, kHeight);
}

// What the page has for the system: its keys, the timer's periods, the title, the picture.
void Look() {
  for (int key = helix_web_next_key(); key >= 0; key = helix_web_next_key()) keyboard.Press(key);
  pageClock.Look(emscripten_get_now());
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
  passesBetweenLooks = std::clamp(passesSinceTurn / kLooksBetweenTurns, 1, kMostPassesBetweenLooks);
  passesSinceTurn = 0;
  nextLook = passesBetweenLooks;
  Look();
}

// Only the functions on the way from main to the turns unwind (cmake/web_page.cmake); a fatal
// failure waits for its key from wherever it failed, frame code included. So its wait ends at
// once, with its message shown, and the page waits for the key once the failure has unwound to
// RunWebPage, before the cleared picture is shown.
void KeyWait(void*) {
  if (runStatus.fatal) {
    Show();
    fatalHeld = true;
    keyboard.Interrupt();
    return;
  }
  Turn(kKeyWaitMilliseconds);
}

}  // namespace

void WebFrameTop() {
  if (++passesSinceTurn < nextLook) return;
  nextLook = passesSinceTurn + passesBetweenLooks;
  const double now = emscripten_get_now();
  pageClock.Look(now);
  if (now - lastTurn >= kMostMillisecondsBetweenTurns ||
      (passesSinceTurn >= kMostPassesBetweenTurns && now == lastTurn))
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
  while (fatalHeld) {
    emscripten_sleep(kKeyWaitMilliseconds);
    fatalHeld = helix_web_next_key() < 0;
  }
  Show();
  if (runStatus.ended.load())
    helix_web_ended(status);
  else
    helix_web_stopped(static_cast<double>(runStatus.framesCompleted.load()));
  return status;
}

}  // namespace helix16::platform

#endif
