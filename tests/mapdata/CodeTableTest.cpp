/*
 * Checks each integer code of CodeTable in both directions: against bit strings worked out by
 * hand, by round trips over the 64-bit range, and on truncated or malformed input. An entry pairs
 * an Encode that appends to a BitWriter with a Decode that takes bits from a BitReader. Decoders
 * report bad input through the reader's Failed state, not through their return value. BitsOf and
 * BytesOfBits convert between packed bytes and strings of '0' and '1' in read order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapdata/CodeTable.h"

namespace {

// Bits in the order they are read, as '0'/'1'.
std::string BitsOf(const BitWriter& w) {
    std::string s;
    for (uint64_t i = 0; i < w.BitCount(); ++i) s += (w.Bytes()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return s;
}

// The inverse of BitsOf, except that the last byte is filled up with zero-bits: 9 characters give
// 2 bytes.
std::vector<uint8_t> BytesOfBits(const std::string& bits) {
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return out;
}

struct CodeCase {
    // The enumerator's number is also the index of the code's entry in CodeTable.
    IntegerCode code;
    uint64_t value;
    // Low bits are stored least significant first, so they look reversed here. Delta of 8 has x =
    // 9 = 1001 in binary: "11000" for L = 3, then the low bits 001 as "100".
    const char* bits;  // read order
};

// Worked out by hand from the definitions of the codes.
const CodeCase kCodeCases[] = {
    {IntegerCode::Unary, 0, "0"},
    {IntegerCode::Unary, 3, "1110"},
    {IntegerCode::Gamma, 0, "0"},
    {IntegerCode::Gamma, 1, "100"},
    {IntegerCode::Gamma, 2, "101"},
    {IntegerCode::Gamma, 3, "11000"},  // x = 4: N = 2, low bits 00
    {IntegerCode::Gamma, 6, "11011"},  // x = 7: N = 2, low bits 11
    {IntegerCode::Delta, 0, "0"},
    {IntegerCode::Delta, 1, "1000"},  // L = 1 as gamma "100", low bit 0
    {IntegerCode::Delta, 2, "1001"},
    {IntegerCode::Delta, 3, "10100"},     // L = 2 as gamma "101", low bits 00
    {IntegerCode::Delta, 6, "10111"},     // x = 7: L = 2, low bits 11
    {IntegerCode::Delta, 8, "11000100"},  // x = 9: L = 3 as gamma "11000", low bits 001
    {IntegerCode::Fibonacci, 0, "11"},
    {IntegerCode::Fibonacci, 1, "011"},
    {IntegerCode::Fibonacci, 2, "0011"},
    {IntegerCode::Fibonacci, 3, "1011"},
    {IntegerCode::Fibonacci, 4, "00011"},    // x = 5 = F(5)
    {IntegerCode::Fibonacci, 10, "001011"},  // x = 11 = 8 + 3
    {IntegerCode::FibonacciLengthBinary, 0, "11"},
    {IntegerCode::FibonacciLengthBinary, 1, "0110"},    // L = 1 as "011", low bit 0
    {IntegerCode::FibonacciLengthBinary, 5, "001101"},  // x = 6: L = 2 as "0011", low 10
    {IntegerCode::PrefixVarint, 0, "00000000"},
    {IntegerCode::PrefixVarint, 0x7F, "11111110"},
    // 0x80 0x80: one extra byte.
    {IntegerCode::PrefixVarint, 0x80, "0000000100000001"},
};

TEST(CodeTableTest, CodesMatchTheirBitSequences) {
    for (const CodeCase& c : kCodeCases) {
        const int index = static_cast<int>(c.code);
        BitWriter w;
        CodeTable[index].Encode(c.value, w);
        EXPECT_EQ(BitsOf(w), c.bits) << "code " << index << " value " << c.value;

        // Decoding starts from the hand-written bits, not from the encoder's output, so an error
        // made alike on both sides cannot cancel out.
        const std::vector<uint8_t> bytes = BytesOfBits(c.bits);
        BitReader r(bytes.data(), bytes.size());
        EXPECT_EQ(CodeTable[index].Decode(r), c.value) << "code " << index << " bits " << c.bits;
        // The decoder has to stop at the end of its code and leave the fill bits unread.
        EXPECT_EQ(r.Position(), std::string(c.bits).size());
        EXPECT_FALSE(r.Failed());
        EXPECT_EQ(CodeTable[index].flags, 1);
    }
}

TEST(CodeTableTest, PrefixVarintBytes) {
    struct Case {
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    // Up to eight bytes, each further byte adds 7 bits of value: 0x3FFF is the last to fit in two.
    // From 2^56 on, the first byte is 0xFF and eight full bytes follow.
    const Case cases[] = {
        {0x010203, {0xC1, 0x02, 0x03}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x4000, {0xC0, 0x40, 0x00}},
        {(1ull << 56) - 1, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1ull << 56, {0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        EncodePrefixVarint(c.value, w);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.value;
        BitReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(DecodePrefixVarint(r), c.value);
        EXPECT_FALSE(r.Failed());
    }
}

std::vector<uint64_t> RoundTripValues() {
    std::vector<uint64_t> v;
    for (uint64_t i = 0; i < 300; ++i) v.push_back(i);
    // The length of a binary code changes at powers of two, so each one from 2^8 to 2^63 is taken
    // with its two neighbours.
    for (int b = 8; b < 64; ++b) {
        v.push_back((1ull << b) - 1);
        v.push_back(1ull << b);
        v.push_back((1ull << b) + 1);
    }
    // Around the end of the 32-bit Fibonacci numbers and the largest values.
    v.insert(v.end(), {2971215072ull, 2971215073ull, 4807526975ull, 12200160415121876737ull,
                       12200160415121876738ull, UINT64_MAX - 1, UINT64_MAX});
    // UINT64_MAX matters because codes built on x = value + 1 would need 2^64, which does not fit
    // in 64 bits.
    return v;
}

TEST(CodeTableTest, EveryCodeRoundTripsTheWholeRangeInOneStream) {
    const std::vector<uint64_t> values = RoundTripValues();
    // Index 0 is left out because unary spends value + 1 bits, which is hopeless for large values;
    // it gets a short list of its own below.
    for (int index = 1; index < kCodeTableSize; ++index) {
        BitWriter w;
        // All values share one stream, so a decoder that takes one bit too many or too few also
        // spoils the values after it.
        for (uint64_t v : values) CodeTable[index].Encode(v, w);
        BitReader r(w.Bytes().data(), w.Bytes().size());
        for (uint64_t v : values) ASSERT_EQ(CodeTable[index].Decode(r), v) << "code " << index;
        EXPECT_EQ(r.Position(), w.BitCount());
        EXPECT_FALSE(r.Failed());
    }
    BitWriter w;
    // 63, 64 and 65 put the end of a run around the 64-bit mark.
    for (uint64_t v : {0, 1, 63, 64, 65, 200}) EncodeUnary(v, w);
    BitReader r(w.Bytes().data(), w.Bytes().size());
    for (uint64_t v : {0, 1, 63, 64, 65, 200}) EXPECT_EQ(DecodeUnary(r), v);
}

TEST(CodeTableTest, TruncatedCodesFailWithoutReadingPastTheBuffer) {
    for (int index = 0; index < kCodeTableSize; ++index) {
        BitWriter w;
        // Unary of 40 takes 41 bits, so even with five of its six bytes kept the closing zero-bit
        // is missing.
        CodeTable[index].Encode(index == 0 ? 40 : 0x123456789ABCull, w);
        for (size_t keep = 0; keep < w.Bytes().size(); ++keep) {
            auto bytes = std::make_unique<uint8_t[]>(keep + 1);
            std::copy(w.Bytes().begin(), w.Bytes().begin() + keep, bytes.get());
            BitReader r(bytes.get(), keep);
            CodeTable[index].Decode(r);
            EXPECT_TRUE(r.Failed()) << "code " << index << " kept " << keep;
        }
    }
}

TEST(CodeTableTest, MalformedCodesFail) {
    // Gamma and delta with 65 leading one-bits; a Fibonacci code without its
    // closing pair of one-bits; a Fibonacci term past the 64-bit range.
    std::string ones(65, '1');
    // These 136 bits would be enough for a 65-bit suffix, so the failure comes from the length
    // itself and not from running out of data.
    const std::vector<uint8_t> gamma = BytesOfBits(ones + "0" + std::string(70, '0'));
    BitReader g(gamma.data(), gamma.size());
    DecodeGamma(g);
    EXPECT_TRUE(g.Failed());
    BitReader d(gamma.data(), gamma.size());
    DecodeDelta(d);
    EXPECT_TRUE(d.Failed());

    const std::vector<uint8_t> noStop = BytesOfBits(std::string(200, '0'));
    BitReader f(noStop.data(), noStop.size());
    DecodeFibonacci(f);
    EXPECT_TRUE(f.Failed());
    // The decoder gives up at bit 126, well before the 200 bits run out.
    EXPECT_EQ(f.Position(), 126u);

    // The closing pair is present here, so the size of the term is at fault: bit 0 stands for
    // F(2), which makes bit 94 F(96), while F(93) is the largest that fits in 64 bits.
    const std::vector<uint8_t> huge = BytesOfBits(std::string(94, '0') + "1011");
    BitReader h(huge.data(), huge.size());
    DecodeFibonacci(h);
    EXPECT_TRUE(h.Failed());
}

}  // namespace
