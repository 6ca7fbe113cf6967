// SoftExt against the x87: the operations on random operands, compared bit for bit with what the
// hardware long double gives. Shared by the unit tests (a hundred thousand pairs an operation)
// and helix16-checks soft-extended (as many as asked). Only where long double is the x87's.
#pragma once

#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "arithmetic/soft_extended.h"

namespace helix16::soft_sweep {

inline long double Hard(SoftExt v) {
  long double h = 0;
  const uint64_t significand = v.Significand();
  const uint16_t signExponent = v.SignExponent();
  std::memcpy(&h, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&h) + 8, &signExponent, 2);
  return h;
}

inline SoftExt Soft(long double h) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &h, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&h) + 8, 2);
  return SoftExt::FromBits(signExponent, significand);
}

// The 80 bits of each.
inline bool Same(SoftExt soft, long double hard) {
  const SoftExt h = Soft(hard);
  return soft.Significand() == h.Significand() && soft.SignExponent() == h.SignExponent();
}

inline std::string Text(SoftExt v) {
  char text[48];
  std::snprintf(text, sizeof text, "%04x:%016llx", unsigned(v.SignExponent()),
                static_cast<unsigned long long>(v.Significand()));
  return text;
}

enum class Operation {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kCompare,
  kRint,
  kFloor,
  kTrunc,
  kToFloat,
  kToDouble,
  kToInteger,
  kFromDouble,
  kFromFloat,
  kFromInteger,
};
inline constexpr Operation kOperations[] = {
    Operation::kAdd,       Operation::kSubtract,   Operation::kMultiply,  Operation::kDivide,
    Operation::kCompare,   Operation::kRint,       Operation::kFloor,     Operation::kTrunc,
    Operation::kToFloat,   Operation::kToDouble,   Operation::kToInteger, Operation::kFromDouble,
    Operation::kFromFloat, Operation::kFromInteger};

inline const char* Name(Operation operation) {
  switch (operation) {
    case Operation::kAdd:
      return "a + b";
    case Operation::kSubtract:
      return "a - b";
    case Operation::kMultiply:
      return "a * b";
    case Operation::kDivide:
      return "a / b";
    case Operation::kCompare:
      return "comparisons";
    case Operation::kRint:
      return "rint";
    case Operation::kFloor:
      return "floor";
    case Operation::kTrunc:
      return "trunc";
    case Operation::kToFloat:
      return "to float";
    case Operation::kToDouble:
      return "to double";
    case Operation::kToInteger:
      return "to int32, int64, uint32";
    case Operation::kFromDouble:
      return "from double";
    case Operation::kFromFloat:
      return "from float";
    case Operation::kFromInteger:
      return "from int32, int64, uint32";
  }
  return "?";
}

// The same as one word.
inline const char* Word(Operation operation) {
  constexpr const char* kWords[] = {
      "Sum",   "Difference", "Product",  "Quotient",  "Comparisons", "Rint",      "Floor",
      "Trunc", "ToFloat",    "ToDouble", "ToInteger", "FromDouble",  "FromFloat", "FromInteger"};
  return kWords[static_cast<int>(operation)];
}

