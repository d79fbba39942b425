#include <gtest/gtest.h>

#include "tools/GpsLogWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(GpsLogWriterTest, RecordBytes) {
    GpsLogRecord r;
    r.x = 7420000;    // 7.42 degrees east
    r.y = -43730000;  // 43.73 degrees south
    r.course = 270;
    r.speed = 88;
    r.altitude = -12;
    r.year = 2013;
    r.day = 15;
    r.month = 4;
    r.hours = 23;
    r.minutes = 59;
    r.seconds = 58;
    // Worked out by hand: 7420000 = 0x00713860, -43730000 = 0xFD64BBB0.
    EXPECT_EQ(EncodeGpsLogRecord(r),
              (Bytes{0x60, 0x38, 0x71, 0x00, 0xB0, 0xBB, 0x64, 0xFD, 0x0E, 0x01, 0x58,
                     0x00, 0xF4, 0xFF, 0xDD, 0x07, 15,   4,    23,   59,   58}));
}

TEST(GpsLogWriterTest, HeaderCountsBlocks) {
    const Bytes closed = BuildGpsLog(std::vector<GpsLogRecord>(70));
    ASSERT_EQ(closed.size(), 26u + 70 * 21);
    EXPECT_EQ(Bytes(closed.begin(), closed.begin() + 26),
              (Bytes{70, 0, 0, 0,   2,   0,   0,   0,   50,  0,   0,   0, 21,
                     0,  0, 0, '0', '1', '.', '0', '0', '.', '0', '1', 0, 0}));
    // A log cut off while recording counts only its full blocks.
    EXPECT_EQ(BuildGpsLog(std::vector<GpsLogRecord>(70), 50, false)[4], 1);
    EXPECT_EQ(BuildGpsLog(std::vector<GpsLogRecord>(100), 50, true)[4], 2);
}

}  // namespace
