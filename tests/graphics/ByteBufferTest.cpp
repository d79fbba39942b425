/*
 * Checks how ByteBuffer splits raw bytes into lines and what it holds when built from no usable
 * data. ReadAllLines calls ReadLine until the cursor stands at the end and a read gives an empty
 * string, and the table test compares that list with the expected one. Reading moves the buffer's
 * own cursor, so a fresh buffer is built for each case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/ByteBuffer.h"

namespace {

// Every line up to and including the first empty one at the end of the data
// (at most 10), each read into a buffer of maxLength bytes between guard
// bytes that must stay untouched.
std::vector<std::string> ReadAllLines(ByteBuffer& buffer, int32_t maxLength) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) {
        // The terminating zero counts towards maxLength: with 4, "abcdefg" comes back as "abc",
        // "def" and "g".
        std::vector<char> text(size_t(maxLength) + 2, '#');
        buffer.ReadLine(text.data() + 1, maxLength);
        EXPECT_EQ(text.front(), '#');
        EXPECT_EQ(text.back(), '#') << "wrote past maxLength";
        EXPECT_LE(buffer.Cursor(), buffer.End());
        lines.emplace_back(text.data() + 1);
        // A cursor at the end is not enough to stop: after an unterminated "cd" one more read adds
        // the closing "" that the expected lists carry.
        if (buffer.Cursor() == buffer.End() && lines.back().empty()) break;
    }
    return lines;
}

TEST(ByteBuffer, LinesEndAtCrLfCrOrLfAndLongOnesComeInPieces) {
    struct Case {
        const char* name;
        std::string data;
        int32_t maxLength;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "ab\r\ncd", 10, {"ab", "cd", ""}},
        {"LF", "ab\ncd\n", 10, {"ab", "cd", ""}},
        {"empty lines", "a\n\n\r\nb", 10, {"a", "", "", "b", ""}},
        {"CR alone keeps the next character", "ab\rcd", 10, {"ab", "cd", ""}},
        {"CR as the last byte", "ab\r", 10, {"ab", ""}},
        {"LF CR is two line ends", "a\n\rb", 10, {"a", "", "b", ""}},
        {"long line in pieces", "abcdefg\nh", 4, {"abc", "def", "g", "h", ""}},
        {"last line filling the buffer", "abcd", 4, {"abc", "d", ""}},
        {"last line one shorter than the buffer", "abc", 4, {"abc", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBuffer buffer(c.data.data(), static_cast<int32_t>(c.data.size()));
        EXPECT_EQ(ReadAllLines(buffer, c.maxLength), c.lines);
    }
}

TEST(ByteBuffer, CopiesTheBytesOrHoldsNothing) {
    char source[] = "x\ny";
    ByteBuffer copy(source, 3);
    // Changed after construction, so reading "x" below shows that the buffer copied the bytes.
    source[0] = 'z';
    char text[8];
    copy.ReadLine(text, 8);
    EXPECT_STREQ(text, "x");

    for (ByteBuffer* empty :
         {new ByteBuffer(nullptr, 5), new ByteBuffer(source, 0), new ByteBuffer(source, -1)}) {
        EXPECT_EQ(empty->Begin(), nullptr);
        EXPECT_EQ(empty->Cursor(), nullptr);
        EXPECT_EQ(empty->End(), nullptr);
        // Old text in the output shows that ReadLine writes an empty string even when there is
        // nothing to read.
        std::strcpy(text, "old");
        empty->ReadLine(text, 8);
        EXPECT_STREQ(text, "");
        delete empty;
    }
}

}  // namespace
