// Micro-benchmarks of the hot path: the idle safe point, DrawPoint, the circle of each radius, one
// frame at 100 points a colour, and the picture format.
#include <benchmark/benchmark.h>

#include "animation/frame_step.h"
#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/events.h"
#include "platform/number_format.h"
#include "platform/surface.h"
#include "rendering/draw_point.h"

namespace helix16::bench {

namespace {

void Prepare(float count) {
  platform::events.Reset();
  platform::surface.SelectGraphicsMode();
  platform::surface.SetWindow(-320, -240, 319, 239);
  ResetProgramState();
  pointsPerColor = count;
  pi = 3.1414999961853027;
  InitParticles();
}

void BM_SafePointIdle(benchmark::State& state) {
  platform::events.Reset();
  for (auto _ : state) platform::SafePoint();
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

void BM_FrameStep100(benchmark::State& state) {
  Prepare(100);
  for (auto _ : state) FrameStep();
}
BENCHMARK(BM_FrameStep100);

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace helix16::bench
