#include "graphics/FixedMath.h"

#include <cmath>

const int32_t FixedTwoPi = 411774;
const int32_t FixedPi = 205887;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

template <typename F>
std::array<int32_t, 1024> MakeTurnTable(F f) {
    std::array<int32_t, 1024> t{};
    for (int i = 0; i < 1024; ++i) {
        // The conversion truncates towards zero.
        t[i] = static_cast<int32_t>(f(kTwoPi * i / 1023.0) * 65536.0);
    }
    return t;
}

std::array<uint32_t, 256> MakeSqrtMantissaTable() {
    std::array<uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const double m = (i & 127) + 0.5;
        // An even biased exponent stands for an odd power of two, whose root
        // carries a factor sqrt(2) into the mantissa.
        const double root =
            i < 128 ? std::sqrt(2.0 * (1.0 + m / 128.0)) : std::sqrt(1.0 + m / 128.0);
        const uint32_t base = i < 128 ? (63u << 23) : (64u << 23);
        t[i] = base + static_cast<uint32_t>(std::lround((root - 1.0) * 8388608.0));
    }
    return t;
}

// Fraction of a turn (0..65535) of a non-negative 16.16 angle, mapped to the
// nearest of the 1024 table entries.
int TurnIndex(int64_t a) {
    const int64_t f = ((a * 65536) / FixedTwoPi) & 0xFFFF;
    return static_cast<int>((f * 1023 + 0x8000) >> 16);
}

}  // namespace

const std::array<int32_t, 1024> CosTable = MakeTurnTable([](double x) { return std::cos(x); });
const std::array<int32_t, 1024> SinTable = MakeTurnTable([](double x) { return std::sin(x); });
const std::array<uint32_t, 256> SqrtMantissaTable = MakeSqrtMantissaTable();

uint32_t IntSqrt32(uint32_t x) {
    // Restoring method on pairs of bits, most significant pair first. Every
    // trial value (2r + 2^k) * 2^k stays below 2^31, so 32 bits suffice.
    uint32_t r = 0;
    for (int k = 15; k >= 0; --k) {
        const uint32_t trial = ((r << 1) + (1u << k)) << k;
        if (x >= trial) {
            x -= trial;
            r |= 1u << k;
        }
    }
    return r;
}

uint32_t IntSqrt64(uint64_t x) {
    uint64_t r = 0;
    for (int k = 31; k >= 0; --k) {
        const uint64_t trial = ((r << 1) + (uint64_t{1} << k)) << k;
        if (x >= trial) {
            x -= trial;
            r |= uint64_t{1} << k;
        }
    }
    return static_cast<uint32_t>(r);
}

void FixedSqrt(const int32_t* a, int32_t* result) {
    const int64_t v = *a;
    if (v < 0) {
        *result = 0;
        return;
    }
    int64_t r = 0;
    for (int64_t bit = v < 0x10000 ? 0x8000 : 0x800000; bit != 0; bit >>= 1) {
        const int64_t c = r | bit;
        const int64_t s = (c * c + 0x8000) >> 16;
        if (s <= v) {
            r = c;
            if (s == v) break;
        }
    }
    *result = static_cast<int32_t>(r);
}

uint32_t FastSqrtFloat(uint32_t bits) {
    return SqrtMantissaTable[(bits >> 16) & 0xFF] + ((bits >> 1) & 0x3F800000u);
}

void FixedCos(const int32_t* angle, int32_t* result) {
    const int64_t a = *angle;
    *result = CosTable[TurnIndex(a < 0 ? -a : a)];
}

void FixedSin(const int32_t* angle, int32_t* result) {
    // A negative angle is looked up as pi - angle: sin(pi - x) = sin(x), and
    // pi - x is positive, so the turn fraction below stays meaningful.
    const int64_t a = *angle;
    *result = SinTable[TurnIndex(a >= 0 ? a : FixedPi - a)];
}
