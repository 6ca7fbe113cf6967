// SoftExt against the x87 where the compiler has it: every operation on every pair of a table of
// special and boundary values, and on a hundred thousand random pairs each (the larger sweep is
// helix16-checks soft-extended). Where there is no x87 only the compile-time values and the
// platform-free parts are checked, and with binary128 (arm64) the conversions through it.
#include "arithmetic/soft_extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arithmetic/extended.h"
#include "soft_extended_sweep.h"

namespace helix16 {
namespace {

constexpr uint64_t kTop = uint64_t(1) << 63;

// The values the tests start from: zeros, the ends of the subnormals and of the normals, one,
// infinities, NaNs of both kinds, and values on and beside the rounding boundaries of the
// conversions to double and single (ties, overflow, underflow) and of whole numbers.
[[maybe_unused]] std::vector<SoftExt> SpecialValues() {
  const SoftExt positive[] = {
      SoftExt::FromBits(0, 0),                                     // 0
      SoftExt::FromBits(0, 1),                                     // smallest subnormal
      SoftExt::FromBits(0, kTop - 1),                              // largest subnormal
      SoftExt::FromBits(1, kTop),                                  // smallest normal
      SoftExt::FromBits(1, kTop | 1),                              //
      SoftExt::FromBits(16383, kTop),                              // 1
      SoftExt::FromBits(16383, kTop | 1),                          // 1 + 2^-63
      SoftExt::FromBits(16382, ~uint64_t(0)),                      // 1 - 2^-64
      SoftExt::FromBits(16382, kTop),                              // 0.5
      SoftExt::FromBits(16384, 0xC000000000000000),                // 3
      SoftExt::FromBits(16383 + 63, ~uint64_t(0)),                 // 2^64 - 1
      SoftExt::FromBits(0x7FFE, ~uint64_t(0)),                     // largest finite
      SoftExt::Infinity(false),                                    //
      SoftExt::FromBits(16383, kTop | uint64_t(1) << 39),          // 1 + 2^-24: single tie
      SoftExt::FromBits(16383, kTop | uint64_t(1) << 39 | 1),      // just above it
      SoftExt::FromBits(16383, kTop | uint64_t(3) << 39),          // odd single tie
      SoftExt::FromBits(16383, kTop | uint64_t(1) << 10),          // 1 + 2^-53: double tie
      SoftExt::FromBits(16383, kTop | uint64_t(3) << 10),          // odd double tie
      SoftExt::FromBits(16383, kTop | ((uint64_t(1) << 10) - 1)),  // just below a double tie
      SoftExt::FromBits(16383 + 1023, ~uint64_t(0) << 10),         // double's max + half a place
      SoftExt::FromBits(16383 + 1023, (~uint64_t(0) << 10) - 1),   // just below
      SoftExt::FromBits(16383 + 127, ~uint64_t(0) << 39),          // single's max + half a place
      SoftExt::FromBits(16383 - 1075, kTop),                       // half the least double
      SoftExt::FromBits(16383 - 1075, kTop | 1),                   //
      SoftExt::FromBits(16383 - 1023, 0xFFFFFFFFFFFFFC00),         // largest double subnormal
      SoftExt::FromBits(16383 - 1023, 0xFFFFFFFFFFFFFE00),         // rounds up to normal
      SoftExt::FromBits(16383 - 150, kTop),                        // half the least single
      SoftExt::FromBits(16383 - 127, ~uint64_t(0) << 40),          // rounds up to normal single
      SoftExt::FromBits(16383 + 62, ~uint64_t(0)),                 // 2^63 - 0.5
      SoftExt::FromBits(16383 + 31, kTop | 1 << 0),                // 2^31 and a little
  };
  std::vector<SoftExt> values;
  for (SoftExt v : positive) {
    values.push_back(v);
    values.push_back(-v);
  }
  values.push_back(std::numeric_limits<SoftExt>::quiet_NaN());
  values.push_back(SoftExt::DefaultNaN());
  values.push_back(SoftExt::FromBits(0x7FFF, 0xC000000000000001));  // quiet, larger
  values.push_back(SoftExt::FromBits(0xFFFF, 0xC000000000000001));  // its negative
  values.push_back(SoftExt::FromBits(0x7FFF, kTop | 5));            // signalling
  values.push_back(SoftExt::FromBits(0xFFFF, kTop | 5));
  values.push_back(SoftExt::FromBits(0x7FFF, kTop | 1));
  return values;
}

#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384

using soft_sweep::Difference;
using soft_sweep::Hard;
using soft_sweep::Operation;
using soft_sweep::Soft;

class SoftExtAgainstTheX87 : public testing::TestWithParam<Operation> {};

TEST_P(SoftExtAgainstTheX87, OnEveryPairOfSpecialValues) {
  const Operation operation = GetParam();
  const std::vector<SoftExt> values = SpecialValues();
  for (SoftExt a : values)
    for (SoftExt b : values) {
      const std::string difference = Difference(operation, a, b);
      ASSERT_TRUE(difference.empty()) << difference;
    }
}

TEST_P(SoftExtAgainstTheX87, OnRandomPairs) {
  const Operation operation = GetParam();
  soft_sweep::Operands operands(20270104 + uint64_t(operation));
  for (int i = 0; i < 100000; ++i) {
    const auto [a, b] = operands.Next(operation);
    const std::string difference = Difference(operation, a, b);
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, SoftExtAgainstTheX87,
                         testing::ValuesIn(soft_sweep::kOperations),
                         [](const testing::TestParamInfo<Operation>& info) {
                           return std::string(soft_sweep::Word(info.param));
                         });

// The conversions from double and single on their special values: signalling NaNs made quiet,
// subnormals normalised.
TEST(SoftExt, WidensDoublesAndSinglesAsTheX87) {
  const double doubles[] = {0.0,
                            -0.0,
                            0x1p-1074,
                            -0x1p-1074,
                            0x0.fffffffffffffp-1022,
                            0x1p-1022,
                            1.0,
                            -1.5,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::signaling_NaN()};
  for (double d : doubles) EXPECT_TRUE(soft_sweep::Same(SoftExt(d), (long double)d)) << d;
  const float singles[] = {0.0f,
                           -0.0f,
                           0x1p-149f,
                           0x0.fffffep-126f,
                           0x1p-126f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::signaling_NaN()};
  for (float f : singles) EXPECT_TRUE(soft_sweep::Same(SoftExt(f), (long double)f)) << f;
  const int64_t integers[] = {0,         1,         -1,        INT32_MIN,
                              INT32_MAX, INT64_MIN, INT64_MAX, 0x7FFFFFFFFFFFFC00};
  for (int64_t n : integers) EXPECT_TRUE(soft_sweep::Same(SoftExt(n), (long double)n)) << n;
  EXPECT_TRUE(soft_sweep::Same(SoftExt(0xFFFFFFFFu), (long double)0xFFFFFFFFu));
  EXPECT_TRUE(soft_sweep::Same(SoftExt(~0ull), (long double)~0ull));
}

// Out of range, and for NaN, the signed conversions give the least value, as the x87's store.
TEST(SoftExt, GivesTheLeastIntegerOutOfRange) {
  const SoftExt values[] = {SoftExt(0x1p31),  SoftExt(-0x1p31 - 1),     SoftExt(0x1p63),
                            SoftExt(-0x1p64), SoftExt::Infinity(false), SoftExt::DefaultNaN()};
  for (SoftExt v : values) {
    EXPECT_EQ(int(v), INT32_MIN) << soft_sweep::Text(v);
    if (!(v.Fabs() < SoftExt(0x1p63))) {
      EXPECT_EQ((long long)(v), INT64_MIN) << soft_sweep::Text(v);
    }
  }
  EXPECT_EQ(int(SoftExt(-0x1p31)), INT32_MIN);
  EXPECT_EQ(int(SoftExt(0x1p31) - SoftExt(0.5)), INT32_MAX);
  EXPECT_EQ((long long)(SoftExt(-0x1p63)), INT64_MIN);
}

TEST(SoftExt, LimitsAreTheHardwareOnes) {
  using Limits = std::numeric_limits<SoftExt>;
  using Hardware = std::numeric_limits<long double>;
  EXPECT_TRUE(soft_sweep::Same(Limits::min(), Hardware::min()));
  EXPECT_TRUE(soft_sweep::Same(Limits::max(), Hardware::max()));
  EXPECT_TRUE(soft_sweep::Same(Limits::lowest(), Hardware::lowest()));
  EXPECT_TRUE(soft_sweep::Same(Limits::epsilon(), Hardware::epsilon()));
  EXPECT_TRUE(soft_sweep::Same(Limits::denorm_min(), Hardware::denorm_min()));
  EXPECT_TRUE(soft_sweep::Same(Limits::infinity(), Hardware::infinity()));
  EXPECT_TRUE(soft_sweep::Same(Limits::quiet_NaN(), Hardware::quiet_NaN()));
  EXPECT_TRUE(soft_sweep::Same(Limits::signaling_NaN(), Hardware::signaling_NaN()));
  EXPECT_EQ(Limits::digits, Hardware::digits);
  EXPECT_EQ(Limits::min_exponent, Hardware::min_exponent);
  EXPECT_EQ(Limits::max_exponent, Hardware::max_exponent);
}

// The long double conversions (exact with the x87), and the system's own constants in the
// software type against their hardware forms.
TEST(SoftExt, ConvertsToAndFromTheHardwareType) {
  for (SoftExt v : SpecialValues()) {
    if (v.IsNaN()) continue;  // their significands are not kept through long double arithmetic
    EXPECT_TRUE(soft_sweep::Same(v, static_cast<long double>(v))) << soft_sweep::Text(v);
    EXPECT_TRUE(soft_sweep::Same(SoftExt(Hard(v)), Hard(v))) << soft_sweep::Text(v);
  }
  EXPECT_TRUE(SoftExt(std::numeric_limits<long double>::quiet_NaN()).IsNaN());
  EXPECT_TRUE(soft_sweep::Same(SoftExt::FromBits(0x4001, 0xC90FDAA22168C235),
                               2 * 3.14159265358979323846264338327950288L));
  EXPECT_TRUE(soft_sweep::Same(SoftExt(Ext(3.0) / 50), (long double)3.0 / 50));
}

// The x87's sine and cosine, reached through long double.
TEST(SoftExt, SineAndCosineAreTheHardwareOnes) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 1000; ++i) {
    const float angle = std::ldexp(float(random() % 0x1000000), int(random() % 40) - 30);
    long double s, c;
    sincosl(angle, &s, &c);
    Ext softSine, softCosine;
    ext::sincos(Ext(angle), &softSine, &softCosine);
    ASSERT_TRUE(soft_sweep::Same(SoftExt(static_cast<long double>(softSine)), s)) << angle;
    ASSERT_TRUE(soft_sweep::Same(SoftExt(static_cast<long double>(softCosine)), c)) << angle;
  }
}

#endif

// The two halves' arithmetic, used where the compiler has no 128-bit integer, against the
// compiler's own where it has one.
#if defined(__SIZEOF_INT128__)
TEST(SoftExtHalves, AgreeWithTheCompilersWideIntegers) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t a = random() >> (random() % 64), b = random() >> (random() % 64);
    const soft::U128 product = soft::Product(a, b);
    const soft::Halves halves = soft::Halves::Product(a, b);
    ASSERT_EQ(soft::High(halves), soft::High(product)) << a << " x " << b;
    ASSERT_EQ(soft::Low(halves), soft::Low(product)) << a << " x " << b;
    const uint64_t d = random() | 1;
    const uint64_t high = random() % d, low = random();
    uint64_t r1 = 0, r2 = 0;
    const uint64_t q1 = soft::Quotient(soft::Wide(high, low), d, &r1);
    const uint64_t q2 = soft::Halves::Quotient(soft::Halves(high, low), d, &r2);
    ASSERT_EQ(q1, q2);
    ASSERT_EQ(r1, r2);
    const int n = int(random() % 128);
    const soft::U128 wide = soft::Wide(a, b);
    const soft::Halves pair(a, b);
    ASSERT_EQ(soft::High(pair << n), soft::High(wide << n)) << n;
    ASSERT_EQ(soft::Low(pair << n), soft::Low(wide << n)) << n;
    ASSERT_EQ(soft::High(pair >> n), soft::High(wide >> n)) << n;
    ASSERT_EQ(soft::Low(pair >> n), soft::Low(wide >> n)) << n;
    const soft::Halves other(high, low);
    ASSERT_EQ(soft::Low(pair - other), soft::Low(wide - soft::Wide(high, low)));
    ASSERT_EQ(soft::High(pair - other), soft::High(wide - soft::Wide(high, low)));
    ASSERT_EQ(soft::High(pair + other), soft::High(wide + soft::Wide(high, low)));
  }
}
#endif

