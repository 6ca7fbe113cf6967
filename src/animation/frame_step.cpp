// One frame: every particle, from the highest index down to 1, has its old image painted over in
// the background attribute, its new position drawn in the shade of its depth and colour group,
// and its radius, angle and height moved on. A safe point precedes every assignment, test and
// call, so a handler can run between any two of them.
#include "animation/frame_step.h"

#include <cstdint>
#include <cstring>

#include "animation/arithmetic.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/events.h"
#include "rendering/draw_point.h"
#include "stats/stats.h"

namespace helix16 {

namespace {

// Up to 60 points a colour every particle keeps its last two images on the screen (trailing
// mode), above 60 only its latest one (plain mode). The count is fixed for the run, and the erase
// slot and the shift follow this one choice.
struct Mode {
  int eraseSlot;  // the history slot whose position is erased
  bool trailing;  // slot 1 is shifted into slot 2 before it is overwritten
};
Mode ModeFor(float count) {
  return count <= 60 ? Mode{2, true} : Mode{1, false};
}

// A point of the space: x across, y the depth, z the height.
struct Place {
  float x, y, z;
};

// The position of a polar one: x = r cos a, y = r sin a, z = h, each rounded once to a single.
[[gnu::always_inline]] inline Place ToSpace(float r, float a, float h) {
  const SinCosPair& trig = SinCos(a);
  return {SingleProduct(r, trig.cosine), SingleProduct(r, trig.sine), h};
}

// The places of each particle's last two drawn images, with the polar values they came from.
// The erase works out its place from the history by the very arithmetic that gave the drawn one,
// so when the polar values match bit for bit the remembered place is the result; otherwise it is
// worked out afresh. The all-zero start matches the zeros that the history starts with.
class DrawnPlaces {
 public:
  // The place of a polar position to erase, and the plot drawn from it when one is remembered
  // complete (null otherwise).
  [[gnu::always_inline]] Place Recall(int p, float r, float a, float h, const Plot** plot) const {
    const Key key = KeyOf(r, a, h);
    for (const Entry& entry : entries_[p])
      if (entry.key.r == key.r && entry.key.a == key.a && entry.key.h == key.h) {
        *plot = entry.plot.known ? &entry.plot : nullptr;
        return entry.place;
      }
    *plot = nullptr;
    return ToSpace(r, a, h);
  }

  // The place of a polar position to draw, remembered in place of the older of the two; its plot
  // is to be filled in by the drawing.
  [[gnu::always_inline]] Place Compute(int p, float r, float a, float h, Plot** plot) {
    const Place place = ToSpace(r, a, h);
    Entry& entry = entries_[p][older_[p]];
    entry.key = KeyOf(r, a, h);
    entry.place = place;
    entry.plot.known = false;
    older_[p] ^= 1;
    *plot = &entry.plot;
    return place;
  }

 private:
  struct Key {
    uint32_t r, a, h;
  };
  struct Entry {
    Key key;
    Place place;
    Plot plot;
  };
  static uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
  }
  static Key KeyOf(float r, float a, float h) { return {Bits(r), Bits(a), Bits(h)}; }

  Entry entries_[kParticleEntries][2] = {};
  uint8_t older_[kParticleEntries] = {};
};

DrawnPlaces drawnPlaces;

// Float spacing grows with the angle, and past 2^20 radians adding pi / 50 to a single no longer
// advances it evenly (past 2^21 not at all). Once a sum passes this limit the angle is taken back
// by whole turns of the true circle, so the points keep their speed; below it nothing changes.
constexpr float kAngleLimit = 65536;
constexpr Ext kTurn = 2 * 3.14159265358979323846264338327950288L;

// The angle to store for the extended sum angle + pi / 50.
float StoredAngle(Ext sum) {
  const float stored = float(sum);
  if (stored <= kAngleLimit) return stored;
  return float(sum - kTurn * std::floor(sum / kTurn));
}

}  // namespace

