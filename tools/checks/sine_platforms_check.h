// helix16-checks sine-platforms: the angles and radii swept on threads, and the table of what
// each binade of angles found (sine_platforms.h has the sieve and the comparisons); for the
// checks tool's main.cpp alone.
#pragma once

#include "sine_platforms.h"

#ifdef HELIX16_SINE_PLATFORMS

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "arithmetic/extended.h"
#include "arithmetic/sine.h"
#include "arithmetic/single_from_double.h"

namespace helix16::checks {
namespace {

// Measures how often two computations of a sine or cosine disagree, and how often that reaches the
// single stored for radius x value. SinePlatforms first tests the sieve against brute force, then
// cuts the radii and angles into runs of one binade and lets worker threads claim chunks of
// angles. PlatformAngle compares the values at one angle and, where they differ, works out the
// radii that Candidates passes on. Workers add to tallies of their own, which ReportPlatforms
// merges after the join. A sieve mismatch or a frame fault fails the run; changed singles are only
// counted.
struct PlatformOptions {
  float from = 0x1p-8f, to = 0x1p17f;
  // Powers of two: one angle is taken every 2^stepBits singles, but every 2^unitStepBits in [1,
  // 2). By default that is every sixteenth single elsewhere and every one in [1, 2).
  int stepBits = 4, unitStepBits = 0;
  float radiusFrom = 0x1p-4f, radiusTo = 20;
  // hardware_concurrency may return 0, and half of 1 is 0 too, so the max keeps at least one
  // worker.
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
  // Radii whose stored single differs, indexed like differ: sine, then cosine.
  uint64_t changed[2] = {0, 0};
  uint64_t valuesChanged = 0;  // values with a radius that stores another single
  // Counted only among the changed radii: those where the frame misses the x87's single, or its
  // double path settles a product that the two values round differently.
  uint64_t faults = 0;

