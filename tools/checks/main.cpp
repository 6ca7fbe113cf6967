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

#ifdef HELIX16_SINE_PLATFORMS
struct PlatformOptions {
  float from = 0x1p-8f, to = 0x1p17f;
  int stepBits = 4, unitStepBits = 0;
  float radiusFrom = 0x1p-4f, radiusTo = 20;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
};

// What one binade of angles found.
struct PlatformBinade {
  uint64_t angles = 0;
  uint64_t differ[2] = {0, 0};  // sine, cosine
  uint64_t either = 0;          // angles with a sine or a cosine that differs
  uint64_t apartMore = 0;       // values two or more last places apart
  uint64_t mostApart = 0;
  uint64_t candidates = 0;  // radii the sieve passed on
  uint64_t changed[2] = {0, 0};
  uint64_t valuesChanged = 0;  // values with a radius that stores another single
  uint64_t faults = 0;

  void Add(const PlatformBinade& o) {
    angles += o.angles;
    for (int k = 0; k < 2; ++k) differ[k] += o.differ[k], changed[k] += o.changed[k];
    either += o.either;
    apartMore += o.apartMore;
    mostApart = std::max(mostApart, o.mostApart);
    candidates += o.candidates;
    valuesChanged += o.valuesChanged;
    faults += o.faults;
  }
};

// The singles of [from, to] as runs of one binade each: the radius 2^(e - 23) x M, M in
// [mLo, mHi].
struct RadiusRun {
  int e;
  uint32_t mLo, mHi;
};
std::vector<RadiusRun> RadiusRuns(float from, float to) {
  std::vector<RadiusRun> runs;
  const uint32_t first = std::bit_cast<uint32_t>(from), last = std::bit_cast<uint32_t>(to);
  for (uint32_t bits = first; bits <= last;) {
    const uint32_t field = bits >> 23;
    const uint32_t end = std::min(last, ((field + 1) << 23) - 1);
    runs.push_back({int(field) - 127, (bits & 0x7FFFFF) | 0x800000, (end & 0x7FFFFF) | 0x800000});
    bits = end + 1;
  }
  return runs;
}

// The sieve against every radius: LeastInWindow on small moduli, and Candidates on pairs of values
// many last places apart (so that many radii change), across a power of two too, against every
// radius of [1, 2) worked out.
bool SieveIsWhole() {
  using namespace sine_platforms;
  std::mt19937_64 random(16);
  for (int i = 0; i < 200000; ++i) {
    const U128 m = 1 + random() % 600, a = random() % m;
    U128 lo = random() % m, hi = random() % m;
    if (lo > hi) std::swap(lo, hi);
    const U128 limit = random() % 1200;
    U128 least = kNone;
    for (U128 x = 0; x <= limit && least == kNone; ++x)
      if ((a * x) % m >= lo && (a * x) % m <= hi) least = x;
    if (LeastInWindow(a, m, lo, hi, limit) != least) {
      std::printf("sine-platforms: the sieve's search misses at a %llu, m %llu\n",
                  static_cast<unsigned long long>(a), static_cast<unsigned long long>(m));
      return false;
    }
  }
  const std::pair<long double, uint64_t> pairs[] = {
      {0.7L, uint64_t(1) << 30},
      {1 - 0x1.23456789abcdefp-20L, (uint64_t(3) << 44) + 12345},  // either side of 1
      {0x1.3c6ef372fe94f82ap-1L, 987654321},
      {-0x1.921fb54442d18468p-3L, 123456789},
      {0x1.fedcba9876543210p-1L, 5432109},
  };
  for (const auto& [s1, apart] : pairs) {
    int e;
    std::frexp(s1, &e);
    const long double s2 = s1 + std::copysign(std::ldexp(1.0L, e - 64), s1) * (long double)apart;
    uint64_t sieved = 0, every = 0;
    Candidates(s1, s2, 0, 0x800000, 0xFFFFFF,
               [&](float r) { sieved += Stored(r, s1) != Stored(r, s2); });
    for (uint32_t m = 0x800000; m <= 0xFFFFFF; ++m) {
      const float r = std::ldexp(float(m), -23);
      every += Stored(r, s1) != Stored(r, s2);
    }
    if (sieved != every || every == 0) {
      std::printf("sine-platforms: the sieve finds %llu of %llu radii at %La\n",
                  static_cast<unsigned long long>(sieved), static_cast<unsigned long long>(every),
                  s1);
      return false;
    }
  }
  return true;
}

