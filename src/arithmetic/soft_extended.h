// SoftExt: the x87 extended format worked out in integers, for builds without the x87 (or that
// choose not to use it). A 64-bit significand with its integer bit explicit, a 15-bit exponent
// biased by 16383 and a sign, laid out as the x87 keeps them in memory (significand first, then
// sign and exponent), so that the first 10 bytes of either are the same 80 bits.
//
// Every operation gives the bits the x87 gives with 64-bit precision and round to nearest, ties
// to even: subnormal results (exponent field 0, integer bit clear) rounded once at their own last
// place, a result that rounds up to the smallest normal given with exponent field 1, overflow to
// infinity, the sign of an exact zero sum +0 unless both operands are -0, and NaNs as the x87
// hands them on:
// - an invalid operation (infinity - infinity, 0 x infinity, 0 / 0, infinity / infinity, a
//   non-canonical operand: integer bit clear under a nonzero exponent) gives the default NaN,
//   sign set, significand 0xC000000000000000;
// - one NaN operand is returned made quiet (bit 62 set), its sign kept;
// - of two NaN operands the one with the larger significand (as stored, so a quiet one over a
//   signalling one) is returned made quiet; of two with the same significand the positive one.
// Operands are taken as the x87 produces them from arithmetic: a subnormal's exponent field is
// 0 and its integer bit clear. Every operation is constexpr.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace helix16 {

namespace soft {

// An unsigned 128-bit integer as two halves, with the few operations the format needs: the
// wide type where the compiler has none of its own.
struct Halves {
  uint64_t high = 0, low = 0;
  constexpr Halves() = default;
  constexpr Halves(uint64_t v) : low(v) {}
  constexpr Halves(uint64_t h, uint64_t l) : high(h), low(l) {}
  friend constexpr Halves operator<<(Halves v, int n) {
    if (n == 0) return v;
    if (n >= 64) return {v.low << (n - 64), 0};
    return {(v.high << n) | (v.low >> (64 - n)), v.low << n};
  }
  friend constexpr Halves operator>>(Halves v, int n) {
    if (n == 0) return v;
    if (n >= 64) return {0, v.high >> (n - 64)};
    return {v.high >> n, (v.low >> n) | (v.high << (64 - n))};
  }
  friend constexpr Halves operator|(Halves a, Halves b) { return {a.high | b.high, a.low | b.low}; }
  friend constexpr Halves operator+(Halves a, Halves b) {
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low), low};
  }
  friend constexpr Halves operator-(Halves a, Halves b) {
    return {a.high - b.high - (a.low < b.low), a.low - b.low};
  }
  friend constexpr bool operator==(Halves a, Halves b) {
    return a.high == b.high && a.low == b.low;
  }
  friend constexpr bool operator!=(Halves a, Halves b) { return !(a == b); }

  // a x b, from four 32-bit products.
  static constexpr Halves Product(uint64_t a, uint64_t b) {
    const uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | uint32_t(p00)};
  }
  // n / d and its remainder, for a quotient below 2^64 (n.high < d): one bit at a time.
  static constexpr uint64_t Quotient(Halves n, uint64_t d, uint64_t* remainder) {
    uint64_t r = n.high, q = 0;
    for (int i = 63; i >= 0; --i) {
      const bool carry = r >> 63;
      r = (r << 1) | ((n.low >> i) & 1);
      q <<= 1;
      if (carry || r >= d) {
        r -= d;
        q |= 1;
      }
    }
    *remainder = r;
    return q;
  }
};
constexpr uint64_t High(Halves v) {
  return v.high;
}
constexpr uint64_t Low(Halves v) {
  return v.low;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;
constexpr U128 Wide(uint64_t high, uint64_t low) {
  return (U128(high) << 64) | low;
}
constexpr uint64_t High(U128 v) {
  return uint64_t(v >> 64);
}
constexpr uint64_t Low(U128 v) {
  return uint64_t(v);
}
constexpr U128 Product(uint64_t a, uint64_t b) {
  return U128(a) * b;
}
// n / d and its remainder, for a quotient below 2^64.
constexpr uint64_t Quotient(U128 n, uint64_t d, uint64_t* remainder) {
  *remainder = uint64_t(n % d);
  return uint64_t(n / d);
}
#else
using U128 = Halves;
constexpr U128 Wide(uint64_t high, uint64_t low) {
  return {high, low};
}
constexpr U128 Product(uint64_t a, uint64_t b) {
  return Halves::Product(a, b);
}
constexpr uint64_t Quotient(U128 n, uint64_t d, uint64_t* remainder) {
  return Halves::Quotient(n, d, remainder);
}
#endif

template <typename T>
constexpr uint64_t Magnitude(T v) {
  return v < 0 ? 0 - uint64_t(v) : uint64_t(v);
}

constexpr int LeadingZeros(U128 v) {
  return High(v) ? std::countl_zero(High(v)) : 64 + std::countl_zero(Low(v));
}

}  // namespace soft

