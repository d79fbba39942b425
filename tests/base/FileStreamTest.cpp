#include <gtest/gtest.h>

#include "base/FileStream.h"
#include "support/TempDeviceRoot.h"

TEST(FileStreamTest, WritingCreatesOrEmptiesAndOnlyWrites) {
    TempDeviceRoot root;
    root.WriteFile("\\out.bin", "old contents that must go");
    {
        FileStream s("\\out.bin", true);
        ASSERT_TRUE(s.IsOpen());
        EXPECT_TRUE(s.IsWritable());
        EXPECT_EQ(s.Write("hello", 5), 5);
        char b[4];
        EXPECT_EQ(s.Read(b, 4), 0);
        EXPECT_EQ(s.Tell(), 5);
    }
    EXPECT_EQ(root.ReadFile("\\out.bin"), "hello");
}

TEST(FileStreamTest, ReadingSetsTheEndFlagOnAShortRead) {
    TempDeviceRoot root;
    root.WriteFile("\\in.bin", "0123456789");
    FileStream s("\\in.bin", false);
    ASSERT_TRUE(s.IsOpen());
    EXPECT_EQ(s.Write("x", 1), 0);
    char b[8] = {};
    EXPECT_EQ(s.Read(b, 4), 4);
    EXPECT_EQ(s.Read(b, 4), 4);
    EXPECT_FALSE(s.IsAtEnd());
    EXPECT_EQ(s.Read(b, 4), 2);
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_EQ(std::string(b, 2), "89");

    EXPECT_EQ(s.Seek(3, 0), 1);
    EXPECT_FALSE(s.IsAtEnd());
    EXPECT_EQ(s.Tell(), 3);
    EXPECT_EQ(s.Seek(0, 2), 1);  // the end: position = size, end flag set
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_TRUE(s.IsAtEnd());
}

TEST(FileStreamTest, ReadLineCutsToTheBuffer) {
    TempDeviceRoot root;
    root.WriteFile("\\lines.txt", "abcdefg\r\nxy\r\nlast");
    FileStream s("\\lines.txt", false);
    char b[5];
    ASSERT_EQ(s.ReadLine(b, 5, true), 1);
    EXPECT_STREQ(b, "abcd");
    ASSERT_EQ(s.ReadLine(b, 5, false), 1);
    EXPECT_STREQ(b, "xy\r");
    ASSERT_EQ(s.ReadLine(b, 5, true), 1);
    EXPECT_STREQ(b, "last");
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_EQ(s.ReadLine(b, 5, true), 0);
}

TEST(FileStreamTest, AFileThatCannotBeOpenedGivesAClosedStream) {
    TempDeviceRoot root;
    FileStream s("\\missing.txt", false);
    EXPECT_FALSE(s.IsOpen());
    char b[4];
    EXPECT_EQ(s.Read(b, 4), 0);
    EXPECT_EQ(s.Seek(0, 0), 0);
    EXPECT_EQ(s.ReadLine(b, 4, true), 0);
    EXPECT_EQ(s.Close(), 1);
}
