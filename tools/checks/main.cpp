// helix16-checks: the exhaustive checks behind the arithmetic's bounds.
//
//   helix16-checks sines   every single from +0 to 2^16: SinCosNear within kSineError of sincosl
//   helix16-checks steps   every step of the shade's and the dot radius's floored quotients: the
//                          extended expression reaches the step's value there and not one single
//                          below
//   helix16-checks soft-extended [--pairs N] [--threads T]
//                          SoftExt against the x87 on N operand pairs an operation (10^7 unless
//                          told; T threads, half the processors unless told); only where long
//                          double is the x87's
//   helix16-checks sine-platforms [--from A] [--to B] [--step-bits K] [--unit-step-bits J]
//                  [--radius-from R] [--radius-to S] [--threads T]
//                          x86's sincosl against the binary128 sine and cosine rounded once to
//                          the extended format (arm64's): for every 2^K-th single angle of each
//                          binade in [A, B) (every 2^J-th in [1, 2)), how often the two differ,
//                          and how often that changes float(Ext(r) x sine) for a single radius r
//                          in [R, S]; only where long double is the x87's and libquadmath is at
//                          hand (exits 77 elsewhere). It measures: it fails only on a fault of its
//                          own sieve or where the frame's double path would settle a product the
//                          platforms store differently.
//   helix16-checks         sines and steps
//
// Prints what each found; exits 1 when a check fails, 2 on a bad argument.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/sine.h"
#include "arithmetic/single_from_double.h"
#include "sine_platforms.h"
#include "sine_platforms_check.h"
#include "soft_extended_sweep.h"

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

#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
// Every operation of SoftExt on `pairs` operand pairs against the x87, on `threads` threads.
bool SoftExtended(uint64_t pairs, unsigned threads) {
  using soft_sweep::Operation;
  bool good = true;
  for (Operation operation : soft_sweep::kOperations) {
    constexpr uint64_t kChunk = 1 << 16;
    std::atomic<uint64_t> next{0}, differences{0};
    std::vector<std::string> first(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        for (;;) {
          const uint64_t begin = next.fetch_add(kChunk);
          if (begin >= pairs) return;
          // Each chunk its own seed: the same pairs whatever the number of threads.
          soft_sweep::Operands operands(begin * 0x9E3779B97F4A7C15u + uint64_t(operation));
          uint64_t found = 0;
          for (uint64_t i = begin; i < std::min(pairs, begin + kChunk); ++i) {
            const auto [a, b] = operands.Next(operation);
            const std::string difference = soft_sweep::Difference(operation, a, b);
            if (difference.empty()) continue;
            if (first[t].empty()) first[t] = difference;
            ++found;
          }
          differences += found;
        }
      });
    for (std::thread& worker : workers) worker.join();
    std::printf("soft-extended: %-26s %llu pairs, %llu differ from the x87\n",
                soft_sweep::Name(operation), static_cast<unsigned long long>(pairs),
                static_cast<unsigned long long>(differences.load()));
    for (const std::string& line : first)
      if (!line.empty()) std::printf("  first: %s\n", line.c_str());
    good = good && differences == 0;
  }
  return good;
}
#endif

}  // namespace
}  // namespace helix16::checks

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  if (what == "soft-extended") {
    uint64_t pairs = 10000000;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    for (int i = 2; i < argc; i += 2) {
      const std::string option = argv[i];
      char* end = nullptr;
      const unsigned long long value = i + 1 < argc ? std::strtoull(argv[i + 1], &end, 10) : 0;
      if (end == nullptr || *end != '\0' || value == 0 ||
          (option != "--pairs" && option != "--threads")) {
        std::fprintf(stderr, "usage: helix16-checks soft-extended [--pairs N] [--threads T]\n");
        return 2;
      }
      if (option == "--pairs")
        pairs = value;
      else
        threads = unsigned(std::min<unsigned long long>(value, 256));
    }
#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
    return helix16::checks::SoftExtended(pairs, threads) ? 0 : 1;
#else
    (void)pairs;
    (void)threads;
    std::printf("soft-extended: no x87 long double here to check against\n");
    return 0;
#endif
  }
  if (what == "sine-platforms") {
#ifdef HELIX16_SINE_PLATFORMS
    helix16::checks::PlatformOptions options;
    for (int i = 2; i < argc; i += 2) {
      const std::string option = argv[i];
      char* end = nullptr;
      const double value = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
      const bool number = end != nullptr && *end == '\0';
      const bool bits = number && value >= 0 && value <= 20 && value == std::floor(value);
      const bool positive = number && value > 0 && value < 0x1p30;
      if (option == "--from" && positive)
        options.from = float(value);
      else if (option == "--to" && positive)
        options.to = float(value);
      else if (option == "--step-bits" && bits)
        options.stepBits = int(value);
      else if (option == "--unit-step-bits" && bits)
        options.unitStepBits = int(value);
      else if (option == "--radius-from" && value >= 0x1p-100 && positive)
        options.radiusFrom = float(value);
      else if (option == "--radius-to" && positive)
        options.radiusTo = float(value);
      else if (option == "--threads" && positive && value == std::floor(value))
        options.threads = unsigned(std::min(value, 256.0));
      else {
        std::fprintf(stderr,
                     "usage: helix16-checks sine-platforms [--from A] [--to B] [--step-bits K] "
                     "[--unit-step-bits J] [--radius-from R] [--radius-to S] [--threads T]\n");
        return 2;
      }
    }
    if (!(options.from < options.to) || !(options.radiusFrom <= options.radiusTo) ||
        !std::isnormal(options.radiusFrom)) {
      std::fprintf(stderr, "sine-platforms: empty or subnormal range\n");
      return 2;
    }
    return helix16::checks::SinePlatforms(options);
#else
    std::printf(
        "sine-platforms: not built here (it needs the x87's long double and libquadmath)\n");
    return 77;
#endif
  }
  if (argc > 2 || (what != "all" && what != "sines" && what != "steps")) {
    std::fprintf(stderr, "usage: helix16-checks [sines|steps|soft-extended|sine-platforms]\n");
    return 2;
  }
  bool good = true;
  if (what != "sines") good = helix16::checks::Steps() && good;
  if (what != "steps") good = helix16::checks::Sines() && good;
  return good ? 0 : 1;
}
