#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/IdSetWriter.h"
#include "tools/NameIndexWriter.h"

namespace {

TEST(NameIndexWriterTest, RejectsNamesTheIndexCannotHold) {
    NameIndexWriter utf8(1, 10, 0);
    EXPECT_THROW(utf8.Add("", 1), std::invalid_argument);
    EXPECT_THROW(utf8.Add(std::string_view("a\0b", 3), 1), std::invalid_argument);
    EXPECT_THROW(utf8.Add("\xC3", 1), std::invalid_argument);  // cut sequence
    EXPECT_THROW(utf8.Add("\x80", 1), std::invalid_argument);  // stray continuation
    NameIndexWriter utf16(2, 10, 0);
    EXPECT_THROW(utf16.Add("abc", 1), std::invalid_argument);  // odd length
    EXPECT_THROW(NameIndexWriter(3, 10, 0), std::invalid_argument);
    EXPECT_THROW(BuildCompactNameIndex(0x80000000u, 1), std::invalid_argument);
}

TEST(NameIndexWriterTest, EmptyIndexHasAnEmptyRoot) {
    const std::vector<uint8_t> bytes = NameIndexWriter(1, 10, 5).Build();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 10, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0,  // header
                                           0, 0, 0, 0}));                              // root
}

TEST(NameIndexWriterTest, SinglePayloadFormAndUtf16Units) {
    EXPECT_EQ(BuildSinglePayloadNameIndex({10, 3, 4}, 2, 9),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 0x51, 0x8A, 0x0A}));
    EXPECT_EQ(Utf16LeUnits(u"A\u00E9\u6771"), std::string("A\0\xE9\0\x71\x67", 6));
}

TEST(IdSetWriterTest, StreamsAreSortedGapsOrPlainValues) {
    // Hand-made: gaps [3, 0, 5] of the ids 3, 4, 10.
    EXPECT_EQ(WriteIdSetStream({10, 3, 4}), (std::vector<uint8_t>{0x51, 0x8A, 0x0A}));
    // Plain: flag 0 "0", count 2 "1001", 1 "1000", 2 "1001" -> 13 bits.
    EXPECT_EQ(WriteIdSetStream({2, 1}, false), (std::vector<uint8_t>{0x32, 0x12}));
}

}  // namespace
