// The plot of a point of the animation's space: where it lands on the logical window, whether it
// is in view, the dot radius, and where its circle goes on the surface. It follows from the
// point's bits (and the window, which the surface checks for itself), so a point drawn again, as
// an erase is, can be drawn from the plot kept from the first time.
//
// Plots are kept in tables, field by field, so that a table's plots are worked out side by side
// in vector lanes. Only rendering looks inside one.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/single_from_double.h"
#include "arithmetic/wasm_lanes.h"
#include "platform/surface.h"
#include "rendering/circle_run.h"
#include "rendering/lane_loop.h"

namespace helix16 {

// The projections, x / (50 - y) x 600 and z / (50 - y) x 400 + 10, are worked out in double
// first, and in extended precision only when the single is not clear from that. In double the
// quotient is a product with the reciprocal of the distance, which the two projections of a
// point share (one division for both).
// Claim: when SingleNear accepts the double result, its single is the extended expression's.
// Bound: the four roundings (the difference, the reciprocal, the two products), each within
// 2^-53 of its result, put the double result within 4.0001 x 2^-53 of the exact value, relative
// to it, and the extended result lies within 3.0001 x 2^-64 of it: the two are within 5 x 2^-53
// x |result| of each other. ScreenY's sum with 10 adds a rounding of each, within 2^-53 of |sum|
// in double, so there the reach is |product| + |sum|. No double here is subnormal: the distance
// is below 2^129, and the singles above 2^-150.
// Checked: against the extended expressions on and beside the rounding boundaries of singles
// (PlottingExactness.ProjectionsHalfwayBetweenSinglesFollowExtendedArithmetic,
// PlottingExactness.ProjectionsOfAnyPointFollowExtendedArithmetic).
float ScreenXExtended(float x, float y);
float ScreenYExtended(float y, float z);

namespace projection {

[[gnu::always_inline]] inline double Nearness(float y) {
  return 1 / (50 - double(y));
}
[[gnu::always_inline]] inline float X(float x, double nearness, bool* decided) {
  const double approx = double(x) * nearness * 600;
  float single;
  *decided = SingleNear(approx, std::fabs(approx), &single);
  return single;
}
[[gnu::always_inline]] inline float Y(float z, double nearness, bool* decided) {
  const double product = double(z) * nearness * 400;
  const double approx = product + 10;
  float single;
  *decided = SingleNear(approx, std::fabs(product) + std::fabs(approx), &single);
  return single;
}

}  // namespace projection

inline float ScreenX(const float& x, const float& y, const float& /*z*/) {
  bool decided;
  const float single = projection::X(x, projection::Nearness(y), &decided);
  return decided ? single : ScreenXExtended(x, y);
}

inline float ScreenY(const float& /*x*/, const float& y, const float& z) {
  bool decided;
  const float single = projection::Y(z, projection::Nearness(y), &decided);
  return decided ? single : ScreenYExtended(y, z);
}

// What drawing a plot needs while its spot stands: the spot's centre and pixel radius (its
// window is the window the plot was worked out under) and the view test's truths.
struct PlotBrief {
  int32_t centre;
  uint8_t radius;
  bool inView, raised;
};

// Where a circle goes in the window's coordinates, and its dot radius: what drawing it the long
// way needs.
struct CirclePlace {
  float x, y, radius;
};

// A table of kPlots plots.
template <int kPlots>
class Plots {
 public:
  PlotBrief BriefOf(int k) const {
    return {centre_[k], static_cast<uint8_t>(pixelRadius_[k]), (flags_[k] & kInView) != 0,
            (flags_[k] & kRaised) != 0};
  }
  CirclePlace Place(int k) const { return {sx_[k], sy_[k], radius_[k]}; }
  // Where the circles of plots from..from+n-1 go in the window's coordinates, and their dot
  // radii, into the same entries of place[0], place[1] and place[2].
  template <int kTo>
  void CopyPlaces(int from, int n, float (&place)[3][kTo]) const {
    static_assert(kTo <= kPlots);
    if (n <= 0) return;
    std::memcpy(&place[0][from], &sx_[from], n * sizeof(float));
    std::memcpy(&place[1][from], &sy_[from], n * sizeof(float));
    std::memcpy(&place[2][from], &radius_[from], n * sizeof(float));
  }
  // surface.DrawCircleAt for plot k.
  void DrawAt(int k, int attribute) const {
    platform::surface.DrawCircleAt({centre_[k], pixelRadius_[k], window_[k]}, sx_[k], sy_[k],
                                   radius_[k], attribute);
  }