class SoftExt {
 public:
  static constexpr int kBias = 16383;
  static constexpr uint16_t kExponentMask = 0x7FFF;
  static constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
  static constexpr uint64_t kQuietBit = uint64_t(1) << 62;

  constexpr SoftExt() = default;
  constexpr SoftExt(int v) : SoftExt(FromInteger(v < 0, soft::Magnitude(v))) {}
  constexpr SoftExt(long v) : SoftExt(FromInteger(v < 0, soft::Magnitude(v))) {}
  constexpr SoftExt(long long v) : SoftExt(FromInteger(v < 0, soft::Magnitude(v))) {}
  constexpr SoftExt(unsigned v) : SoftExt(FromInteger(false, v)) {}
  constexpr SoftExt(unsigned long v) : SoftExt(FromInteger(false, v)) {}
  constexpr SoftExt(unsigned long long v) : SoftExt(FromInteger(false, v)) {}
  constexpr SoftExt(float v);
  constexpr SoftExt(double v);
  // Rounded once where long double has more bits (binary128); explicit, as where it has fewer
  // (binary64) the literal has lost them already.
  explicit constexpr SoftExt(long double v) : SoftExt(FromLongDouble(v)) {}

  // The value with these bits: sign and exponent, significand.
  static constexpr SoftExt FromBits(uint16_t signExponent, uint64_t significand) {
    SoftExt v;
    v.significand_ = significand;
    v.signExponent_ = signExponent;
    return v;
  }
  constexpr uint64_t Significand() const { return significand_; }
  constexpr uint16_t SignExponent() const { return signExponent_; }

  static constexpr SoftExt DefaultNaN() { return FromBits(0xFFFF, kIntegerBit | kQuietBit); }
  static constexpr SoftExt Infinity(bool negative) {
    return FromBits(uint16_t(negative << 15 | kExponentMask), kIntegerBit);
  }

  constexpr bool SignBit() const { return signExponent_ >> 15; }
  constexpr bool IsNaN() const {
    return Exponent() == kExponentMask && significand_ != kIntegerBit;
  }
  constexpr bool IsInf() const {
    return Exponent() == kExponentMask && significand_ == kIntegerBit;
  }
  constexpr bool IsFinite() const { return Exponent() != kExponentMask; }

  // Conversions: to a single or a double rounded once (overflow to infinity, tiny values to
  // subnormals or zero, a NaN's significand cut to the top bits and made quiet); to an integer by
  // truncation, exact for values in the type's range. Out of range, and for NaN, the signed
  // types get their least value, as the x87's store of an integer does; uint32_t gets the low
  // 32 bits of the int64_t conversion.
  explicit constexpr operator float() const;
  explicit constexpr operator double() const;
  explicit constexpr operator long long() const { return ToInt64(); }
  explicit constexpr operator long() const { return long(ToInt64()); }
  explicit constexpr operator int() const {
    const int64_t v = ToInt64();
    return v >= INT32_MIN && v <= INT32_MAX ? int(v) : INT32_MIN;
  }
  explicit constexpr operator unsigned() const { return unsigned(uint64_t(ToInt64())); }
  // To long double: exact where it has 64 bits or more.
  explicit constexpr operator long double() const { return ToLongDouble(); }

  friend constexpr SoftExt operator+(SoftExt a, SoftExt b) { return Sum(a, b, false); }
  friend constexpr SoftExt operator-(SoftExt a, SoftExt b) { return Sum(a, b, true); }
  friend constexpr SoftExt operator*(SoftExt a, SoftExt b) { return Product(a, b); }
  friend constexpr SoftExt operator/(SoftExt a, SoftExt b) { return Quotient(a, b); }
  // The sign changed, NaN or not (the x87's fchs).
  friend constexpr SoftExt operator-(SoftExt a) {
    return FromBits(a.signExponent_ ^ 0x8000, a.significand_);
  }
  friend constexpr SoftExt operator+(SoftExt a) { return a; }
  constexpr SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
  constexpr SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
  constexpr SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
  constexpr SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

  // Comparisons: a NaN is unordered, so only != holds; +0 equals -0.
  friend constexpr bool operator==(SoftExt a, SoftExt b) { return Compare(a, b) == kEqual; }
  friend constexpr bool operator!=(SoftExt a, SoftExt b) { return Compare(a, b) != kEqual; }
  friend constexpr bool operator<(SoftExt a, SoftExt b) { return Compare(a, b) == kLess; }
  friend constexpr bool operator>(SoftExt a, SoftExt b) { return Compare(a, b) == kGreater; }
  friend constexpr bool operator<=(SoftExt a, SoftExt b) {
    const int c = Compare(a, b);
    return c == kLess || c == kEqual;
  }
  friend constexpr bool operator>=(SoftExt a, SoftExt b) {
    const int c = Compare(a, b);
    return c == kGreater || c == kEqual;
  }

