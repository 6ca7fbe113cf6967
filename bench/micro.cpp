// Micro-benchmarks of the hot path: the idle safe point, DrawPoint, the circle of each radius, the
// sines and cosines, one frame at 100 points a colour (from the layout,
// and once the angles have come round to where they recur), a planner's frame of one part, and
// the picture format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "animation/frame/bands.h"
#include "animation/frame/brief.h"
#include "animation/frame/frame_step.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "arithmetic/sine.h"
#include "platform/events.h"
#include "platform/number_format.h"
#include "platform/surface.h"
#include "rendering/draw_point.h"

namespace helix16::bench {

namespace {

void Prepare(float count) {
  platform::events.Reset();
  platform::surface.SelectGraphicsMode();
  platform::surface.SetWindow(kProgramWindow);
  ResetProgramState();
  pointsPerColor = count;
  pi = kProgramPi;
  InitParticles();
}

void BM_SafePointIdle(benchmark::State& state) {
  platform::events.Reset();
  for (auto _ : state) platform::PassSafePoint();
}
BENCHMARK(BM_SafePointIdle);

void BM_DrawPoint(benchmark::State& state) {
  Prepare(100);
  float x = 3.5f, y = 4.25f, z = -7.5f, c = 7;
  for (auto _ : state) {
    DrawPoint(x, y, z, c);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawPoint);

void BM_Circle(benchmark::State& state) {
  Prepare(100);
  const float r = static_cast<float>(state.range(0));
  for (auto _ : state) {
    platform::surface.DrawCircle(12.5f, -30, r, 9);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Circle)->DenseRange(0, 4);

// sincosl itself, on angles of the size the frames reach.
void BM_Sincosl(benchmark::State& state) {
  float angle = 20000.0f;
  for (auto _ : state) {
    long double sine, cosine;
    sincosl(angle, &sine, &cosine);
    benchmark::DoNotOptimize(sine);
    benchmark::DoNotOptimize(cosine);
    angle = std::nextafter(angle, 30000.0f);
  }
}
BENCHMARK(BM_Sincosl);

// The library's double sincos.
void BM_Sincos(benchmark::State& state) {
  float angle = 20000.0f;
  for (auto _ : state) {
    double sine, cosine;
    sincos(angle, &sine, &cosine);
    benchmark::DoNotOptimize(sine);
    benchmark::DoNotOptimize(cosine);
    angle = std::nextafter(angle, 30000.0f);
  }
}
BENCHMARK(BM_Sincos);

// The double sine and cosine of the frame's lanes, one angle at a time.
void BM_SinCosNear(benchmark::State& state) {
  float angle = 20000.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SinCosNear(angle));
    angle = std::nextafter(angle, 30000.0f);
  }
}
BENCHMARK(BM_SinCosNear);

void RunFrames(benchmark::State& state) {
  for (auto _ : state) FrameStep();
}

// From the layout: the first frames, where few angles have been reached before.
void BM_FrameStep100(benchmark::State& state) {
  Prepare(100);
  RunFrames(state);
}
BENCHMARK(BM_FrameStep100);

// As after 100000 frames: each angle moved on 100000 times by pi / 50, the way the frames move
// it, so that the angles recur as they do in a long run.
void BM_FrameStep100Steady(benchmark::State& state) {
  Prepare(100);
  const long double step = static_cast<long double>(pi) / 50;
  for (int p = 1; p <= 400; ++p)
    for (int frame = 0; frame < 100000; ++frame)
      particles.angle[p] = float(particles.angle[p] + step);
  for (int frame = 0; frame < 1000; ++frame) FrameStep();
  RunFrames(state);
}
BENCHMARK(BM_FrameStep100Steady);

// A planner's frame of the top 50 particles at 100 points a colour, as one of eight: planned,
// its plots kept, its visits recorded in brief or as circles into four bands, its copy of the
// store moved on (the same frame each time; nothing takes the bands' words).
void PlannersFrame(benchmark::State& state, bool inBands) {
  Prepare(100);
  constexpr int kLow = 351, kHigh = 400;
  const auto plan = std::make_unique<FramePlan>();
  const auto kept = std::make_unique<KeptPlots>();
  const auto to = std::make_unique<ParticleStore>(particles);
  const auto briefs = std::make_unique<BriefRecord[]>(2 * kParticleEntries + kBriefAhead);
  const auto withoutSpot = std::make_unique<CirclePlace[]>(4 * kParticleEntries);
  FrameBands bands(1, kHigh - kLow + 1, EvenBands(4), 0, true);
  const platform::SpotMap map = platform::surface.Spots();
  uint32_t frame = 0;
  for (auto _ : state) {
    PlanFrame(particles, pointsPerColor, pi, map, *kept, plan.get(), kLow, kHigh);
    KeepPlots(*plan, kept.get());
    if (inBands) {
      bands.Writer(0).StartFrame(frame++);
      RecordPartInBands(*plan, particles, to.get(), &bands.Writer(0), map.top);
    } else {
      RecordPart(*plan, particles, to.get(), briefs.get(), nullptr, withoutSpot.get());
    }
    benchmark::DoNotOptimize(to.get());
  }
}
void BM_PlannersFrameInBrief(benchmark::State& state) {
  PlannersFrame(state, false);
}
BENCHMARK(BM_PlannersFrameInBrief);
void BM_PlannersFrameInBands(benchmark::State& state) {
  PlannersFrame(state, true);
}
BENCHMARK(BM_PlannersFrameInBands);

void BM_Picture(benchmark::State& state) {
  double value = 12345.678;
  for (auto _ : state) {
    auto text = platform::FormatPicture(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Picture);

}  // namespace

int RunMicro(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // What Google Benchmark did not take is refused, as the benchmark's own options are.
  if (argc > 1) {
    std::fprintf(stderr, "helix16-bench: unknown option %s (try --help)\n", argv[1]);
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace helix16::bench