  // Plot k: the plot of the point (x, y, z) under the map's window, by the double paths and
  // without a branch. False when a projection or the dot radius of a point in view is left open
  // there; then PlotLongWay gives the plot.
  [[gnu::always_inline]] bool TryPlot(int k, float x, float y, float z,
                                      const platform::SpotMap& map) {
    const double nearness = projection::Nearness(y);
    bool xDecided, yDecided, inside;
    const float sx = projection::X(x, nearness, &xDecided);
    const float sy = projection::Y(z, nearness, &yDecided);
    const bool inView = InView(sx, sy, y);
    float dotRadius = SteppedQuotient<20, 10, 0, 0, 4>(y, &inside);
    const bool raised = dotRadius < 0;
    dotRadius = raised ? 0 : dotRadius;
    StorePlot(k, sx, sy, dotRadius, inView, raised, map);
    return xDecided & yDecided & (inside | !inView);
  }

  // Plots from..from+n-1: the plots of the points (x[k], y[k], z[k]) by TryPlot, side by side;
  // open[k] is set for a plot that TryPlot leaves open, and left as it is otherwise.
  [[gnu::always_inline]] void TryPlotAll(const float* __restrict x, const float* __restrict y,
                                         const float* __restrict z, int from, int n,
                                         const platform::SpotMap& map, uint32_t* __restrict open) {
    float* __restrict sx = sx_;
    float* __restrict sy = sy_;
    float* __restrict radius = radius_;
    int32_t* __restrict centre = centre_;
    uint32_t* __restrict window = window_;
    int32_t* __restrict pixelRadius = pixelRadius_;
    uint32_t* __restrict flags = flags_;
#if defined(__wasm_simd128__)
    TryPlotAllFour(x, y, z, from, n, map, open);
    return;
#endif
    // The projections, in double.
    HELIX16_LANE_LOOP
    for (int k = from; k < from + n; ++k) {
      const double nearness = projection::Nearness(y[k]);
      bool xDecided, yDecided;
      sx[k] = projection::X(x[k], nearness, &xDecided);
      sy[k] = projection::Y(z[k], nearness, &yDecided);
      open[k] |= uint32_t(!xDecided) | uint32_t(!yDecided);
    }
    // The view test, the dot radius (read off its steps, where it is never below 0) and the spot.
    HELIX16_LANE_LOOP
    for (int k = from; k < from + n; ++k) {
      const float px = sx[k], py = sy[k];
      const uint32_t inView = uint32_t(px > -320) & uint32_t(px < 319) & uint32_t(py > -240) &
                              uint32_t(py < 239) & uint32_t(y[k] > -18);
      bool inside;
      const float dotRadius = SteppedQuotient<20, 10, 0, 0, 4>(y[k], &inside);
      const platform::CircleSpot spot = platform::SpotOf(map, px, py, dotRadius);
      radius[k] = dotRadius;
      centre[k] = spot.centre;
      pixelRadius[k] = spot.radius;
      window[k] = spot.window;
      flags[k] = inView * kInView;
      open[k] |= inView & uint32_t(!inside);
    }
  }

#if defined(__wasm_simd128__)
  // TryPlotAll's two loops four lanes at a time, for n a multiple of 4.
  [[gnu::always_inline]] void TryPlotAllFour(const float* __restrict x, const float* __restrict y,
                                             const float* __restrict z, int from, int n,
                                             const platform::SpotMap& map,
                                             uint32_t* __restrict open) {
    using namespace wasm_lanes;
    float* __restrict sx = sx_;
    float* __restrict sy = sy_;
    for (int k = from; k < from + n; k += 4) {
      const V depth = Load(&y[k]);
      const auto nearness = [](V d) {
        return wasm_f64x2_div(wasm_f64x2_splat(1), wasm_f64x2_sub(wasm_f64x2_splat(50), d));
      };
      const V nearLow = nearness(LowDoubles(depth)), nearHigh = nearness(HighDoubles(depth));
      const auto scaled = [](V v, V near, double factor) {
        return wasm_f64x2_mul(wasm_f64x2_mul(v, near), wasm_f64x2_splat(factor));
      };
      const V across = Load(&x[k]);
      const V xLow = scaled(LowDoubles(across), nearLow, 600);
      const V xHigh = scaled(HighDoubles(across), nearHigh, 600);
      V single;
      const V xDecided =
          SingleNear(xLow, xHigh, wasm_f64x2_abs(xLow), wasm_f64x2_abs(xHigh), &single);
      Store(&sx[k], single);
      const V up = Load(&z[k]);
      const V productLow = scaled(LowDoubles(up), nearLow, 400);
      const V productHigh = scaled(HighDoubles(up), nearHigh, 400);
      const V ten = wasm_f64x2_splat(10);
      const V yLow = wasm_f64x2_add(productLow, ten), yHigh = wasm_f64x2_add(productHigh, ten);
      const V yDecided =
          SingleNear(yLow, yHigh, wasm_f64x2_add(wasm_f64x2_abs(productLow), wasm_f64x2_abs(yLow)),
                     wasm_f64x2_add(wasm_f64x2_abs(productHigh), wasm_f64x2_abs(yHigh)), &single);
      Store(&sy[k], single);
      Store(&open[k],
            wasm_v128_or(Load(&open[k]), OpenWhereClear(wasm_v128_and(xDecided, yDecided))));
    }
    float* __restrict radius = radius_;
    int32_t* __restrict centre = centre_;
    uint32_t* __restrict window = window_;
    int32_t* __restrict pixelRadius = pixelRadius_;
    uint32_t* __restrict flags = flags_;
    static constexpr auto kSteps = QuotientSteps<20, 10, 0>::template Range<0, 5>();
    const auto f = [](float v) { return wasm_f32x4_splat(v); };
    const auto d = [](double v) { return wasm_f64x2_splat(v); };
    for (int k = from; k < from + n; k += 4) {
      const V px = Load(&sx[k]), py = Load(&sy[k]), depth = Load(&y[k]);
      const V inView = wasm_v128_and(
          wasm_v128_and(wasm_v128_and(wasm_f32x4_gt(px, f(-320)), wasm_f32x4_lt(px, f(319))),
                        wasm_v128_and(wasm_f32x4_gt(py, f(-240)), wasm_f32x4_lt(py, f(239)))),
          wasm_f32x4_gt(depth, f(-18)));
      // SteppedQuotient<20, 10, 0, 0, 4>.
      const V inside = wasm_v128_and(wasm_f32x4_ge(depth, f(kSteps.front())),
                                     wasm_f32x4_lt(depth, f(kSteps.back())));
      V dotRadius = f(0);
      for (std::size_t s = 1; s + 1 < kSteps.size(); ++s)
        dotRadius =
            wasm_f32x4_add(dotRadius, wasm_v128_and(wasm_f32x4_ge(depth, f(kSteps[s])), f(1)));
      // platform::SpotOf.
      const V whole = d(0x1.8p52);
      const auto rounded = [&](V v) { return wasm_f64x2_sub(wasm_f64x2_add(v, whole), whole); };
      const V columnLow = rounded(wasm_f64x2_sub(LowDoubles(px), d(map.left)));
      const V columnHigh = rounded(wasm_f64x2_sub(HighDoubles(px), d(map.left)));
      const V rowLow = rounded(wasm_f64x2_sub(d(map.top), LowDoubles(py)));
      const V rowHigh = rounded(wasm_f64x2_sub(d(map.top), HighDoubles(py)));
      const V rLow = rounded(LowDoubles(dotRadius)), rHigh = rounded(HighDoubles(dotRadius));
      const auto within = [&](V column, V row, V r) {
        return wasm_v128_and(
            wasm_v128_and(wasm_f64x2_ge(wasm_f64x2_sub(column, r), d(0)),
                          wasm_f64x2_le(wasm_f64x2_add(column, r), d(platform::kWidth - 1))),
            wasm_v128_and(wasm_f64x2_ge(wasm_f64x2_sub(row, r), d(0)),
                          wasm_f64x2_le(wasm_f64x2_add(row, r), d(platform::kHeight - 1))));
      };
      const V fits = wasm_v128_and(
          wasm_v128_and(
              wasm_i32x4_splat(map.unit ? -1 : 0),
              wasm_v128_and(wasm_f32x4_ge(dotRadius, f(0)), wasm_f32x4_le(dotRadius, f(4.5f)))),
          Masks(within(columnLow, rowLow, rLow), within(columnHigh, rowHigh, rHigh)));
      // Whole numbers on the screen where the circle fits, taken as they are; 0 elsewhere.
      const auto whole32 = [&](V low, V high) {
        return wasm_v128_and(fits,
                             wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(low),
                                                wasm_i32x4_trunc_sat_f64x2_zero(high), 0, 1, 4, 5));
      };
      const V cx = whole32(columnLow, columnHigh), cy = whole32(rowLow, rowHigh);
      Store(&radius[k], dotRadius);
      Store(&centre[k],
            wasm_v128_bitselect(
                wasm_i32x4_add(wasm_i32x4_mul(cy, wasm_i32x4_splat(platform::kWidth)), cx),
                wasm_i32x4_splat(-1), fits));
      Store(&pixelRadius[k], whole32(rLow, rHigh));
      Store(&window[k], wasm_v128_and(fits, wasm_i32x4_splat(static_cast<int32_t>(map.window))));
      const V view = wasm_v128_and(inView, wasm_i32x4_splat(1));
      Store(&flags[k], wasm_i32x4_mul(view, wasm_i32x4_splat(kInView)));
      Store(&open[k], wasm_v128_or(Load(&open[k]), wasm_v128_andnot(view, inside)));
    }
  }
#endif

