// The fallback of the shortest round-trip texts (the WebAssembly build's, whose standard library
// writes no floating point) against std::to_chars, which it stands in for.
#include "platform/shortest_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace helix16::platform {
namespace {

// Turns the same float or double into text by two routes and compares the strings character for
// character, so a differing exponent form or digit count fails even if both texts read back to the
// same number. Hand-picked values come first, then repeatable sweeps over bit patterns that skip
// NaN, then powers of two. The last test calls the fallback directly, with a range too short for
// the text.
template <typename Real>
std::string Library(Real value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The returned pointer is taken as the end of the text, so no terminator is needed.
template <typename Real>
std::string Fallback(Real value) {
  char buffer[400];
  return std::string(buffer, ShortestCharsByPrintf(buffer, buffer + sizeof buffer, value));
}

TEST(ShortestCharsTest, FloatsOfEveryKindReadAsTheLibraryWritesThem) {
  const float cases[] = {
      0.0f,
      -0.0f,
      1.0f,
      -1.0f,
      0.1f,
      2.625f,
      1e-3f,
      1e-4f,
      1e-5f,
      123456.7f,
      1234567.0f,
      16777216.0f,
      123456792.0f,
      1e10f,
      3.4028235e38f,
      1.17549435e-38f,
      1e-45f,
      8388607.5f,
      0.3f,
      2.0f / 3.0f,
      640.0f,
      479.5f,
      1e7f,
      1e8f,
      1e9f,
      9.999999e-5f,
      0.00999999f,
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(),
      // Powers of two, where the values below are twice as close as those above.
      std::ldexp(1.0f, 90),
      std::ldexp(1.0f, -90),
      std::ldexp(1.0f, 127),
      std::ldexp(1.0f, -126),
  };
  // Comparing text rather than numbers keeps the sign of zero in the check, since -0.0f == 0.0f
  // holds.
  for (float value : cases) EXPECT_EQ(Fallback(value), Library(value)) << Library(value);
}

TEST(ShortestCharsTest, DoublesOfEveryKindReadAsTheLibraryWritesThem) {
  // 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so the value tested is
  // 9007199254740992.
  const double cases[] = {
      0.0,
      -0.0,
      1.0,
      0.1,
      2.625,
      1e-3,
      1e-4,
      1e-5,
      1e-7,
      1e15,
      1e16,
      1e21,
      1e22,
      1e23,
      123456789012345680000.0,
      4503599627370495.5,
      5e-324,
      2.2250738585072014e-308,
      1.7976931348623157e308,
      1.0 / 3.0,
      2.0 / 3.0,
      9007199254740993.0,
      0.30000000000000004,
      std::ldexp(1.0, 1000),
      std::ldexp(1.0, -1000),
      std::ldexp(1.0, 200),
      std::ldexp(1.0, -1074),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  for (double value : cases) EXPECT_EQ(Fallback(value), Library(value)) << Library(value);
}

// Spread over the whole range of bit patterns, every power of two among them.
TEST(ShortestCharsTest, ASweepOfFloatPatternsReadsAsTheLibraryWritesThem) {
  // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and never
  // end. The odd step makes the low mantissa bits vary too.
  for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 65521) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (std::isnan(value)) continue;
    ASSERT_EQ(Fallback(value), Library(value)) << bits;
  }
  // 2^-149 is the smallest subnormal float and 2^127 the largest power of two a float holds.
  for (int power = -149; power <= 127; ++power) {
    const float value = std::ldexp(1.0f, power);
    ASSERT_EQ(Fallback(value), Library(value)) << power;
    ASSERT_EQ(Fallback(std::nextafter(value, 0.0f)), Library(std::nextafter(value, 0.0f)));
  }
}

TEST(ShortestCharsTest, ASweepOfDoublePatternsReadsAsTheLibraryWritesThem) {
  uint64_t bits = 1;
  for (int i = 0; i < 60000; ++i) {
    // Unsigned overflow wraps modulo 2^64, so the sequence is the same in every run and a failure
    // can be repeated.
    bits = bits * 6364136223846793005u + 1442695040888963407u;
    const double value = std::bit_cast<double>(bits);
    if (std::isnan(value)) continue;
    ASSERT_EQ(Fallback(value), Library(value)) << bits;
  }
  for (int power = -1074; power <= 1023; ++power) {
    const double value = std::ldexp(1.0, power);
    ASSERT_EQ(Fallback(value), Library(value)) << power;
  }
}

TEST(ShortestCharsTest, ATextThatDoesNotFitIsNotWritten) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // "2.625" needs five characters and gets three: the end of the range comes back.
  EXPECT_EQ(ShortestCharsByPrintf(buffer, buffer + 3, 2.625f), buffer + 3);
  EXPECT_EQ(buffer[0], 'x');
  // Here buffer + 3 means success: "0.5" fills three of four.
  EXPECT_EQ(ShortestCharsByPrintf(buffer, buffer + 4, 0.5), buffer + 3);
  EXPECT_EQ(std::string(buffer, 3), "0.5");
}

}  // namespace
}  // namespace helix16::platform
