// Circles of any size and place: the walks behind the outlines that do not fit the small, whole
// ones. Relies on the window's mapping and on Fatal for bad arguments.
#include "platform/circles.h"

#include <algorithm>

#include "platform/program.h"

namespace helix16::platform::circles {

namespace {

void SetPixel(Pixels pixels, int x, int y, uint8_t attribute) {
  // The cast turns a negative coordinate into a huge one, so one comparison covers both edges: -1
  // becomes 4294967295 and fails. Without the column test, x = kWidth would land in column 0 of
  // the next row.
  if (static_cast<unsigned>(x) < static_cast<unsigned>(kWidth) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(kHeight))
    StorePixel(pixels[y * kWidth + x], attribute);
}

}  // namespace

void Draw(Pixels pixels, const WindowMap& window, float x, float y, float radius, int attribute) {
  if (attribute < 0 || attribute >= kAttributes) Fatal("Illegal function call");
  if (!(radius >= 0)) Fatal("Illegal function call");  // negative, or not a number
  const auto a = static_cast<uint8_t>(attribute);

  const int r = window.Radius(radius);
  if (r < 0) Fatal("Overflow");
  const int cx = window.MapX(x);
  const int cy = window.MapY(y);
  // The walk's offsets reach at most r along either axis, so these four extremes decide for the
  // whole outline; cx = 2 with r = 3 gives -1 and takes the clipped path.
  const bool onScreen = cx - r >= 0 && cx + r < kWidth && cy - r >= 0 && cy + r < kHeight;

  if (onScreen) {
    MidpointWalk(r, [pixels, a, cx, cy](int dx, int dy) {
      StorePixel(pixels[(cy + dy) * kWidth + cx + dx], a);
    });
  } else {
    MidpointWalk(r, [pixels, a, cx, cy](int dx, int dy) { SetPixel(pixels, cx + dx, cy + dy, a); });
  }
}

void PutInRows(Pixels pixels, int32_t centre, int radius, uint8_t attribute, int rowLow,
               int rowHigh) {
  // The centre is a pixel index: 2 * kWidth + 10 gives cy = 2 and cx = 10.
  const int cx = centre % kWidth, cy = centre / kWidth;
  MidpointWalk(radius, [&](int dx, int dy) {
    // Only rows are tested, so the circle must fit between the side edges and the band must lie on
    // the screen.
    if (cy + dy >= rowLow && cy + dy < rowHigh)
      StorePixel(pixels[(cy + dy) * kWidth + cx + dx], attribute);
  });
}

void DrawInRows(Pixels pixels, const WindowMap& window, float x, float y, float radius,
                uint8_t attribute, int rowLow, int rowHigh) {
  // A negative r is not caught here, and the walk would still plot its first offsets.
  const int r = window.Radius(radius);
  const int cx = window.MapX(x);
  const int cy = window.MapY(y);
  const int low = std::max(rowLow, 0), high = std::min(rowHigh, kHeight);
  MidpointWalk(r, [&](int dx, int dy) {
    // SetPixel is still needed for the columns, which the band does not limit.
    if (cy + dy >= low && cy + dy < high) SetPixel(pixels, cx + dx, cy + dy, attribute);
  });
}

}  // namespace helix16::platform::circles
