#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/ContainerHeaderWriter.h"

namespace {

TEST(ContainerHeaderWriterTest, FieldsStayBetweenTheCommonPartAndTheTailSum) {
    ContainerHeaderWriter writer(kTreeContainerHeader);
    EXPECT_THROW(writer.PutU32(20, 1), std::out_of_range);  // headerSum
    EXPECT_THROW(writer.PutU32(82, 1), std::out_of_range);  // runs into tailSum
    EXPECT_NO_THROW(writer.PutU32(80, 0xA1B2C3D4));
    const std::vector<uint8_t> header = writer.Finish();
    ASSERT_EQ(header.size(), 88u);
    EXPECT_EQ(header[80], 0xD4);
    EXPECT_EQ(header[83], 0xA1);
    EXPECT_EQ(CheckContainerHeader(header.data(), header.size(), kTreeContainerHeader), 0);

    EXPECT_THROW(ContainerHeaderWriter("X", 0, 27, true), std::invalid_argument);
}

TEST(ContainerHeaderWriterTest, VersionWordAndNoTailSum) {
    // A 40-byte header without tailSum keeps its last word as a field.
    ContainerHeaderWriter writer("FAV_DATA", 0x00020105, 40, false);
    writer.PutU32(36, 7);
    const std::vector<uint8_t> h = writer.Finish();
    EXPECT_EQ(h[16], 0x05);
    EXPECT_EQ(h[17], 0x01);
    EXPECT_EQ(h[18], 0x02);
    EXPECT_EQ(h[19], 0x00);
    EXPECT_EQ(h[36], 7);
    EXPECT_EQ(h[8], 0);  // magic padding
    EXPECT_EQ(h[13], 0);
}

}  // namespace
