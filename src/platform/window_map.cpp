// The logical window's mapping. Relies on the extended type for the expressions as they stand,
// and on Fatal for bad corners.
#include "platform/window_map.h"

#include <cmath>
#include <utility>

#include "arithmetic/extended.h"
#include "platform/program.h"

namespace helix16::platform {

namespace {

// Pixel radii from this on do not fit a 16-bit integer.
constexpr Ext kRadiusLimit = 32768;
// Mapped coordinates are clamped to this far off the screen, so that a centre plus or minus any
// radius stays a valid int and still lies off the screen.
constexpr Ext kCoordinateLimit = 1 << 24;

// Rounds to nearest, ties to even (the default rounding mode), clamped into int range. Clamping
// first gives the same as rounding first: the limits are whole numbers, and a value within half
// a unit beyond one rounds onto it (ties to even: 2^24 is even). rint rounds as nearbyint does
// but for the inexact flag, which nothing reads, and without saving and restoring the
// floating-point environment; on the x87 it is one frndint.
int ToPixel(Ext value) {
  if (!(value >= -kCoordinateLimit)) return static_cast<int>(-kCoordinateLimit);  // NaN too
  if (value > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  return static_cast<int>(static_cast<double>(ext::rint(value)));
}

}  // namespace

void WindowMap::Clear() {
  set_ = false;
  x1_ = y1_ = x2_ = y2_ = 0;
  unit_ = false;
  left_ = top_ = 0;
  Next();
}

void WindowMap::Set(float x1, float y1, float x2, float y2) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2) || x1 == x2 || y1 == y2)
    Fatal("Illegal function call");
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  set_ = true;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  // One unit a pixel, whole edges below 2^9 in size (see SpotMap).
  const double left = x1, top = y2;
  unit_ = double(x2) - left == kWidth - 1 && top - double(y1) == kHeight - 1 &&
          std::fabs(left) < 0x1p9 && std::fabs(top) < 0x1p9 && left == std::floor(left) &&
          top == std::floor(top);
  left_ = unit_ ? left : 0;
  top_ = unit_ ? top : 0;
  Next();
}

// Column and row by the extended expressions as they stand, for any window and for none, but
// for a unit window within kUnitReach, where double gives the same (see SpotMap).
int WindowMap::MapX(float x) const {
  if (unit_ && std::fabs(x) < kUnitReach) return NearestInt(double(x) - left_);
  Ext column = x;
  if (set_) column = (column - x1_) * (kWidth - 1) / (Ext(x2_) - x1_);
  return ToPixel(column);
}

int WindowMap::MapY(float y) const {
  if (unit_ && std::fabs(y) < kUnitReach) return NearestInt(top_ - double(y));
  Ext row = y;
  if (set_) row = (Ext(y2_) - row) * (kHeight - 1) / (Ext(y2_) - y1_);
  return ToPixel(row);
}

int WindowMap::Radius(float radius) const {
  Ext scaled = radius;
  if (set_) scaled = scaled * (kWidth - 1) / (Ext(x2_) - x1_);
  scaled = ext::rint(scaled);
  return scaled < kRadiusLimit ? static_cast<int>(static_cast<double>(scaled)) : -1;
}

}  // namespace helix16::platform
