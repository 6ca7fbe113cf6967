// The desktop window screen: the surface in an SDL2 window at the largest whole-number scale that
// fits the desktop, nearest-neighbour, letterboxed in full screen (Alt+Enter). It presents about
// 60 times a second when the surface changed, turns key presses into keyboard calls, and is used
// only from the display thread. Without SDL2 it is not built in.
#include "platform/screen.h"

#if HELIX16_HAVE_SDL2

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pace.h"
#include "platform/screens/redraw_timing.h"
#include "platform/screens/window_keys.h"
#include "platform/screens/x_display.h"
#include "platform/surface.h"

namespace helix16::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Room left on the usable desktop for the window's frame and title bar.
constexpr int kDecorationWidth = 32;
constexpr int kDecorationHeight = 64;

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// A colour value (red + 256 green + 65536 blue) as an ARGB8888 pixel.
constexpr uint32_t Argb(uint32_t colour) {
  const Rgb8 c = ChannelsOf(colour);
  return 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | uint32_t{c.blue};
}

static_assert(Argb(Colour(63, 63, 63)) == 0xFFFFFFFFu);
static_assert(Argb(Colour(0, 0, 42)) == 0xFF0000AAu);
static_assert(Argb(Colour(21, 21, 21)) == 0xFF555555u);

// The window's icon, the program's picture as tools/make-icons.sh cuts it: data/icons/window.bmp,
// built in.
constexpr unsigned char kIconBmp[] = {
#include "window_icon.inc"
};

class WindowScreen final : public Screen {
 public:
  ~WindowScreen() override { Close(); }

  const char* Name() const override { return "window"; }

  bool Open(std::string* reason) override {
    const bool wayland = Set("WAYLAND_DISPLAY");
    const bool x11 = Set("DISPLAY");
    if (!x11 && !wayland) {
      *reason = "no display server (DISPLAY and WAYLAND_DISPLAY unset)";
      return false;
    }
    // The program takes the ending signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Only the drivers of the displays named, so that a display that cannot be opened is said to
    // be one, and no other driver is tried in its place (with its own messages, a Wayland
    // library's about XDG_RUNTIME_DIR for one). SDL_VIDEODRIVER, when set, still decides.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      const std::string display = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
      *reason = "cannot open display " + display + " (" +
                (wayland ? std::string(SDL_GetError()) : WhyNoX(display, SDL_GetError())) + ")";
      SDL_Quit();  // what the failed start set up (its D-Bus connection) goes with it
      return false;
    }
    initialised_ = true;

    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return Fail(reason, "no SDL video driver");
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
      return Fail(reason, std::string("the SDL video driver \"") + driver + "\" shows nothing");

    const int scale = FittingScale();
    window_ = SDL_CreateWindow("helix16", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWidth * scale, kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return Fail(reason, SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kWidth / 4, kHeight / 4);
    SetIcon();

    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return Fail(reason, SDL_GetError());
    if (SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight) != 0)
      return Fail(reason, SDL_GetError());
    UpdateScaling();

    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kWidth, kHeight);
    if (texture_ == nullptr) return Fail(reason, SDL_GetError());
    // On the texture itself: the global hint can be overridden from the environment.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);

    attributes_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
    SDL_StartTextInput();
    return true;
  }

  void Run(ScreenHost& host, const Surface& surface, KeySink& keys) override {
    shown_ = &surface;
    keys_ = WindowKeys(&keys);
    bool dirty = true;  // something other than the surface asks for a presentation
    RedrawTiming redraw(Clock::now());
    while (!host.Ended()) {
      ShowPace(host.PaceRung());
      const Clock::time_point now = Clock::now();
      if (redraw.Due(now)) {
        const uint64_t generation = shown_->Generation();
        if (visible_ && (dirty || redraw.Changed(generation))) {
          Present();
          dirty = false;
          redraw.Drew(generation, now, kPresentPeriod);
        } else {
          redraw.Skipped(now, kPresentPeriod);
        }
      }
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(redraw.Next() - Clock::now());
      const int timeout = static_cast<int>(std::max<int64_t>(wait.count(), 1));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout) == 0) continue;
      do {
        if (!Handle(event, &dirty)) {
          host.QuitRequested();
          return;
        }
      } while (SDL_PollEvent(&event) != 0);
      keys_.Flush();
    }
  }

  void Wake() override {
    std::lock_guard lock(wakeMutex_);
    if (!initialised_) return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }

  void Close() override {
    std::lock_guard lock(wakeMutex_);  // no wake while SDL goes
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (initialised_) {
      SDL_StopTextInput();
      SDL_Quit();
      initialised_ = false;
    }
  }

 private:
  bool Fail(std::string* reason, const std::string& message) {
    *reason = message;
    Close();
    return false;
  }

  // Without its icon the window works all the same, with the desktop's generic one.
  void SetIcon() {
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(kIconBmp, sizeof kIconBmp), 1);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }

  // The largest whole-number scale at which the window and its frame fit the usable desktop.
  int FittingScale() const {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) {
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
      bounds.w = mode.w;
      bounds.h = mode.h;
    }
    const int scale =
        std::min((bounds.w - kDecorationWidth) / kWidth, (bounds.h - kDecorationHeight) / kHeight);
    return std::max(scale, 1);
  }

  // Whole-number scaling where the picture fits the output at least once, else scaled down with
  // its aspect kept.
  void UpdateScaling() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    SDL_RenderSetIntegerScale(renderer_,
                              width >= kWidth && height >= kHeight ? SDL_TRUE : SDL_FALSE);
  }

  // The title names the pace the user chose.
  void ShowPace(int rung) {
    if (rung == titleRung_) return;
    titleRung_ = rung;
    SDL_SetWindowTitle(window_, PaceTitle(rung).c_str());
  }

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    UpdateScaling();
  }

  void Present() {
    uint32_t colours[kAttributes];
    for (int a = 0; a < kAttributes; ++a) colours[a] = Argb(shown_->PaletteEntry(a));
    shown_->CopyView(attributes_.data());  // the text last printed stays readable

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      const uint8_t* from = attributes_.data();
      for (int y = 0; y < kHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < kWidth; ++x) row[x] = colours[from[x] & (kAttributes - 1)];
        from += kWidth;
      }
      SDL_UnlockTexture(texture_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  // One event; false when the user asks to close the window.
  bool Handle(const SDL_Event& event, bool* dirty) {
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            return false;
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            visible_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScaling();
            visible_ = true;
            *dirty = true;
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            visible_ = true;
            *dirty = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        *dirty = true;
        break;
      case SDL_KEYDOWN:
        if (keys_.Down(event.key)) ToggleFullScreen();
        break;
      case SDL_TEXTINPUT:
        keys_.Text(event.text.text);
        break;
      default:
        break;
    }
    return true;
  }

  const Surface* shown_ = nullptr;  // what Run shows
  WindowKeys keys_;                 // where the keys Run is given go
  std::mutex wakeMutex_;
  bool initialised_ = false;  // written under wakeMutex_ once Run can be woken
  bool visible_ = true;
  int titleRung_ = kUnpacedRung;  // the pace the title names
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint8_t> attributes_;
};

}  // namespace

std::unique_ptr<Screen> MakeWindowScreen() {
  return std::make_unique<WindowScreen>();
}

}  // namespace helix16::platform

#else

namespace helix16::platform {

std::unique_ptr<Screen> MakeWindowScreen() {
  return nullptr;
}

}  // namespace helix16::platform

#endif
