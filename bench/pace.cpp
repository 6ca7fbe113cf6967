// The pace-setter's frame loop: the particle layout, motion, shading, projection and the circle
// outline of the program, in double with sin and cos, into a plain byte framebuffer.
#include "pace.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "animation/startup.h"

namespace helix16::bench {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Room for four colour groups of up to 100 points, numbered from 1: the last index is 400 and
// entry 0 stays unused.
constexpr int kEntries = 401;

struct Store {
  double radius[kEntries], angle[kEntries], height[kEntries];
  double radiusStep[kEntries], heightStep[kEntries];
  int colorGroup[kEntries];
  // Indexed by slot, component (radius, angle, height) and entry; only slots 1 and 2 are used.
  double history[3][3][kEntries];
};

Store store;
uint8_t frame[kWidth * kHeight];

inline void Set(int x, int y, uint8_t a) {
  // The casts turn negative coordinates into huge values, so one comparison per axis rejects both
  // sides.
  if (static_cast<unsigned>(x) < kWidth && static_cast<unsigned>(y) < kHeight)
    frame[y * kWidth + x] = a;
}

inline void Circle(int cx, int cy, int r, uint8_t a) {
  int x = 0, y = r, d = 1 - r;
  for (;;) {
    Set(cx + x, cy + y, a), Set(cx - x, cy + y, a), Set(cx + x, cy - y, a), Set(cx - x, cy - y, a);
    Set(cx + y, cy + x, a), Set(cx - y, cy + x, a), Set(cx + y, cy - x, a), Set(cx - y, cy - x, a);
    if (x >= y) break;
    // Must run before x advances and uses y before its decrement. With r = 2 the plotted (x, y)
    // are (0,2), (1,2), (2,1).
    if (d >= 0) d += 2 - 2 * y--;
    d += 2 * x++ + 3;
  }
}

uint64_t circles = 0;

inline void Point(double x, double y, double z, int c) {
  const double sx = x / (50 - y) * 600;
  const double sy = z / (50 - y) * 400 + 10;
  // Written as a negated conjunction so that a NaN, as from 0 / 0 at y = 50, is rejected too,
  // before the conversions to int.
  if (!(sx > -320 && sx < 319 && sy > -240 && sy < 239 && y > -18)) return;
  int r = static_cast<int>(std::floor((y + 20) / 10));
  if (r < 0) r = 0;
  ++circles;
  Circle(static_cast<int>(std::nearbyint(sx + 320)), static_cast<int>(std::nearbyint(239 - sy)), r,
         static_cast<uint8_t>(c));
}

void Layout(double count, double pi) {
  std::memset(&store, 0, sizeof store);
  for (int g = 0; g <= 3; ++g) {
    for (int i = 1; i <= count; ++i) {
      // A fractional count can round two points onto one entry: with 2.5, group 1 gives 3.5 and
      // 4.5, both 4, so the later overwrites and entry 3 stays zero.
      const int p = static_cast<int>(std::nearbyint(g * count + i));
      store.radius[p] = (g + 1) / 2.0;
      store.angle[p] = i * pi / 18;
      store.height[p] = i / 4.0;
      store.radiusStep[p] = i / 1000.0 + 0.1;
      store.heightStep[p] = (g * count + i) / 10000 + 0.1;
      store.colorGroup[p] = g;
    }
  }
}

void Frame(double count, double pi, int slot) {
  for (int i = static_cast<int>(4 * count); i >= 1; --i) {
    const double* old[3] = {&store.history[slot][0][i], &store.history[slot][1][i],
                            &store.history[slot][2][i]};
    // Erases the old circle by redrawing it in colour 0, which also counts in circles.
    Point(*old[0] * std::cos(*old[1]), *old[0] * std::sin(*old[1]), *old[2], 0);
    const double x = store.radius[i] * std::cos(store.angle[i]);
    const double y = store.radius[i] * std::sin(store.angle[i]);
    int shade = static_cast<int>(std::floor((y + 10) / 5)) - 1;
    shade = shade < 0 ? 0 : shade > 3 ? 3 : shade;
    shade += store.colorGroup[i] * 4;
    // Colour 0 is the erasing one, so group 0's darkest shade moves up to 1.
    if (shade == 0) shade = 1;
    Point(x, y, store.height[i], shade);
    // Slot 1 must move to slot 2 before it is overwritten; slot 2 thus holds the position from two
    // frames back.
    if (slot == 2)
      for (int c = 0; c < 3; ++c) store.history[2][c][i] = store.history[1][c][i];
    store.history[1][0][i] = store.radius[i];
    store.history[1][1][i] = store.angle[i];
    store.history[1][2][i] = store.height[i];
    store.radius[i] += store.radiusStep[i];
    // The radius swings through zero to -20 and back, hence the absolute value.
    if (std::fabs(store.radius[i]) > 20) {
      store.radius[i] = std::copysign(20.0, store.radius[i]);
      store.radiusStep[i] = -store.radiusStep[i];
    }
    store.angle[i] += pi / 50;
    store.height[i] += store.heightStep[i];
    if (std::fabs(store.height[i]) > 30) {
      store.height[i] = std::copysign(30.0, store.height[i]);
      store.heightStep[i] = -store.heightStep[i];
    }
  }
}

}  // namespace

PaceResult RunPace(float pointsPerColor, double seconds) {
  const double pi = kProgramPi;
  const double count = pointsPerColor;
  // Up to 60 points, erasing lags two frames, so the previous frame's circles remain as a trail.
  const int slot = count <= 60 ? 2 : 1;
  Layout(count, pi);
  circles = 0;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  uint64_t frames = 0;
  for (;;) {
    // Check the clock only every few frames, as the program's timer is checked once a period.
    for (int k = 0; k < 16; ++k, ++frames) Frame(count, pi, slot);
    if (Clock::now() >= deadline) break;
  }
  PaceResult result;
  // Reads the clock again, so the time covers the whole last batch, even past the deadline.
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.frames = frames;
  result.circles = circles;
  return result;
}

}  // namespace helix16::bench
