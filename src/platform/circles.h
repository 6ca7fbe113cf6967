// Circles' outlines on the surface's pixels: the midpoint walk, the outlines of the small radii
// worked out from it at compile time and stored unrolled (header-inline, so that a frame's
// circles are drawn inline), and any circle under a window, clipped at the edges. The system
// thread draws them, and the band threads store them, each within its own rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/screen_size.h"
#include "platform/window_map.h"

namespace helix16::platform::circles {

// The outlines of the radii the program draws, worked out once from the midpoint walk of
// the circle at compile time: each pixel once, as an offset into the pixel array. For a circle
// that lies wholly on the screen, drawing these offsets sets exactly the walk's pixels.
inline constexpr int kSmallRadii = 5;  // 0..4
struct Outline {
  int count = 0;
  int offset[8 * kSmallRadii] = {};
};

// The midpoint walk over one octant of the circle of pixel radius r, each step mirrored into all
// eight: plot(dx, dy) gets every offset from the centre, some more than once.
template <typename Plot>
constexpr void MidpointWalk(int r, Plot&& plot) {
  int dx = 0;
  int dy = r;
  int d = 1 - r;
  for (;;) {
    plot(dx, dy), plot(-dx, dy), plot(dx, -dy), plot(-dx, -dy);
    plot(dy, dx), plot(-dy, dx), plot(dy, -dx), plot(-dy, -dx);
    if (dx >= dy) break;
    if (d >= 0) {
      d += 2 - 2 * dy;
      --dy;
    }
    d += 2 * dx + 3;
    ++dx;
  }
}

constexpr Outline OutlineOf(int r) {
  Outline outline;
  MidpointWalk(r, [&outline](int dx, int dy) {
    const int offset = dy * kWidth + dx;
    for (int k = 0; k < outline.count; ++k)
      if (outline.offset[k] == offset) return;
    outline.offset[outline.count++] = offset;
  });
  return outline;
}

inline constexpr Outline kOutlines[kSmallRadii] = {OutlineOf(0), OutlineOf(1), OutlineOf(2),
                                                   OutlineOf(3), OutlineOf(4)};
// The outline of radius R about a centre that lies at least R pixels inside every edge, its
// stores unrolled: into a surface's pixels, or a plain frame of bytes.
//
// WebAssembly has no relaxed atomics: each atomic store is sequentially consistent, a locked
// instruction on an x86 host, and a frame makes hundreds. Nothing there reads the pixels while
// they are written (the page has no threads; in the node tools the band threads write rows of
// their own, and the pixels are read only after the bands have caught up), so the store is a
// plain one, which the WebAssembly memory model defines for shared memory as well.
inline void StorePixel(std::atomic<uint8_t>& pixel, uint8_t a) {
#if defined(__EMSCRIPTEN__)
  static_assert(sizeof(std::atomic<uint8_t>) == 1);
  reinterpret_cast<uint8_t&>(pixel) = a;
#else
  pixel.store(a, std::memory_order_relaxed);
#endif
}
inline void StorePixel(uint8_t& pixel, uint8_t a) {
  pixel = a;
}
template <int R, typename Pixel, int... K>
inline void StoreOutline(Pixel* centre, uint8_t a, std::integer_sequence<int, K...>) {
  (StorePixel(centre[kOutlines[R].offset[K]], a), ...);
}
template <int R, typename Pixel>
inline void StoreOutline(Pixel* centre, uint8_t a) {
  StoreOutline<R>(centre, a, std::make_integer_sequence<int, kOutlines[R].count>());
}
// The outline of pixel radius `radius`, 0 to kSmallRadii - 1 (a larger one is drawn as the
// largest).
template <typename Pixel>
[[gnu::always_inline]] inline void StoreSmallOutline(int radius, Pixel* centre, uint8_t a) {
  switch (radius) {
    case 0:
      StoreOutline<0>(centre, a);
      break;
    case 1:
      StoreOutline<1>(centre, a);
      break;
    case 2:
      StoreOutline<2>(centre, a);
      break;
    case 3:
      StoreOutline<3>(centre, a);
      break;
    default:
      StoreOutline<4>(centre, a);
      break;
  }
}

static_assert(kOutlines[0].count == 1 && kOutlines[1].count == 4 && kOutlines[2].count == 12 &&
              kOutlines[3].count == 16 && kOutlines[4].count == 24);

// The pixels the walks below store into: kWidth * kHeight of them, rows from the top.
using Pixels = std::atomic<uint8_t>*;

// Any circle under the window, by its mapping and the midpoint walk, pixels off the screen
// skipped. Bad arguments are fatal: an attribute outside 0..15 or a radius below 0 or not a
// number ("Illegal function call"), a pixel radius from 32768 on ("Overflow").
void Draw(Pixels pixels, const WindowMap& window, float x, float y, float radius, int attribute);

// For a band of rows, rowLow..rowHigh - 1: the pixels of a circle within the band, given by its
// spot's centre and radius, or by its place under the window, whose arguments the caller has
// checked (an attribute 0..15, a radius from 0 that scales below the overflow).
void PutInRows(Pixels pixels, int32_t centre, int radius, uint8_t attribute, int rowLow,
               int rowHigh);
void DrawInRows(Pixels pixels, const WindowMap& window, float x, float y, float radius,
                uint8_t attribute, int rowLow, int rowHigh);

}  // namespace helix16::platform::circles
