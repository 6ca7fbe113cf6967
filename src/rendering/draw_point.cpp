// The projections in extended precision, for the rare points whose single the double result
// leaves open.
#include "rendering/draw_point.h"

namespace helix16 {

void ReleaseCircles(uint32_t circles, bool drawn) {
  PublishCircles(circles, drawn);
}

float ScreenXExtended(float x, float y) {
  return float(Ext(x) / (50 - Ext(y)) * 600);
}

float ScreenYExtended(float y, float z) {
  return float(Ext(z) / (50 - Ext(y)) * 400 + 10);
}

}  // namespace helix16
