// The software extended type's roundings and conversions (soft_extended.h): the exact value rounded
// once to the format, and the format to and from the integers, the binary interchange formats and
// the long double. Included by soft_extended.h after the class; not on its own.
#pragma once

namespace helix16 {

constexpr SoftExt SoftExt::Rounded(bool negative, int32_t exponent, uint64_t high, uint64_t low) {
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

constexpr SoftExt SoftExt::FromInteger(bool negative, uint64_t magnitude) {
  if (magnitude == 0) return FromBits(0, 0);
  const int zeros = std::countl_zero(magnitude);
  return FromBits(uint16_t(negative << 15 | (kBias + 63 - zeros)), magnitude << zeros);
}

template <int kFraction, int kExponentBits>
constexpr SoftExt SoftExt::FromBinary(uint64_t bits) {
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

template <int kFraction, int kExponentBits>
constexpr uint64_t SoftExt::ToBinary() const {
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

constexpr SoftExt SoftExt::FromLongDouble(long double v) {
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

constexpr long double SoftExt::ToLongDouble() const {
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

constexpr int64_t SoftExt::ToInt64() const {
  constexpr int64_t kIndefinite = INT64_MIN;
  if (Exponent() == kExponentMask) return kIndefinite;
  const int e = Exponent() - kBias;  // the integer bit's place
  if (e < 0 || significand_ == 0) return 0;
  if (e > 62) return kIndefinite;  // beyond the range (and -2^63 itself, which it is)
  const uint64_t magnitude = significand_ >> (63 - e);
  return SignBit() ? -int64_t(magnitude) : int64_t(magnitude);
}

}  // namespace helix16
