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
  static constexpr SoftExt Rounded(bool negative, int32_t exponent, uint64_t high, uint64_t low) {
    if (exponent < 1) {
      const int32_t shift = 1 - exponent;
      if (shift >= 128) {
        low = (high | low) != 0;
        high = 0;
      } else if (shift >= 64) {
        const uint64_t lost = shift == 64 ? low : low | (high << (128 - shift));
        low = (high >> (shift - 64)) | (lost != 0);
        high = 0;
      } else {
        const uint64_t lost = low << (64 - shift);
        low = (high << (64 - shift)) | (low >> shift) | (lost != 0);
        high >>= shift;
      }
      exponent = 0;
    }
    const bool up = low > kIntegerBit || (low == kIntegerBit && (high & 1));
    if (up) {
      ++high;
      if (high == 0) {  // carried out of the top: 2^64 is 2^63 one exponent up
        high = kIntegerBit;
        ++exponent;
      } else if (exponent == 0 && high == kIntegerBit) {  // a subnormal rounded up to normal
        exponent = 1;
      }
    }
    if (exponent >= kExponentMask) return Infinity(negative);
    return FromBits(uint16_t(negative << 15 | exponent), high);
  }

  static constexpr SoftExt FromInteger(bool negative, uint64_t magnitude) {
    if (magnitude == 0) return FromBits(0, 0);
    const int zeros = std::countl_zero(magnitude);
    return FromBits(uint16_t(negative << 15 | (kBias + 63 - zeros)), magnitude << zeros);
  }

  // A binary interchange format with kFraction fraction bits and kExponentBits exponent bits,
  // widened exactly; a signalling NaN is made quiet.
  template <int kFraction, int kExponentBits>
  static constexpr SoftExt FromBinary(uint64_t bits) {
    constexpr int kMax = (1 << kExponentBits) - 1, kOwnBias = kMax >> 1;
    const bool negative = (bits >> (kFraction + kExponentBits)) & 1;
    const int exponent = int(bits >> kFraction) & kMax;
    const uint64_t fraction = bits & ((uint64_t(1) << kFraction) - 1);
    const uint16_t sign = uint16_t(negative << 15);
    if (exponent == kMax) {
      if (fraction == 0) return Infinity(negative);
      return FromBits(sign | kExponentMask, kIntegerBit | kQuietBit | fraction << (63 - kFraction));
    }
    if (exponent == 0) {
      if (fraction == 0) return FromBits(sign, 0);
      const int zeros = std::countl_zero(fraction);  // subnormal: normal here
      return FromBits(uint16_t(sign | (kBias - kOwnBias + 1 - (zeros - (63 - kFraction)))),
                      fraction << zeros);
    }
    return FromBits(uint16_t(sign | (exponent - kOwnBias + kBias)),
                    kIntegerBit | fraction << (63 - kFraction));
  }

  // Rounded once to that format, as its bits.
  template <int kFraction, int kExponentBits>
  constexpr uint64_t ToBinary() const {
    constexpr int kMax = (1 << kExponentBits) - 1, kOwnBias = kMax >> 1;
    const uint64_t sign = uint64_t(SignBit()) << (kFraction + kExponentBits);
    const uint64_t infinity = sign | uint64_t(kMax) << kFraction;
    if (Exponent() == kExponentMask) {
      if (IsInf()) return infinity;
      return infinity | uint64_t(1) << (kFraction - 1) |
             ((significand_ & ~kIntegerBit) >> (63 - kFraction));
    }
    if (significand_ == 0) return sign;
    // Normalised: the value is m x 2^(e - 63), m's top bit set.
    const int zeros = std::countl_zero(significand_);
    const uint64_t m = significand_ << zeros;
    const int e = (Exponent() == 0 ? 1 : Exponent()) - kBias - zeros;
    if (e > kOwnBias) return infinity;
    // Bits of m below the target's last place: 63 - kFraction for a normal result, more for a
    // subnormal one.
    const int least = 1 - kOwnBias;
    const int shift = (63 - kFraction) + (e < least ? least - e : 0);
    if (shift > 64) return sign;  // below half the least subnormal
    const uint64_t kept = shift == 64 ? 0 : m >> shift;
    const uint64_t rest = shift == 64 ? m : m << (64 - shift);  // the bits cut, at the top
    const uint64_t rounded = kept + (rest > kIntegerBit || (rest == kIntegerBit && (kept & 1)));
    // A normal result's integer bit adds 1 to the exponent field; a carry out of the significand
    // moves it on once more, to infinity past the top.
    const uint64_t field = e < least ? 0 : uint64_t(e + kOwnBias - 1);
    const uint64_t magnitude = (field << kFraction) + rounded;
    return magnitude >= uint64_t(kMax) << kFraction ? infinity : sign | magnitude;
  }

  // Where long double is the x87's the bits are copied at run time; elsewhere, and for the
  // compiler, the value is taken apart by powers of two, each step exact.
  static constexpr bool kLongDoubleIsOurs = __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384;

  static constexpr SoftExt FromLongDouble(long double v) {
    if constexpr (kLongDoubleIsOurs) {
      if (!std::is_constant_evaluated()) {
        SoftExt bits;
        std::memcpy(&bits.significand_, &v, 8);
        std::memcpy(&bits.signExponent_, reinterpret_cast<const char*>(&v) + 8, 2);
        return bits;
      }
    }
    const bool negative = __builtin_copysignl(1.0L, v) < 0;  // -0 and a NaN's sign too
    if (v != v) return FromBits(uint16_t(negative << 15 | kExponentMask), kIntegerBit | kQuietBit);
    if (v == 0) return FromBits(uint16_t(negative << 15), 0);
    long double x = negative ? -v : v;
    if (x > std::numeric_limits<long double>::max()) return Infinity(negative);
    // x into [1, 2) by powers of two, each step exact.
    int32_t exponent = kBias;
    for (; x >= 0x1p512L; exponent += 512) x *= 0x1p-512L;
    for (; x < 0x1p-512L; exponent -= 512) x *= 0x1p512L;
    for (; x >= 2; ++exponent) x /= 2;
    for (; x < 1; --exponent) x *= 2;
    const long double scaled = x * 0x1p63L;
    const uint64_t high = uint64_t(scaled);
    const long double rest = (scaled - (long double)high) * 0x1p64L;  // whole up to 113 bits
    const uint64_t low = uint64_t(rest);
    return Rounded(negative, exponent, high, low | (rest != (long double)low));
  }

  constexpr long double ToLongDouble() const {
    if constexpr (kLongDoubleIsOurs) {
      if (!std::is_constant_evaluated()) {
        long double v = 0;
        std::memcpy(&v, &significand_, 8);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExponent_, 2);
        return v;
      }
    }
    const bool negative = SignBit();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double infinity = std::numeric_limits<long double>::infinity();
    if (IsNaN()) return negative ? -nan : nan;
    if (IsInf()) return negative ? -infinity : infinity;
    long double x = (long double)significand_;
    int32_t scale = (Exponent() == 0 ? 1 : Exponent()) - kBias - 63;
    for (; scale >= 512; scale -= 512) x *= 0x1p512L;
    for (; scale <= -512; scale += 512) x *= 0x1p-512L;
    for (; scale > 0; --scale) x *= 2;
    for (; scale < 0; ++scale) x /= 2;
    return negative ? -x : x;
  }

  constexpr int64_t ToInt64() const {
    constexpr int64_t kIndefinite = INT64_MIN;
    if (Exponent() == kExponentMask) return kIndefinite;
    const int e = Exponent() - kBias;  // the integer bit's place
    if (e < 0 || significand_ == 0) return 0;
    if (e > 62) return kIndefinite;  // beyond the range (and -2^63 itself, which it is)
    const uint64_t magnitude = significand_ >> (63 - e);
    return SignBit() ? -int64_t(magnitude) : int64_t(magnitude);
  }

  // The NaN that an operation on a and b gives, one of them being a NaN.
  static constexpr SoftExt PassedOn(SoftExt a, SoftExt b) {
    SoftExt chosen = a;
    if (a.IsNaN() && b.IsNaN()) {
      if (b.significand_ > a.significand_ || (b.significand_ == a.significand_ && !b.SignBit()))
        chosen = b;
    } else if (b.IsNaN()) {
      chosen = b;
    }
    return FromBits(chosen.signExponent_, chosen.significand_ | kQuietBit);
  }

  // a + b, or a - b.
  static constexpr SoftExt Sum(SoftExt a, SoftExt b, bool subtract) {
    bool aNegative = a.SignBit(), bNegative = b.SignBit() != subtract;
    int32_t aExponent = a.Exponent(), bExponent = b.Exponent();
    if (aExponent == kExponentMask || bExponent == kExponentMask || a.NonCanonical() ||
        b.NonCanonical()) {
      if (a.NonCanonical() || b.NonCanonical()) return DefaultNaN();
      if (a.IsNaN() || b.IsNaN()) return PassedOn(a, b);
      if (a.IsInf() && b.IsInf() && aNegative != bNegative) return DefaultNaN();
      return a.IsInf() ? Infinity(aNegative) : Infinity(bNegative);
    }
    uint64_t aSignificand = a.significand_, bSignificand = b.significand_;
    if (aSignificand == 0 && bSignificand == 0)
      return FromBits(uint16_t((aNegative && bNegative) << 15), 0);
    aExponent += aExponent == 0;  // a subnormal's scale is that of exponent 1
    bExponent += bExponent == 0;
    if (aExponent < bExponent || (aExponent == bExponent && aSignificand < bSignificand)) {
      std::swap(aNegative, bNegative);
      std::swap(aExponent, bExponent);
      std::swap(aSignificand, bSignificand);
    }
    // |a| >= |b|. Both with 63 bits of room below; b moved to a's scale, what falls off kept as
    // the last bit.
    const soft::U128 large = soft::Wide(aSignificand >> 1, aSignificand << 63);
    const soft::U128 small = soft::Wide(bSignificand >> 1, bSignificand << 63);
    const int32_t apart = aExponent - bExponent;
    soft::U128 moved = small;
    if (apart >= 127) {
      moved = bSignificand != 0;
    } else if (apart > 0) {
      moved = (small >> apart) | soft::U128((small << (128 - apart)) != soft::U128(0));
    }
    const soft::U128 total = aNegative == bNegative ? large + moved : large - moved;
    if (total == soft::U128(0)) return FromBits(0, 0);
    const int zeros = soft::LeadingZeros(total);
    const soft::U128 normal = total << zeros;
    return Rounded(aNegative, aExponent + 1 - zeros, soft::High(normal), soft::Low(normal));
  }

  // The significand with its top bit set and the exponent to match, for a finite nonzero value.
  struct Normal {
    uint64_t significand;
    int32_t exponent;
  };
  constexpr Normal Normalised() const {
    if (Exponent() != 0) return {significand_, Exponent()};
    const int zeros = std::countl_zero(significand_);
    return {significand_ << zeros, 1 - zeros};
  }

  static constexpr SoftExt Product(SoftExt a, SoftExt b) {
    const bool negative = a.SignBit() != b.SignBit();
    if (!a.IsFinite() || !b.IsFinite() || a.NonCanonical() || b.NonCanonical()) {
      if (a.NonCanonical() || b.NonCanonical()) return DefaultNaN();
      if (a.IsNaN() || b.IsNaN()) return PassedOn(a, b);
      if (a.significand_ == 0 || b.significand_ == 0) return DefaultNaN();  // 0 x infinity
      return Infinity(negative);
    }
    if (a.significand_ == 0 || b.significand_ == 0) return FromBits(uint16_t(negative << 15), 0);
    const Normal x = a.Normalised(), y = b.Normalised();
    const soft::U128 product = soft::Product(x.significand, y.significand);
    const int zeros = soft::LeadingZeros(product);  // 0 or 1
    const soft::U128 normal = product << zeros;
    return Rounded(negative, x.exponent + y.exponent - kBias + 1 - zeros, soft::High(normal),
                   soft::Low(normal));
  }

  static constexpr SoftExt Quotient(SoftExt a, SoftExt b) {
    const bool negative = a.SignBit() != b.SignBit();
    if (!a.IsFinite() || !b.IsFinite() || a.NonCanonical() || b.NonCanonical()) {
      if (a.NonCanonical() || b.NonCanonical()) return DefaultNaN();
      if (a.IsNaN() || b.IsNaN()) return PassedOn(a, b);
      if (a.IsInf() && b.IsInf()) return DefaultNaN();
      return a.IsInf() ? Infinity(negative) : FromBits(uint16_t(negative << 15), 0);
    }
    if (b.significand_ == 0)
      return a.significand_ == 0 ? DefaultNaN() : Infinity(negative);  // 0 / 0, x / 0
    if (a.significand_ == 0) return FromBits(uint16_t(negative << 15), 0);
    const Normal x = a.Normalised(), y = b.Normalised();
    // x / y x 2^127 in two 64-bit steps: the first quotient is below 2^64 as x < 2y.
    uint64_t remainder = 0, rest = 0;
    const uint64_t high = soft::Quotient(soft::Wide(x.significand >> 1, x.significand << 63),
                                         y.significand, &remainder);
    const uint64_t low = soft::Quotient(soft::Wide(remainder, 0), y.significand, &rest);
    const soft::U128 quotient = soft::Wide(high, low | (rest != 0));
    const int zeros = soft::LeadingZeros(quotient);  // 0 or 1
    const soft::U128 normal = quotient << zeros;
    return Rounded(negative, x.exponent - y.exponent + kBias - zeros, soft::High(normal),
                   soft::Low(normal));
  }

  static constexpr int Compare(SoftExt a, SoftExt b) {
    if (a.IsNaN() || b.IsNaN()) return kUnordered;
    const bool aZero = a.significand_ == 0, bZero = b.significand_ == 0;
    if (aZero && bZero) return kEqual;
    if (a.SignBit() != b.SignBit()) return a.SignBit() ? kLess : kGreater;
    // Same sign: the magnitudes run in the order of (exponent, significand).
    const soft::U128 x = soft::Wide(a.Exponent(), a.significand_);
    const soft::U128 y = soft::Wide(b.Exponent(), b.significand_);
    if (x == y) return kEqual;
    const bool smaller = soft::High(x) < soft::High(y) ||
                         (soft::High(x) == soft::High(y) && soft::Low(x) < soft::Low(y));
    return smaller != a.SignBit() ? kLess : kGreater;
  }

  constexpr SoftExt Whole(Direction direction) const {
    if (NonCanonical()) return DefaultNaN();
    if (IsNaN()) return FromBits(signExponent_, significand_ | kQuietBit);
    if (IsInf() || significand_ == 0) return *this;
    const bool negative = SignBit();
    const int e = Exponent() - kBias;  // the integer bit's place; a subnormal's is far below 0
    if (e >= 63) return *this;         // whole already
    // Below 1: 0, or 1 (-1) when it rounds there.
    if (e < 0) {
      bool away = false;
      if (direction == kNearest) away = e == -1 && significand_ > kIntegerBit;
      if (direction == kDown) away = negative;
      return away ? SoftExt(negative ? -1 : 1) : FromBits(uint16_t(negative << 15), 0);
    }
    const int fractionBits = 63 - e;  // 1 to 63
    const uint64_t one = uint64_t(1) << fractionBits;
    const uint64_t fraction = significand_ & (one - 1);
    uint64_t whole = significand_ - fraction;
    bool up = false;
    if (direction == kNearest) {
      const uint64_t half = one >> 1;
      up = fraction > half || (fraction == half && (whole & one));
    } else if (direction == kDown) {
      up = negative && fraction != 0;
    }
    int exponent = Exponent();
    if (up) {
      whole += one;
      if (whole == 0) {  // carried out of the top
        whole = kIntegerBit;
        ++exponent;
      }
    }
    return FromBits(uint16_t(negative << 15 | exponent), whole);
  }

  uint64_t significand_ = 0;
  uint16_t signExponent_ = 0;
};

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