  // Plot k: the plot of (x, y, z), the long way wherever the double paths leave it open.
  void PlotLongWay(int k, float x, float y, float z, const platform::SpotMap& map) {
    const float sx = ScreenX(x, y, z);
    const float sy = ScreenY(x, y, z);
    const bool inView = InView(sx, sy, y);
    bool inside;
    float dotRadius = SteppedQuotient<20, 10, 0, 0, 4>(y, &inside);
    if (!inside) dotRadius = FlooredQuotient<20, 10, 0>(y);
    const bool raised = dotRadius < 0;
    dotRadius = raised ? 0 : dotRadius;
    StorePlot(k, sx, sy, dotRadius, inView, raised, map);
  }

  // Plot k takes plot j of another table.
  template <int kOther>
  [[gnu::always_inline]] void CopyPlot(int k, const Plots<kOther>& from, int j) {
    EachField([&](auto& to, const auto& field) { to[k] = field[j]; }, *this, from);
  }
  // Plots from..from+n-1 go to the same plots of `a` where chooseA[k] is set, of `b` elsewhere.
  [[gnu::always_inline]] void SpreadEach(const uint32_t* __restrict chooseA, Plots& a, Plots& b,
                                         int from, int n) const {
    EachField([&](const auto& source, auto& toA,
                  auto& toB) { Spread(source, chooseA, toA, toB, from, n); },
              *this, a, b);
  }

#if defined(__wasm_simd128__)
  // SpreadEach for plots k..k+3, where the lanes of `mask` are all set or all clear.
  [[gnu::always_inline]] void SpreadFour(int k, wasm_lanes::V mask, Plots& a, Plots& b) const {
    using namespace wasm_lanes;
    EachField(
        [&](const auto& source, auto& toA, auto& toB) {
          const V from = Load(&source[k]);
          Store(&toA[k], wasm_v128_bitselect(from, Load(&toA[k]), mask));
          Store(&toB[k], wasm_v128_bitselect(Load(&toB[k]), from, mask));
        },
        *this, a, b);
  }
#endif

