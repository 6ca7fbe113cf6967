// The logical window: how a window point becomes a pixel column and row and a radius a pixel
// radius, by the extended expressions for any window, and in double for the one-unit-a-pixel
// windows where that gives the same (SpotMap, with the reason). The surface keeps one; the
// system thread sets it, and the band threads read it while the system thread writes nothing.
#pragma once

#include <cstdint>

#include "platform/rounding.h"
#include "platform/screen_size.h"

namespace helix16::platform {

// A window's corners as SetWindow takes them, in logical coordinates, y upward.
struct LogicalWindow {
  float x1, y1, x2, y2;
};

// A window of one unit a pixel (x2 - x1 = 639, y2 - y1 = 479) whose left and top edges are whole
// numbers below 2^9 in size: there a circle is placed in double. `window` names the window of
// the moment; `unit` is false for any other shape, and then no spot is found.
//
// Column x - x1, row y2 - y, pixel radius the radius, each rounded to a whole number once, ties
// to even. For a single v within 2^23 of 0 these give what the extended expressions of any
// window give:
//  - for |v| >= 2^-20 the sum v - x1 (or y2 - v) has at most 53 significant bits: from at most
//    2^9 down to v's last place, 2^-43 or above, while |v| < 2^9, and from at most two places
//    above v's top bit down to its last one beyond. So it is exact in double and in extended,
//    survives x 639 / 639 (or x 479 / 479) exactly (53 + 10 bits fit 64), and is rounded alike;
//    it lies within 2^24, so nothing is clamped;
//  - for |v| < 2^-20 both lie within 2^-19 of -x1 (or y2), and both round to it;
//  - the radius: 24 significant bits times 10 fit 64, so x 639 / 639 gives the single back.
struct SpotMap {
  double left = 0, top = 0;
  uint32_t window = 0;
  bool unit = false;
};
inline constexpr float kUnitReach = 0x1p23f;  // |v| below this: mapped in double

// A circle's outline given by its centre pixel (an index into the pixels) and its pixel radius
// 0..4 under one window; a centre of -1 (and window 0, which names none) is none.
struct CircleSpot {
  int32_t centre = -1;
  int32_t radius = 0;
  uint32_t window = 0;
};

// Where DrawCircle(x, y, radius, ...) puts its outline under the map's window when that is known
// from a centre pixel and a small radius: a unit window, a radius from 0 to 4.5 (4.5 rounds to 4)
// and the circle wholly on the screen. Otherwise the spot is none. Branch-free, for vector lanes:
// a centre on the screen lies within 2^10 of 0 under a unit window, so the rounding by adding
// and taking away 1.5 x 2^52, exact below 2^51, is only relied on where it is exact.
[[gnu::always_inline]] inline CircleSpot SpotOf(const SpotMap& map, float x, float y,
                                                float radius) {
  constexpr double kWhole = 0x1.8p52;
  const double column = ((double(x) - map.left) + kWhole) - kWhole;
  const double row = ((map.top - double(y)) + kWhole) - kWhole;
  const double r = (double(radius) + kWhole) - kWhole;
  const bool fits = map.unit & (radius >= 0) & (radius <= 4.5f) & (column - r >= 0) &
                    (column + r <= kWidth - 1) & (row - r >= 0) & (row + r <= kHeight - 1);
  const int32_t cx = static_cast<int32_t>(fits ? column : 0);
  const int32_t cy = static_cast<int32_t>(fits ? row : 0);
  return {fits ? cy * kWidth + cx : -1, static_cast<int32_t>(fits ? r : 0), fits ? map.window : 0};
}

// The window of the moment, or none (coordinates are physical pixels), each set (or none) with a
// number of its own.
class WindowMap {
 public:
  void Clear();  // no window
  // Bad corners (NaN, or two equal) are fatal ("Illegal function call"); they may come in either
  // order.
  void Set(float x1, float y1, float x2, float y2);

  // Pixel column and row of a window point, clamped to 2^24 off the screen.
  int MapX(float x) const;
  int MapY(float y) const;
  // The pixel radius, or -1 when it reaches 32768, which overflows.
  int Radius(float radius) const;

  uint32_t Number() const { return number_; }
  SpotMap Spots() const { return {left_, top_, number_, unit_}; }

 private:
  void Next() { number_ = number_ + 1 == 0 ? 1 : number_ + 1; }  // 0 names no window

  bool set_ = false;
  float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  // The window as SpotOf maps it.
  bool unit_ = false;
  double left_ = 0, top_ = 0;
  uint32_t number_ = 1;
};

}  // namespace helix16::platform
