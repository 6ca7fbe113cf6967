// The system's arithmetic: every expression is worked out in extended precision (the x87 long
// double, 64-bit significand, round to nearest) from its operands and rounded once to the type
// that receives it. These helpers are the few operations that the expressions share.
//
// All of them rely on the default rounding mode, round to nearest with ties to even, which
// nothing in the program changes.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace helix16 {

// The extended type; Ext(v) widens an operand exactly.
using Ext = long double;
static_assert(sizeof(Ext) > sizeof(double) && __LDBL_MANT_DIG__ == 64,
              "the arithmetic needs the 64-bit significand of the x87 long double");

// A single used as an array index or a palette attribute: rounded to nearest, ties to even, into
// the 16-bit range. The value itself is left as it is.
//
// In double: the single widens exactly, and adding 1.5 x 2^52, whose last place is 1, rounds it
// to a whole number, ties to even (the constant is even), exactly for any value within 2^51;
// taking the constant off again is exact. No library call, no change of the rounding mode.
inline int RoundedIndex(float value) {
  constexpr double kWhole = 0x1.8p52;
  const double rounded = (double(value) + kWhole) - kWhole;
  assert(rounded >= -32768 && rounded <= 32767);
  return static_cast<int>(rounded);
}

// The same for an extended value. rint rounds as nearbyint does (it only may raise the inexact
// flag, which nothing reads); on the x87 it is one frndint. The whole number in the 16-bit range
// goes to int through double exactly.
inline int RoundedIndex(Ext value) {
  const Ext rounded = std::rint(value);
  assert(rounded >= -32768 && rounded <= 32767);
  return static_cast<int>(static_cast<double>(rounded));
}

// Floor: the largest whole number not above the value, exactly as std::floor gives it, -0 and
// NaN included. std::floor on the x87 saves, changes and restores the control word around every
// call; the nearest whole number needs no change, and lies at most one above the floor.
inline Ext Floor(Ext value) {
  const Ext nearest = std::rint(value);
  return nearest > value ? nearest - 1 : nearest;
}

// +1 for a positive value, -1 for a negative one, 0 for zero.
inline Ext Sign(float value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Sines and cosines remembered by the angle's bits: the same bits give the same sincosl result,
// so a remembered pair is the very pair the call would return, and nothing about the results
// depends on what is remembered. The four colour groups share their angles, and as every angle
// moves on by the same pi / 50, the angle a particle reaches now is reached again by others some
// frames later; at 100 points a colour about nine calls a frame are left of four hundred.
//
// Two ways a set, the newer first: a miss moves the newer pair to the second way and takes the
// first. A way's tag is the angle's bits plus one, so the zeros the table starts with match no
// angle. Static storage, nothing allocated; used by the system thread only.
class SinCosMemo {
 public:
  void Get(float angle, Ext* sine, Ext* cosine) {
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint64_t tag = uint64_t{bits} + 1;
    const uint32_t set = (bits * 0x9E3779B1u) >> (32 - kSetBits);  // Fibonacci hashing
    uint64_t* tags = tags_[set];
    Pair* pairs = pairs_[set];
    if (tags[0] == tag) {
      *sine = pairs[0].sine;
      *cosine = pairs[0].cosine;
      return;
    }
    if (tags[1] == tag) {
      *sine = pairs[1].sine;
      *cosine = pairs[1].cosine;
      return;
    }
    ++misses_;
    sincosl(Ext(angle), sine, cosine);
    tags[1] = tags[0];
    pairs[1] = pairs[0];
    tags[0] = tag;
    pairs[0] = {*sine, *cosine};
  }

  // Calls of sincosl so far.
  uint64_t Misses() const { return misses_; }

 private:
  static constexpr int kSetBits = 13;  // 8192 sets of two: 16384 pairs, 576 KiB
  struct Pair {
    Ext sine, cosine;
  };
  uint64_t tags_[1 << kSetBits][2] = {};
  alignas(64) Pair pairs_[1 << kSetBits][2] = {};  // a set's two pairs fill one cache line
  uint64_t misses_ = 0;
};

inline SinCosMemo sinCosMemo;

// Sine and cosine of an angle, in extended precision. Every sine and cosine of the system goes
// through here.
inline void SinCos(float angle, Ext* sine, Ext* cosine) {
  sinCosMemo.Get(angle, sine, cosine);
}

}  // namespace helix16
