#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tools/KeyIndexWriter.h"

namespace {

TEST(KeyIndexWriterTest, ReproducesAHandMadeTwoLevelIndex) {
    // Fanout 2 over keys 3, 6, 9: level 0 holds the first keys of the two
    // last-level nodes {3, 6} and {9}.
    const std::vector<uint8_t> expected = {
        2,  2, 0,                               // levels, fanout, plain
        3,  0, 0,  0, 9, 0, 0, 0,               // minKey, maxKey
        0,  0, 0,  0,                           // level 0 at base + 0
        12, 0, 0,  0,                           // level 1 at base + 12
        2,  0, 0,  0, 3, 0, 0, 0, 9,  0, 0, 0,  // level 0
        3,  0, 0,  0, 3, 0, 0, 0, 30, 0, 0, 0, 6, 0, 0, 0, 60, 0, 0, 0, 9, 0,  // level 1
        0,  0, 90, 0, 0, 0,
    };
    EXPECT_EQ(WriteKeyIndex({{3, 30}, {6, 60}, {9, 90}}, {2, false, false, 0}), expected);
}

TEST(KeyIndexWriterTest, RefusesWhatNoReaderCouldSearch) {
    EXPECT_THROW(WriteKeyIndex({{2, 1}, {1, 1}}, {}), std::invalid_argument);
    EXPECT_THROW(WriteKeyIndex({{1, 1}, {1, 2}}, {}), std::invalid_argument);
    EXPECT_THROW(WriteKeyIndex({{1, 1}}, {0, false, false, 0}), std::invalid_argument);
    EXPECT_THROW(WriteKeyIndex({{1, 1}}, {24, true, false, 0}), std::invalid_argument);
}

TEST(KeyIndexWriterTest, ChunkOffsetsAreAbsolute) {
    std::vector<KeyIndexEntry> entries;
    for (uint32_t k = 0; k < 2500; ++k) entries.push_back({k * 2, k});
    const std::vector<uint8_t> at0 = WriteKeyIndex(entries, {16, true, false, 0});
    const std::vector<uint8_t> at100 = WriteKeyIndex(entries, {16, true, false, 100});
    ASSERT_EQ(at0.size(), at100.size());
    // Descriptor, offsets and the inner levels agree; the three chunks (four
    // table words) are shifted by 100.
    const size_t levels = at0[0];
    const size_t base = 11 + 4 * levels;
    const size_t last = base + (at0[11 + 4 * (levels - 1)] | at0[12 + 4 * (levels - 1)] << 8);
    for (size_t w = 0; w < 4; ++w) {
        const size_t at = last + 4 + 4 * w;
        const uint32_t a = at0[at] | at0[at + 1] << 8 | at0[at + 2] << 16;
        const uint32_t b = at100[at] | at100[at + 1] << 8 | at100[at + 2] << 16;
        EXPECT_EQ(b, a + 100);
    }
    EXPECT_GT(LargestKeyIndexChunk(at0, {16, true, false, 0}), 0u);
}

}  // namespace
