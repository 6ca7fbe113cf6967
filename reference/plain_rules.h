// The animation's rules in their plainest form, written from the rules alone: the one reference
// that the tests, the fuzz targets and the benchmark's limit hold the program against: the layout,
// the frame and DrawPoint, every expression in extended precision rounded once where it is stored,
// a sine and a cosine from the library for every position, nothing remembered from one call to the
// next. It draws on a screen of its own, or by its own window mapping and midpoint walk on a frame
// of bytes, and can note what is visible at every safe point the rules put in a frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "platform/surface.h"

namespace helix16::reference {

class PlainRules {
 public:
  // The x87's long double, whichever type the program's Ext is: a program built with the
  // software type is held against the hardware.
  using Ext = long double;
  static constexpr Ext kTurn = 2 * 3.14159265358979323846264338327950288L;

  ParticleStore store = {};
  double framesDrawn = 0, circlesDrawn = 0;
  float count = 0;  // pointsPerColor
  double pi = 0;
  platform::Surface* screen = nullptr;
  // Called at every safe point of a frame, when set.
  void (*mark)(const PlainRules& rules, void* context) = nullptr;
  void* markContext = nullptr;
  // Called for every circle in place of drawing it on the screen, when set.
  void (*circle)(float sx, float sy, float radius, int attribute, void* context) = nullptr;
  void* circleContext = nullptr;

  static int Nearest(Ext v) { return static_cast<int>(std::nearbyint(v)); }

  // The projection of a point onto the window.
  static float ScreenX(float x, float y) { return float(Ext(x) / (50 - Ext(y)) * 600); }
  static float ScreenY(float y, float z) { return float(Ext(z) / (50 - Ext(y)) * 400 + 10); }

  // A window as it is set, or none: then a coordinate is a pixel's.
  struct Window {
    bool set = false;
    platform::LogicalWindow corners = {};
  };

  // The pixel of a mapped coordinate, rounded once, held to 2^24 either side so that it stays an
  // int.
  static int Pixel(Ext value) {
    value = std::nearbyint(value);
    if (!(value >= -(1 << 24))) return -(1 << 24);
    if (value > (1 << 24)) return 1 << 24;
    return static_cast<int>(value);
  }
  static int Column(const Window& w, float x) {
    const platform::LogicalWindow& c = w.corners;
    if (!w.set) return Pixel(x);
    return Pixel((Ext(x) - c.x1) * (platform::kWidth - 1) / (Ext(c.x2) - c.x1));
  }
  static int Row(const Window& w, float y) {
    const platform::LogicalWindow& c = w.corners;
    if (!w.set) return Pixel(y);
    return Pixel((Ext(c.y2) - y) * (platform::kHeight - 1) / (Ext(c.y2) - c.y1));
  }

  // The outline of a circle on a frame of kWidth x kHeight bytes: the pixel radius the radius
  // scaled like a column, then the midpoint walk about the centre pixel, pixels off the screen
  // skipped.
  static void Circle(uint8_t* pixels, const Window& w, float x, float y, float radius,
                     int attribute) {
    const platform::LogicalWindow& c = w.corners;
    Ext scaled = radius;
    if (w.set) scaled = scaled * (platform::kWidth - 1) / (Ext(c.x2) - c.x1);
    const int r = Nearest(scaled);
    const long cx = Column(w, x), cy = Row(w, y);
    auto set = [&](long px, long py) {
      if (px >= 0 && px < platform::kWidth && py >= 0 && py < platform::kHeight)
        pixels[py * platform::kWidth + px] = static_cast<uint8_t>(attribute);
    };
    int dx = 0, dy = r, d = 1 - r;
    for (;;) {
      set(cx + dx, cy + dy), set(cx - dx, cy + dy), set(cx + dx, cy - dy), set(cx - dx, cy - dy);
      set(cx + dy, cy + dx), set(cx - dy, cy + dx), set(cx + dy, cy - dx), set(cx - dy, cy - dx);
      if (dx >= dy) break;
      if (d >= 0) {
        d += 2 - 2 * dy;
        --dy;
      }
      d += 2 * dx + 3;
      ++dx;
    }
  }

  void Layout() {
    const float c = 0.1f;
    for (float g = 0; g <= 3; g = float(Ext(g) + 1)) {
      const float members = count;
      for (float i = 1; i <= members; i = float(Ext(i) + 1)) {
        const Ext s = Ext(g) * count + i;
        const int p = Nearest(s);
        if (p < 0 || p >= kParticleEntries) continue;
        store.radius[p] = float((Ext(g) + 1) / 2);
        store.angle[p] = float(Ext(i) * pi / 18);
        store.height[p] = float(Ext(i) / 4);
        store.radiusStep[p] = float(Ext(i) / 1000 + c);
        store.heightStep[p] = float(s / 10000 + c);
        store.colorGroup[p] = g;
      }
    }
  }

