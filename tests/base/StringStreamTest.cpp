#include <gtest/gtest.h>

#include <string>

#include "base/StringStream.h"

TEST(StringStreamTest, ReadStopsAtTheEndUntilASeek) {
    StringStream s(false);
    s.SetText("0123456789");
    char b[8];
    EXPECT_EQ(s.Read(b, 8), 8);
    EXPECT_EQ(s.Read(b, 8), 2);
    EXPECT_EQ(std::string(b, 2), "89");
    EXPECT_TRUE(s.IsAtEnd());
    EXPECT_EQ(s.Read(b, 8), 0);
    EXPECT_EQ(s.Tell(), 10);

    EXPECT_EQ(s.Seek(4, 2), 1);
    EXPECT_EQ(s.Read(b, 8), 4);
    EXPECT_EQ(std::string(b, 4), "6789");
    EXPECT_EQ(s.Seek(11, 0), 0);
    EXPECT_EQ(s.Seek(10, 0), 1);
    EXPECT_TRUE(s.IsAtEnd());
}

TEST(StringStreamTest, AShorterTextSetAfterReadingDeliversNothingFromBeyondIt) {
    StringStream s(false);
    s.SetText("0123456789");
    char b[8];
    EXPECT_EQ(s.Read(b, 6), 6);
    s.SetText("abc");
    EXPECT_EQ(s.Read(b, 4), 0);
    EXPECT_TRUE(s.IsAtEnd());
}

TEST(StringStreamTest, WritesAppendWhereverThePositionStands) {
    StringStream s(true);
    EXPECT_EQ(s.Write("abc", 3), 3);
    EXPECT_EQ(s.Seek(0, 0), 1);
    EXPECT_EQ(s.Write("de", 2), 2);
    EXPECT_EQ(s.Text(), "abcde");
    StringStream reading(false);
    EXPECT_EQ(reading.Write("x", 1), 0);
    EXPECT_EQ(reading.Text(), "");
}

TEST(StringStreamTest, ReadLineSplitsAtLineFeedsAndCutsToTheBuffer) {
    struct Case {
        const char* text;
        int32_t size;
        bool stripCr;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abcdefg\nxy", 5, true, {"abcd", "xy"}},
        {"a\r\nb\r\n", 8, true, {"a", "b", ""}},
        {"a\r\nb\r\n", 8, false, {"a\r", "b\r", ""}},
        {"\r\n\n", 8, true, {"", "", ""}},
        {"", 8, true, {""}},
        {"\r", 8, true, {""}},
        {"last", 1, true, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringStream s(false);
        s.SetText(c.text);
        std::vector<std::string> lines;
        char b[16];
        while (s.ReadLine(b, c.size, c.stripCr) == 1) lines.push_back(b);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(s.IsAtEnd());
    }
}