// Empty when SoftExt gives what the x87 gives for the operation on a and b (b unused by the
// one-operand operations; the conversions from a type take their operand from a's bits);
// otherwise a line that says what differs.
inline std::string Difference(Operation operation, SoftExt a, SoftExt b) {
  const long double x = Hard(a), y = Hard(b);
  auto compared = [&](SoftExt got, long double expected) {
    return Same(got, expected) ? std::string()
                               : std::string(Name(operation)) + " of " + Text(a) + ", " + Text(b) +
                                     ": " + Text(got) + ", the x87 " + Text(Soft(expected));
  };
  switch (operation) {
    case Operation::kAdd:
      return compared(a + b, x + y);
    case Operation::kSubtract:
      return compared(a - b, x - y);
    case Operation::kMultiply:
      return compared(a * b, x * y);
    case Operation::kDivide:
      return compared(a / b, x / y);
    case Operation::kRint:
      return compared(a.Rint(), std::rint(x));
    case Operation::kFloor:
      return compared(a.Floor(), std::floor(x));
    case Operation::kTrunc:
      return compared(a.Trunc(), std::trunc(x));
    case Operation::kCompare: {
      const unsigned got =
          (a == b) | (a != b) << 1 | (a < b) << 2 | (a <= b) << 3 | (a > b) << 4 | (a >= b) << 5;
      const unsigned expected =
          (x == y) | (x != y) << 1 | (x < y) << 2 | (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5;
      if (got == expected) return {};
      return "comparisons of " + Text(a) + ", " + Text(b) + ": " + std::to_string(got) +
             ", the x87 " + std::to_string(expected);
    }
    case Operation::kToFloat: {
      const float got = float(a), expected = float(x);
      if (std::memcmp(&got, &expected, sizeof got) == 0) return {};
      return "to float of " + Text(a);
    }
    case Operation::kToDouble: {
      const double got = double(a), expected = double(x);
      if (std::memcmp(&got, &expected, sizeof got) == 0) return {};
      return "to double of " + Text(a);
    }
    case Operation::kToInteger: {
      // Truncation within each type's range (outside it a C++ cast is undefined).
      const long double whole = std::trunc(x);
      bool good = true;
      if (whole > -0x1p31L - 1 && whole < 0x1p31L) good &= int(a) == int(x);
      if (whole > -0x1p63L - 1 && whole < 0x1p63L) good &= (long long)(a) == (long long)(x);
      if (whole > -1 && whole < 0x1p32L) good &= unsigned(a) == unsigned(x);
      return good ? std::string() : "to integers of " + Text(a);
    }
    case Operation::kFromDouble: {
      double d;
      const uint64_t bits = a.Significand();
      std::memcpy(&d, &bits, sizeof d);
      return compared(SoftExt(d), (long double)d);
    }
    case Operation::kFromFloat: {
      float f;
      const uint32_t bits = uint32_t(a.Significand());
      std::memcpy(&f, &bits, sizeof f);
      return compared(SoftExt(f), (long double)f);
    }
    case Operation::kFromInteger: {
      const uint64_t bits = a.Significand();
      const int64_t wide = int64_t(bits);
      const int32_t narrow = int32_t(uint32_t(bits));
      const uint32_t unsignedNarrow = uint32_t(bits >> 32);
      std::string found = compared(SoftExt(wide), (long double)wide);
      if (found.empty()) found = compared(SoftExt(narrow), (long double)narrow);
      if (found.empty()) found = compared(SoftExt(unsignedNarrow), (long double)unsignedNarrow);
      return found;
    }
  }
  return "unknown operation";
}

// Operands for the operations: values over the whole range of exponents, subnormals, zeros,
// infinities and NaNs among them, significands whose low bits sit on or beside the rounding
// places of the results, and pairs whose exact result lies on or next to a tie between two
// extended values or near the limits of the range.
class Operands {
 public:
  explicit Operands(uint64_t seed) : random_(seed) {}

  // A pair for the operation.
  std::pair<SoftExt, SoftExt> Next(Operation operation) {
    switch (operation) {
      case Operation::kFromDouble:
      case Operation::kFromFloat:
      case Operation::kFromInteger:
        return {SoftExt::FromBits(0, Bits()), SoftExt()};
      case Operation::kToFloat:
        return {NearBoundary(127, 23), SoftExt()};
      case Operation::kToDouble:
        return {NearBoundary(1023, 52), SoftExt()};
      case Operation::kRint:
      case Operation::kFloor:
      case Operation::kTrunc:
      case Operation::kToInteger:
        return {NearWhole(), SoftExt()};
      default:
        break;
    }
    const SoftExt a = Any();
    switch (Below(6)) {
      case 0:
        return {a, Any()};
      case 1:
        return {a, CloseTo(a, operation)};
      case 2:
        return Tie(operation);
      default:
        return {a, Beside(a, operation)};
    }
  }

 private:
  uint64_t Bits() { return random_(); }
  uint64_t Below(uint64_t n) { return random_() % n; }

  // Significand bits: random, or runs of ones and zeros (carries and borrows across the value).
  uint64_t Significand() {
    switch (Below(4)) {
      case 0:
        return ~uint64_t(0) << Below(64);
      case 1:
        return (uint64_t(1) << 63) | (Bits() >> Below(64));
      case 2:
        return (uint64_t(1) << 63) | (Bits() & ((uint64_t(1) << Below(64)) - 1));
      default:
        return Bits() | uint64_t(1) << 63;
    }
  }

  // A value of any exponent, or a special one now and then.
  SoftExt Any() {
    const uint16_t sign = uint16_t(Below(2) << 15);
    switch (Below(64)) {
      case 0:
        return SoftExt::FromBits(sign, 0);
      case 1:
        return SoftExt::Infinity(sign != 0);
      case 2:
        return SoftExt::FromBits(sign | 0x7FFF, Bits() | uint64_t(3) << 62);  // quiet NaN
      case 3:
        return SoftExt::FromBits(sign | 0x7FFF, (uint64_t(1) << 63) | (Bits() >> 2 | 1));
      case 4:
      case 5:
        return SoftExt::FromBits(sign, Bits() >> Below(64));  // subnormal
      default:
        return SoftExt::FromBits(uint16_t(sign | (1 + Below(0x7FFE))), Significand());
    }
  }

  static SoftExt WithExponent(SoftExt v, int64_t exponent) {
    if (exponent < 1) return SoftExt::FromBits(v.SignExponent() & 0x8000, v.Significand() >> 1);
    if (exponent > 0x7FFE) exponent = 0x7FFE;
    return SoftExt::FromBits(uint16_t((v.SignExponent() & 0x8000) | exponent),
                             v.Significand() | uint64_t(1) << 63);
  }

  // b whose exponent puts a op b near an interesting place: for sums within a significand's
  // width of a, for products and quotients near the bottom or the top of the range.
  SoftExt CloseTo(SoftExt a, Operation operation) {
    SoftExt b = Any();
    const int64_t ea = a.SignExponent() & 0x7FFF;
    const int64_t target = Below(2) ? int64_t(Below(80)) - 70 : 0x7FFE - int64_t(Below(8));
    int64_t eb = ea;
    if (operation == Operation::kMultiply)
      eb = target - ea + 16383;
    else if (operation == Operation::kDivide)
      eb = ea - target + 16383;
    else
      eb = ea - int64_t(Below(70));
    return WithExponent(b, eb);
  }

  // b with a's significand changed in its low bits, at a's exponent or a few places off.
  SoftExt Beside(SoftExt a, Operation operation) {
    if (!a.IsFinite()) return Any();
    const int64_t ea = a.SignExponent() & 0x7FFF;
    const uint64_t m = a.Significand() ^ (Bits() >> Below(64) >> 1);
    const uint16_t sign = uint16_t(Below(2) << 15);
    int64_t eb = ea - int64_t(Below(3));
    if (operation == Operation::kMultiply) eb = 16383 + int64_t(Below(3)) - 1;
    if (operation == Operation::kDivide) eb = ea - int64_t(Below(3)) + 1;
    return WithExponent(SoftExt::FromBits(sign, m | uint64_t(ea > 0) << 63), eb);
  }

  // Pairs whose exact result lies halfway between two extended values (or one place beside).
  std::pair<SoftExt, SoftExt> Tie(Operation operation) {
    const uint16_t signA = uint16_t(Below(2) << 15), signB = uint16_t(Below(2) << 15);
    const int64_t ea = 1 + Below(0x7FFE);
    if (operation == Operation::kMultiply) {
      // Odd p and q with a 65-bit product: its last bit is the half.
      const uint64_t p = (uint64_t(1) << 32) | Bits() >> 32 | 1;
      const uint64_t low = uint64_t(-1) / p + 1, high = uint64_t(-1) / p * 2;
      const uint64_t q = (low + Below(high - low)) | 1;
      const int pz = std::countl_zero(p), qz = std::countl_zero(q);
      const int64_t eb =
          int64_t(Below(2)) ? 16383 - ea + int64_t(Below(140)) - 70 : int64_t(1 + Below(0x7FFE));
      return {WithExponent(SoftExt::FromBits(signA, p << pz), ea),
              WithExponent(SoftExt::FromBits(signB, (q << qz) + Below(3) - 1), eb)};
    }
    // Sums: b's bits below a's last place are one half of it (or just off).
    const int apart = 1 + int(Below(66));
    uint64_t m = Bits() | uint64_t(1) << 63;
    if (apart < 64) {
      m &= ~uint64_t(0) << apart;
      m |= uint64_t(1) << (apart - 1);
    }
    m += Below(3) - 1;
    return {SoftExt::FromBits(uint16_t(signA | ea), Significand()),
            WithExponent(SoftExt::FromBits(signB, m | uint64_t(1) << 63), ea - apart)};
  }

  // A value whose rounding to a format with kFraction fraction bits and bias kBias lands on or
  // beside a tie, overflows or underflows.
  SoftExt NearBoundary(int bias, int fraction) {
    const uint16_t sign = uint16_t(Below(2) << 15);
    int64_t e;
    switch (Below(4)) {
      case 0:
        e = 16383 + bias - int64_t(Below(4));
        break;  // near overflow
      case 1:
        e = 16383 - bias - int64_t(Below(fraction + 4));
        break;  // subnormal there
      case 2:
        e = 16383 + int64_t(Below(2 * bias)) - bias;
        break;  // in range
      default:
        return Any();
    }
    int cut = 63 - fraction;
    if (e < 16383 - bias + 1) cut += int(16383 - bias + 1 - e);
    uint64_t m = Significand();
    if (cut < 64) {
      m &= ~uint64_t(0) << cut;
      m |= (uint64_t(1) << (cut - 1)) * Below(2);
      m += Below(3) - 1;
    }
    return WithExponent(SoftExt::FromBits(sign, m | uint64_t(1) << 63), e);
  }

  // A value near a whole number or a half, of any size up to past 2^64.
  SoftExt NearWhole() {
    if (Below(8) == 0) return Any();
    const uint16_t sign = uint16_t(Below(2) << 15);
    const int64_t e = 16383 - 2 + int64_t(Below(68));
    const int cut = int(63 - (e - 16383));  // fraction bits
    uint64_t m = Significand();
    if (cut > 0 && cut < 64) {
      m &= ~uint64_t(0) << cut;
      m |= (uint64_t(1) << (cut - 1)) * Below(2);
      m += Below(3) - 1;
    }
    return WithExponent(SoftExt::FromBits(sign, m | uint64_t(1) << 63), e);
  }

  std::mt19937_64 random_;
};

}  // namespace helix16::soft_sweep

#endif
