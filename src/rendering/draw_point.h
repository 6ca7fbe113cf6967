// Perspective projection of a point of the animation's space onto the logical window, and its
// plotting as a circle sized by depth. The viewer stands at depth y = 50 looking toward smaller y;
// the horizontal scale is 600, the vertical 400, and the picture is raised by 10.
//
// Defined here so that a frame draws its points inline.
#pragma once

#include "platform/events.h"
#include "platform/surface.h"
#include "rendering/plot.h"

namespace helix16 {

// Plots the point as a circle in attribute c when it is in view, and counts it in circlesDrawn;
// the safe points it owes at its end are left to the run.
[[gnu::always_inline]] inline void DrawPoint(const float& x, const float& y, const float& z,
                                             const float& c, CircleRun& run) {
  Plots<1> plot;
  const platform::SpotMap map = platform::surface.Spots();
  if (!plot.TryPlot(0, x, y, z, map)) plot.PlotLongWay(0, x, y, z, map);
  DrawPlot(plot, 0, c, run);
}

inline void DrawPoint(const float& x, const float& y, const float& z, const float& c) {
  CircleRun run;
  DrawPoint(x, y, z, c, run);
  run.Settle();
}

}  // namespace helix16
