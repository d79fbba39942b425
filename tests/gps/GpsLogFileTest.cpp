#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "gps/GpsLogFile.h"
#include "mapdata/GpsLogFileReader.h"
#include "support/TempDeviceRoot.h"
#include "tools/GpsLogWriter.h"

namespace {

GpsLogRecord Record(int i) {
    GpsLogRecord r;
    r.x = 16900000 + i;
    r.y = 52400000 - i;
    r.course = uint16_t(i % 360);
    r.speed = 50;
    r.altitude = int16_t(-3 + i % 7);
    r.year = 2026;
    r.month = 12;
    r.day = 12;
    r.hours = 23;
    r.minutes = uint8_t(i / 60 % 60);
    r.seconds = uint8_t(i % 60);
    return r;
}

std::vector<GpsLogRecord> Records(int n) {
    std::vector<GpsLogRecord> out;
    for (int i = 0; i < n; ++i) out.push_back(Record(i));
    return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class GpsLogFileTest : public ::testing::Test {
protected:
    TempDeviceRoot root_;
    const std::string path_ = "\\track.glog";
};

TEST_F(GpsLogFileTest, ClosedLogMatchesTheTestWriterByteForByte) {
    GpsLogFile log;
    ASSERT_TRUE(log.Open(path_));
    for (const GpsLogRecord& r : Records(70)) ASSERT_EQ(log.Append(r), 1);
    // Still open: one full block plus the one being filled.
    EXPECT_EQ(log.BlockCount(), 2u);
    EXPECT_EQ(log.RecordCount(), 70u);
    log.Close();
    const std::vector<uint8_t> expected = BuildGpsLog(Records(70));
    EXPECT_EQ(Bytes(root_.ReadFile(path_)), expected);
    EXPECT_EQ(ReadLe32(expected.data() + 4), 2u);  // header {70, 2, 50, 21}
}

TEST_F(GpsLogFileTest, ReadsBlocksOfAnOpenAndOfAReopenedLog) {
    GpsLogFile log;
    ASSERT_TRUE(log.Open(path_));
    for (const GpsLogRecord& r : Records(70)) log.Append(r);
    std::vector<uint8_t> block(GpsLogFile::kBlockBytes);
    EXPECT_EQ(log.ReadBlock(0, block.data()), 50 * 21);
    EXPECT_EQ(GpsLogRecord::Decode(block.data() + 49 * 21).x, Record(49).x);
    EXPECT_EQ(log.ReadBlock(1, block.data()), 20 * 21);
    EXPECT_EQ(GpsLogRecord::Decode(block.data()).y, Record(50).y);
    EXPECT_EQ(log.ReadBlock(2, block.data()), 0);
    log.Close();

    ASSERT_TRUE(log.Open(path_));
    EXPECT_EQ(log.BlockCount(), 2u);
    EXPECT_EQ(log.ReadBlock(1, block.data()), 20 * 21);
    EXPECT_EQ(log.ReadBlock(2, block.data()), 0);
    // Appending to a reopened log fills its partial block first.
    for (int i = 70; i < 100; ++i) ASSERT_EQ(log.Append(Record(i)), 1);
    EXPECT_EQ(log.BlockCount(), 2u);
    log.Close();
    EXPECT_EQ(Bytes(root_.ReadFile(path_)), BuildGpsLog(Records(100)));
}

TEST_F(GpsLogFileTest, OpenAppliesTheSharedHeaderCheck) {
    std::vector<uint8_t> shortByOne = BuildGpsLog(Records(3));
    StoreLe32(shortByOne.data(), 4);  // 3 records in the file, header says 4
    std::vector<uint8_t> badVersion = BuildGpsLog(Records(3));
    badVersion[23] = '2';
    std::vector<uint8_t> badSize = BuildGpsLog(Records(3));
    StoreLe32(badSize.data() + 12, 20);
    std::vector<uint8_t> tooFewBlocks = BuildGpsLog(Records(100));
    StoreLe32(tooFewBlocks.data() + 4, 0);
    std::vector<uint8_t> zeroPerBlock = BuildGpsLog(Records(3));
    StoreLe32(zeroPerBlock.data() + 8, 0);
    const std::vector<uint8_t> header = BuildGpsLog({});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"100 records in 1 block (cut off while recording)", BuildGpsLog(Records(100), 50, false),
         true},
        {"100 records in 2 blocks", BuildGpsLog(Records(100)), true},
        {"header only", header, true},
        {"header says 4 records, file holds 3", shortByOne, false},
        {"version text", badVersion, false},
        {"record size 20", badSize, false},
        {"0 blocks for 100 records", tooFewBlocks, false},
        {"0 records per block", zeroPerBlock, false},
        {"shorter than the header", std::vector<uint8_t>(header.begin(), header.begin() + 25),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_.WriteFile(path_, std::string(c.bytes.begin(), c.bytes.end()));
        GpsLogFile log;
        GpsLogFileReader reader;
        EXPECT_EQ(log.Open(path_), c.accepted);
        EXPECT_EQ(reader.Open(path_), c.accepted);
        EXPECT_EQ(log.IsOpen(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(Bytes(root_.ReadFile(path_)), c.bytes);  // left unchanged
        }
    }
}

TEST_F(GpsLogFileTest, LogWithoutRecordsIsDeletedAtClose) {
    {
        GpsLogFile log;
        ASSERT_TRUE(log.Open(path_));
        EXPECT_TRUE(root_.Exists(path_));
        EXPECT_EQ(root_.ReadFile(path_).size(), 26u);
    }
    EXPECT_FALSE(root_.Exists(path_));
    GpsLogFile log;
    EXPECT_FALSE(log.Open("\\missing\\track.glog"));
    EXPECT_EQ(log.Append(Record(0)), 0);
}

TEST_F(GpsLogFileTest, HeaderIsRewrittenEvery400Appends) {
    GpsLogFile log;
    ASSERT_TRUE(log.Open(path_));
    for (int i = 0; i < 399; ++i) log.Append(Record(i));
    EXPECT_EQ(ReadLe32(Bytes(root_.ReadFile(path_)).data()), 0u);
    log.Append(Record(399));
    const std::vector<uint8_t> onDisk = Bytes(root_.ReadFile(path_));
    ASSERT_EQ(onDisk.size(), 26u + 400 * 21);
    EXPECT_EQ(ReadLe32(onDisk.data()), 400u);
    EXPECT_EQ(ReadLe32(onDisk.data() + 4), 8u);
    // A log cut off now reads back through the shared check.
    GpsLogFileReader reader;
    EXPECT_TRUE(reader.Open(path_));
}

TEST_F(GpsLogFileTest, StopsTakingRecordsAbove409600Bytes) {
    GpsLogFile log;
    ASSERT_TRUE(log.Open(path_));
    for (int i = 0; i < 19503; ++i) ASSERT_EQ(log.Append(Record(i)), 1) << i;
    EXPECT_FALSE(log.IsFull());
    EXPECT_EQ(log.Append(Record(19503)), 1);
    EXPECT_TRUE(log.IsFull());
    EXPECT_EQ(log.Append(Record(19504)), 0);  // the 19505th
    EXPECT_EQ(log.RecordCount(), 19504u);
    log.Close();
    EXPECT_EQ(root_.ReadFile(path_).size(), 409610u);
    GpsLogFileReader reader;
    ASSERT_TRUE(reader.Open(path_));
    EXPECT_EQ(reader.BlockCount(), 391u);
}

}  // namespace
