// Perspective projection of a point of the animation's space onto the logical window, and its
// plotting as a circle sized by depth. The viewer stands at depth y = 50 looking toward smaller y;
// the horizontal scale is 600, the vertical 400, and the picture is raised by 10.
//
// Defined here so that a frame draws its points inline.
#pragma once

#include <cmath>

#include "animation/arithmetic.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

// Both projections are worked out in double first, and in extended precision only when the
// single is not clear from that. In double the quotient is a product with the reciprocal of the
// distance, which the two projections of a point share (one division for both). Its four
// roundings (the difference, the reciprocal, the two products), each within 2^-53 of its
// result, put the double result within 4.0001 x 2^-53 of the exact value, relative to it, and
// the extended result lies within 3.0001 x 2^-64 of it: the two are within 5 x 2^-53 x |result|
// of each other. ScreenY's sum with 10 adds a rounding of each, within 2^-53 of |sum| in double,
// so there the reach is |product| + |sum|. No double here is subnormal: the distance is below
// 2^129, and the singles above 2^-150.
float ScreenXExtended(float x, float y);
float ScreenYExtended(float y, float z);

inline double Nearness(const float& y) {
  return 1 / (50 - double(y));
}

inline float ScreenX(const float& x, const float& y, const float& /*z*/) {
  const double approx = double(x) * Nearness(y) * 600;
  float single;
  if (SingleNear(approx, std::fabs(approx), &single)) [[likely]]
    return single;
  return ScreenXExtended(x, y);
}

inline float ScreenY(const float& /*x*/, const float& y, const float& z) {
  const double product = double(z) * Nearness(y) * 400;
  const double approx = product + 10;
  float single;
  if (SingleNear(approx, std::fabs(product) + std::fabs(approx), &single)) [[likely]]
    return single;
  return ScreenYExtended(y, z);
}

// What DrawPoint works out from a point alone: where it lands, whether it is in view, the dot
// radius and whether that was raised to 0, and where its circle goes. It depends on the point's
// bits (and the window) and nothing else, so a point drawn again (an erase) can be plotted from
// it.
struct Plot {
  float sx = 0, sy = 0, radius = 0;
  platform::CircleSpot spot;
  bool inView = false;
  bool raised = false;  // the radius was negative and set to 0
  bool known = false;   // every field above is filled in
};

namespace drawing {

// Fills in a plot field by field: stores of the fields' own sizes, which a later read of any
// field takes straight from the store queue (a copy of a whole struct made on the stack would
// read back wider than it was written, and wait for the writes to reach the cache).
[[gnu::always_inline]] inline void Keep(Plot* plot, float sx, float sy, float radius,
                                        platform::CircleSpot spot, bool inView, bool raised) {
  plot->sx = sx;
  plot->sy = sy;
  plot->radius = radius;
  plot->spot = spot;
  plot->inView = inView;
  plot->raised = raised;
  plot->known = true;
}

// The body of DrawPoint, with the plot kept when a place for it is given. The projections, the
// view test and the dot radius work on the point alone and touch nothing a handler sees, so
// their safe points are owed to the run and passed at the count; one that ends out of view
// leaves them owed to the caller.
template <bool kKeep>
[[gnu::always_inline]] inline void Draw(const float& x, const float& y, const float& z,
                                        const float& c, Plot* plot, platform::SafePointRun& run) {
  run.Owe();
  const float sx = ScreenX(x, y, z);
  run.Owe();
  const float sy = ScreenY(x, y, z);

  // In view: strictly inside the window's bounds, and nearer than depth -18. All five tests are
  // made on every call (no short cut), and their truths combined.
  run.Owe();
  const bool inView = (sx > -320) & (sx < 319) & (sy > -240) & (sy < 239) & (y > -18);
  if (!inView) {
    if constexpr (kKeep) Keep(plot, sx, sy, 0, {}, false, false);
    return;
  }

  run.Owe();
  float dotRadius;  // floor((y + 20) / 10): radii 0 to 4 found from where y lies
  if (!SteppedQuotient<20, 10, 0, 0, 4>(y, &dotRadius)) [[unlikely]]
    dotRadius = FlooredQuotient<20, 10, 0>(y);
  run.Owe();
  const bool raised = dotRadius < 0;
  run.OweIf(raised);  // the one inside the if
  dotRadius = raised ? 0 : dotRadius;
  const platform::CircleSpot spot = platform::surface.SpotOf(sx, sy, dotRadius);
  if constexpr (kKeep) Keep(plot, sx, sy, dotRadius, spot, true, raised);

  // Counted before it is drawn: a tick in between already sees this circle.
  run.Pass();
  circlesDrawn = CountedUp(circlesDrawn);
  run.Pass();
  platform::surface.DrawCircleAt(spot, sx, sy, dotRadius, RoundedIndex(c));
}

}  // namespace drawing

// Plots the point as a circle in attribute c when it is in view, and counts it in circlesDrawn.
inline void DrawPoint(const float& x, const float& y, const float& z, const float& c) {
  platform::SafePointRun run;
  drawing::Draw<false>(x, y, z, c, nullptr, run);
  run.Settle();
}

// DrawPoint, leaving the safe points it owes at its end to the run.
[[gnu::always_inline]] inline void DrawPoint(const float& x, const float& y, const float& z,
                                             const float& c, platform::SafePointRun& run) {
  drawing::Draw<false>(x, y, z, c, nullptr, run);
}

// DrawPoint, also filling in the point's plot; known is set once the plot is complete. With a
// run, the safe points it leaves owed are the caller's to pass.
[[gnu::always_inline]] inline void DrawPoint(const float& x, const float& y, const float& z,
                                             const float& c, Plot& plot,
                                             platform::SafePointRun& run) {
  plot.known = false;
  drawing::Draw<true>(x, y, z, c, &plot, run);
}
inline void DrawPoint(const float& x, const float& y, const float& z, const float& c, Plot& plot) {
  platform::SafePointRun run;
  DrawPoint(x, y, z, c, plot, run);
  run.Settle();
}

// DrawPoint of the point whose complete plot this is: the same safe points, the same count and
// the same circle, without working the plot out again.
[[gnu::always_inline]] inline void DrawPlotted(const Plot& plot, const float& c,
                                               platform::SafePointRun& run) {
  run.Owe();
  run.Owe();
  run.Owe();
  if (!plot.inView) return;
  run.Owe();
  run.Owe();
  run.OweIf(plot.raised);
  run.Pass();
  circlesDrawn = CountedUp(circlesDrawn);
  run.Pass();
  platform::surface.DrawCircleAt(plot.spot, plot.sx, plot.sy, plot.radius, RoundedIndex(c));
}
inline void DrawPlotted(const Plot& plot, const float& c) {
  platform::SafePointRun run;
  DrawPlotted(plot, c, run);
  run.Settle();
}

}  // namespace helix16