  // Plots from..from+n-1 take the same plots of `a` where chooseA[k] is set, of `b` elsewhere.
  [[gnu::always_inline]] void PickEach(const uint32_t* __restrict chooseA, const Plots& a,
                                       const Plots& b, int from, int n) {
    EachField([&](auto& to, const auto& fromA,
                  const auto& fromB) { Pick(to, chooseA, fromA, fromB, from, n); },
              *this, a, b);
  }

 private:
  template <int>
  friend class Plots;
  template <int kTable, typename Run>
  friend void DrawPlot(const Plots<kTable>& plots, int k, const float& c, Run& run);

  static constexpr uint32_t kInView = 1, kRaised = 2;

  // f(the same field of each table) for every field in turn.
  template <typename F, typename... Tables>
  [[gnu::always_inline]] static void EachField(F&& f, Tables&... tables) {
    f(tables.sx_...);
    f(tables.sy_...);
    f(tables.radius_...);
    f(tables.centre_...);
    f(tables.pixelRadius_...);
    f(tables.window_...);
    f(tables.flags_...);
  }

  // The selections by masks on the fields' bits, which the compiler turns into vector
  // operations for every target and lane count (every field is four bytes).
  template <typename T>
  [[gnu::always_inline]] static T Select(uint32_t mask, T a, T b) {
    static_assert(sizeof(T) == sizeof(uint32_t));
    return std::bit_cast<T>((std::bit_cast<uint32_t>(a) & mask) |
                            (std::bit_cast<uint32_t>(b) & ~mask));
  }
  template <typename T>
  [[gnu::always_inline]] static void Pick(T* __restrict to, const uint32_t* __restrict chooseA,
                                          const T* __restrict a, const T* __restrict b, int from,
                                          int n) {
    HELIX16_LANE_LOOP
    for (int k = from; k < from + n; ++k)
      to[k] = Select(0u - uint32_t(chooseA[k] != 0), a[k], b[k]);
  }
  template <typename T>
  [[gnu::always_inline]] static void Spread(const T* __restrict source,
                                            const uint32_t* __restrict chooseA, T* __restrict a,
                                            T* __restrict b, int from, int n) {
    HELIX16_LANE_LOOP
    for (int k = from; k < from + n; ++k) {
      const uint32_t mask = 0u - uint32_t(chooseA[k] != 0);
      a[k] = Select(mask, source[k], a[k]);
      b[k] = Select(mask, b[k], source[k]);
    }
  }