  // Written as the long double it converts to, for messages.
  template <typename Stream>
  friend Stream& operator<<(Stream& stream, SoftExt v) {
    stream << static_cast<long double>(v);
    return stream;
  }

  // The whole numbers: nearest (ties to even), toward zero, below. Each keeps the sign of a zero
  // result and makes a NaN quiet.
  constexpr SoftExt Rint() const { return Whole(kNearest); }
  constexpr SoftExt Trunc() const { return Whole(kTowardZero); }
  constexpr SoftExt Floor() const { return Whole(kDown); }
  constexpr SoftExt Fabs() const { return FromBits(signExponent_ & kExponentMask, significand_); }

 private:
  enum { kLess, kEqual, kGreater, kUnordered };
  enum Direction { kNearest, kTowardZero, kDown };

  constexpr int Exponent() const { return signExponent_ & kExponentMask; }
  // Integer bit clear under a nonzero exponent: not a value the x87 computes with.
  constexpr bool NonCanonical() const {
    return Exponent() != 0 && (significand_ & kIntegerBit) == 0;
  }

  // The exact value (high + low / 2^64) x 2^(exponent - kBias - 63) with the sign, `high` having
  // its top bit set (or high and low both 0), the last bit of `low` standing for any bits below
  // it: rounded once to the format, subnormal or infinite as it falls.
  static constexpr SoftExt Rounded(bool negative, int32_t exponent, uint64_t high, uint64_t low);

  static constexpr SoftExt FromInteger(bool negative, uint64_t magnitude);

  // A binary interchange format with kFraction fraction bits and kExponentBits exponent bits,
  // widened exactly; a signalling NaN is made quiet.
  template <int kFraction, int kExponentBits>
  static constexpr SoftExt FromBinary(uint64_t bits);

  // Rounded once to that format, as its bits.
  template <int kFraction, int kExponentBits>
  constexpr uint64_t ToBinary() const;

  // Where long double is the x87's the bits are copied at run time; elsewhere, and for the
  // compiler, the value is taken apart by powers of two, each step exact.
  static constexpr bool kLongDoubleIsOurs = __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384;

  static constexpr SoftExt FromLongDouble(long double v);

  constexpr long double ToLongDouble() const;

  constexpr int64_t ToInt64() const;

  // The NaN that an operation on a and b gives, one of them being a NaN.
  static constexpr SoftExt PassedOn(SoftExt a, SoftExt b);

  // a + b, or a - b.
  static constexpr SoftExt Sum(SoftExt a, SoftExt b, bool subtract);

  // The significand with its top bit set and the exponent to match, for a finite nonzero value.
  struct Normal {
    uint64_t significand;
    int32_t exponent;
  };
  constexpr Normal Normalised() const;

  static constexpr SoftExt Product(SoftExt a, SoftExt b);

  static constexpr SoftExt Quotient(SoftExt a, SoftExt b);

  static constexpr int Compare(SoftExt a, SoftExt b);

  constexpr SoftExt Whole(Direction direction) const;

  uint64_t significand_ = 0;
  uint16_t signExponent_ = 0;
};

}  // namespace helix16

#include "arithmetic/soft_extended_arithmetic.h"
#include "arithmetic/soft_extended_conversions.h"

namespace helix16 {

// Out of the class, after the templates they use.
constexpr SoftExt::SoftExt(float v) : SoftExt(FromBinary<23, 8>(std::bit_cast<uint32_t>(v))) {}
constexpr SoftExt::SoftExt(double v) : SoftExt(FromBinary<52, 11>(std::bit_cast<uint64_t>(v))) {}
constexpr SoftExt::operator float() const {
  return std::bit_cast<float>(uint32_t(ToBinary<23, 8>()));
}
constexpr SoftExt::operator double() const {
  return std::bit_cast<double>(ToBinary<52, 11>());
}

}  // namespace helix16

namespace std {
template <>
struct numeric_limits<helix16::SoftExt> {
  using T = helix16::SoftExt;

 public:
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr float_round_style round_style = round_to_nearest;
  static constexpr bool is_iec559 = true;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr T min() noexcept { return T::FromBits(1, T::kIntegerBit); }
  static constexpr T max() noexcept { return T::FromBits(0x7FFE, ~uint64_t(0)); }
  static constexpr T lowest() noexcept { return T::FromBits(0xFFFE, ~uint64_t(0)); }
  static constexpr T epsilon() noexcept { return T::FromBits(T::kBias - 63, T::kIntegerBit); }
  static constexpr T denorm_min() noexcept { return T::FromBits(0, 1); }
  static constexpr T infinity() noexcept { return T::Infinity(false); }
  static constexpr T quiet_NaN() noexcept {
    return T::FromBits(0x7FFF, T::kIntegerBit | T::kQuietBit);
  }
  static constexpr T signaling_NaN() noexcept {
    return T::FromBits(0x7FFF, T::kIntegerBit | T::kQuietBit >> 1);
  }
};
}  // namespace std