// The compile-time constants: worked out by the compiler as at run time.
static_assert(SoftExt(1) + SoftExt(2) == SoftExt(3));
static_assert(SoftExt(1) / SoftExt(3) * SoftExt(3) == SoftExt(1));
static_assert(double(SoftExt(0.1)) == 0.1);
static_assert(float(SoftExt(1) / SoftExt(3)) == 1.0f / 3);
static_assert(SoftExt(2.5).Rint() == SoftExt(2) && SoftExt(-2.5).Floor() == SoftExt(-3));
static_assert((long long)(SoftExt(-7.9)) == -7);
#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
static_assert(SoftExt(0x1p-16445L) == std::numeric_limits<SoftExt>::denorm_min());
static_assert(SoftExt(2 * 3.14159265358979323846264338327950288L) ==
              SoftExt::FromBits(0x4001, 0xC90FDAA22168C235));
#endif

#if __LDBL_MANT_DIG__ == 113 && __LDBL_MAX_EXP__ == 16384
// Where long double is binary128 (arm64), the library's sines come through it: it holds every
// extended value exactly, so the conversions go there and back unchanged, and from it they round
// once to 64 bits, to nearest with ties to even.
bool SameBits(SoftExt a, SoftExt b) {
  return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

TEST(SoftExt, GoesThroughBinary128Unchanged) {
  for (SoftExt v : SpecialValues()) {
    if (v.IsNaN()) continue;  // binary128 keeps no x87 NaN payload
    EXPECT_TRUE(SameBits(SoftExt(static_cast<long double>(v)), v)) << v;
  }
  EXPECT_EQ(static_cast<long double>(SoftExt::FromBits(0, 1)), 0x1p-16445L);
  EXPECT_EQ(static_cast<long double>(SoftExt::FromBits(0x4001, 0xC90FDAA22168C235)),
            0xC90FDAA22168C235p-61L);
}

TEST(SoftExt, RoundsBinary128OnceToNearestEven) {
  const long double place = 0x1p-63L, least = 0x1p-112L;  // 1's last place in each format
  struct Case {
    const char* what;
    long double value;
    SoftExt expected;
  } cases[] = {
      {"1 + half a place: tie, to even", 1 + place / 2, SoftExt::FromBits(16383, kTop)},
      {"just above it", 1 + place / 2 + least, SoftExt::FromBits(16383, kTop | 1)},
      {"just below it", 1 + place / 2 - least, SoftExt::FromBits(16383, kTop)},
      {"1 + 1.5 places: tie, to even", 1 + 3 * place / 2, SoftExt::FromBits(16383, kTop | 2)},
      {"-(1 + 1.5 places)", -(1 + 3 * place / 2), SoftExt::FromBits(0x8000 | 16383, kTop | 2)},
      {"2 - a quarter place: up to 2", 2 - place / 4, SoftExt::FromBits(16384, kTop)},
      {"half the least subnormal: tie, to 0", 0x1p-16446L, SoftExt::FromBits(0, 0)},
      {"above it: the least subnormal", 0x1p-16446L + 0x1p-16490L, SoftExt::FromBits(0, 1)},
      {"1.5 least subnormals: tie, to 2", 0x3p-16446L, SoftExt::FromBits(0, 2)},
      {"binary128's largest: past the last tie, to infinity",
       std::numeric_limits<long double>::max(), SoftExt::Infinity(false)},
      {"the largest finite", 0xFFFFFFFFFFFFFFFFp-63L * 0x1p16383L,
       SoftExt::FromBits(0x7FFE, ~uint64_t(0))},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(SameBits(SoftExt(c.value), c.expected)) << c.what << ": " << SoftExt(c.value);
}
#endif

TEST(SoftExt, KeepsTheSignOfZeros) {
  const SoftExt zero = SoftExt(0.0), negativeZero = SoftExt(-0.0);
  struct Case {
    const char* what;
    SoftExt value;
    bool negative;
  } cases[] = {
      {"-0 + -0", negativeZero + negativeZero, true}, {"-0 + 0", negativeZero + zero, false},
      {"1 - 1", SoftExt(1) - SoftExt(1), false},      {"-1 + 1", SoftExt(-1) + SoftExt(1), false},
      {"-0 x 5", negativeZero * SoftExt(5), true},    {"0 / -5", zero / SoftExt(-5), true},
      {"rint -0.4", SoftExt(-0.4).Rint(), true},      {"trunc -0.9", SoftExt(-0.9).Trunc(), true},
      {"floor 0.9", SoftExt(0.9).Floor(), false},     {"-(0)", -zero, true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.value == zero) << c.what;
    EXPECT_EQ(c.value.SignBit(), c.negative) << c.what;
  }
}

}  // namespace
}  // namespace helix16
