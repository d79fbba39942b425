// Integer and 16.16 fixed-point maths for the drawing code: square roots and
// table-driven sine and cosine. None of these touch floating point at run
// time, and each is exact (or within the stated error) on the range given.
#pragma once

#include <array>
#include <cstdint>

// 2*pi and pi in 16.16, truncated.
extern const int32_t FixedTwoPi;
extern const int32_t FixedPi;

// Entry i holds cos (resp. sin) of 2*pi*i/1023 in 16.16, truncated towards
// zero. The step is a 1023rd of a turn, so entry 1023 equals entry 0.
extern const std::array<int32_t, 1024> CosTable;
extern const std::array<int32_t, 1024> SinTable;

// Single-precision bit patterns of the square roots of the mantissa buckets
// used by FastSqrtFloat; index = lowest exponent bit and top seven mantissa
// bits of the argument.
extern const std::array<uint32_t, 256> SqrtMantissaTable;

// floor(sqrt(x)) for every 32-bit x.
uint32_t IntSqrt32(uint32_t x);

// floor(sqrt(x)) for x < 2^60.
uint32_t IntSqrt64(uint64_t x);

// 16.16 square root of *a for 0 <= *a < 16384.0, within one unit for
// *a >= 300 raw units; *a = 0 gives 128 and a negative *a gives 0.
void FixedSqrt(const int32_t* a, int32_t* result);

// Approximate square root (relative error below 0.2 %) of a positive normal
// float given and returned as its bit pattern.
uint32_t FastSqrtFloat(uint32_t bits);

// Cosine and sine of a 16.16 angle in radians, as 16.16 values.
void FixedCos(const int32_t* angle, int32_t* result);
void FixedSin(const int32_t* angle, int32_t* result);