void FrameStep() {
  using platform::SafePoint;
  using platform::SafePointIf;
  const Mode mode = ModeFor(pointsPerColor);
  const int s = mode.eraseSlot;
  float oldX, oldY, oldZ;  // the position to erase
  float newX, newY, newZ;  // the position to draw; newY is the depth
  float shade;             // the palette attribute to draw in
  // pi / 50, formed in extended precision as step 3i has it. The handlers never touch pi, so the
  // quotient is the same for every particle of the frame and is worked out once.
  const Ext angleStep = Ext(pi) / 50;

  // 1. Count the frame.
  SafePoint();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor, worked out once, down to 1; the test comes before every pass.
  SafePoint();
  float i = float(4 * Ext(pointsPerColor));
  for (;;) {
    SafePoint();
    if (i < 1) break;
    const int p = RoundedIndex(i);
    if (p < kParticleEntries) {  // counts that would pass the store are refused at start
      // The next particle's sine and cosine, on their way while this one is drawn.
      sinCosMemo.Prefetch(angle[p - 1]);

      // 3a. Erase position, from the history slot of the mode.
      SafePoint();
      const Plot* oldPlot;
      const Place old =
          drawnPlaces.Recall(p, history[s][0][p], history[s][1][p], history[s][2][p], &oldPlot);
      oldX = old.x;
      SafePoint();
      oldY = old.y;
      SafePoint();
      oldZ = old.z;

      // 3b. Erase: the old image again, in the background attribute.
      SafePoint();
      // A place drawn before lands where it did, so its remembered plot is drawn again.
      if (oldPlot != nullptr)
        DrawPlotted(*oldPlot, 0.0f);
      else
        DrawPoint(oldX, oldY, oldZ, 0.0f);

      // 3c. New position.
      SafePoint();
      Plot* newPlot;
      const Place now = drawnPlaces.Compute(p, radius[p], angle[p], height[p], &newPlot);
      newX = now.x;
      SafePoint();
      newY = now.y;
      SafePoint();
      newZ = now.z;

      // 3d. Shade: the depth shade 0..3, then the colour group's attribute; attribute 0 is
      // reserved for erasing.
      SafePoint();
      shade = FlooredQuotient<10, 5, 1>(newY);  // floor((newY + 10) / 5) - 1
      // Each test's safe point inside its if is passed only when the test holds; which way the
      // shade goes, nothing predicts, so no branch decides it.
      SafePoint();
      const bool low = shade <= 0;
      SafePointIf(low);
      shade = low ? 0 : shade;
      SafePoint();
      const bool high = shade >= 3;
      SafePointIf(high);
      shade = high ? 3 : shade;
      SafePoint();
      // 4 x the group is a single exactly (or infinite for both), so this is the extended sum
      // rounded once.
      shade = SingleSum(colorGroup[p] * 4, shade);
      SafePoint();
      const bool none = shade == 0;
      SafePointIf(none);
      shade = none ? 1 : shade;

      // 3e. Draw.
      SafePoint();
      DrawPoint(newX, newY, newZ, shade, *newPlot);

      // 3f. Shift, in trailing mode: slot 2 takes over slot 1 before slot 1 is overwritten.
      if (mode.trailing) {
        SafePoint();
        history[2][0][p] = history[1][0][p];
        SafePoint();
        history[2][1][p] = history[1][1][p];
        SafePoint();
        history[2][2][p] = history[1][2][p];
      }

      // 3g. Remember the polar position just drawn.
      SafePoint();
      history[1][0][p] = radius[p];
      SafePoint();
      history[1][1][p] = angle[p];
      SafePoint();
      history[1][2][p] = height[p];

      // 3h. Radius, reflected onto the bound when it passes 20.
      SafePoint();
      radius[p] = SingleSum(radius[p], radiusStep[p]);
      SafePoint();
      if (std::fabs(radius[p]) > 20) {
        SafePoint();
        radius[p] = float(Sign(radius[p]) * 20);
        SafePoint();
        radiusStep[p] = -radiusStep[p];
      }

      // 3i. Angle, on by pi / 50: the quotient in extended precision, only the sum rounded.
      SafePoint();
      angle[p] = StoredAngle(Ext(angle[p]) + angleStep);

      // 3j. Height, reflected onto the bound when it passes 30.
      SafePoint();
      height[p] = SingleSum(height[p], heightStep[p]);
      SafePoint();
      if (std::fabs(height[p]) > 30) {
        SafePoint();
        height[p] = float(Sign(height[p]) * 30);
        SafePoint();
        heightStep[p] = -heightStep[p];
      }
    }

    // 4. The next particle down.
    SafePoint();
    i = SingleSum(i, -1);
  }
}

}  // namespace helix16
