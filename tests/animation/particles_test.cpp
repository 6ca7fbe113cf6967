// The initial layout: which entries each count fills and with what, to the bit, and the safe
// points between the writes. Expected values are literals worked out from the layout's rules in
// extended precision, or computed here from those rules in long double and rounded once.
#include "animation/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "animation/startup.h"
#include "animation/system_fixture.h"
#include "platform/events.h"

namespace helix16 {
namespace {

using testing::kProgramPi;

using InitParticlesTest = testing::SystemFixture;

constexpr float kC = 0.1f;  // the single nearest to 0.1

struct Entry {
  float radius, angle, height, radiusStep, heightStep, colorGroup;
};

Entry At(int p) {
  return {particles.radius[p],     particles.angle[p],      particles.height[p],
          particles.radiusStep[p], particles.heightStep[p], particles.colorGroup[p]};
}

void ExpectEntry(int p, const Entry& e) {
  SCOPED_TRACE(::testing::Message() << "entry " << p);
  EXPECT_EQ(particles.radius[p], e.radius);
  EXPECT_EQ(particles.angle[p], e.angle);
  EXPECT_EQ(particles.height[p], e.height);
  EXPECT_EQ(particles.radiusStep[p], e.radiusStep);
  EXPECT_EQ(particles.heightStep[p], e.heightStep);
  EXPECT_EQ(particles.colorGroup[p], e.colorGroup);
}

void ExpectZero(int p) {
  ExpectEntry(p, {0, 0, 0, 0, 0, 0});
}

bool HistoryAllZero() {
  for (const auto& slot : particles.history)
    for (const auto& component : slot)
      for (float v : component)
        if (v != 0) return false;
  return true;
}

// Member i of group g for a count, worked out from the rules: long double from the operands,
// one rounding to a single.
Entry FromRules(float g, float i, float count) {
  const long double s = (long double)g * count + i;
  return {float(((long double)g + 1) / 2), float((long double)i * kProgramPi / 18.0),
          float((long double)i / 4),       float((long double)i / 1000 + kC),
          float(s / 10000 + kC),           g};
}

TEST_F(InitParticlesTest, TheSingleConstant) {
  EXPECT_EQ(static_cast<double>(kC), 0.10000000149011612);
}

TEST_F(InitParticlesTest, CountOneGivesFourParticles) {
  pointsPerColor = 1;
  InitParticles();
  // 1 x pi / 18 = 0.17452777.. (pi being 3.1414999961853027); i / 1000 + c = 0.10100000149..;
  // p / 10000 + c for p = 1..4. Each is the single nearest to the extended result.
  const float angle1 = 0.17452777922153473f;
  const float step = 0.10100000351667404f;
  ExpectEntry(1, {0.5f, angle1, 0.25f, step, 0.10010000318288803f, 0});
  ExpectEntry(2, {1.0f, angle1, 0.25f, step, 0.10020000487565994f, 1});
  ExpectEntry(3, {1.5f, angle1, 0.25f, step, 0.10029999911785126f, 2});
  ExpectEntry(4, {2.0f, angle1, 0.25f, step, 0.10040000081062317f, 3});
  ExpectZero(0);
  ExpectZero(5);
  EXPECT_TRUE(HistoryAllZero());

  // The program's pi lies below pi, so the angle lies below the single nearest to pi / 18
  // (0.1745329201221466), by a few hundred units in the last place.
  EXPECT_LT(angle1, static_cast<float>(std::numbers::pi / 18));
  EXPECT_NEAR(angle1, std::numbers::pi / 18, 6e-6);
}

TEST_F(InitParticlesTest, FractionalCountRoundsIndicesTiesToEven) {
  pointsPerColor = 2.5f;
  InitParticles();
  // Sums g * 2.5 + i: 1, 2 | 3.5, 4.5 | 6, 7 | 8.5, 9.5 give 1, 2 | 4, 4 | 6, 7 | 8, 10.
  const float angle1 = 0.17452777922153473f, angle2 = 0.34905555844306946f;
  const float step1 = 0.10100000351667404f, step2 = float(2.0L / 1000 + kC);
  ExpectEntry(1, {0.5f, angle1, 0.25f, step1, float(1.0L / 10000 + kC), 0});
  ExpectEntry(2, {0.5f, angle2, 0.5f, step2, float(2.0L / 10000 + kC), 0});
  // Index 4 ends with g = 1, i = 2, and its heightStep from the unrounded 4.5:
  // 4.5 / 10000 + c = 0.10045000149.. becomes 0.10045000165700912.
  ExpectEntry(4, {1.0f, angle2, 0.5f, step2, 0.10045000165700912f, 1});
  ExpectEntry(6, {1.5f, angle1, 0.25f, step1, float(6.0L / 10000 + kC), 2});
  ExpectEntry(7, {1.5f, angle2, 0.5f, step2, float(7.0L / 10000 + kC), 2});
  ExpectEntry(8, {2.0f, angle1, 0.25f, step1, float(8.5L / 10000 + kC), 3});
  ExpectEntry(10, {2.0f, angle2, 0.5f, step2, float(9.5L / 10000 + kC), 3});
  for (int p : {0, 3, 5, 9, 11}) ExpectZero(p);
}

TEST_F(InitParticlesTest, CountsBelowOneLeaveTheStoreEmpty) {
  for (float count : {0.999f, 0.5f, 0.0f, -3.0f}) {
    SCOPED_TRACE(count);
    ClearParticles();
    pointsPerColor = count;
    InitParticles();
    for (int p = 0; p < kParticleEntries; ++p) ExpectZero(p);
    EXPECT_TRUE(HistoryAllZero());
  }
}

TEST_F(InitParticlesTest, WholeCountsFillFourHelices) {
  for (float count : {10.0f, 100.0f}) {
    SCOPED_TRACE(count);
    ClearParticles();
    pointsPerColor = count;
    InitParticles();
    const int n = static_cast<int>(count);
    for (int g = 0; g < 4; ++g)
      for (int i = 1; i <= n; ++i) ExpectEntry(g * n + i, FromRules(g, i, count));
    for (int p = 4 * n + 1; p < kParticleEntries; ++p) ExpectZero(p);
    ExpectZero(0);
    EXPECT_TRUE(HistoryAllZero());
  }
  // With 100 the last entry, 400, is g = 3, i = 100.
  ExpectEntry(400, {2.0f, float(100.0L * kProgramPi / 18), 25.0f, float(100.0L / 1000 + kC),
                    float(400.0L / 10000 + kC), 3});
}

TEST_F(InitParticlesTest, ExtendedArithmeticWithTheSingleConstantMatters) {
  // For whole counts double arithmetic rounded once agrees with the extended result, but
  // single arithmetic step by step does not, nor does the double 0.1 in place of the single.
  pointsPerColor = 100;
  InitParticles();
  for (int p = 1; p <= 400; ++p) {
    const double i = (p - 1) % 100 + 1;
    EXPECT_EQ(particles.radiusStep[p], float(i / 1000 + double(kC))) << p;
    EXPECT_EQ(particles.heightStep[p], float(p / 10000.0 + double(kC))) << p;
    EXPECT_EQ(particles.angle[p], float(i * kProgramPi / 18)) << p;
  }
  // i = 9: 0.109000001490.. rounds to 0.10900000482797623, while 9 / 1000 and the sum taken
  // in singles give 0.10899999737739563. i = 5 with 0.1 as a double: 0.1049999967217445 instead
  // of 0.10500000417232513.
  EXPECT_EQ(particles.radiusStep[9], 0.10900000482797623f);
  volatile float thousandth = 9.0f / 1000.0f;
  EXPECT_NE(particles.radiusStep[9], thousandth + kC);
  EXPECT_EQ(particles.radiusStep[5], 0.10500000417232513f);
  EXPECT_NE(particles.radiusStep[5], float(5.0L / 1000 + 0.1));
  // heightStep at p = 2: 0.10020000487565994, not 0.10019999742507935 from the double 0.1.
  EXPECT_EQ(particles.heightStep[2], 0.10020000487565994f);
  EXPECT_NE(particles.heightStep[2], float(2.0L / 10000 + 0.1));
}

TEST_F(InitParticlesTest, CountPastTheStoreWritesNothingOutsideIt) {
  // Refused at start; laid out anyway, the members past entry 400 are left out.
  pointsPerColor = 101;
  InitParticles();
  ExpectEntry(400, FromRules(3, 97, 101));  // 3 x 101 + 97
  ExpectZero(0);
  EXPECT_TRUE(HistoryAllZero());
}

// One safe point before each of the six writes of a member, in the order radius, angle, height,
// radiusStep, heightStep, colorGroup: seen from the safe points, the last member's entry (4,
// g = 3) gains one written value after each of its six.
std::vector<int> writtenAtSafePoint;

void CountWritten(void*) {
  const Entry e = At(4);
  int written = 0;
  for (float v : {e.radius, e.angle, e.height, e.radiusStep, e.heightStep, e.colorGroup})
    written += v != 0;
  writtenAtSafePoint.push_back(written);
}

TEST_F(InitParticlesTest, SafePointBeforeEachWrite) {
  writtenAtSafePoint.clear();
  pointsPerColor = 1;
  platform::events.SetSafePointHook(CountWritten, nullptr);
  InitParticles();
  platform::events.Reset();
  ASSERT_EQ(writtenAtSafePoint.size(), 24u);  // four members, six writes each
  EXPECT_EQ(std::vector<int>(writtenAtSafePoint.begin() + 18, writtenAtSafePoint.end()),
            (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(At(4).colorGroup, 3);
}

}  // namespace
}  // namespace helix16
