// Perspective projection of a point of the animation's space onto the logical window, and its
// plotting as a circle sized by depth. The viewer stands at depth y = 50 looking toward smaller y.
#pragma once

namespace helix16 {

float ScreenX(const float& x, const float& y, const float& z);
float ScreenY(const float& x, const float& y, const float& z);

// Plots the point as a circle in attribute c when it is in view, and counts it in circlesDrawn.
void DrawPoint(const float& x, const float& y, const float& z, const float& c);

// What DrawPoint works out from a point alone: where it lands, whether it is in view, the dot
// radius and whether that was raised to 0. It depends on the point's bits and nothing else, so a
// point drawn again (an erase) can be plotted from it.
struct Plot {
  float sx = 0, sy = 0, radius = 0;
  bool inView = false;
  bool raised = false;  // the radius was negative and set to 0
  bool known = false;   // every field above is filled in
};

// DrawPoint, also filling in the point's plot; known is set once the plot is complete.
void DrawPoint(const float& x, const float& y, const float& z, const float& c, Plot& plot);
// DrawPoint of the point whose complete plot this is: the same safe points, the same count and
// the same circle, without working the plot out again.
void DrawPlotted(const Plot& plot, const float& c);

}  // namespace helix16
