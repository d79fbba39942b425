/*
 * Pins a stream over a caller's memory block, where one position drives reading, writing and
 * seeking. Requests past the end are cut to what remains, while seeks outside the block are
 * refused and leave the position alone. Streams are read-only unless the third constructor
 * argument says otherwise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/MemoryStream.h"

namespace {

// The literal's closing zero makes this 11 bytes; the tests pass 10 to keep it out.
const char kTen[] = "0123456789";

}  // namespace

TEST(MemoryStreamTest, AShortReadDeliversTheRestAndNeverANegativeCount) {
    MemoryStream s(kTen, 10);
    ASSERT_TRUE(s.IsOpen());
    EXPECT_FALSE(s.IsWritable());
    char b[4];
    const int32_t expected[] = {4, 4, 2, 0, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::memset(b, '-', sizeof b);
        EXPECT_EQ(s.Read(b, 4), expected[i]);
        // The positions run 4, 8, 10, 10, 10: the end flag comes with the read that takes the last
        // 2 bytes, not with the first empty one.
        EXPECT_EQ(s.IsAtEnd(), i >= 2);
        EXPECT_EQ(s.Tell(), std::min(4 * (i + 1), 10));
    }
    EXPECT_EQ(std::string(b, 4), "----");  // nothing copied past the end
}

TEST(MemoryStreamTest, SeekTargetsAndTheEndFlag) {
    struct Case {
        int32_t offset;
        int origin;
        int result;
        int32_t position;
        bool atEnd;
    };
    // Each case starts from position 5.
    const Case cases[] = {
        {3, 2, 1, 7, false},   // origin 2 counts backwards from the end
        {0, 2, 1, 10, true},   //
        {10, 0, 1, 10, true},  //
        {11, 0, 0, 5, false},  // beyond the end: refused, position kept
        {-1, 0, 0, 5, false},  //
        {-5, 1, 1, 0, false},  //
        {5, 1, 1, 10, true},   //
        {6, 1, 0, 5, false},   //
        {11, 2, 0, 5, false},  //
        {0, 3, 0, 5, false},   // no such origin
        {INT32_MAX, 1, 0, 5, false},
    };
    // With origin 2 the target is 10 - offset, so 3 gives 7 and 11 gives -1, which is refused.
    // INT32_MAX from position 5 would overflow a 32-bit sum and must be refused as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        MemoryStream s(kTen, 10);
        ASSERT_EQ(s.Seek(5, 0), 1);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.result);
        EXPECT_EQ(s.Tell(), c.position);
        EXPECT_EQ(s.IsAtEnd(), c.atEnd);
    }
}

TEST(MemoryStreamTest, ReadingAfterASeekBackStartsThere) {
    MemoryStream s(kTen, 10);
    char b[16];
    EXPECT_EQ(s.Read(b, 16), 10);
    EXPECT_TRUE(s.IsAtEnd());
    ASSERT_EQ(s.Seek(3, 2), 1);
    EXPECT_FALSE(s.IsAtEnd());
    EXPECT_EQ(s.Read(b, 16), 3);
    EXPECT_EQ(std::string(b, 3), "789");
}

TEST(MemoryStreamTest, WritingFillsTheBlockUpToItsEnd) {
    char block[10] = {};
    MemoryStream s(block, 10, true);
    EXPECT_TRUE(s.IsWritable());
    char b[4];
    // A writable stream delivers nothing to readers, even with the whole block ahead.
    EXPECT_EQ(s.Read(b, 4), 0);
    EXPECT_EQ(s.Write("abcdef", 6), 6);
    EXPECT_EQ(s.Write("ghijkl", 6), 4);
    EXPECT_EQ(s.Write("m", 1), 0);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(std::string(block, 10), "abcdefghij");
    EXPECT_EQ(s.ReadLine(b, 4, true), 0);
}

TEST(MemoryStreamTest, WithoutABlockNothingIsDone) {
    // A size without a block does not open the stream, yet closing it still succeeds.
    MemoryStream s(nullptr, 10);
    EXPECT_FALSE(s.IsOpen());
    char b[4];
    EXPECT_EQ(s.Read(b, 4), 0);
    EXPECT_EQ(s.Seek(0, 0), 0);
    EXPECT_EQ(s.Close(), 1);
}
