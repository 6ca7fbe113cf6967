// The shared arithmetic's shortcuts against the plain extended expressions they stand for:
// rounding to an index, the floor, the floored quotients of the shade and the dot radius and the
// steps they are read from, the double sine and cosine, and the product of a single with one.
// Inputs are crafted where a shortcut could go wrong (whole and half values, the edges of its
// range, products sitting on a single's rounding boundary) and spread over all magnitudes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "animation/startup.h"
#include "arithmetic/extended.h"
#include "arithmetic/floored_quotient.h"
#include "arithmetic/sine.h"
#include "arithmetic/single_from_double.h"

namespace helix16 {
namespace {

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

float FromBits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool SameBits(float a, float b) {
  return Bits(a) == Bits(b);
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(Ext a, Ext b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits of the x87 format
}

// Singles spread over every magnitude and both signs: random bit patterns, NaNs left out.
std::vector<float> AnySingles(int n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> values;
  while (static_cast<int>(values.size()) < n) {
    const float v = FromBits(static_cast<uint32_t>(random()));
    if (!std::isnan(v)) values.push_back(v);
  }
  return values;
}

// v and its neighbours, `steps` singles to either side.
std::vector<float> Around(float v, int steps) {
  std::vector<float> values{v};
  float below = v, above = v;
  for (int k = 0; k < steps; ++k) {
    below = std::nextafter(below, -std::numeric_limits<float>::infinity());
    above = std::nextafter(above, std::numeric_limits<float>::infinity());
    values.push_back(below);
    values.push_back(above);
  }
  return values;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RoundedIndex, RoundsToNearestTiesToEven) {
  struct Case {
    float value;
    int index;
  } cases[] = {
      {0.5f, 0},      {1.5f, 2},        {2.5f, 2},         {-0.5f, 0},          {-1.5f, -2},
      {-2.5f, -2},    {0.49999997f, 0}, {0.50000006f, 1},  {9.2f, 9},           {1.2f, 1},
      {32767, 32767}, {-32768, -32768}, {32766.5f, 32766}, {-32767.5f, -32768}, {-0.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedIndex(c.value), c.index) << c.value;
    EXPECT_EQ(RoundedIndex(Ext(c.value)), c.index) << c.value;
  }
  // Every half and a spread of other values within the range, against the library's rounding.
  std::vector<float> values;
  for (int k = -65536; k <= 65534; ++k) values.push_back(0.5f * k);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> within(-32768, 32767);
  for (int k = 0; k < 100000; ++k) values.push_back(within(random));
  for (float v : values) {
    const int expected = static_cast<int>(ext::rint(Ext(v)));
    ASSERT_EQ(RoundedIndex(v), expected) << v;
    ASSERT_EQ(RoundedIndex(Ext(v)), expected) << v;
  }
  // Extended values that are no single: the index of a fractional loop count, ties of sums.
  EXPECT_EQ(RoundedIndex(Ext(2) * 2.3f + 1), 6);
  EXPECT_EQ(RoundedIndex(Ext(0.5L) + Ext(0x1p-60L)), 1);
  EXPECT_EQ(RoundedIndex(Ext(2.5L) - Ext(0x1p-60L)), 2);
}

TEST(NearestSmallInt, RoundsAsTheIndexDoesAndGivesNoAttributeOutsideItsRange) {
  // Within 2^22: the library's rounding, ties to even.
  const float within[] = {
      0.5f,        1.5f,     2.5f,           -0.5f,           -1.5f,     -2.5f,     0.49999997f,
      0.50000006f, 9.2f,     -0.0f,          15.49f,          15.5f,     -32768.5f, 32767.5f,
      0x1p22f,     -0x1p22f, 0x1p22f - 0.5f, -0x1p22f + 0.5f, 0x1p-149f, -0x1p-149f};
  for (float v : within) EXPECT_EQ(NearestSmallInt(v), static_cast<int>(std::nearbyint(v))) << v;
  for (int k = -65536; k <= 65534; ++k)
    ASSERT_EQ(NearestSmallInt(0.5f * k), static_cast<int>(std::nearbyint(0.5f * k))) << k;
  // Beyond it: never an attribute 0..15.
  const float beyond[] = {kNaN,         -kNaN,           kInf,           -kInf,     0x1p22f + 1,
                          -0x1p22f - 1, 0x1p23f,         -0x1p23f,       0x1.8p23f, -0x1.8p23f,
                          0x1p24f,      -0x1p24f,        0x1p31f,        -0x1p31f,  0x1p127f,
                          -0x1p127f,    -0x1.8p23f + 15, -0x1.8p23f - 15};
  for (float v : beyond) {
    const int rounded = NearestSmallInt(v);
    EXPECT_TRUE(rounded < 0 || rounded > 15) << v << " gave " << rounded;
  }
}

TEST(Floor, AgreesWithTheLibraryFloorSignsIncluded) {
  const Ext values[] = {Ext(0.0L),
                        Ext(-0.0L),
                        Ext(0.25L),
                        Ext(-0.25L),
                        Ext(0.5L),
                        Ext(-0.5L),
                        Ext(0.75L),
                        Ext(-0.75L),
                        Ext(1),
                        Ext(-1),
                        Ext(1.5L),
                        Ext(-1.5L),
                        Ext(2.5L),
                        Ext(-2.5L),
                        Ext(0x1p62L),
                        Ext(-0x1p62L),
                        Ext(0x1p63L),
                        Ext(0x1p70L),
                        Ext(-0x1p70L),
                        Ext(1e-4000L),
                        Ext(-1e-4000L),
                        Ext(0x1p63L - 0.5L),
                        Ext(-(0x1p62L + 0.5L)),
                        std::numeric_limits<Ext>::infinity(),
                        -std::numeric_limits<Ext>::infinity()};
  for (Ext v : values) EXPECT_TRUE(SameBits(Floor(v), ext::floor(v))) << v;
  EXPECT_TRUE(ext::isnan(Floor(std::numeric_limits<Ext>::quiet_NaN())));
  std::mt19937 random(9);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  for (int k = 0; k < 200000; ++k) {
    const Ext v = Ext(wide(random)) / 7;
    ASSERT_TRUE(SameBits(Floor(v), ext::floor(v))) << v;
  }
}

// The floored quotients, against the extended expression as written.
template <int kAdd, int kDivisor, int kLess>
::testing::AssertionResult SameFlooredQuotient(float v) {
  const float expected = float(ext::floor((Ext(v) + kAdd) / kDivisor) - kLess);
  const float got = FlooredQuotient<kAdd, kDivisor, kLess>(v);
  if (SameBits(got, expected) || (std::isnan(got) && std::isnan(expected)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "floor((" << v << " + " << kAdd << ") / " << kDivisor << ") - " << kLess << ": " << got
         << " instead of " << expected;
}

// Inputs for a floored quotient: every value where the floor steps, k x kDivisor - kAdd, with
// its neighbours, the edges of the double shortcut's range, tiny, huge and special values, and
// spreads over every magnitude and over the depths.
template <int kAdd, int kDivisor>
std::vector<float> QuotientInputs() {
  std::vector<float> values;
  for (int k = -12; k <= 12; ++k)
    for (float v : Around(float(k * kDivisor - kAdd), 64)) values.push_back(v);
  for (float edge : {0x1p-20f, -0x1p-20f, 0x1p20f, -0x1p20f})
    for (float v : Around(edge, 8)) values.push_back(v);
  // Below 2^-20 the extended sum rounds: a tiny negative depth floors like zero there.
  for (float v : {0.0f, -0.0f, -1e-30f, 1e-30f, -0x1p-21f, -0x1p-40f, -0x1p-149f, 0x1p-149f,
                  -0x1p-126f, 3e38f, -3e38f, kInf, -kInf, kNaN})
    values.push_back(v);
  for (float v : AnySingles(300000, 11)) values.push_back(v);
  std::mt19937 random(13);
  std::uniform_real_distribution<float> depths(-40, 40);
  for (int k = 0; k < 300000; ++k) values.push_back(depths(random));
  return values;
}

TEST(FlooredQuotient, AgreesWithTheExtendedExpression) {
  for (float v : QuotientInputs<10, 5>()) ASSERT_TRUE((SameFlooredQuotient<10, 5, 1>(v)));
  for (float v : QuotientInputs<20, 10>()) ASSERT_TRUE((SameFlooredQuotient<20, 10, 0>(v)));
}

// The dot radius from the steps (0 to 4) and the shade held to 0..3 with its two tests, against
// the expression and the tests made on it.
template <int kAdd, int kDivisor, int kLess>
std::vector<float> StepInputs() {
  std::vector<float> values = QuotientInputs<kAdd, kDivisor>();
  for (int k = -2; k <= 6; ++k)
    for (float v : Around(QuotientSteps<kAdd, kDivisor, kLess>::Least(k), 4)) values.push_back(v);
  return values;
}

TEST(QuotientSteps, GiveTheFlooredQuotientAndItsTests) {
  for (float v : StepInputs<20, 10, 0>()) {
    const float expected = float(ext::floor((Ext(v) + 20) / 10));
    bool inside;
    const float got = SteppedQuotient<20, 10, 0, 0, 4>(v, &inside);
    if (inside) {
      ASSERT_TRUE(SameBits(got, expected)) << v;
    } else {
      ASSERT_TRUE(std::isnan(v) || expected < 0 || expected > 4) << "refused " << v;
    }
  }
  for (float v : StepInputs<10, 5, 1>()) {
    float shade = float(ext::floor((Ext(v) + 10) / 5) - 1);
    const bool low = shade <= 0;
    if (low) shade = 0;
    const bool high = shade >= 3;
    if (high) shade = 3;
    bool heldLow, heldHigh;
    const float held = HeldQuotient<10, 5, 1, 0, 3>(v, &heldLow, &heldHigh);
    ASSERT_TRUE(SameBits(held, shade) || (std::isnan(held) && std::isnan(shade))) << v;
    ASSERT_EQ(heldLow, low) << v;
    ASSERT_EQ(heldHigh, high) << v;
  }
}

TEST(FlooredQuotient, ATinyNegativeDepthIsShadedAsExtendedArithmeticHasIt) {
  // (-1e-30 + 10) rounds to 10 in extended: the shade is that of depth 0, not of a depth below.
  EXPECT_EQ((FlooredQuotient<10, 5, 1>(-1e-30f)), 1);
  EXPECT_EQ((FlooredQuotient<20, 10, 0>(-1e-30f)), 2);
  EXPECT_EQ((FlooredQuotient<10, 5, 1>(-0x1p-19f)), 0);  // here the sum is exact
}

// The double sine and cosine that the products take on trust lie within kSineError of the
// extended ones: angles over the whole range the frame step holds, the angles the groups share
// frame after frame, and the singles nearest the zeros of the sine and the cosine, where the
// reduction of the angle is hardest. (The checks tool goes over every single.)
TEST(SinCosNear, LiesWithinTheBoundOfTheExtendedValues) {
  std::vector<float> angles;
  std::mt19937 random(17);
  std::uniform_real_distribution<float> frameAngles(0, 65536);
  for (int k = 0; k < 100000; ++k) angles.push_back(frameAngles(random));
  for (float a = 0.17452778f; a < 4000; a = float(Ext(a) + Ext(kProgramPi) / 50))
    angles.push_back(a);
  for (int k = 1; k < 41722; k += 3)  // k pi / 2 up to 2^16
    for (float a : Around(float(k * 1.5707963267948966192L), 2)) angles.push_back(a);
  for (float a : {0.0f, -0.0f, 1e-30f, 0x1p-126f, 65536.0f}) angles.push_back(a);
  for (float a : angles) {
    Ext sine, cosine;
    ext::sincos(Ext(a), &sine, &cosine);
    const SinCosPair pair = SinCosNear(a);
    for (const auto& [exact, near] : {std::pair{sine, pair.sine}, std::pair{cosine, pair.cosine}}) {
      if (exact == 0) {
        ASSERT_TRUE(near == 0 && std::signbit(near) == ext::signbit(exact)) << a;
        continue;
      }
      ASSERT_LE(double(ext::fabs((near - exact) / exact)), kSineError) << "angle " << a;
    }
  }
}

// The work is odd in the angle: a negative angle gives the negated sine and the same cosine, so
// the check of the positive angles covers the negative ones.
TEST(SinCosNear, NegativeAnglesMirrorThePositiveOnes) {
  std::vector<float> angles = AnySingles(200000, 37);
  for (int k = 1; k < 41722; k += 7)
    for (float a : Around(float(k * 1.5707963267948966192L), 1)) angles.push_back(a);
  for (float a : angles) {
    if (!(std::fabs(a) <= kSineReach)) continue;
    const SinCosPair up = SinCosNear(a), down = SinCosNear(-a);
    ASSERT_TRUE(SameBits(down.sine, -up.sine)) << a;
    ASSERT_TRUE(SameBits(down.cosine, up.cosine)) << a;
  }
}

// float(Ext(r) * t) for the sine or cosine t of an angle, as sincosl gives it.
float ExactProduct(float r, float angle, bool sine) {
  Ext s, c;
  ext::sincos(Ext(angle), &s, &c);
  return float(Ext(r) * (sine ? s : c));
}

// The product as the frame finds it: the double path when the angle is within reach and the
// product decided, the long way otherwise.
float ProductOf(float r, float angle, bool sine) {
  if (!(std::fabs(angle) <= kSineReach)) return ExtendedProduct(r, angle, sine);
  const SinCosPair pair = SinCosNear(angle);
  bool decided;
  const float product = SingleProduct(r, sine ? pair.sine : pair.cosine, &decided);
  return decided ? product : ExtendedProduct(r, angle, sine);
}

TEST(SingleProduct, DecidesProductsOnARoundingBoundaryInExtendedPrecision) {
  // Angles and radii whose product r sin a or r cos a lies so near halfway between two singles
  // that double cannot tell the side; for those marked, rounding the double product goes wrong.
  struct Case {
    uint32_t angle, radius;
    bool sine, doubleGoesWrong;
  } cases[] = {
      {0x455bf5d3u, 0x40fda586u, true, true},   {0x458b6c1fu, 0x40aede01u, true, true},
      {0x458c9de9u, 0x40baed3cu, true, true},   {0x45d0968fu, 0x40908e72u, false, true},
      {0x45e02e91u, 0x40939b0fu, true, true},   {0x45e89642u, 0x40b4f9d1u, false, true},
      {0x460303bbu, 0x40817b83u, true, true},   {0x460436ebu, 0x40f567f3u, true, true},
      {0x460d8a96u, 0x40b8f1bdu, true, true},   {0x460ebf2au, 0x408874bbu, false, true},
      {0x461477e2u, 0x40eb29d4u, false, true},  {0x461b137fu, 0x40ea45a5u, false, true},
      {0x461cde2du, 0x40e11dccu, false, true},  {0x4319c458u, 0x40e395c4u, false, false},
      {0x43ad23fbu, 0x40c6740eu, false, false}, {0x44a5d4fbu, 0x40bf9eaau, true, false},
      {0x457ed88bu, 0x40c826bcu, true, false},  {0x45a6785bu, 0x40ac08d1u, false, false},
  };
  for (const Case& c : cases) {
    const float angle = FromBits(c.angle), r = FromBits(c.radius);
    SCOPED_TRACE(::testing::Message() << "r " << r << ", angle " << angle);
    const SinCosPair pair = SinCosNear(angle);
    const float expected = ExactProduct(r, angle, c.sine);
    EXPECT_TRUE(SameBits(ProductOf(r, angle, c.sine), expected));
    if (c.doubleGoesWrong) {
      EXPECT_NE(float(double(r) * (c.sine ? pair.sine : pair.cosine)), expected)
          << "double would be right";
    }
    // Negated radii and the other scales of the same significand sit on boundaries too.
    for (float scaled : {-r, r * 0.25f, r * 2, -r * 0.5f})
      EXPECT_TRUE(SameBits(ProductOf(scaled, angle, c.sine), ExactProduct(scaled, angle, c.sine)));
  }
}

TEST(SingleProduct, AgreesWithTheExtendedProductEverywhere) {
  std::mt19937 random(19);
  std::uniform_real_distribution<float> radii(-20, 20), angles(0, 65536);
  const std::vector<float> any = AnySingles(20000, 23);
  for (int k = 0; k < 200000; ++k) {
    const float r = k % 10 == 0 ? any[k / 10 % any.size()] : radii(random);
    const float a = k % 7 == 0 ? any[k / 7 % any.size()] : angles(random);
    for (bool sine : {false, true}) {
      const float got = ProductOf(r, a, sine);
      const float expected = ExactProduct(r, a, sine);
      ASSERT_TRUE(SameBits(got, expected) || (std::isnan(got) && std::isnan(expected)))
          << r << " x " << (sine ? "sin " : "cos ") << a;
    }
  }
  // Zeros keep their signs: r = -0, and the sine of -0; an angle with no sine gives NaN.
  EXPECT_TRUE(std::signbit(ProductOf(-0.0f, 0.0f, false)));
  EXPECT_TRUE(std::signbit(ProductOf(2.0f, -0.0f, true)));
  EXPECT_FALSE(std::signbit(ProductOf(-2.0f, -0.0f, true)));
  EXPECT_TRUE(std::isnan(ProductOf(2.0f, kInf, true)));
}

TEST(SingleSum, AgreesWithTheExtendedSumRoundedToASingle) {
  const float kMax = std::numeric_limits<float>::max();
  const float kTiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    float a, b;
    const char* why;
  } cases[] = {
      {1, 0x1p-24f, "exactly half a last place: to even, down"},
      {1, 0x1.000002p-24f, "just over half: up"},
      {1 + 0x1p-23f, 0x1p-24f, "half a place from an odd one: to even, up"},
      {1, -0x1p-25f, "a quarter below: down to the neighbour's side"},
      {1, 0x1p-60f, "far below the last place"},
      {0x1p100f, 0x1.fffffep77f, "just under half a place, 23 binades down"},
      {-20, 0x1.8p-3f, "the radius bound and a step"},
      {30, -1e-7f, "the height bound and a tiny step"},
      {kMax, 0x1p103f, "past the range by half a place: infinity"},
      {kMax, 0x1.fffffep102f, "just under it: stays the largest"},
      {kTiny, -kTiny, "tiny ones cancelling: +0"},
      {0x1p-126f, -kTiny, "normal into subnormal"},
      {1, -1, "cancelling: +0"},
      {-0.0f, -0.0f, "two negative zeros stay negative"},
      {0.0f, -0.0f, "opposite zeros: +0"},
      {400, -1, "the particle count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(SameBits(SingleSum(c.a, c.b), float(Ext(c.a) + c.b)));
    EXPECT_TRUE(SameBits(SingleSum(c.b, c.a), float(Ext(c.b) + c.a)));
  }
  const std::vector<float> any = AnySingles(20000, 29);
  std::mt19937 random(31);
  std::uniform_real_distribution<float> values(-30, 30), steps(-1, 1);
  for (int k = 0; k < 200000; ++k) {
    const float a = k % 3 == 0 ? any[k % any.size()] : values(random);
    const float b = k % 5 == 0 ? any[(k / 5) % any.size()] : steps(random);
    const float expected = float(Ext(a) + b);
    if (std::isnan(expected)) continue;  // opposite infinities
    ASSERT_TRUE(SameBits(SingleSum(a, b), expected)) << a << " + " << b;
  }
}

// The first visit's index: the fourfold of the count, across the range and at its edges.
TEST(FourFold, AgreesWithTheExtendedProductRoundedToASingle) {
  const float kMax = std::numeric_limits<float>::max();
  std::vector<float> values = AnySingles(20000, 37);
  for (float v :
       {0.0f, -0.0f, 0.25f, 0.375f, 100.0f, kMax, kMax / 4, std::nextafter(kMax / 4, kMax),
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::infinity(), std::nanf("")})
    values.push_back(v), values.push_back(-v);
  for (float v : values) ASSERT_TRUE(SameBits(FourFold(v), float(4 * Ext(v)))) << v;
}

// The shade's sum: the colour group times 4 in single arithmetic, then SingleSum, against the
// extended expression float(Ext(group) * 4 + shade).
TEST(SingleSum, GroupTimesFourPlusShadeAgreesWithTheExtendedExpression) {
  const float kMax = std::numeric_limits<float>::max();
  const float kTiny = std::numeric_limits<float>::denorm_min();
  const float groups[] = {0,     1,        2,        3,    -0.0f, 1.5f, 0x1.fffffep-3f,
                          kTiny, kMax / 4, kMax / 2, kMax, -kMax, 1e30f};
  const float shades[] = {0, 1, 2, 3, -0.0f, 0x1p-24f};
  for (float g : groups)
    for (float shade : shades)
      EXPECT_TRUE(SameBits(SingleSum(g * 4, shade), float(Ext(g) * 4 + shade)))
          << g << " x 4 + " << shade;
}

// A counter moved on by 1: whole numbers up to where double stops counting, fractions, and the
// values that go the long way.
TEST(CountedUp, AgreesWithTheExtendedSumRoundedToADouble) {
  const double values[] = {0,          -0.0,          1,
                           2,          0x1p52 - 1,    0x1p52,
                           0x1p53 - 1, 0x1p53,        0x1p53 + 2,
                           0x1p62,     0x1p63 - 1024, 0x1p63,
                           0x1p64,     1.5,           0x1.0000000000001p0,
                           0.5,        0x1p-60,       -1,
                           -0x1p53,    1e300};
  for (double v : values) {
    const double expected = double(Ext(v) + 1);
    const double got = CountedUp(v);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << v;
  }
}

// Counts moved on by n at once: the same as n moves of one, for counts where the sum is taken
// at once (whole, up to 2^53 - n) and those that go one by one.
TEST(CountedUpBy, IsCountedUpRepeated) {
  const double values[] = {0,
                           -0.0,
                           1,
                           7,
                           0x1p53 - 1000,
                           0x1p53 - 999,
                           0x1p53 - 1,
                           0x1p53,
                           0x1p53 + 2,
                           0x1p63 - 1024,
                           1.5,
                           0.25,
                           -3,
                           -0x1p53,
                           1e300,
                           std::nan("")};
  const uint32_t counts[] = {0, 1, 2, 999, 1000, 1001};
  for (double v : values)
    for (uint32_t n : counts) {
      double expected = v;
      for (uint32_t k = 0; k < n; ++k) expected = CountedUp(expected);
      const double got = CountedUpBy(v, n);
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << v << " + " << n;
    }
}

}  // namespace
}  // namespace helix16
