// The limit's recording and replay. The recording runs the plain rendition of the rules
// (reference/) with its circles noted instead of drawn, each as the surface would place it.
#include "limit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "animation/startup.h"
#include "plain_rules.h"
#include "platform/surface.h"

namespace helix16::bench {

namespace {

using namespace platform;
using namespace platform::circles;

// Twelve bytes a circle, so that the recording stays in the cache as the frame's state does.
struct Circle {
  int32_t centre;       // a pixel index, or -1: placed the long way
  int16_t column, row;  // for the long way
  uint8_t radius;
  uint8_t attribute;
};

struct Recording {
  std::vector<Circle> circles;
  std::vector<size_t> frameEnds;
  Surface* screen;
};

uint8_t frame[kWidth * kHeight];

inline void Replay(const Circle& c) {
  StoreSmallOutline(c.radius, frame + c.centre, c.attribute);
}

// A circle that reaches past an edge: the midpoint walk, clipped.
void ReplayClipped(const Circle& c) {
  MidpointWalk(c.radius, [&c](int dx, int dy) {
    const int x = c.column + dx, y = c.row + dy;
    if (static_cast<unsigned>(x) < kWidth && static_cast<unsigned>(y) < kHeight)
      frame[y * kWidth + x] = c.attribute;
  });
}

}  // namespace

LimitResult RunLimit(float pointsPerColor, double seconds, int recorded) {
  static Surface screen;  // only for placing the circles
  screen.SelectGraphicsMode();
  screen.SetWindow(kProgramWindow);
  static reference::PlainRules rules;
  rules = reference::PlainRules{};
  rules.count = pointsPerColor;
  rules.pi = kProgramPi;
  rules.Layout();
  Recording recording{{}, {}, &screen};
  rules.circleContext = &recording;
  const auto Record = [](float sx, float sy, float radius, int attribute, void* context) {
    auto& r = *static_cast<Recording*>(context);
    const CircleSpot spot = r.screen->SpotOf(sx, sy, radius);
    // Off the screen by more than a radius is nothing to store: clamped so the place fits.
    const int column = std::clamp(r.screen->MapX(sx), -64, platform::kWidth + 64);
    const int row = std::clamp(r.screen->MapY(sy), -64, platform::kHeight + 64);
    const int pixelRadius = spot.centre >= 0 ? spot.radius : std::clamp(int(radius + 0.5f), 0, 64);
    r.circles.push_back({spot.centre, static_cast<int16_t>(column), static_cast<int16_t>(row),
                         static_cast<uint8_t>(pixelRadius), static_cast<uint8_t>(attribute)});
  };
  using Sink = void (*)(float, float, float, int, void*);
  rules.circle = [](float, float, float, int, void*) {};
  for (int f = 0; f < 200; ++f) rules.Frame();
  rules.circle = static_cast<Sink>(Record);
  for (int f = 0; f < recorded; ++f) {
    rules.Frame();
    recording.frameEnds.push_back(recording.circles.size());
  }

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  LimitResult result;
  for (;;) {
    size_t k = 0;
    for (size_t end : recording.frameEnds) {
      for (; k < end; ++k) {
        const Circle& c = recording.circles[k];
        if (c.centre >= 0) [[likely]]
          Replay(c);
        else
          ReplayClipped(c);
      }
      ++result.frames;
    }
    result.circles += recording.circles.size();
    if (Clock::now() >= deadline) break;
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

}  // namespace helix16::bench
