#include "mapdata/CodeTable.h"

#include <array>
#include <bit>

namespace {

// F(0) .. F(93); F(94) no longer fits 64 bits. The code uses F(2) = 1 upwards.
constexpr int kMaxFibIndex = 93;
constexpr std::array<uint64_t, kMaxFibIndex + 1> MakeFibonacci() {
    std::array<uint64_t, kMaxFibIndex + 1> f{};
    f[1] = 1;
    for (int k = 2; k <= kMaxFibIndex; ++k) f[k] = f[k - 1] + f[k - 2];
    return f;
}
constexpr auto kFib = MakeFibonacci();
static_assert(kFib[47] == 2971215073u);

// A Fibonacci code is cut off after this many bits when no closing 1-bit came.
constexpr int kFibonacciBitLimit = 127;

// floor(log2 (v + 1)) and the low bits of v + 1 below that top bit, with
// v + 1 = 2^64 for the largest value.
struct SplitValue {
    unsigned length;
    uint64_t low;
};

SplitValue Split(uint64_t value) {
    if (value == UINT64_MAX) return {64, 0};
    const uint64_t x = value + 1;
    const unsigned n = static_cast<unsigned>(std::bit_width(x)) - 1;
    return {n, x & ((1ull << n) - 1)};
}

// m + 2^n - 1, the inverse of Split; marks the reader when it overflows.
uint64_t Join(BitReader& reader, uint64_t length, uint64_t low) {
    if (length > 64 || (length == 64 && low != 0)) {
        reader.Fail();
        return 0;
    }
    return low + (length == 64 ? UINT64_MAX : (1ull << length) - 1);
}

uint64_t ReadLengthAndLow(BitReader& reader, uint64_t length) {
    if (length > 64) {
        reader.Fail();
        return 0;
    }
    const uint64_t low = reader.ReadBits(static_cast<unsigned>(length));
    return Join(reader, length, low);
}

}  // namespace

void EncodeUnary(uint64_t value, BitWriter& writer) {
    while (value >= 64) {
        writer.WriteBits(64, UINT64_MAX);
        value -= 64;
    }
    writer.WriteBits(static_cast<unsigned>(value), UINT64_MAX);
    writer.WriteBit(0);
}

uint64_t DecodeUnary(BitReader& reader) { return reader.ReadOnes(); }

void EncodeGamma(uint64_t value, BitWriter& writer) {
    const SplitValue s = Split(value);
    EncodeUnary(s.length, writer);
    writer.WriteBits(s.length, s.low);
}

uint64_t DecodeGamma(BitReader& reader) {
    const uint64_t n = reader.ReadOnes(64);
    return ReadLengthAndLow(reader, n);
}

void EncodeDelta(uint64_t value, BitWriter& writer) {
    const SplitValue s = Split(value);
    EncodeGamma(s.length, writer);
    writer.WriteBits(s.length, s.low);
}

uint64_t DecodeDelta(BitReader& reader) {
    const uint64_t n = DecodeGamma(reader);
    return ReadLengthAndLow(reader, n);
}

void EncodeFibonacci(uint64_t value, BitWriter& writer) {
    // x = value + 1, kept as value + 1 - F(k) on the way down so that the
    // largest value (x = 2^64) needs no wider type.
    int k = 2;
    while (k < kMaxFibIndex && kFib[k + 1] - 1 <= value) ++k;
    uint64_t bits[2] = {0, 0};              // bit j - 2 for j = 2 .. k
    uint64_t rest = value - (kFib[k] - 1);  // x - F(k)
    bits[(k - 2) / 64] |= 1ull << ((k - 2) % 64);
    for (int j = k - 1; j >= 2 && rest != 0; --j) {
        if (kFib[j] <= rest) {
            rest -= kFib[j];
            bits[(j - 2) / 64] |= 1ull << ((j - 2) % 64);
        }
    }
    const unsigned count = static_cast<unsigned>(k - 1);
    if (count <= 64) {
        writer.WriteBits(count, bits[0]);
    } else {
        writer.WriteBits(64, bits[0]);
        writer.WriteBits(count - 64, bits[1]);
    }
    writer.WriteBit(1);
}

uint64_t DecodeFibonacci(BitReader& reader) {
    uint64_t sum = 0;
    unsigned previous = 0;
    for (int k = 2; k <= kFibonacciBitLimit; ++k) {
        const unsigned bit = reader.ReadBit();
        if (reader.Failed()) return sum - 1;
        if (bit != 0 && previous != 0) return sum - 1;
        if (bit != 0) {
            if (k > kMaxFibIndex) {
                reader.Fail();
            } else {
                sum += kFib[k];  // wraps to 0 exactly for the largest value
            }
        }
        previous = bit;
    }
    reader.Fail();
    return sum - 1;
}

void EncodeFibonacciLengthBinary(uint64_t value, BitWriter& writer) {
    const SplitValue s = Split(value);
    EncodeFibonacci(s.length, writer);
    writer.WriteBits(s.length, s.low);
}

uint64_t DecodeFibonacciLengthBinary(BitReader& reader) {
    const uint64_t n = DecodeFibonacci(reader);
    return ReadLengthAndLow(reader, n);
}

void EncodePrefixVarint(uint64_t value, BitWriter& writer) {
    const unsigned bits = static_cast<unsigned>(std::bit_width(value));
    const unsigned extra = bits == 0 ? 0 : (bits + 6) / 7 - 1;
    if (extra > 7) {
        writer.WriteBits(8, 0xFF);
        for (int i = 7; i >= 0; --i) writer.WriteBits(8, value >> (8 * i));
        return;
    }
    // k leading one-bits over the top bits of the value, then k bytes.
    const unsigned prefix = (0xFF00u >> extra) & 0xFFu;
    const uint64_t top = extra == 0 ? value : value >> (8 * extra);
    writer.WriteBits(8, prefix | static_cast<unsigned>(top));
    for (int i = static_cast<int>(extra) - 1; i >= 0; --i) writer.WriteBits(8, value >> (8 * i));
}

uint64_t DecodePrefixVarint(BitReader& reader) {
    const unsigned first = reader.ReadBits32(8);
    if (first == 0xFF) {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | reader.ReadBits(8);
        return value;
    }
    const unsigned extra = static_cast<unsigned>(std::countl_one(static_cast<uint8_t>(first)));
    uint64_t value = first & (0xFFu >> extra);
    for (unsigned i = 0; i < extra; ++i) value = (value << 8) | reader.ReadBits(8);
    return value;
}

const CodeTableEntry CodeTable[kCodeTableSize] = {
    {EncodeUnary, DecodeUnary, 1},
    {EncodeGamma, DecodeGamma, 1},
    {EncodeDelta, DecodeDelta, 1},
    {EncodeFibonacci, DecodeFibonacci, 1},
    {EncodeFibonacciLengthBinary, DecodeFibonacciLengthBinary, 1},
    {EncodePrefixVarint, DecodePrefixVarint, 1},
};
