// The check behind kSineError: for every single from +0 to 2^16, the range of the angles the
// frame step holds, the library's double sine and cosine lie within kSineError of sincosl's,
// relative to them. Runs over all cores; prints the largest error found, in units of 2^-53.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "animation/arithmetic.h"

namespace helix16::bench {

namespace {

struct Worst {
  Ext error = 0;  // relative to sincosl's value
  float angle = 0;
};

// The largest relative difference over the singles with bits in [first, last).
Worst CheckRange(uint32_t first, uint32_t last) {
  Worst worst;
  for (uint32_t bits = first; bits < last; ++bits) {
    float angle;
    std::memcpy(&angle, &bits, sizeof angle);
    Ext sine, cosine;
    sincosl(Ext(angle), &sine, &cosine);
    double nearSine, nearCosine;
    sincos(double(angle), &nearSine, &nearCosine);
    for (const auto& [exact, near] : {std::pair{sine, nearSine}, std::pair{cosine, nearCosine}}) {
      const Ext error = exact == 0 ? (near == 0 ? 0 : 1) : std::fabs((near - exact) / exact);
      if (!(error <= worst.error)) worst = {error, angle};
    }
  }
  return worst;
}

}  // namespace

int RunSineCheck() {
  constexpr float kLast = 65536;
  uint32_t end;
  std::memcpy(&end, &kLast, sizeof end);
  ++end;  // 2^16 itself included
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr uint32_t kChunk = 1 << 20;
  std::atomic<uint32_t> next{0};
  std::vector<Worst> worst(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (;;) {
        const uint32_t first = next.fetch_add(kChunk);
        if (first >= end) return;
        const Worst found = CheckRange(first, std::min(end, first + kChunk));
        if (!(found.error <= worst[t].error)) worst[t] = found;
      }
    });
  for (std::thread& worker : workers) worker.join();
  Worst all;
  for (const Worst& w : worst)
    if (!(w.error <= all.error)) all = w;
  const bool within = all.error <= kSineError;
  std::printf("sines: %u singles, largest error %.4Lf x 2^-53 at %a, bound %.0f x 2^-53: %s\n", end,
              all.error * 0x1p53L, double(all.angle), kSineError * 0x1p53,
              within ? "within" : "PAST THE BOUND");
  return within ? 0 : 1;
}

}  // namespace helix16::bench
