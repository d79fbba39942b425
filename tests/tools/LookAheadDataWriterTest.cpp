#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "base/ByteOrder.h"
#include "mapdata/ContainerHeader.h"
#include "tools/LookAheadDataWriter.h"

namespace {

TEST(LookAheadDataWriterTest, ReproducesAHandMadeRecord) {
    // One item (a = 1, b = 2), no entries: see the reader's test for the bits.
    LookAheadRecord r;
    r.items = {0x14};
    EXPECT_EQ(EncodeLookAheadRecord(r, 1000), (std::vector<uint8_t>{0x11, 0x05}));
    r.secondCount = 2;
    EXPECT_THROW(EncodeLookAheadRecord(r, 1000), std::invalid_argument);
}

TEST(LookAheadDataWriterTest, HeaderPointsAtTheRecords) {
    LookAheadRecord r;
    r.items = {0x14};
    const std::vector<uint8_t> file = WriteLookAheadDataFile({{42, r}, {7, r}}, {9, 0x100, 4});
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(CheckContainerHeader(file.data(), file.size(), kLaneDataHeader), 0);
    auto u32 = [&](size_t at) { return ReadLe32(file.data() + at); };
    const uint32_t dataBase = u32(24);
    EXPECT_EQ(u32(28), 0x100u);
    EXPECT_EQ(u32(32), 2u);  // the largest record
    EXPECT_EQ(u32(36), 9u);
    EXPECT_EQ(dataBase + 4, file.size());  // two records of two bytes
    EXPECT_EQ(file[dataBase], 0x11);
}

}  // namespace
