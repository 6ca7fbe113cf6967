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
  return {SingleProduct<false>(r, trig.cosine, a), SingleProduct<true>(r, trig.sine, a), h};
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
    return Afresh(r, a, h);
  }

  // Remembers the place worked out for a polar position to draw, in place of the older of the
  // two; its plot is to be filled in by the drawing.
  [[gnu::always_inline]] Place Compute(int p, float r, float a, float h, const Place& place,
                                       Plot** plot) {
    Entry& entry = entries_[p][older_[p]];
    entry.key = KeyOf(r, a, h);
    entry.place.x = place.x;  // field by field: see Keep in the drawing
    entry.place.y = place.y;
    entry.place.z = place.z;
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
  // Not met once the first frames are past: kept out of the way of the code that is.
  [[gnu::noinline]] static Place Afresh(float r, float a, float h) { return ToSpace(r, a, h); }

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
  const Mode mode = ModeFor(pointsPerColor);
  const int s = mode.eraseSlot;
  float oldX, oldY, oldZ;  // the position to erase
  float newX, newY, newZ;  // the position to draw; newY is the depth
  float shade;             // the palette attribute to draw in
  // pi / 50, formed in extended precision as step 3i has it. The handlers never touch pi, so the
  // quotient is the same for every particle of the frame and is worked out once.
  const Ext angleStep = Ext(pi) / 50;

  // The handlers (the statistics tick and the two keys) never read or write the particle store,
  // its history, pi, the point count or the window; they read and reset the counters, and write
  // the screen. So a safe point before work on the frame's own values (the index, the positions,
  // the shade, the plots, the remembered places and sines) is owed and passed with the next one
  // that comes before a counter, the screen or a store write: every safe point is passed, and at
  // each of them the shared state is what it would be there.
  platform::SafePointRun run;
  Place ahead;  // the place of particle aheadIndex
  int aheadIndex = -1;

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor, worked out once, down to 1; the test comes before every pass.
  run.Owe();
  float i = float(4 * Ext(pointsPerColor));
  for (;;) {
    run.Owe();
    if (i < 1) break;
    const int p = RoundedIndex(i);
    if (p < kParticleEntries) {  // counts that would pass the store are refused at start
      // The next particle's sine and cosine, on their way while this one is drawn.
      sinCosMemo.Prefetch(angle[p - 1]);

      // 3a. Erase position, from the history slot of the mode.
      run.Owe();
      const Plot* oldPlot;
      const Place old =
          drawnPlaces.Recall(p, history[s][0][p], history[s][1][p], history[s][2][p], &oldPlot);
      oldX = old.x;
      run.Owe();
      oldY = old.y;
      run.Owe();
      oldZ = old.z;

      // 3b. Erase: the old image again, in the background attribute.
      run.Owe();
      // A place drawn before lands where it did, so its remembered plot is drawn again.
      if (oldPlot != nullptr)
        DrawPlotted(*oldPlot, 0.0f, run);
      else
        DrawPoint(oldX, oldY, oldZ, 0.0f, run);

      // 3c. New position.
      run.Owe();
      Plot* newPlot;
      const float a = angle[p];
      const float r = radius[p], h = height[p];
      const Place now =
          drawnPlaces.Compute(p, r, a, h, aheadIndex == p ? ahead : ToSpace(r, a, h), &newPlot);
      newX = now.x;
      run.Owe();
      newY = now.y;
      run.Owe();
      newZ = now.z;

      // 3d. Shade: the depth shade floor((newY + 10) / 5) - 1, then held to 0 by the test
      // shade <= 0 and to 3 by the test shade >= 3, then the colour group's attribute; attribute
      // 0 is reserved for erasing. Each test's safe point inside its if is owed only when the
      // test holds; which way the shade goes, nothing predicts, so no branch decides it. The
      // depth shade and its two tests are worked out together from where newY lies.
      run.Owe();
      const HeldValue depth = HeldQuotient<10, 5, 1, 0, 3>(newY);
      run.Owe();
      run.OweIf(depth.low);
      run.Owe();
      run.OweIf(depth.high);
      shade = depth.value;
      run.Owe();
      // 4 x the group is a single exactly (or infinite for both), so this is the extended sum
      // rounded once.
      shade = SingleSum(colorGroup[p] * 4, shade);
      run.Owe();
      const bool none = shade == 0;
      run.OweIf(none);
      shade = none ? 1 : shade;

      // 3e. Draw.
      run.Owe();
      DrawPoint(newX, newY, newZ, shade, *newPlot, run);

      // 3f. Shift, in trailing mode: slot 2 takes over slot 1 before slot 1 is overwritten.
      if (mode.trailing) {
        run.Pass();
        history[2][0][p] = history[1][0][p];
        run.Pass();
        history[2][1][p] = history[1][1][p];
        run.Pass();
        history[2][2][p] = history[1][2][p];
      }

      // 3g. Remember the polar position just drawn.
      run.Pass();
      history[1][0][p] = radius[p];
      run.Pass();
      history[1][1][p] = angle[p];
      run.Pass();
      history[1][2][p] = height[p];

      // 3h. Radius, reflected onto the bound when it passes 20.
      run.Pass();
      radius[p] = SingleSum(radius[p], radiusStep[p]);
      run.Owe();
      if (std::fabs(radius[p]) > 20) {
        run.Pass();
        radius[p] = float(Sign(radius[p]) * 20);
        run.Pass();
        radiusStep[p] = -radiusStep[p];
      }

      // 3i. Angle, on by pi / 50: the quotient in extended precision, only the sum rounded.
      run.Pass();
      angle[p] = StoredAngle(Ext(angle[p]) + angleStep);

      // 3j. Height, reflected onto the bound when it passes 30.
      run.Pass();
      height[p] = SingleSum(height[p], heightStep[p]);
      run.Owe();
      if (std::fabs(height[p]) > 30) {
        run.Pass();
        height[p] = float(Sign(height[p]) * 30);
        run.Pass();
        heightStep[p] = -heightStep[p];
      }
    }

    // The next particle's position, worked out now, while this particle's last writes go out:
    // the sine lookup and the products leave the way to its circle. Its radius, angle and height
    // are final here, also when the next index is this one again (the handlers touch none).
    const float next = SingleSum(i, -1);
    if (next >= 1) {
      aheadIndex = RoundedIndex(next);
      if (aheadIndex < kParticleEntries)
        ahead = ToSpace(radius[aheadIndex], angle[aheadIndex], height[aheadIndex]);
    }

    // 4. The next particle down.
    run.Owe();
    i = next;
  }
  run.Settle();
}

}  // namespace helix16