  void DrawPoint(float x, float y, float z, float c) {
    Mark();
    const float sx = ScreenX(x, y);
    Mark();
    const float sy = ScreenY(y, z);
    Mark();
    if (!(sx > -320 && sx < 319 && sy > -240 && sy < 239 && y > -18)) return;
    Mark();
    float dotRadius = float(std::floor((Ext(y) + 20) / 10));
    Mark();
    if (dotRadius < 0) {
      Mark();
      dotRadius = 0;
    }
    Mark();
    circlesDrawn = double(Ext(circlesDrawn) + 1);
    Mark();
    if (circle != nullptr)
      circle(sx, sy, dotRadius, Nearest(c), circleContext);
    else
      screen->DrawCircle(sx, sy, dotRadius, Nearest(c));
  }

  void Frame() {
    float* const radius = store.radius;
    float* const angle = store.angle;
    float* const height = store.height;
    float* const radiusStep = store.radiusStep;
    float* const heightStep = store.heightStep;
    auto& history = store.history;
    const bool trailing = count <= 60;
    const int s = trailing ? 2 : 1;
    Mark();
    framesDrawn = double(Ext(framesDrawn) + 1);
    Mark();
    float i = float(4 * Ext(count));
    for (;;) {
      Mark();
      if (!(i >= 1)) break;
      const int p = Nearest(i);
      if (p < kParticleEntries) {
        Mark();
        const float oldX = float(Ext(history[s][0][p]) * cosl(history[s][1][p]));
        Mark();
        const float oldY = float(Ext(history[s][0][p]) * sinl(history[s][1][p]));
        Mark();
        const float oldZ = history[s][2][p];
        Mark();
        DrawPoint(oldX, oldY, oldZ, 0);
        Mark();
        const float newX = float(Ext(radius[p]) * cosl(angle[p]));
        Mark();
        const float newY = float(Ext(radius[p]) * sinl(angle[p]));
        Mark();
        const float newZ = height[p];
        Mark();
        float shade = float(std::floor((Ext(newY) + 10) / 5) - 1);
        Mark();
        if (shade <= 0) {
          Mark();
          shade = 0;
        }
        Mark();
        if (shade >= 3) {
          Mark();
          shade = 3;
        }
        Mark();
        shade = float(Ext(store.colorGroup[p]) * 4 + shade);
        Mark();
        if (shade == 0) {
          Mark();
          shade = 1;
        }
        Mark();
        DrawPoint(newX, newY, newZ, shade);
        if (trailing)
          for (int c = 0; c < 3; ++c) {
            Mark();
            history[2][c][p] = history[1][c][p];
          }
        Mark();
        history[1][0][p] = radius[p];
        Mark();
        history[1][1][p] = angle[p];
        Mark();
        history[1][2][p] = height[p];
        Mark();
        radius[p] = float(Ext(radius[p]) + radiusStep[p]);
        Mark();
        if (std::fabs(radius[p]) > 20) {
          Mark();
          radius[p] = radius[p] > 0 ? 20 : -20;
          Mark();
          radiusStep[p] = -radiusStep[p];
        }
        Mark();
        // Past the limit the angle goes back by whole turns of the true circle.
        const Ext sum = Ext(angle[p]) + Ext(pi) / 50;
        angle[p] =
            float(sum) > kAngleLimit ? float(sum - kTurn * std::floor(sum / kTurn)) : float(sum);
        Mark();
        height[p] = float(Ext(height[p]) + heightStep[p]);
        Mark();
        if (std::fabs(height[p]) > 30) {
          Mark();
          height[p] = height[p] > 0 ? 30 : -30;
          Mark();
          heightStep[p] = -heightStep[p];
        }
      }
      Mark();
      i = float(Ext(i) - 1);
    }
  }

 private:
  void Mark() {
    if (mark != nullptr) mark(*this, markContext);
  }
};

// The first entry in which two stores differ in their bits, field by field in the store's order,
// as "radius[17]: 0.5 against 0.25" or "history[1][2][17]: ..."; empty when they agree bit for
// bit.
inline std::string StoreDifference(const ParticleStore& a, const ParticleStore& b) {
  std::string found;
  ParticleStore::ForEachField([&](const char* name, auto member) {
    const auto left = ParticleStore::Line(a, member), right = ParticleStore::Line(b, member);
    for (size_t k = 0; k < left.size() && found.empty(); ++k) {
      if (std::memcmp(&left[k], &right[k], sizeof(float)) == 0) continue;
      found = name;
      const size_t arrays = left.size() / kParticleEntries;
      const size_t array = k / kParticleEntries;
      if (arrays > 1)  // the history: slot, then component
        found += "[" + std::to_string(array / kHistoryComponents) + "][" +
                 std::to_string(array % kHistoryComponents) + "]";
      char values[64];
      std::snprintf(values, sizeof values, "]: %.9g against %.9g", double(left[k]),
                    double(right[k]));
      found += "[" + std::to_string(k % kParticleEntries) + values;
    }
  });
  return found;
}

}  // namespace helix16::reference
