// The shortest round-trip texts (shortest_chars.h). The fallback tries 1, 2, ... significant
// digits, each the nearest to the value that many digits can come, until one reads back; next to
// a power of two, where the values below lie twice as close as those above, the one above the
// value may read back where the nearest (below) does not, and is tried too.
#include "platform/shortest_chars.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <version>

namespace helix16::platform {

namespace {

char* Put(char* first, char* last, const char* text, size_t length) {
  if (length > static_cast<size_t>(last - first)) return last;
  std::memcpy(first, text, length);
  return first + length;
}

template <typename Real>
Real ReadBack(const char* text) {
  if constexpr (sizeof(Real) == sizeof(float))
    return std::strtof(text, nullptr);
  else
    return std::strtod(text, nullptr);
}

// Adds one to the last digit of "d.ddd" (a point only after more than one digit), carrying; a
// carry out of the first digit gives "1.000" with the exponent one up.
void Increment(char* mantissa, int* exponent) {
  for (char* at = mantissa + std::strlen(mantissa) - 1; at >= mantissa; --at) {
    if (*at == '.') continue;
    if (*at != '9') {
      ++*at;
      return;
    }
    *at = '0';
  }
  mantissa[0] = '1';
  ++*exponent;
}

template <typename Real>
char* ByPrintf(char* first, char* last, Real value) {
  constexpr int kMostDigits = sizeof(Real) == sizeof(float) ? 9 : 17;
  char out[400];
  size_t length = 0;
  if (std::signbit(value)) out[length++] = '-';
  const Real magnitude = std::fabs(value);
  if (std::isnan(value)) return Put(first, last, length ? "-nan" : "nan", 3 + length);
  if (std::isinf(value)) return Put(first, last, length ? "-inf" : "inf", 3 + length);
  if (magnitude == 0) {
    out[length++] = '0';
    return Put(first, last, out, length);
  }

  // The shortest digits that read back, as "d.ddd" and a power of ten.
  char mantissa[32] = {};
  int exponent = 0;
  for (int digits = 1; digits <= kMostDigits; ++digits) {
    char text[64];  // room for the mantissa (at most 32 characters), "e" and any int
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(magnitude));
    const char* e = std::strchr(text, 'e');
    exponent = std::atoi(e + 1);
    std::memcpy(mantissa, text, static_cast<size_t>(e - text));
    mantissa[e - text] = '\0';
    if (ReadBack<Real>(text) == magnitude) break;
    // Monotonic rounding: the digits lie below the value when their nearest double does.
    const bool below = std::strtod(text, nullptr) < static_cast<double>(magnitude);
    if (below) {
      char up[32];
      std::strcpy(up, mantissa);
      int upExponent = exponent;
      Increment(up, &upExponent);
      std::snprintf(text, sizeof text, "%se%d", up, upExponent);
      if (ReadBack<Real>(text) == magnitude) {
        std::strcpy(mantissa, up);
        exponent = upExponent;
        break;
      }
    }
  }
  char digits[32];
  int count = 0;
  for (const char* at = mantissa; *at != '\0'; ++at)
    if (*at != '.') digits[count++] = *at;
  while (count > 1 && digits[count - 1] == '0') --count;

  char exponentText[8];
  const int exponentLength = std::snprintf(exponentText, sizeof exponentText, "e%c%02d",
                                           exponent < 0 ? '-' : '+', std::abs(exponent));
  const int scientificLength = count + (count > 1 ? 1 : 0) + exponentLength;
  const int plainLength = exponent >= count - 1 ? exponent + 1
                          : exponent >= 0       ? count + 1
                                                : count + 1 - exponent;
  if (plainLength <= scientificLength) {
    if (exponent >= count - 1) {
      // A whole value: its exact digits.
      length += static_cast<size_t>(
          std::snprintf(out + length, sizeof out - length, "%.0f", static_cast<double>(magnitude)));
    } else if (exponent >= 0) {
      std::memcpy(out + length, digits, static_cast<size_t>(exponent) + 1);
      length += static_cast<size_t>(exponent) + 1;
      out[length++] = '.';
      std::memcpy(out + length, digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
      length += static_cast<size_t>(count - exponent - 1);
    } else {
      out[length++] = '0';
      out[length++] = '.';
      for (int zero = 0; zero < -exponent - 1; ++zero) out[length++] = '0';
      std::memcpy(out + length, digits, static_cast<size_t>(count));
      length += static_cast<size_t>(count);
    }
  } else {
    out[length++] = digits[0];
    if (count > 1) {
      out[length++] = '.';
      std::memcpy(out + length, digits + 1, static_cast<size_t>(count - 1));
      length += static_cast<size_t>(count - 1);
    }
    std::memcpy(out + length, exponentText, static_cast<size_t>(exponentLength));
    length += static_cast<size_t>(exponentLength);
  }
  return Put(first, last, out, length);
}

// libc++ writes floating point from its version 14 on.
#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 14000
template <typename Real>
char* Shortest(char* first, char* last, Real value) {
  const std::to_chars_result result = std::to_chars(first, last, value);
  return result.ec == std::errc() ? result.ptr : last;
}
#else
template <typename Real>
char* Shortest(char* first, char* last, Real value) {
  return ByPrintf(first, last, value);
}
#endif

}  // namespace

char* ShortestChars(char* first, char* last, float value) {
  return Shortest(first, last, value);
}
char* ShortestChars(char* first, char* last, double value) {
  return Shortest(first, last, value);
}
char* ShortestCharsByPrintf(char* first, char* last, float value) {
  return ByPrintf(first, last, value);
}
char* ShortestCharsByPrintf(char* first, char* last, double value) {
  return ByPrintf(first, last, value);
}

}  // namespace helix16::platform
