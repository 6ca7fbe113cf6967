// The plan's vector pass: the first visits of particles 1..top side by side, by the double paths
// of visit_values.h, in loops simple enough for the compiler's vectors. Built once for the
// baseline processor (whatever vectors the target has, SSE2 on x86-64, NEON on arm64) and on
// x86-64 once more for each wider vector unit, the widest this one has chosen at start; all of
// them give the same bits, as every step is an IEEE operation rounded to nearest.
//
// This file is built without -ftrapping-math: nothing in the program reads or unmasks the
// floating-point exceptions, and with it the compiler would not turn the lanes' selections into
// vector blends. Values are unchanged by it.
#include <cstdint>
#include <iterator>

#include "animation/frame/plan.h"
#include "animation/frame/visit_values.h"
#include "arithmetic/wasm_lanes.h"
#include "rendering/lane_loop.h"
#include "rendering/plot.h"

namespace helix16 {

namespace {

using namespace visit;

// The lanes a pass works on: kFrom up, in whole blocks of kBlock, reaching particle top. The
// plan's full blocks start at lane 0; a frame of few particles takes one narrow block from lane 1
// (lane 0 is no particle), so that it pays only for the lanes it visits. A part of the frame
// planned apart (frame_workers.h) starts at the block of its lowest particle; the whole frame's
// spans start at a constant lane, which keeps their loops free of a start worked out at run time.
template <int kBlock, int kStart, bool kPart = false>
struct Span {
  static constexpr int kFrom = kStart;
  static_assert(kFrom + kBlock <= kLanes);
  // The first lane for a plan of particles low..top.
  [[gnu::always_inline]] static int From(int low) {
    if constexpr (!kPart) return kFrom;
    const int from = low <= kFrom ? kFrom : kFrom + (low - kFrom) / kBlock * kBlock;
    if ((from - kFrom) % kBlock != 0 || from < kFrom) __builtin_unreachable();
    return from;
  }
  [[gnu::always_inline]] static int LanesFor(int top, int from = kFrom) {
    const int n = (top - from + kBlock) / kBlock * kBlock;
    if (n % kBlock != 0 || n < kBlock || from + n > kLanes) __builtin_unreachable();
    return n;
  }
};
using FullBlocks = Span<kLaneBlock, 0>;
using PartBlocks = Span<kLaneBlock, 0, true>;  // from the block of a part's lowest particle
using FourLanes = Span<4, 1>;                  // particles 1..4
using EightLanes = Span<8, 1>;                 // particles 1..8

// The pass's pieces below are inlined into one body. In each of them every array is reached
// through a pointer of its own, and no two arrays overlap (each loop says so to the compiler,
// which would otherwise test for it at run time), and the lanes come in whole blocks, so no loop
// has a tail.
//
// The entries a pass reads, in from[]: the store's six values for the frame, then the three erase
// positions of the history slot.
enum Entry {
  kEntryRadius,
  kEntryAngle,
  kEntryHeight,
  kEntryRadiusStep,
  kEntryHeightStep,
  kEntryGroup,
  kEntryErase,
  kEntries = kEntryErase + kHistoryComponents
};

// The entries are read where they are while the lanes stay within the store, and copied (those
// past the store staying 0) when the last block reaches past it; the positions are copied either
// way, for the keeping after the commit.
[[gnu::always_inline]] inline void LoadEntries(const ParticleStore& store, int slot, int lo, int n,
                                               LaneScratch* lanes, const float* (&from)[kEntries]) {
  const float* const entries[kEntries] = {
      store.radius,          store.angle,      store.height,           store.radiusStep,
      store.heightStep,      store.colorGroup, store.history[slot][0], store.history[slot][1],
      store.history[slot][2]};
  float* const to[kEntries] = {lanes->radius,     lanes->angle,      lanes->height,
                               lanes->radiusStep, lanes->heightStep, lanes->colorGroup,
                               lanes->erase[0],   lanes->erase[1],   lanes->erase[2]};
  const bool within = lo + n <= kParticleEntries;
  const int end = within ? lo + n : kParticleEntries;
  for (int k = 0; k < kEntries; ++k) {
    from[k] = entries[k];
    if (within && k >= kEntryRadiusStep) continue;
    const float* __restrict source = entries[k];
    float* __restrict target = to[k];
    HELIX16_LANE_LOOP
    for (int p = lo; p < end; ++p) target[p] = source[p];
    if (!within) from[k] = to[k];
  }
}

// The new places, and the store values the visits leave. The places' plots come only after the
// store values and the erases (ErasesAndDraws), work that does not wait for the places, so that a
// single block (a small count) has it under way while the sines are worked out.
[[gnu::always_inline]] inline void PlacesAndStoreValues(const float* const (&from)[kEntries],
                                                        const AngleStep& angleStep, int lo, int n,
                                                        LaneScratch* lanes, VisitPlans* out) {
  const float* __restrict radii = from[kEntryRadius];
  const float* __restrict angles = from[kEntryAngle];
  const float* __restrict heights = from[kEntryHeight];
  float* __restrict x = lanes->x;
  float* __restrict y = lanes->y;
  uint32_t* __restrict drawOpen = lanes->drawOpen;
#if defined(__wasm_simd128__)
  // NearPlace, four lanes at a time.
  static_cast<void>(heights);
  for (int p = lo; p < lo + n; p += 4) {
    using namespace wasm_lanes;
    const V r = Load(&radii[p]), a = Load(&angles[p]);
    const V reach = wasm_f32x4_le(wasm_f32x4_abs(a), wasm_f32x4_splat(kSineReach));
    const V angle = wasm_v128_and(a, reach);  // reach ? a : 0
    const SinCosPairs low = SinCosNear(LowDoubles(angle)), high = SinCosNear(HighDoubles(angle));
    V cosine, sine;
    Store(&x[p], SingleProduct(r, low.cosine, high.cosine, &cosine));
    Store(&y[p], SingleProduct(r, low.sine, high.sine, &sine));
    Store(&drawOpen[p], OpenWhereClear(wasm_v128_and(reach, wasm_v128_and(cosine, sine))));
  }
#else
  HELIX16_LANE_LOOP
  for (int p = lo; p < lo + n; ++p) {
    bool placed;
    const Place now = NearPlace(radii[p], angles[p], heights[p], &placed);
    x[p] = now.x;
    y[p] = now.y;
    drawOpen[p] = !placed;
  }
#endif
  const float* __restrict radiusSteps = from[kEntryRadiusStep];
  const float* __restrict heightSteps = from[kEntryHeightStep];
  float* __restrict radiusSum = out->radiusSum;
  float* __restrict radiusBound = out->radiusBound;
  float* __restrict angleNext = out->angleNext;
  float* __restrict heightSum = out->heightSum;
  float* __restrict heightBound = out->heightBound;
  uint32_t* __restrict reflected = out->reflected;
  uint32_t* __restrict restOpen = lanes->restOpen;
#if defined(__wasm_simd128__)
  // SumAndBound and NextAngle, four lanes at a time.
  for (int p = lo; p < lo + n; p += 4) {
    using namespace wasm_lanes;
    const auto sumAndBound = [](V value, V step, float bound, float* sum, float* onBound) {
      const V total = wasm_f32x4_add(value, step);
      Store(sum, total);
      Store(onBound, wasm_v128_bitselect(wasm_f32x4_splat(bound), wasm_f32x4_splat(-bound),
                                         wasm_f32x4_gt(total, wasm_f32x4_splat(0))));
      return wasm_f32x4_gt(wasm_f32x4_abs(total), wasm_f32x4_splat(bound));
    };
    const V radiusOut = sumAndBound(Load(&radii[p]), Load(&radiusSteps[p]), kRadiusBound,
                                    &radiusSum[p], &radiusBound[p]);
    const V a = Load(&angles[p]);
    const auto approx = [&](V angle) {
      return wasm_f64x2_add(wasm_f64x2_add(angle, wasm_f64x2_splat(angleStep.high)),
                            wasm_f64x2_splat(angleStep.low));
    };
    const V approxLow = approx(LowDoubles(a)), approxHigh = approx(HighDoubles(a));
    V single;
    const V near = SingleNear(approxLow, approxHigh, wasm_f64x2_abs(approxLow),
                              wasm_f64x2_abs(approxHigh), &single);
    Store(&angleNext[p], single);
    const V angled = wasm_v128_and(near, wasm_f32x4_le(single, wasm_f32x4_splat(kAngleLimit)));
    const V heightOut = sumAndBound(Load(&heights[p]), Load(&heightSteps[p]), kHeightBound,
                                    &heightSum[p], &heightBound[p]);
    Store(&reflected[p],
          wasm_v128_or(wasm_v128_and(radiusOut, wasm_i32x4_splat(VisitPlans::kRadius)),
                       wasm_v128_and(heightOut, wasm_i32x4_splat(VisitPlans::kHeight))));
    Store(&restOpen[p], OpenWhereClear(angled));
  }
#else
  HELIX16_LANE_LOOP
  for (int p = lo; p < lo + n; ++p) {
    bool radiusOut, heightOut, angled;
    SumAndBound(radii[p], radiusSteps[p], kRadiusBound, &radiusSum[p], &radiusBound[p], &radiusOut);
    angleNext[p] = NextAngle(angles[p], angleStep, &angled);
    SumAndBound(heights[p], heightSteps[p], kHeightBound, &heightSum[p], &heightBound[p],
                &heightOut);
    reflected[p] = static_cast<uint32_t>((radiusOut ? VisitPlans::kRadius : 0) |
                                         (heightOut ? VisitPlans::kHeight : 0));
    restOpen[p] = !angled;
  }
#endif
}

// The erases, from the plots kept for their positions; then the new places' plots and their
// shades, and which lanes any of it left open.
[[gnu::always_inline]] inline void ErasesAndDraws(const float* const (&from)[kEntries],
                                                  const KeptPlots& kept,
                                                  const platform::SpotMap& map, int lo, int n,
                                                  LaneScratch* lanes, VisitPlans* out) {
  uint32_t* __restrict restOpen = lanes->restOpen;
  {
    const float* __restrict eraseR = from[kEntryErase + 0];
    const float* __restrict eraseA = from[kEntryErase + 1];
    const float* __restrict eraseH = from[kEntryErase + 2];
    uint32_t* __restrict fromEntry0 = lanes->fromEntry0;
    HELIX16_LANE_LOOP
    for (int p = lo; p < lo + n; ++p) {
      const uint32_t kr = Bits(eraseR[p]), ka = Bits(eraseA[p]), kh = Bits(eraseH[p]);
      const bool inEntry0 = (kept.known[0][p] != 0) & (kept.key[0][0][p] == kr) &
                            (kept.key[0][1][p] == ka) & (kept.key[0][2][p] == kh);
      const bool inEntry1 = (kept.known[1][p] != 0) & (kept.key[1][0][p] == kr) &
                            (kept.key[1][1][p] == ka) & (kept.key[1][2][p] == kh);
      fromEntry0[p] = inEntry0;
      restOpen[p] |= !(inEntry0 | inEntry1);
    }
    out->erase.PickEach(fromEntry0, kept.plots[0], kept.plots[1], lo, n);
  }
  const float* __restrict heights = from[kEntryHeight];
  const float* __restrict groups = from[kEntryGroup];
  float* __restrict x = lanes->x;
  float* __restrict y = lanes->y;
  uint32_t* __restrict drawOpen = lanes->drawOpen;
  out->draw.TryPlotAll(x, y, heights, lo, n, map, drawOpen);
  {
    float* __restrict shades = out->shade;
    uint32_t* __restrict tests = out->shadeTests;
    HELIX16_LANE_LOOP
    for (int p = lo; p < lo + n; ++p) shades[p] = ShadeOf(y[p], groups[p], &tests[p]);
  }
  uint32_t* __restrict open = lanes->open;
  HELIX16_LANE_LOOP
  for (int p = lo; p < lo + n; ++p) open[p] = drawOpen[p] | restOpen[p];
}

// The lanes; one whose values any double path leaves open is marked for the long way.
template <typename Lanes_>
[[gnu::always_inline]] inline void Lanes(const ParticleStore& store, int slot,
                                         const AngleStep& step, const platform::SpotMap& spots,
                                         const KeptPlots& kept, int top, FramePlan* plan) {
  VisitPlans* out = &plan->visits[0];
  LaneScratch* lanes = &plan->lanes;
  const platform::SpotMap map = spots;
  const AngleStep angleStep = step;
  const int lo = Lanes_::From(plan->low);
  const int n = Lanes_::LanesFor(top, lo);
  const float* from[kEntries];
  LoadEntries(store, slot, lo, n, lanes, from);
  PlacesAndStoreValues(from, angleStep, lo, n, lanes, out);
  ErasesAndDraws(from, kept, map, lo, n, lanes, out);
}

// Each particle's new plot and position kept in place of the older of its two kept ones.
template <typename Lanes_>
[[gnu::always_inline]] inline void KeepLanes(const FramePlan& plan, KeptPlots* kept) {
  const int lo = Lanes_::From(plan.low);
  const int n = Lanes_::LanesFor(plan.top, lo);
#if defined(__wasm_simd128__)
  // The loops below as one, four lanes at a time.
  for (int p = lo; p < lo + n; p += 4) {
    using namespace wasm_lanes;
    const V one = wasm_i32x4_splat(1), zero = wasm_i32x4_splat(0);
    const V older = Load(&kept->older[p]);
    const V toEntry0 = wasm_i32x4_eq(older, zero);
    Store(&kept->toEntry0[p], wasm_v128_and(toEntry0, one));
    Store(&kept->older[p], wasm_v128_xor(older, one));
    const float* const positions[3] = {plan.lanes.radius, plan.lanes.angle, plan.lanes.height};
    for (int c = 0; c < 3; ++c) {
      const V key = Load(&positions[c][p]);
      uint32_t* entry0 = &kept->key[0][c][p];
      uint32_t* entry1 = &kept->key[1][c][p];
      Store(entry0, wasm_v128_bitselect(key, Load(entry0), toEntry0));
      Store(entry1, wasm_v128_bitselect(Load(entry1), key, toEntry0));
    }
    const V settled = wasm_v128_and(wasm_i32x4_eq(Load(&plan.lanes.drawOpen[p]), zero), one);
    uint32_t* known0 = &kept->known[0][p];
    uint32_t* known1 = &kept->known[1][p];
    Store(known0, wasm_v128_bitselect(settled, Load(known0), toEntry0));
    Store(known1, wasm_v128_bitselect(Load(known1), settled, toEntry0));
    plan.visits[0].draw.SpreadFour(p, toEntry0, kept->plots[0], kept->plots[1]);
  }
  return;
#endif
  uint32_t* __restrict older = kept->older;
  uint32_t* __restrict toEntry0 = kept->toEntry0;
  HELIX16_LANE_LOOP
  for (int p = lo; p < lo + n; ++p) {
    toEntry0[p] = older[p] == 0;
    older[p] ^= 1;
  }
  const float* const positions[3] = {plan.lanes.radius, plan.lanes.angle, plan.lanes.height};
  for (int c = 0; c < 3; ++c) {
    const float* __restrict position = positions[c];
    uint32_t* __restrict entry0 = kept->key[0][c];
    uint32_t* __restrict entry1 = kept->key[1][c];
    HELIX16_LANE_LOOP
    for (int p = lo; p < lo + n; ++p) {
      const uint32_t key = Bits(position[p]);
      entry0[p] = toEntry0[p] ? key : entry0[p];
      entry1[p] = toEntry0[p] ? entry1[p] : key;
    }
  }
  // A plot left open by the lanes (a particle that no visit reaches, so the long way never
  // settled it) is not kept.
  const uint32_t* __restrict open = plan.lanes.drawOpen;
  uint32_t* __restrict known0 = kept->known[0];
  uint32_t* __restrict known1 = kept->known[1];
  HELIX16_LANE_LOOP
  for (int p = lo; p < lo + n; ++p) {
    const uint32_t settled = open[p] == 0;
    known0[p] = toEntry0[p] ? settled : known0[p];
    known1[p] = toEntry0[p] ? known1[p] : settled;
  }
  plan.visits[0].draw.SpreadEach(toEntry0, kept->plots[0], kept->plots[1], lo, n);
}

// The lanes' span for a plan of particles low..top: one narrow block for a frame of few
// particles, whole blocks of 16 from lane 0 for a larger frame, and from the block of its lowest
// particle for a part. Each gives the same values; only the lanes worked differ.
template <typename Body>
[[gnu::always_inline]] inline void BySpan(int low, int top, Body body) {
  if (low > 1)
    body(PartBlocks());
  else if (top > 8) [[likely]]
    body(FullBlocks());
  else if (top > 4)
    body(EightLanes());
  else
    body(FourLanes());
}

// The vector passes, one a target; the bodies are Lanes and KeepLanes in each.
using LanesFunction = void (*)(const ParticleStore&, int, const AngleStep&,
                               const platform::SpotMap&, const KeptPlots&, int, FramePlan*);
using KeepPlotsFunction = void (*)(const FramePlan&, KeptPlots*);
#define HELIX16_PASSES(Name, ...)                                                               \
  __VA_ARGS__ void KeepPlots##Name(const FramePlan& plan, KeptPlots* kept) {                    \
    BySpan(plan.low, plan.top, [&](auto span) { KeepLanes<decltype(span)>(plan, kept); });      \
  }                                                                                             \
  __VA_ARGS__ void Lanes##Name(const ParticleStore& store, int slot, const AngleStep& step,     \
                               const platform::SpotMap& map, const KeptPlots& kept, int top,    \
                               FramePlan* plan) {                                               \
    BySpan(plan->low, top,                                                                      \
           [&](auto span) { Lanes<decltype(span)>(store, slot, step, map, kept, top, plan); }); \
  }
