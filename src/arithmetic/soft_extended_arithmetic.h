// The software extended type's arithmetic (soft_extended.h): sums, products, quotients, comparisons
// and the whole numbers, each rounded once as the x87 rounds. Included by soft_extended.h after the
// class; not on its own.
#pragma once

namespace helix16 {

// Sums, products and quotients take one path: special operands (non-canonical, NaN, infinity,
// zero) are answered first, then the exact result is built in 128 bits with its top bit moved to
// bit 127 and handed to Rounded. Nothing is rounded before that call, which is what keeps each
// operation to a single rounding. Bits that don't fit are folded into the lowest bit, so that
// Rounded can still tell a tie from a value just past one. Comparison and the whole-number
// roundings work on the stored fields directly and never call Rounded.
constexpr SoftExt SoftExt::PassedOn(SoftExt a, SoftExt b) {
  SoftExt chosen = a;
  if (a.IsNaN() && b.IsNaN()) {
    if (b.significand_ > a.significand_ || (b.significand_ == a.significand_ && !b.SignBit()))
      chosen = b;
  } else if (b.IsNaN()) {
    chosen = b;
  }
  return FromBits(chosen.signExponent_, chosen.significand_ | kQuietBit);
}

constexpr SoftExt SoftExt::Sum(SoftExt a, SoftExt b, bool subtract) {
  // Subtraction only flips the working sign of b. PassedOn still gets b itself, so a NaN operand
  // keeps its own sign.
  bool aNegative = a.SignBit(), bNegative = b.SignBit() != subtract;
  int32_t aExponent = a.Exponent(), bExponent = b.Exponent();
  if (aExponent == kExponentMask || bExponent == kExponentMask || a.NonCanonical() ||
      b.NonCanonical()) {
    // This has to come before the NaN test, as IsNaN also holds for a non-canonical operand with
    // the top exponent.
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
  // The signs travel with the magnitudes, so the result below can take aNegative and the
  // subtraction can't go below zero.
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
    // Bits fall off only from a shift of 64 up. Cancellation then costs at most one leading bit,
    // so the marker bit stays far below the rounding place.
    moved = (small >> apart) | soft::U128((small << (128 - apart)) != soft::U128(0));
  }
  const soft::U128 total = aNegative == bNegative ? large + moved : large - moved;
  if (total == soft::U128(0)) return FromBits(0, 0);
  const int zeros = soft::LeadingZeros(total);
  const soft::U128 normal = total << zeros;
  // The significands' top bit sits at 126, hence the + 1: a carry to bit 127 gives zeros = 0 and
  // raises the exponent. For two least subnormals total is 2^64, zeros 63 and the exponent -61,
  // which Rounded shifts back to significand 2, exponent field 0.
  return Rounded(aNegative, aExponent + 1 - zeros, soft::High(normal), soft::Low(normal));
}

// The value must not be zero: countl_zero would give 64, too far to shift. Significand 1 under
// exponent field 0 becomes 2^63 with exponent -62.
constexpr SoftExt::Normal SoftExt::Normalised() const {
  if (Exponent() != 0) return {significand_, Exponent()};
  const int zeros = std::countl_zero(significand_);
  return {significand_ << zeros, 1 - zeros};
}

constexpr SoftExt SoftExt::Product(SoftExt a, SoftExt b) {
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
  // For 1 x 1 the product is 2^126, so zeros is 1 and the exponent stays kBias; 1.5 x 1.5 reaches
  // bit 127, so zeros is 0 and the exponent is kBias + 1.
  return Rounded(negative, x.exponent + y.exponent - kBias + 1 - zeros, soft::High(normal),
                 soft::Low(normal));
}

constexpr SoftExt SoftExt::Quotient(SoftExt a, SoftExt b) {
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
  // Halving x keeps the high word below y, whose top bit is set, as soft::Quotient requires; the
  // remainder is below y for the second step too.
  const uint64_t high = soft::Quotient(soft::Wide(x.significand >> 1, x.significand << 63),
                                       y.significand, &remainder);
  const uint64_t low = soft::Quotient(soft::Wide(remainder, 0), y.significand, &rest);
  // Without the marker for a nonzero rest, a quotient just above a tie would be rounded as an
  // exact tie.
  const soft::U128 quotient = soft::Wide(high, low | (rest != 0));
  const int zeros = soft::LeadingZeros(quotient);  // 0 or 1
  const soft::U128 normal = quotient << zeros;
  return Rounded(negative, x.exponent - y.exponent + kBias - zeros, soft::High(normal),
                 soft::Low(normal));
}

constexpr int SoftExt::Compare(SoftExt a, SoftExt b) {
  if (a.IsNaN() || b.IsNaN()) return kUnordered;
  const bool aZero = a.significand_ == 0, bZero = b.significand_ == 0;
  if (aZero && bZero) return kEqual;
  if (a.SignBit() != b.SignBit()) return a.SignBit() ? kLess : kGreater;
  // Same sign: the magnitudes run in the order of (exponent, significand).
  const soft::U128 x = soft::Wide(a.Exponent(), a.significand_);
  const soft::U128 y = soft::Wide(b.Exponent(), b.significand_);
  if (x == y) return kEqual;
  // Compared by halves because soft::Halves has no operator<.
  const bool smaller = soft::High(x) < soft::High(y) ||
                       (soft::High(x) == soft::High(y) && soft::Low(x) < soft::Low(y));
  // Among negatives the smaller magnitude is the greater value: -1 against -2 gives kGreater.
  return smaller != a.SignBit() ? kLess : kGreater;
}

constexpr SoftExt SoftExt::Whole(Direction direction) const {
  if (NonCanonical()) return DefaultNaN();
  if (IsNaN()) return FromBits(signExponent_, significand_ | kQuietBit);
  if (IsInf() || significand_ == 0) return *this;
  const bool negative = SignBit();
  const int e = Exponent() - kBias;  // the integer bit's place; a subnormal's is far below 0
  if (e >= 63) return *this;         // whole already
  // Below 1: 0, or 1 (-1) when it rounds there.
  if (e < 0) {
    bool away = false;
    // Exactly one half is a tie and goes to the even 0, so only a larger significand rounds away.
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
    // The bit at `one` tells odd from even: 2.5 has it clear and stays 2, while 3.5 has it set and
    // goes up to 4.
    up = fraction > half || (fraction == half && (whole & one));
  } else if (direction == kDown) {
    up = negative && fraction != 0;
  }
  int exponent = Exponent();
  if (up) {
    whole += one;
    // From 3.5, whole is 3 x 2^62 and adding 2^62 wraps to 0, so the result becomes 2^63 one
    // exponent up, which is 4.
    if (whole == 0) {  // carried out of the top
      whole = kIntegerBit;
      ++exponent;
    }
  }
  return FromBits(uint16_t(negative << 15 | exponent), whole);
}

}  // namespace helix16
