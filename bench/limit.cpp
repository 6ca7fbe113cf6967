// The limit's recording and replay. The recording runs the plain rendition of the rules
// (tests/support) with its circles noted instead of drawn, each as the surface would place it.
#include "limit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "animation/startup.h"
#include "platform/surface.h"
#include "support/plain_rules.h"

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

template <int R, int... K>
inline void Outline(uint8_t* centre, uint8_t a, std::integer_sequence<int, K...>) {
  ((centre[kOutlines[R].offset[K]] = a), ...);
}
template <int R>
inline void Outline(uint8_t* centre, uint8_t a) {
  Outline<R>(centre, a, std::make_integer_sequence<int, kOutlines[R].count>());
}

inline void Replay(const Circle& c) {
  uint8_t* centre = frame + c.centre;
  switch (c.radius) {
    case 0:
      Outline<0>(centre, c.attribute);
      break;
    case 1:
      Outline<1>(centre, c.attribute);
      break;
    case 2:
      Outline<2>(centre, c.attribute);
      break;
    case 3:
      Outline<3>(centre, c.attribute);
      break;
    default:
      Outline<4>(centre, c.attribute);
      break;
  }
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
  screen.SetWindow(-320, -240, 319, 239);
  static testing::PlainRules rules;
  rules = testing::PlainRules{};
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
