// Tests of the number texts: plain numbers of the three types and the picture "#####.##", with
// its rounding on the exact binary value and its "%" form. Relies on number_format.h only.
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

namespace helix16::platform {
namespace {

TEST(FormatPlain, Floats) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {45, " 45 "},
      {-3, "-3 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {9999999, " 9999999 "},
      {16777216, " 16777216 "},
      // Whole values of any size print all their digits, exactly as the single holds them.
      {1e20f, " 100000002004087734272 "},
      {-1e20f, "-100000002004087734272 "},
      // Non-whole values: the shortest text that reads back to the same single.
      {2.5f, " 2.5 "},
      {-2.5f, "-2.5 "},
      {0.1f, " 0.1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPlain(c.value).view(), c.text) << c.value;
}

TEST(FormatPlain, Doubles) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {45, " 45 "},
      {-7, "-7 "},
      {0, " 0 "},
      {-0.0, " 0 "},
      {123456789012345, " 123456789012345 "},
      {9999999999999998, " 9999999999999998 "},
      {1e16, " 10000000000000000 "},
      {0.1, " 0.1 "},
      {-1.25, "-1.25 "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPlain(c.value).view(), c.text) << c.value;
}

TEST(FormatPlain, HugeWholeDoublesPrintEveryDigit) {
  for (double value : {1e300, -DBL_MAX}) {
    const std::string text(FormatPlain(value).view());
    const std::string digits = text.substr(1, text.size() - 2);
    EXPECT_EQ(text.front(), value < 0 ? '-' : ' ');
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(digits.size(), value < 0 ? 309u : 301u) << text;
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(std::stod(digits), value < 0 ? -value : value);
  }
}

TEST(FormatPlain, Int32) {
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, " 0 "},
      {59, " 59 "},
      {-1, "-1 "},
      {INT32_MAX, " 2147483647 "},
      {INT32_MIN, "-2147483648 "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPlain(c.value).view(), c.text) << c.value;
}

TEST(FormatPicture, FixedForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "    0.00"},
      {-0.0, "    0.00"},
      {0.5, "    0.50"},
      {-0.5, "   -0.50"},
      {7, "    7.00"},
      {12.3456, "   12.35"},
      {1234.5, " 1234.50"},
      {-1234.5, "-1234.50"},
      {99999.99, "99999.99"},
      // Exact ties round away from zero.
      {0.125, "    0.13"},
      {-0.125, "   -0.13"},
      {1.375, "    1.38"},
      // The decision is made on the exact binary value, not on the decimal that was written.
      {2.675, "    2.67"},      // 2.67499999...
      {1.005, "    1.00"},      // 1.00499999...
      {0.005, "    0.01"},      // 0.00500000000000000010...
      {99999.995, "99999.99"},  // 99999.99499999999534...
      // Rounding carries into the integer digits.
      {0.999, "    1.00"},
      {-0.995, "   -0.99"},    // -0.99499999...
      {9999.995, "10000.00"},  // 9999.99500000000080...
      // Below half a hundredth: zero, shown without a sign.
      {-0.001, "    0.00"},
      {1e-300, "    0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPicture(c.value).view(), c.text) << c.value;
}

TEST(FormatPicture, OverflowFormWhenMoreThanFivePlacesAreNeeded) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {100000, "%100000.00"},         {99999.996, "%100000.00"},  // five places only until rounded
      {-12345.6, "%-12345.60"},                                   // the "-" takes a place
      {-9999.999, "%-10000.00"},      {-9999.99, "-9999.99"},    {123456789.125, "%123456789.13"},
      {1e15, "%1000000000000000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPicture(c.value).view(), c.text) << c.value;
}

TEST(FormatPicture, HugeValuesKeepAllTheirDigits) {
  for (double value : {1e300, DBL_MAX, -DBL_MAX}) {
    const std::string text(FormatPicture(value).view());
    const size_t sign = value < 0 ? 1 : 0;
    ASSERT_EQ(text.substr(0, 1 + sign), value < 0 ? "%-" : "%") << text;
    ASSERT_EQ(text.substr(text.size() - 3), ".00") << text;
    const std::string digits = text.substr(1 + sign, text.size() - 4 - sign);
    EXPECT_EQ(digits.size(), value == 1e300 ? 301u : 309u) << text;
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(std::stod(digits), value < 0 ? -value : value);
  }
}

}  // namespace
}  // namespace helix16::platform