  void Add(const PlatformBinade& o) {
    angles += o.angles;
    for (int k = 0; k < 2; ++k) differ[k] += o.differ[k], changed[k] += o.changed[k];
    either += o.either;
    apartMore += o.apartMore;
    // The one field that is a maximum; the others are sums, so tallies can be merged in any order.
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
// Walks the bit patterns, which for positive singles rise with the values. Both ends must be
// positive and normal, as the leading bit 0x800000 is put into every significand. The default 2^-4
// to 20 gives nine runs, e from -4 to 4; the last has M from 0x800000 to 0xA00000, since 0xA00000
// x 2^-19 is 20.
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
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937_64 random(16);
  for (int i = 0; i < 200000; ++i) {
    // a < m and, after the swap, lo <= hi < m are what LeastInWindow requires. The limit may fall
    // short of m or run past it, so answers cut off by the limit are tried as well as windows that
    // no multiple reaches.
    const U128 m = 1 + random() % 600, a = random() % m;
    U128 lo = random() % m, hi = random() % m;
    if (lo > hi) std::swap(lo, hi);
    const U128 limit = random() % 1200;
    // kNone marks both "not found yet" in the plain search and "no such x" in the sieve's answer,
    // so the two results compare directly.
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
    // With e from frexp, 2^(e - 64) is the last place of s1. Taking its sign moves s2 away from
    // zero, so both keep one sign as Candidates requires. In the second pair 3 x 2^44 places are 3
    // x 2^-20, more than the 1.14 x 2^-20 that s1 lies below 1, so s2 lands above 1; that gap is
    // also wide enough to send every radius on unsieved.
    const long double s2 = s1 + std::copysign(std::ldexp(1.0L, e - 64), s1) * (long double)apart;
    uint64_t sieved = 0, every = 0;
    Candidates(s1, s2, 0, 0x800000, 0xFFFFFF,
               [&](float r) { sieved += Stored(r, s1) != Stored(r, s2); });
    for (uint32_t m = 0x800000; m <= 0xFFFFFF; ++m) {
      const float r = std::ldexp(float(m), -23);
      every += Stored(r, s1) != Stored(r, s2);
    }
    // Candidates passes no radius twice and none outside the range, so equal counts mean equal
    // sets. A pair that changes no radius would test nothing, hence every == 0 fails too.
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
  // A single converts exactly to long double and to binary128, so both sides start from the same
  // angle and differ only in the sine and cosine.
  sincosl(static_cast<long double>(angle), &x87[0], &x87[1]);
  QuadSinCos(angle, &quad[0], &quad[1]);
  found->either += x87[0] != quad[0] || x87[1] != quad[1];
  for (int k = 0; k < 2; ++k) {
    // Equal values store equal singles at every radius, so the sweep over the radii is needed only
    // for values that differ.
    if (x87[k] == quad[k]) continue;
    ++found->differ[k];
    const uint64_t apart = PlacesApart(x87[k], quad[k]);
    found->apartMore += apart >= 2;
    found->mostApart = std::max(found->mostApart, apart);
    const bool sine = k == 0;
    // changed[k] runs on over all angles of the binade; comparing with this start tells whether
    // this one value changed any radius.
    const uint64_t before = found->changed[k];
    for (const RadiusRun& run : radii)
      Candidates(x87[k], quad[k], run.e, run.mLo, run.mHi, [&](float r) {
        // The sieve may pass on radii that turn out alike, so candidates is at least the number
        // changed; only the two products worked out below decide.
        ++found->candidates;
        const float ours = Stored(r, x87[k]), theirs = Stored(r, quad[k]);
        if (ours == theirs) return;
        ++found->changed[k];
        // The frame's long way gives the x87's single, and its double path leaves it open: it
        // settles only products that both values round alike.
        const SinCosPair near = SinCosNear(angle);
        bool decided = false;
        SingleProduct(r, sine ? near.sine : near.cosine, &decided);
        // The double path is held to this only up to kSineReach; beyond it decided is ignored,
        // while ExtendedProduct must match the x87's single at any angle.
        const bool fault =
            ExtendedProduct(r, angle, sine) != ours || (std::fabs(angle) <= kSineReach && decided);
        found->faults += fault;
        // The first changed product is kept as the example, but a fault replaces whatever is
        // there, so a fault is never hidden behind an ordinary difference.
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

// The table of what each binade found, the totals, and an example; gives the totals.
PlatformBinade ReportPlatforms(const PlatformOptions& options, uint64_t radiusCount,
                               const std::vector<int>& exponents,
                               const std::vector<std::vector<PlatformBinade>>& found,
                               const std::vector<std::string>& examples) {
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
    // At least 1, so that a row without angles prints zeros instead of dividing by zero.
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
    // found is indexed by thread, then binade: a binade's chunks may have gone to several workers,
    // so its row is the sum over all of them.
    for (unsigned t = 0; t < options.threads; ++t) binade.Add(found[t][i]);
    all.Add(binade);
    char name[32];
    std::snprintf(name, sizeof name, "[2^%d, 2^%d)", exponents[i], exponents[i] + 1);
    row(name, binade);
  }
  row("all", all);
  // Each angle gives two values, a sine and a cosine, so the shares below are taken of 2 x angles.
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
  return all;
}

int SinePlatforms(const PlatformOptions& options) {
  if (!SieveIsWhole()) return 1;
  const std::vector<RadiusRun> radii = RadiusRuns(options.radiusFrom, options.radiusTo);
  // Neighbouring positive singles have neighbouring bit patterns, so the difference plus one
  // counts both ends: 69206017 radii for the default 2^-4 to 20.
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
  // Angles stop short of to, unlike the radii, which include their upper end. Sampling starts
  // afresh at the first single of each binade.
  for (uint32_t bits = from; bits < to;) {
    const uint32_t field = bits >> 23;
    const uint32_t end = std::min(to, (field + 1) << 23);
    const int e = int(field) - 127;
    const uint32_t step = 1u << (e == 0 ? options.unitStepBits : options.stepBits);
    exponents.push_back(e);
    constexpr uint32_t kChunk = 1 << 14;
    // The count rounds up so that a short tail is still sampled: 10 singles left at step 4 give
    // (10 + 3) / 4 = 3 angles, at offsets 0, 4 and 8. A full default binade of 2^23 singles at
    // step 16 makes 32 chunks. The exponent must already be pushed, as the chunk's binade is its
    // index.
    for (uint32_t first = bits; first < end; first += kChunk * step)
      chunks.push_back({first, std::min(kChunk, (end - first + step - 1) / step), step,
                        int(exponents.size()) - 1});
    bits = end;
  }

  // Hands each chunk to exactly one worker, whichever is free, since chunks cost unequal time.
  // Worker t writes only found[t] and examples[t], both sized before any thread starts, so no lock
  // is needed.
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
  // The tallies may be read only after every worker has joined.
  for (std::thread& worker : workers) worker.join();

  const PlatformBinade all = ReportPlatforms(options, radiusCount, exponents, found, examples);
  if (all.faults != 0) {
    std::printf("sine-platforms: %llu products the frame works out otherwise\n",
                static_cast<unsigned long long>(all.faults));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace helix16::checks

#endif
