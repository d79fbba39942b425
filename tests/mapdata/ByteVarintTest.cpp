/*
 * Checks ReadByteVarint against hand-made byte sequences, against the output of AppendByteVarint
 * and against every truncated prefix of those sequences. The number of leading one-bits in the
 * first byte tells how many bytes follow, and these hold the value's lower part with the high byte
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapdata/ByteVarint.h"
#include "tools/ByteVarintWriter.h"

namespace {

struct Case {
    std::vector<uint8_t> bytes;
    uint32_t value;
};

const Case kCases[] = {
    {{0x00}, 0},
    {{0x7F}, 127},
    {{0x80, 0x80}, 128},
    {{0xBF, 0xFF}, 0x3FFF},
    {{0xC1, 0x02, 0x03}, 0x010203},
    {{0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
    // More than four following bytes: only the last four count.
    {{0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 0x55667788},
    {{0xF8, 0x01, 0x02, 0x03, 0x04, 0x05}, 0x02030405},
};

TEST(ByteVarintTest, ReadsHandMadeVectors) {
    for (const Case& c : kCases) {
        std::vector<uint8_t> buffer = c.bytes;
        // The length has to come from the first byte, not from the buffer size.
        buffer.push_back(0xEE);  // the next record's byte is not taken
        size_t length = 99;
        EXPECT_EQ(ReadByteVarint(buffer.data(), buffer.size(), length), c.value);
        EXPECT_EQ(length, c.bytes.size());
    }
}

TEST(ByteVarintTest, WriterReproducesTheShortestForms) {
    for (const Case& c : kCases) {
        // This skips the six-byte and nine-byte entries, whose values the writer stores in five
        // bytes.
        if (c.bytes.size() > 5) continue;  // the writer never pads
        std::vector<uint8_t> out;
        AppendByteVarint(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
    // The pairs sit on both sides of the 7, 14, 21 and 28-bit limits, where the encoding grows by
    // one byte.
    for (uint32_t v : {0u, 1u, 127u, 128u, 16383u, 16384u, 0x1FFFFFu, 0x200000u, 0xFFFFFFFu,
                       0x10000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> out;
        AppendByteVarint(out, v);
        size_t length = 0;
        EXPECT_EQ(ReadByteVarint(out.data(), out.size(), length), v);
        EXPECT_EQ(length, out.size());
    }
}

TEST(ByteVarintTest, TruncatedVarintGivesNoLength) {
    for (const Case& c : kCases) {
        for (size_t keep = 0; keep < c.bytes.size(); ++keep) {
            auto bytes = std::make_unique<uint8_t[]>(keep + 1);
            std::copy(c.bytes.begin(), c.bytes.begin() + keep, bytes.get());
            size_t length = 99;
            // A length of 0 is what tells a truncated varint from a real value of 0.
            EXPECT_EQ(ReadByteVarint(bytes.get(), keep, length), 0u);
            EXPECT_EQ(length, 0u);
        }
    }
}

}  // namespace