HELIX16_PASSES(Baseline)
#if defined(__x86_64__)
HELIX16_PASSES(Avx2, [[gnu::target("avx2")]])
HELIX16_PASSES(Avx512, [[gnu::target("avx512f,avx512bw,avx512vl,avx512dq")]])
#endif
#undef HELIX16_PASSES

struct LanesPath {
  const char* name;
  LanesFunction lanes;
  KeepPlotsFunction keep;
  bool (*runs)();
};
const LanesPath kPaths[] = {
    {"baseline", LanesBaseline, KeepPlotsBaseline, [] { return true; }},
#if defined(__x86_64__)
    {"avx2", LanesAvx2, KeepPlotsAvx2, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"avx512", LanesAvx512, KeepPlotsAvx512,
     [] {
       return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
     }},
#endif
};

int Widest() {
#if defined(__x86_64__)
  __builtin_cpu_init();  // also when asked before the library's constructors have run
#endif
  int widest = 0;
  for (int k = 0; k < int(std::size(kPaths)); ++k)
    if (kPaths[k].runs()) widest = k;
  return widest;
}
const LanesPath* chosen = &kPaths[Widest()];

}  // namespace

int PlanPaths() {
  return Widest() + 1;
}
const char* PlanPathName(int path) {
  return kPaths[path].name;
}
void UsePlanPath(int path) {
  chosen = &kPaths[path < 0 ? Widest() : path];
}

namespace visit {
void PlanLanes(const ParticleStore& store, int slot, const AngleStep& step,
               const platform::SpotMap& map, const KeptPlots& kept, int top, FramePlan* plan) {
  chosen->lanes(store, slot, step, map, kept, top, plan);
}
void KeepLanes(const FramePlan& plan, KeptPlots* kept) {
  chosen->keep(plan, kept);
}
}  // namespace visit

}  // namespace helix16
