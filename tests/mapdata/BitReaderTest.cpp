/*
 * Pins down the bit order and the failure behaviour that BitReader and BitWriter share, mostly on
 * bytes whose bits were laid out by hand. A field takes its low bit from the lowest unread bit of
 * the current byte, and the position moves on by the field's width. Reading past the end gives
 * zero bits, leaves the position at the end and sets a failure state that callers query through
 * Failed. The writer tests read their output back, so a change of order in one class has to be
 * matched in the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapdata/BitReader.h"
#include "mapdata/BitWriter.h"

namespace {

TEST(BitReaderTest, FieldsAreAssembledLeastSignificantBitFirstAcrossBytes) {
    const uint8_t bytes[] = {0xF0, 0x0F};
    BitReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.ReadBits(4), 0u);
    EXPECT_EQ(r.ReadBits(8), 0xFFu);
    EXPECT_EQ(r.ReadBits(0), 0u);
    EXPECT_EQ(r.Position(), 12u);
    EXPECT_EQ(r.ReadBits(4), 0u);
    EXPECT_FALSE(r.Failed());

    // 0xB4 = 1011 0100: bits in read order 0,0,1,0,1,1,0,1.
    const uint8_t one[] = {0xB4};
    BitReader bits(one, 1);
    std::vector<unsigned> got;
    for (int i = 0; i < 8; ++i) got.push_back(bits.ReadBit());
    EXPECT_EQ(got, (std::vector<unsigned>{0, 0, 1, 0, 1, 1, 0, 1}));
}

TEST(BitReaderTest, WideReadsAndThe32BitForm) {
    const uint8_t bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x55};
    BitReader r(bytes, sizeof bytes);
    // Four bits off the byte boundary, a 64-bit field touches nine bytes: 60 bits come from the
    // first eight, and the top nibble 5 comes from 0x55.
    r.SkipBits(4);
    // Bits 4..67: the nibbles 0, 2..F of the little-endian word, then 5.
    EXPECT_EQ(r.ReadBits(64), 0x5EFCDAB896745230ull);
    r.Init(bytes, sizeof bytes);
    EXPECT_EQ(r.ReadBits32(32), 0x67452301u);
    EXPECT_EQ(r.ReadBits32(32), 0xEFCDAB89u);
}

TEST(BitReaderTest, SkipAndRewindMoveByBitsAndStopAtTheStart) {
    const uint8_t bytes[] = {0x00, 0x80, 0x01};
    BitReader r(bytes, sizeof bytes);
    // Bit 15 is the top bit of 0x80 and bit 16 the low bit of 0x01, so the two set bits lie on
    // either side of a byte boundary.
    r.SkipBits(15);
    EXPECT_EQ(r.ReadBit(), 1u);
    EXPECT_EQ(r.ReadBit(), 1u);
    r.Rewind(2);
    EXPECT_EQ(r.Position(), 15u);
    EXPECT_EQ(r.ReadBits(2), 3u);
    // From bit 17 a rewind by 100 is clamped to 0 and does not count as a failure.
    r.Rewind(100);
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_FALSE(r.Failed());
    // Landing exactly on the end is not a failure yet.
    r.SkipBits(24);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Position(), 24u);
}

TEST(BitReaderTest, RunsOfOnesAreCountedUpToTheirZeroBit) {
    // Bits in read order: 1 x 11, 0, 1, 1, 0, 0, then 0 x 8.
    const uint8_t bytes[] = {0xFF, 0x37, 0x00};
    BitReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.ReadOnes(), 11u);
    EXPECT_EQ(r.Position(), 12u);
    EXPECT_EQ(r.ReadOnes(), 2u);
    EXPECT_EQ(r.ReadOnes(), 0u);
    EXPECT_EQ(r.Position(), 16u);
    EXPECT_FALSE(r.Failed());

    BitReader limited(bytes, sizeof bytes);
    limited.ReadOnes(10);
    EXPECT_TRUE(limited.Failed());

    const uint8_t ones[] = {0xFF, 0xFF};
    BitReader end(ones, sizeof ones);
    // The ones seen so far are still counted, but a run without a closing zero-bit fails.
    EXPECT_EQ(end.ReadOnes(), 16u);
    EXPECT_TRUE(end.Failed());
}

TEST(BitReaderTest, RunsAndFieldsGoOnAcrossEightByteLoads) {
    // 70 one-bits, a zero-bit, then 0x2A5 in 10 bits from bit 71 to 80.
    BitWriter w;
    w.WriteBits(64, UINT64_MAX);
    w.WriteBits(6, 0x3F);
    w.WriteBit(0);
    w.WriteBits(10, 0x2A5);
    w.WriteBits(7, 0);
    BitReader r(w.Bytes().data(), w.Bytes().size());
    EXPECT_EQ(r.ReadOnes(), 70u);
    // 71 bits are consumed and 71 / 8 = 8, so Current points at the byte that holds the next
    // unread bit.
    EXPECT_EQ(r.Current(), w.Bytes().data() + 8);
    EXPECT_EQ(r.ReadBits(10), 0x2A5u);
    EXPECT_EQ(r.Position(), 81u);
    EXPECT_FALSE(r.Failed());

    // Over the limit the reader stops at the start of the byte that passed it.
    BitReader limited(w.Bytes().data(), w.Bytes().size());
    limited.ReadOnes(64);
    EXPECT_TRUE(limited.Failed());
    EXPECT_EQ(limited.Position(), 64u);
}

TEST(BitReaderTest, ReadingPastTheEndYieldsZeroBitsAndFails) {
    // A heap copy of the exact size, so that an overread shows under a sanitizer.
    auto bytes = std::make_unique<uint8_t[]>(2);
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    BitReader r(bytes.get(), 2);
    r.SkipBits(12);
    // Four one-bits are left. They fill the low end and the missing four read as 0, which gives
    // 0x0F.
    EXPECT_EQ(r.ReadBits(8), 0x0Fu);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.ReadBits(64), 0u);
    EXPECT_EQ(r.ReadBit(), 0u);
    EXPECT_EQ(r.Position(), 16u);

    BitReader skip(bytes.get(), 2);
    skip.SkipBits(17);
    EXPECT_TRUE(skip.Failed());
    EXPECT_EQ(skip.Position(), 16u);

    BitReader wide(bytes.get(), 2);
    // A width over 64 is refused outright; a read that was merely cut short would have returned
    // the 16 one-bits present.
    EXPECT_EQ(wide.ReadBits(65), 0u);
    EXPECT_TRUE(wide.Failed());

    BitReader empty(nullptr, 0);
    EXPECT_EQ(empty.ReadBits(1), 0u);
    EXPECT_TRUE(empty.Failed());
}

TEST(BitWriterTest, WritesInTheReadersOrder) {
    BitWriter w;
    w.WriteBits(4, 0x0);
    w.WriteBits(8, 0xFF);
    w.WriteBits(4, 0x0);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0xF0, 0x0F}));
    EXPECT_EQ(w.BitCount(), 16u);

    w.Clear();
    w.WriteBit(1);
    w.WriteBits(3, 0xFFFF);  // masked to 3 bits
    w.WriteBits(64, 0x8000000000000001ull);
    EXPECT_EQ(w.BitCount(), 68u);
    // 68 bits spill into a ninth byte, whose upper four bits are the zeros read last.
    BitReader r(w.Bytes().data(), w.Bytes().size());
    EXPECT_EQ(r.ReadBits(4), 0xFu);
    EXPECT_EQ(r.ReadBits(64), 0x8000000000000001ull);
    EXPECT_EQ(r.ReadBits(4), 0u);
}

TEST(BitWriterTest, ReservedFieldsArePatchedLater) {
    BitWriter w;
    w.WriteBit(1);
    const uint64_t field = w.BitCount();
    w.WriteBits(12, 0);
    w.WriteBit(1);
    EXPECT_TRUE(w.WriteBitsAt(12, field, 0xABC));
    // The bound is the bit count, not the 16 bits that two bytes hold: bits 7 to 14 are asked for,
    // but 13 is the last one written. The reads below show that a refused patch changes nothing.
    EXPECT_FALSE(w.WriteBitsAt(8, 7, 0xFF));  // would run past the 14 written bits
    BitReader r(w.Bytes().data(), w.Bytes().size());
    EXPECT_EQ(r.ReadBit(), 1u);
    EXPECT_EQ(r.ReadBits(12), 0xABCu);
    EXPECT_EQ(r.ReadBit(), 1u);
}

TEST(BitWriterTest, PaddingAndAssign) {
    BitWriter w;
    w.WriteBits(5, 0x1F);
    w.PadToBytes(4);
    EXPECT_EQ(w.BitCount(), 32u);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x1F, 0, 0, 0}));
    w.PadToBytes(4);
    EXPECT_EQ(w.BitCount(), 32u);
    w.WriteBit(1);
    w.PadToBytes(1);
    EXPECT_EQ(w.BitCount(), 40u);

    const uint8_t bytes[] = {9, 8, 7};
    // Assign replaces the 40 bits written so far, and the next bit opens a fourth byte.
    w.Assign(bytes, 3);
    EXPECT_EQ(w.BitCount(), 24u);
    w.WriteBit(1);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{9, 8, 7, 1}));
}

}  // namespace
