/*
 * Reads short texts through the byte and UTF-16 line readers and compares the lines that come out.
 * A shared table of cases runs through both readers, with small capacities that put breaks and
 * characters across chunk borders. Further tests cover surrogates, zero bytes and the moment at
 * which the reader reports its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LineReader.h"
#include "base/MemoryStream.h"
#include "base/TextEncoding.h"

namespace {

// Collects lines until ReadLine returns something other than 0. It also checks the state every
// reader must end in: the output string emptied and the end reported.
std::vector<std::string> ReadAll(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line) == 0) {
        lines.push_back(line);
        if (lines.size() > 100) break;  // a reader that never ends
    }
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(reader.IsAtEnd());
    return lines;
}

// UTF-16 bytes of a UTF-8 text, in either order.
std::string Utf16Bytes(const std::string& utf8, bool bigEndian) {
    // No byte order mark is written, so the test has to tell the reader the order itself.
    return WideToUtf16Bytes(Utf8ToWide(utf8), bigEndian);
}

// The expected lines are UTF-8 for both readers. Line breaks in a row count as one, so no empty
// lines appear between texts or at the end, but a break at the very start gives one empty line.
struct LinesCase {
    std::string text;
    int32_t capacity;
    std::vector<std::string> lines;
};

// Longer than two chunks: with capacity 100 it arrives as 99, 99 and 52 characters that must be
// joined.
const std::string kLong(250, 'x');

// Capacity 4 reads chunks of 3 characters, so breaks and pairs of CR and LF
// fall on chunk boundaries.
const LinesCase kCases[] = {
    {"a\r\n\r\nb", 100, {"a", "b"}},
    {"a\r\nb", 100, {"a", "b"}},
    {"a\r\nb\r\n", 100, {"a", "b"}},
    {"", 100, {}},
    {"\r\n", 100, {""}},
    {"\nfirst\n\n\nsecond\r\r", 100, {"", "first", "second"}},
    {"ab\r\ncd", 4, {"ab", "cd"}},
    {"abc\r\n\r\n\r\nd", 4, {"abc", "d"}},
    {"abc\n", 4, {"abc"}},
    {"abcdefgh", 4, {"abcdefgh"}},
    {"abc\r\n\r\n", 4, {"abc"}},
    {kLong + "\r\n" + kLong, 100, {kLong, kLong}},
    {"h\xC3\xA9llo\nw\xC3\xB6rld", 3, {"h\xC3\xA9llo", "w\xC3\xB6rld"}},
};

}  // namespace

TEST(LineReaderTest, ByteLinesAcrossChunkBoundaries) {
    for (const LinesCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(c.text.substr(0, 20)) << " in " << c.capacity);
        MemoryStream s(c.text.data(), static_cast<int32_t>(c.text.size()));
        // With capacity 4, "abc\r\n\r\n\r\nd" arrives as "abc", "\r\n\r", "\n\r\n" and "d". The
        // reader must remember across chunks that it is still skipping breaks, or empty lines
        // would appear.
        ByteLineReader reader(&s, c.capacity);
        EXPECT_EQ(ReadAll(reader), c.lines);
    }
}

TEST(LineReaderTest, Utf16LinesInBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        for (const LinesCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text.substr(0, 20))
                                            << " in " << c.capacity << (bigEndian ? " BE" : " LE"));
            const std::string bytes = Utf16Bytes(c.text, bigEndian);
            MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
            Utf16LineReader reader(&s, c.capacity);
            // Must be set before the first read. The letter "a" is 61 00 in little-endian order
            // and 00 61 in big-endian order.
            reader.SetSwapBytes(bigEndian);
            EXPECT_EQ(ReadAll(reader), c.lines);
        }
    }
}

TEST(LineReaderTest, Utf16SurrogatePairsBecomeOneSequenceEvenAcrossChunks) {
    // U+1F600 between ASCII letters; capacity 3 reads 2 units a chunk, so
    // with one letter before it the pair is split.
    const std::string text =
        "a\xF0\x9F\x98\x80"
        "b\nc";
    // The pair is D83D DE00. Capacity 3 gives the chunks "a D83D" and "DE00 b", while capacity 4
    // keeps the pair whole in the first chunk.
    for (int32_t capacity : {3, 4, 100}) {
        SCOPED_TRACE(capacity);
        const std::string bytes = Utf16Bytes(text, false);
        MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
        Utf16LineReader reader(&s, capacity);
        EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"a\xF0\x9F\x98\x80"
                                                             "b",
                                                             "c"}));
    }
}

TEST(LineReaderTest, Utf16LoneSurrogatesAndAnOddLastByteDoNotStopTheReader) {
    // A high surrogate at the very end, a low surrogate on its own, and a
    // byte that is half a unit.
    const std::string bytes = std::string("x\0\x00\xDC\n\0y\0\x3D\xD8", 10) + "z";
    MemoryStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    Utf16LineReader reader(&s, 4);
    // Each lone half becomes its own three-byte sequence: DC00 gives ED B0 80 and D83D gives ED A0
    // BD. The odd "z" appears in no line.
    EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"x\xED\xB0\x80", "y\xED\xA0\xBD"}));
}

TEST(LineReaderTest, AZeroByteEndsWhatIsTakenFromItsChunk) {
    // Chunks of 3 bytes: "ab\0" "cd\0" "ef\n" "gh".
    const std::string text("ab\0cd\0ef\ngh", 11);
    MemoryStream s(text.data(), static_cast<int32_t>(text.size()));
    ByteLineReader reader(&s, 4);
    // A zero ends neither the line nor the text, so the pieces join up to the break. Nothing is
    // lost here because each zero is the last byte of its chunk.
    EXPECT_EQ(ReadAll(reader), (std::vector<std::string>{"abcdef", "gh"}));
}

TEST(LineReaderTest, IsAtEndOnlyOnceEverythingReadWasDelivered) {
    const std::string text = "one\ntwo\n";
    MemoryStream s(text.data(), static_cast<int32_t>(text.size()));
    ByteLineReader reader(&s, 100);
    std::string line;
    EXPECT_FALSE(reader.IsAtEnd());
    ASSERT_EQ(reader.ReadLine(line), 0);
    EXPECT_EQ(line, "one");
    // The whole text fits into one chunk, so the stream is already used up, but "two" still waits
    // in the buffer.
    EXPECT_FALSE(reader.IsAtEnd());
    ASSERT_EQ(reader.ReadLine(line), 0);
    EXPECT_EQ(line, "two");
    // The break after "two" does not count as another line to deliver.
    EXPECT_TRUE(reader.IsAtEnd());
    EXPECT_EQ(reader.ReadLine(line), 1);
}