// One angle: its values on both platforms, and the radii at which they store different singles.
void PlatformAngle(float angle, const std::vector<RadiusRun>& radii, PlatformBinade* found,
                   std::string* example) {
  using namespace sine_platforms;
  ++found->angles;
  long double x87[2], quad[2];
  sincosl(static_cast<long double>(angle), &x87[0], &x87[1]);
  QuadSinCos(angle, &quad[0], &quad[1]);
  found->either += x87[0] != quad[0] || x87[1] != quad[1];
  for (int k = 0; k < 2; ++k) {
    if (x87[k] == quad[k]) continue;
    ++found->differ[k];
    const uint64_t apart = PlacesApart(x87[k], quad[k]);
    found->apartMore += apart >= 2;
    found->mostApart = std::max(found->mostApart, apart);
    const bool sine = k == 0;
    const uint64_t before = found->changed[k];
    for (const RadiusRun& run : radii)
      Candidates(x87[k], quad[k], run.e, run.mLo, run.mHi, [&](float r) {
        ++found->candidates;
        const float ours = Stored(r, x87[k]), theirs = Stored(r, quad[k]);
        if (ours == theirs) return;
        ++found->changed[k];
        // The frame's long way gives the x87's single, and its double path leaves it open: it
        // settles only products that both values round alike.
        const SinCosPair near = SinCosNear(angle);
        bool decided = false;
        SingleProduct(r, sine ? near.sine : near.cosine, &decided);
        const bool fault =
            ExtendedProduct(r, angle, sine) != ours || (std::fabs(angle) <= kSineReach && decided);
        found->faults += fault;
        if (example->empty() || fault) {
          char line[200];
          std::snprintf(line, sizeof line, "r %a x %s %a: %a (x87) %a (binary128)%s", double(r),
                        sine ? "sin" : "cos", double(angle), double(ours), double(theirs),
                        fault ? ": THE FRAME DISAGREES" : "");
          *example = line;
        }
      });
    found->valuesChanged += found->changed[k] != before;
  }
}

