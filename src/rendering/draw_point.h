// Perspective projection of a point of the animation's space onto the logical window, and its
// plotting as a circle sized by depth. The viewer stands at depth y = 50 looking toward smaller y.
#pragma once

namespace helix16 {

float ScreenX(const float& x, const float& y, const float& z);
float ScreenY(const float& x, const float& y, const float& z);

// Plots the point as a circle in attribute c when it is in view, and counts it in circlesDrawn.
void DrawPoint(const float& x, const float& y, const float& z, const float& c);

}  // namespace helix16
