// helix16-checks: the exhaustive checks behind the arithmetic's bounds.
//
//   helix16-checks sines   every single from +0 to 2^16: SinCosNear within kSineError of sincosl
//   helix16-checks steps   every step of the shade's and the dot radius's floored quotients: the
//                          extended expression reaches the step's value there and not one single
//                          below
//   helix16-checks         both
//
// Prints what each found; exits 1 when a check fails, 2 on a bad argument.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/sine.h"

namespace helix16::checks {

namespace {

struct Worst {
  double error = 0;  // relative to sincosl's value
  float angle = 0;
};

// The largest relative difference over the singles with bits in [first, last). A zero of
// sincosl's must be a zero here, of the same sign.
Worst CheckSines(uint32_t first, uint32_t last) {
  Worst worst;
  for (uint32_t bits = first; bits < last; ++bits) {
    float angle;
    std::memcpy(&angle, &bits, sizeof angle);
    Ext sine, cosine;
    ext::sincos(Ext(angle), &sine, &cosine);
    const SinCosPair near = SinCosNear(angle);
    for (const auto& [exact, value] :
         {std::pair{sine, near.sine}, std::pair{cosine, near.cosine}}) {
      const bool sameZero = value == 0 && std::signbit(value) == ext::signbit(exact);
      const double error =
          exact == 0 ? (sameZero ? 0 : 1) : double(ext::fabs((value - exact) / exact));
      if (!(error <= worst.error)) worst = {error, angle};
    }
  }
  return worst;
}

bool Sines() {
  uint32_t end;
  std::memcpy(&end, &kSineReach, sizeof end);
  ++end;  // the reach itself included
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  constexpr uint32_t kChunk = 1 << 20;
  std::atomic<uint32_t> next{0};
  std::vector<Worst> worst(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (;;) {
        const uint32_t first = next.fetch_add(kChunk);
        if (first >= end) return;
        const Worst found = CheckSines(first, std::min(end, first + kChunk));
        if (!(found.error <= worst[t].error)) worst[t] = found;
      }
    });
  for (std::thread& worker : workers) worker.join();
  Worst all;
  for (const Worst& w : worst)
    if (!(w.error <= all.error)) all = w;
  const bool within = all.error <= kSineError;
  std::printf("sines: %u singles, largest error %.4f x 2^-53 at %a, bound %.0f x 2^-53: %s\n", end,
              all.error * 0x1p53, double(all.angle), kSineError * 0x1p53,
              within ? "within" : "PAST THE BOUND");
  return within;
}

// floor((v + kAdd) / kDivisor) - kLess worked out at run time, in extended precision, with the
// library's floor.
template <int kAdd, int kDivisor, int kLess>
Ext Expression(float v) {
  return ext::floor((Ext(v) + kAdd) / kDivisor) - kLess;
}

// Each step the compiler found, for k in [kFrom, kTo]: the value is reached at it and not at the
// single below.
template <int kAdd, int kDivisor, int kLess>
bool StepsOf(const char* name, int from, int to) {
  bool good = true;
  for (int k = from; k <= to; ++k) {
    const float step = QuotientSteps<kAdd, kDivisor, kLess>::Least(k);
    const float below = std::nextafter(step, -std::numeric_limits<float>::infinity());
    const bool reached = Expression<kAdd, kDivisor, kLess>(step) >= k;
    const bool notBelow = Expression<kAdd, kDivisor, kLess>(below) < k;
    std::printf("steps: %s reaches %d at %a: %s\n", name, k, double(step),
                reached && notBelow ? "exact" : "WRONG");
    good = good && reached && notBelow;
  }
  return good;
}

bool Steps() {
  const bool shade = StepsOf<10, 5, 1>("floor((y + 10) / 5) - 1", -3, 6);
  const bool radius = StepsOf<20, 10, 0>("floor((y + 20) / 10)", -1, 6);
  return shade && radius;
}

}  // namespace
}  // namespace helix16::checks

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  if (argc > 2 || (what != "all" && what != "sines" && what != "steps")) {
    std::fprintf(stderr, "usage: helix16-checks [sines|steps]\n");
    return 2;
  }
  bool good = true;
  if (what != "sines") good = helix16::checks::Steps() && good;
  if (what != "steps") good = helix16::checks::Sines() && good;
  return good ? 0 : 1;
}