  // Strictly inside the window's bounds, and nearer than depth -18. All five tests are made on
  // every call (no short cut), and their truths combined.
  [[gnu::always_inline]] static bool InView(float sx, float sy, float y) {
    return (sx > -320) & (sx < 319) & (sy > -240) & (sy < 239) & (y > -18);
  }

  [[gnu::always_inline]] void StorePlot(int k, float sx, float sy, float dotRadius, bool inView,
                                        bool raised, const platform::SpotMap& map) {
    const platform::CircleSpot spot = platform::SpotOf(map, sx, sy, dotRadius);
    sx_[k] = sx;
    sy_[k] = sy;
    radius_[k] = dotRadius;
    centre_[k] = spot.centre;
    pixelRadius_[k] = spot.radius;
    window_[k] = spot.window;
    flags_[k] = static_cast<uint32_t>((inView ? kInView : 0) | (raised ? kRaised : 0));
  }

  float sx_[kPlots] = {}, sy_[kPlots] = {}, radius_[kPlots] = {};
  int32_t centre_[kPlots] = {};
  uint32_t window_[kPlots] = {};
  int32_t pixelRadius_[kPlots] = {};
  uint32_t flags_[kPlots] = {};
};

// DrawPoint's steps for a point whose plot is in view or not and raised or not: the safe points of
// its projections, its view test and its dot radius, the count and the circle, drawn at the spot
// or by longWay(). Run is a CircleRun, or anything that counts the same steps. The projections, the
// view test and the dot radius work on the point alone and touch nothing a handler sees, so their
// safe points are owed to the run and passed at the count; one that ends out of view leaves them
// owed to the caller.
template <typename Run, typename LongWay>
[[gnu::always_inline]] constexpr void DrawPointSteps(bool inView, bool raised,
                                                     platform::CircleSpot spot, int attribute,
                                                     Run& run, LongWay&& longWay) {
  run.Owe();  // sx = ScreenX(x, y, z)
  run.Owe();  // sy = ScreenY(x, y, z)
  run.Owe();  // the view test
  if (!inView) return;
  run.Owe();          // dotRadius = floor((y + 20) / 10)
  run.Owe();          // its test against 0
  run.OweIf(raised);  // the one inside the if
  // Counted before it is drawn: a tick in between already sees this circle.
  run.Pass();
  run.Count();
  run.Pass();
  run.Draw(spot, attribute, longWay);
}

// DrawPoint's steps for the point of plot k, in the shade c.
template <int kPlots, typename Run>
[[gnu::always_inline]] inline void DrawPlot(const Plots<kPlots>& plots, int k, const float& c,
                                            Run& run) {
  const uint32_t flags = plots.flags_[k];
  const int attribute = RoundedIndex(c);
  DrawPointSteps(flags & Plots<kPlots>::kInView, flags & Plots<kPlots>::kRaised,
                 {plots.centre_[k], plots.pixelRadius_[k], plots.window_[k]}, attribute, run,
                 [&] { plots.DrawAt(k, attribute); });
}

}  // namespace helix16