int SinePlatforms(const PlatformOptions& options) {
  if (!SieveIsWhole()) return 1;
  const std::vector<RadiusRun> radii = RadiusRuns(options.radiusFrom, options.radiusTo);
  const uint64_t radiusCount =
      std::bit_cast<uint32_t>(options.radiusTo) - std::bit_cast<uint32_t>(options.radiusFrom) + 1;

  // The angles as runs of one binade each, cut into chunks.
  struct Chunk {
    uint32_t first, count, step;
    int binade;
  };
  std::vector<Chunk> chunks;
  std::vector<int> exponents;
  const uint32_t from = std::bit_cast<uint32_t>(options.from),
                 to = std::bit_cast<uint32_t>(options.to);
  for (uint32_t bits = from; bits < to;) {
    const uint32_t field = bits >> 23;
    const uint32_t end = std::min(to, (field + 1) << 23);
    const int e = int(field) - 127;
    const uint32_t step = 1u << (e == 0 ? options.unitStepBits : options.stepBits);
    exponents.push_back(e);
    constexpr uint32_t kChunk = 1 << 14;
    for (uint32_t first = bits; first < end; first += kChunk * step)
      chunks.push_back({first, std::min(kChunk, (end - first + step - 1) / step), step,
                        int(exponents.size()) - 1});
    bits = end;
  }

  std::atomic<size_t> next{0};
  std::vector<std::vector<PlatformBinade>> found(options.threads,
                                                 std::vector<PlatformBinade>(exponents.size()));
  std::vector<std::string> examples(options.threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < options.threads; ++t)
    workers.emplace_back([&, t] {
      for (size_t c; (c = next.fetch_add(1)) < chunks.size();) {
        const Chunk& chunk = chunks[c];
        for (uint32_t i = 0; i < chunk.count; ++i)
          PlatformAngle(std::bit_cast<float>(chunk.first + i * chunk.step), radii,
                        &found[t][chunk.binade], &examples[t]);
      }
    });
  for (std::thread& worker : workers) worker.join();

  std::printf(
      "sine-platforms: sincosl (x87, x86's) against sincosq rounded once to 64 bits (arm64's);\n"
      "  products float(Ext(r) x value) over every single radius r in [%a, %a] (%llu radii)\n",
      double(options.radiusFrom), double(options.radiusTo),
      static_cast<unsigned long long>(radiusCount));
  std::printf("%-14s %10s %8s %8s %8s %7s %6s  %14s %8s %7s %9s\n", "angles in", "sampled",
              "sine %", "cos %", "either %", ">=2 lp", "most", "products", "changed", "values",
              "sieved");
  PlatformBinade all;
  const auto row = [&](const char* name, const PlatformBinade& b) {
    const double n = double(std::max<uint64_t>(b.angles, 1));
    std::printf("%-14s %10llu %8.3f %8.3f %8.3f %7llu %6llu  %14.4g %8llu %7llu %9llu\n", name,
                static_cast<unsigned long long>(b.angles), 100 * double(b.differ[0]) / n,
                100 * double(b.differ[1]) / n, 100 * double(b.either) / n,
                static_cast<unsigned long long>(b.apartMore),
                static_cast<unsigned long long>(b.mostApart), 2 * double(b.angles) * radiusCount,
                static_cast<unsigned long long>(b.changed[0] + b.changed[1]),
                static_cast<unsigned long long>(b.valuesChanged),
                static_cast<unsigned long long>(b.candidates));
  };
  for (size_t i = 0; i < exponents.size(); ++i) {
    PlatformBinade binade;
    for (unsigned t = 0; t < options.threads; ++t) binade.Add(found[t][i]);
    all.Add(binade);
    char name[32];
    std::snprintf(name, sizeof name, "[2^%d, 2^%d)", exponents[i], exponents[i] + 1);
    row(name, binade);
  }
  row("all", all);
  const uint64_t values = all.differ[0] + all.differ[1];
  const uint64_t changed = all.changed[0] + all.changed[1];
  std::printf(
      "sine-platforms: %llu of %llu values differ (%.3f %%), by one last place but %llu; "
      "%llu of their %.4g products store another single (%.3g a product; %llu values), %llu of "
      "the %.4g products of the sampled angles (%.3g)\n",
      static_cast<unsigned long long>(values), static_cast<unsigned long long>(2 * all.angles),
      100 * double(values) / double(std::max<uint64_t>(2 * all.angles, 1)),
      static_cast<unsigned long long>(all.apartMore), static_cast<unsigned long long>(changed),
      double(values) * radiusCount, double(changed) / std::max(1.0, double(values) * radiusCount),
      static_cast<unsigned long long>(all.valuesChanged), static_cast<unsigned long long>(changed),
      2 * double(all.angles) * radiusCount,
      double(changed) / std::max(1.0, 2 * double(all.angles) * radiusCount));
  for (const std::string& example : examples)
    if (!example.empty()) std::printf("  for one: %s\n", example.c_str());
  if (all.faults != 0) {
    std::printf("sine-platforms: %llu products the frame works out otherwise\n",
                static_cast<unsigned long long>(all.faults));
    return 1;
  }
  return 0;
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
