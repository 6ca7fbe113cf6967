// Perspective projection onto the logical window and plotting as a circle. The viewer stands at
// depth 50; the horizontal scale is 600, the vertical 400, and the picture is raised by 10.
#include "rendering/draw_point.h"

#include <cmath>

#include "animation/arithmetic.h"
#include "platform/events.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16 {

// Both projections are worked out in double first, and in extended precision only when the
// single is not clear from that. The three roundings of double (the difference, the quotient,
// the product), each within 2^-53 of its result, put the double result within 3.0001 x 2^-53
// of the exact value, relative to it, and the extended result lies within 3.0001 x 2^-64 of it:
// the two are within 5 x 2^-53 x |result| of each other. ScreenY's sum with 10 adds a rounding
// of each, within 2^-53 of |sum| in double, so there the reach is |product| + |sum|.

float ScreenX(const float& x, const float& y, const float& /*z*/) {
  const double approx = double(x) / (50 - double(y)) * 600;
  float single;
  if (SingleNear(approx, std::fabs(approx), &single)) [[likely]]
    return single;
  return float(Ext(x) / (50 - Ext(y)) * 600);
}

float ScreenY(const float& /*x*/, const float& y, const float& z) {
  const double product = double(z) / (50 - double(y)) * 400;
  const double approx = product + 10;
  float single;
  if (SingleNear(approx, std::fabs(product) + std::fabs(approx), &single)) [[likely]]
    return single;
  return float(Ext(z) / (50 - Ext(y)) * 400 + 10);
}

namespace {

// The body of DrawPoint, with the plot kept when a place for it is given.
template <bool kKeep>
void Draw(const float& x, const float& y, const float& z, const float& c, Plot* plot) {
  using platform::SafePoint;

  SafePoint();
  const float sx = ScreenX(x, y, z);
  SafePoint();
  const float sy = ScreenY(x, y, z);

  // In view: strictly inside the window's bounds, and nearer than depth -18. All five tests are
  // made on every call (no short cut), and their truths combined.
  SafePoint();
  const bool inView = (sx > -320) & (sx < 319) & (sy > -240) & (sy < 239) & (y > -18);
  if (!inView) {
    if constexpr (kKeep) *plot = {sx, sy, 0, false, false, true};
    return;
  }

  SafePoint();
  float dotRadius = FlooredQuotient<20, 10, 0>(y);  // floor((y + 20) / 10)
  SafePoint();
  const bool raised = dotRadius < 0;
  if (raised) {
    SafePoint();
    dotRadius = 0;
  }
  if constexpr (kKeep) *plot = {sx, sy, dotRadius, true, raised, true};

  // Counted before it is drawn: a tick in between already sees this circle.
  SafePoint();
  circlesDrawn = double(Ext(circlesDrawn) + 1);
  SafePoint();
  platform::surface.DrawCircle(sx, sy, dotRadius, RoundedIndex(c));
}

}  // namespace

void DrawPoint(const float& x, const float& y, const float& z, const float& c) {
  Draw<false>(x, y, z, c, nullptr);
}

void DrawPoint(const float& x, const float& y, const float& z, const float& c, Plot& plot) {
  plot.known = false;
  Draw<true>(x, y, z, c, &plot);
}

void DrawPlotted(const Plot& plot, const float& c) {
  using platform::SafePoint;

  SafePoint();
  SafePoint();
  SafePoint();
  if (!plot.inView) return;
  SafePoint();
  SafePoint();
  if (plot.raised) SafePoint();
  SafePoint();
  circlesDrawn = double(Ext(circlesDrawn) + 1);
  SafePoint();
  platform::surface.DrawCircle(plot.sx, plot.sy, plot.radius, RoundedIndex(c));
}

}  // namespace helix16
