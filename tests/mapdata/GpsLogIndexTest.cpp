/*
 * Checks an R-tree over the blocks of a GPS log, the functions that read series and summaries
 * through it, and the header checks of the log file reader. Logs come from a written file or from
 * in-memory sources that encode their records on request. An index object is constructed on such a
 * source; Build writes the index file into the source's folder, and Open finds it again from
 * another object. The texts and series are asked for without either call, so they come from the
 * log itself. The fixture gives each test its own device root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapdata/Geodesic.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "support/TempDeviceRoot.h"
#include "tools/GpsLogWriter.h"

namespace {

// The in-memory logs report this folder too, so their indexes land at the same path as that of the
// written log.
constexpr char kLogs[] = "\\LOGS";
constexpr char kLogPath[] = "\\LOGS\\20130415_0001.glog";

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A log in memory, for blocks that cannot be read and for logs without a file.
class FakeLog : public GpsLogSource {
public:
    // The second argument holds block numbers, not record numbers.
    FakeLog(std::vector<GpsLogRecord> records, std::set<uint32_t> unreadable = {})
        : records_(std::move(records)), unreadable_(std::move(unreadable)) {}
    uint32_t RecordCount() const override { return uint32_t(records_.size()); }
    // Rounds up, so a partly filled last block counts: 120 records give 169 / 50 = 3, and none
    // give 49 / 50 = 0.
    uint32_t BlockCount() const override { return (RecordCount() + 49) / 50; }
    uint32_t RecordsPerBlock() const override { return 50; }
    // Returns the number of bytes written, with 0 for a block that cannot be read. The buffer must
    // hold 50 records of 21 bytes, that is 1050 bytes.
    int ReadBlock(uint32_t index, uint8_t* buffer) override {
        if (unreadable_.count(index) != 0) return 0;
        int bytes = 0;
        // The first bound cuts the last block short, and a block number past the end yields 0
        // bytes. With 120 records, block 2 runs over records 100 to 119.
        for (size_t i = size_t(index) * 50; i < records_.size() && i < size_t(index + 1) * 50;
             ++i) {
            const std::vector<uint8_t> r = EncodeGpsLogRecord(records_[i]);
            std::memcpy(buffer + bytes, r.data(), r.size());
            bytes += int(r.size());
        }
        return bytes;
    }
    std::string GetFolder() const override { return kLogs; }
    std::string GetFileName() const override { return "fake.glog"; }

private:
    std::vector<GpsLogRecord> records_;
    std::set<uint32_t> unreadable_;
};

// Point i lies at x = 1000 i, y = 10 (i mod 7), so a run of points covers
// an easily written rectangle.
std::vector<GpsLogRecord> Line(int count) {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < count; ++i) {
        GpsLogRecord r;
        // x grows by 1000 a point, so the x range of an entry tells exactly which points it
        // covers, while any seven points in a row already span y from 0 to 60.
        r.x = 1000 * i;
        r.y = 10 * (i % 7);
        records.push_back(r);
    }
    return records;
}

// Searches the whole int32 plane and collects the hits by id. An id found twice would show up
// once, since the later rectangle replaces the earlier.
std::map<int64_t, Rect> Entries(RTreeIndex& index) {
    std::map<int64_t, Rect> out;
    EXPECT_EQ(
        index.Search(
            Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1u,
            [](int64_t id, uint32_t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* user) {
                (*static_cast<std::map<int64_t, Rect>*>(user))[id] = Rect{x0, y0, x1, y1};
            },
            &out),
        0);
    return out;
}

class GpsLogIndexTest : public ::testing::Test {
protected:
    TempDeviceRoot root_;
};

// An entry spans its block's points and the first point of the next block, so the stretch of track
// between two blocks belongs to a rectangle as well. Without that, a search hitting just the join
// would find nothing.
TEST_F(GpsLogIndexTest, EntriesCoverTheJoinToTheNextBlock) {
    root_.WriteFile(kLogPath, AsText(BuildGpsLog(Line(120))));
    GpsLogFileReader log;
    ASSERT_TRUE(log.Open(kLogPath));
    ASSERT_EQ(log.BlockCount(), 3u);

    GpsLogIndex index(log);
    EXPECT_EQ(index.FolderName(), kLogs);
    ASSERT_EQ(index.Build(), 1);
    EXPECT_EQ(index.GetPath(), "\\LOGS\\index.log1");
    // Block 0 holds points 0 to 49, yet its rectangle ends at x = 50000, which is point 50. The
    // last block has no successor and ends at its own point 119.
    const std::map<int64_t, Rect> expected = {
        {0, Rect{0, 0, 50000, 60}},        // points 0 to 50
        {1, Rect{50000, 0, 100000, 60}},   // points 50 to 100
        {2, Rect{100000, 0, 119000, 60}},  // points 100 to 119
    };
    EXPECT_EQ(Entries(index), expected);
    index.CloseFile();

    // Opening finds the built file.
    GpsLogIndex again(log);
    ASSERT_EQ(again.Open(), 1);
    EXPECT_EQ(Entries(again), expected);
    const std::string file = root_.ReadFile("\\LOGS\\index.log1");
    // The index file begins with this twelve-character signature.
    EXPECT_EQ(file.substr(0, 12), "VELMOR_GP_RT");
}

// A log whose reading ends the process at a given block, as a kill would.
class DyingLog : public FakeLog {
public:
    DyingLog(std::vector<GpsLogRecord> records, uint32_t dieAt)
        : FakeLog(std::move(records)), dieAt_(dieAt) {}
    int ReadBlock(uint32_t index, uint8_t* buffer) override {
        // _Exit runs no destructors and flushes no stdio buffers, so the index object gets no
        // chance to finish or tidy its file. Code 7 tells this end apart from a crash or a normal
        // exit.
        if (index == dieAt_) std::_Exit(7);
        return FakeLog::ReadBlock(index, buffer);
    }

private:
    uint32_t dieAt_;
};

// Build must not touch the existing index until the new one is complete. The dying log has 300000
// / 50 = 6000 blocks and ends the process when block 5000 is asked for, so the build is well under
// way but unfinished.
TEST_F(GpsLogIndexTest, ABuildCutShortLeavesTheOldIndexOrNone) {
    // In this style the child process starts the test binary afresh and runs this test from the
    // top to its death statement, so the lines before such a statement must bear being run again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    root_.MakeDir(kLogs);
    FakeLog old(Line(120));
    std::map<int64_t, Rect> oldEntries;
    {
        GpsLogIndex index(old);
        ASSERT_EQ(index.Build(), 1);
        // Kept as the reference for both halves: the old index must still give these entries, and
        // so must the one rebuilt at the end.
        oldEntries = Entries(index);
    }
    // Killed after thousands of insertions (and page splits) into the new
    // file: the old index opens unchanged.
    EXPECT_EXIT(
        {
            DyingLog dying(Line(300000), 5000);
            GpsLogIndex index(dying);
            index.Build();
        },
        testing::ExitedWithCode(7), "");
    GpsLogIndex reopened(old);
    ASSERT_EQ(reopened.Open(), 1);
    EXPECT_EQ(Entries(reopened), oldEntries);
    reopened.CloseFile();

    // With no old index the next start finds none and builds again.
    ASSERT_TRUE(std::filesystem::remove(root_.HostPath("\\LOGS\\index.log1")));
    EXPECT_EXIT(
        {
            DyingLog dying(Line(300000), 5000);
            GpsLogIndex index(dying);
            index.Build();
        },
        testing::ExitedWithCode(7), "");
    GpsLogIndex none(old);
    // Open answers 0 when there is no finished index. The same object can then build, and whatever
    // the killed build left behind must not stop it.
    EXPECT_EQ(none.Open(), 0);
    ASSERT_EQ(none.Build(), 1);
    EXPECT_EQ(Entries(none), oldEntries);
}

TEST_F(GpsLogIndexTest, UnreadableBlocksAreSkippedAndEmptyLogsRefused) {
    root_.MakeDir(kLogs);
    // 150 records make blocks 0, 1 and 2, and block 1 yields no bytes.
    FakeLog gap(Line(150), {1});
    GpsLogIndex index(gap);
    ASSERT_EQ(index.Build(), 1);
    // Block 0 reaches to the first point block 2 gave.
    EXPECT_EQ(Entries(index), (std::map<int64_t, Rect>{{0, Rect{0, 0, 100000, 60}},
                                                       {2, Rect{100000, 0, 149000, 60}}}));

    // No records means no blocks, so Build has nothing to enter and answers 0.
    FakeLog empty({});
    GpsLogIndex none(empty);
    EXPECT_EQ(none.Build(), 0);
    // The folder is the one the index above was built in, yet for the empty log Open answers 0 and
    // the object stays closed.
    EXPECT_EQ(none.Open(), 0);
    EXPECT_FALSE(none.IsOpen());
}

// The bounds cover whole 21-byte records, and the byte count may end inside one. With no whole
// record the result is the inverted rectangle 0, 0, -1, -1, which no real point can give.
TEST_F(GpsLogIndexTest, BoundsOfRecords) {
    std::vector<uint8_t> bytes;
    for (const GpsLogRecord& r : {GpsLogRecord{-5, 7}, GpsLogRecord{3, -2}, GpsLogRecord{1, 9}}) {
        const std::vector<uint8_t> e = EncodeGpsLogRecord(r);
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    struct Case {
        // 62 bytes hold 62 / 21 = 2 whole records, so the top stays at 7; one byte more completes
        // the third record and raises it to 9.
        int bytes;
        Rect bounds;
    } cases[] = {{0, Rect{0, 0, -1, -1}},
                 {20, Rect{0, 0, -1, -1}},
                 {21, Rect{-5, 7, -5, 7}},
                 {62, Rect{-5, -2, 3, 7}},  // a cut third record is not read
                 {63, Rect{-5, -2, 3, 9}}};
    for (const Case& c : cases)
        EXPECT_EQ(BoundsOfRecords(bytes.data(), c.bytes), c.bounds) << c.bytes;
}

// A record on one fixed date. x keeps its default, so points made here differ in position along y
// alone.
GpsLogRecord At(uint8_t h, uint8_t m, uint8_t s, uint16_t speed = 0, int16_t altitude = 0,
                int32_t y = 0) {
    GpsLogRecord r;
    r.y = y;
    r.speed = speed;
    r.altitude = altitude;
    r.year = 2013;
    r.month = 4;
    r.day = 15;
    r.hours = h;
    r.minutes = m;
    r.seconds = s;
    return r;
}

// Both series hold two numbers a record: the value, then the time of day packed as hours, minutes
// and seconds in a byte each. Sixty records therefore give 120 numbers, and record 55 starts at
// 110.
TEST_F(GpsLogIndexTest, SpeedAndAltitudeSeries) {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 60; ++i) {
        // The speed is twice the record number and the altitude its negative, so a value shows
        // which record it came from and that the sign survives.
        records.push_back(At(10, uint8_t(i), 5, uint16_t(i * 2), int16_t(-i)));
    }
    FakeLog log(records);
    GpsLogIndex index(log);
    std::vector<int32_t> speeds;
    std::vector<int32_t> heights;
    ReadSpeedSeries(index, speeds);
    ReadAltitudeSeries(index, heights);
    ASSERT_EQ(speeds.size(), 120u);
    ASSERT_EQ(heights.size(), 120u);
    // The 56th record, in the second block.
    EXPECT_EQ(speeds[110], 110);
    // Record 55 was made at 10:55:05, which packs to 655360 + 14080 + 5 = 669445.
    EXPECT_EQ(speeds[111], 10 << 16 | 55 << 8 | 5);
    EXPECT_EQ(heights[110], -55);
    EXPECT_EQ(heights[111], speeds[111]);
}

TEST_F(GpsLogIndexTest, SummaryTexts) {
    // 8975 millionths of a degree along a meridian are just over 999 m on
    // the sphere of the distance function, 8984 just over 1000 m.
    ASSERT_GE(HaversineDistance(0, 0, 0, 0.008975), 999.0);
    ASSERT_LT(HaversineDistance(0, 0, 0, 0.008975), 1000.0);
    ASSERT_GE(HaversineDistance(0, 0, 0, 0.008984), 1000.0);
    using Texts = std::vector<std::string>;
    // The texts are, in order: start, end, distance, duration, mean speed of all records, mean
    // speed of the records with a speed above 0, top speed, record count. Speeds 0, 10, 20, 30
    // show the difference: 60 / 4 = 15 but 60 / 3 = 20. With no such record the mean is 0. Both
    // records of the midnight case carry the same date, so the negative time of day difference
    // gains a day: 605 - 85810 + 86400 = 1195 s, or 19 m 55 s.
    struct Case {
        const char* what;
        std::vector<GpsLogRecord> records;
        Texts texts;
    } cases[] = {
        {"past midnight",
         {At(23, 50, 10, 30), At(0, 10, 5, 50)},
         {"2013.4.15 23:50:10", "2013.4.15 0:10:5", "0 m", "0 h 19 m 55 s", "40 km/h", "40 km/h",
          "50 km/h", "2"}},
        {"999 m",
         {At(8, 0, 0, 0), At(8, 1, 30, 10, 0, 8975), At(9, 0, 0, 20, 0, 8975),
          At(9, 2, 1, 30, 0, 8975)},
         {"2013.4.15 8:0:0", "2013.4.15 9:2:1", "999 m", "1 h 2 m 1 s", "15 km/h", "20 km/h",
          "30 km/h", "4"}},
        {"1000 m",
         {At(8, 0, 0), At(8, 0, 1, 0, 0, 8984)},
         {"2013.4.15 8:0:0", "2013.4.15 8:0:1", "1.0 km", "0 h 0 m 1 s", "0 km/h", "0 km/h",
          "0 km/h", "2"}},
        {"empty log",
         {},
         {"0.0.0 0:0:0", "0.0.0 0:0:0", "0 m", "0 h 0 m 0 s", "0 km/h", "0 km/h", "0 km/h", "0"}},
    };
    for (const Case& c : cases) {
        FakeLog log(c.records);
        GpsLogIndex index(log);
        Texts texts;
        SummarizeTrack(index, texts);
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

// A log of one record a block, its points scattered over a square.
class ScatteredLog : public GpsLogSource {
public:
    explicit ScatteredLog(uint32_t count) : count_(count) {}
    uint32_t RecordCount() const override { return count_; }
    uint32_t BlockCount() const override { return count_; }
    uint32_t RecordsPerBlock() const override { return 1; }
    // Block number and position are tied by a fixed formula, so a repeated read gives the same
    // point. Block 13 lies at x = 102947 % 100000 = 2947 and y = 1361477 % 100000 = 61477.
    int ReadBlock(uint32_t index, uint8_t* buffer) override {
        GpsLogRecord r;
        r.x = int32_t(index * 7919u % 100000u);
        r.y = int32_t(index * 104729u % 100000u);
        const std::vector<uint8_t> bytes = EncodeGpsLogRecord(r);
        std::memcpy(buffer, bytes.data(), bytes.size());
        return int(bytes.size());
    }
    std::string GetFolder() const override { return kLogs; }
    std::string GetFileName() const override { return "scattered.glog"; }

private:
    uint32_t count_;
};

// An index built, opened again and then added to until it is a level deeper
// than the build left it: the first insertion passes more levels than this
// index object has passed before, with the file past what it keeps decoded.
TEST_F(GpsLogIndexTest, AReopenedIndexTakesInsertionsUntilItGrowsDeeper) {
    root_.MakeDir(kLogs);
    // One record a block makes one entry a block, so this log gives 12000 entries from few points.
    ScatteredLog log(12000);
    {
        GpsLogIndex index(log);
        ASSERT_EQ(index.Build(), 1);
    }
    GpsLogIndex index(log);
    ASSERT_EQ(index.Open(), 1);
    const uint32_t height = index.Height();
    // These two checks secure the conditions the test is about; a smaller tree or file would let
    // it pass without reaching them.
    ASSERT_GE(height, 3u);
    ASSERT_GT(index.FileSize(), uint32_t(GpsLogIndex::kCacheBytes));
    std::map<int64_t, Rect> expected = Entries(index);
    ASSERT_EQ(expected.size(), 12000u);
    // One flush at the end rather than one a change.
    ASSERT_EQ(index.SetWriteThrough(false), 0);
    // The new ids follow the block numbers 0 to 11999, so none replaces a built entry in the map.
    // The insertion that raises the height is recorded before the loop ends.
    for (uint32_t i = 12000; index.Height() == height; ++i) {
        // Stops the test if the tree never grows.
        ASSERT_LT(i, 200000u);
        const int32_t x = int32_t(i * 7919u % 100000u);
        const int32_t y = int32_t(i * 104729u % 100000u);
        ASSERT_EQ(index.Insert(i, 0, Rect{x, y, x + 500, y + 500}), 0) << i;
        expected[i] = Rect{x, y, x + 500, y + 500};
    }
    ASSERT_EQ(index.SetWriteThrough(true), 0);
    index.CloseFile();
    GpsLogIndex again(log);
    ASSERT_EQ(again.Open(), 1);
    // The loop ended at the first change of height, so the file must be exactly one level deeper.
    EXPECT_EQ(again.Height(), height + 1);
    EXPECT_EQ(Entries(again), expected);
}

TEST_F(GpsLogIndexTest, ReaderChecksTheHeader) {
    // Takes the bytes by value, so the log passed in stays intact for the next case.
    auto withU32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    const std::vector<uint8_t> good = BuildGpsLog(Line(70));
    std::vector<uint8_t> badVersion = good;
    badVersion[23] = '2';
    std::vector<uint8_t> threeRecords = BuildGpsLog(Line(3));
    // The cases patch the header's 32-bit fields: record count at 0, block count at 4, records per
    // block at 8, record size at 12. One block stated for 100 records is accepted and corrected to
    // 2, but five for 70 records are refused. A refused log reports 0 blocks.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
        uint32_t blocks;
    } cases[] = {
        {"closed log", good, true, 2},
        {"cut off while recording", BuildGpsLog(Line(70), 50, false), true, 2},
        {"100 records, 1 block", withU32(BuildGpsLog(Line(100)), 4, 1), true, 2},
        {"header says 4 records, 3 stored", withU32(threeRecords, 0, 4), false, 0},
        {"record size", withU32(good, 12, 20), false, 0},
        {"block count", withU32(good, 4, 5), false, 0},
        {"no records per block", withU32(good, 8, 0), false, 0},
        {"version text", badVersion, false, 0},
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 20), false, 0},
    };
    for (const Case& c : cases) {
        root_.WriteFile(kLogPath, AsText(c.bytes));
        GpsLogFileReader log;
        EXPECT_EQ(log.Open(kLogPath), c.opens) << c.what;
        EXPECT_EQ(log.BlockCount(), c.blocks) << c.what;
    }

    root_.WriteFile(kLogPath, AsText(good));
    GpsLogFileReader log;
    ASSERT_TRUE(log.Open(kLogPath));
    EXPECT_EQ(log.GetFolder(), kLogs);
    EXPECT_EQ(log.GetFileName(), "20130415_0001.glog");
    // Room for a full block. Of the 70 records, 50 fill block 0 with 1050 bytes and 20 are left
    // for block 1, 420 bytes.
    std::vector<uint8_t> buffer(50 * 21);
    EXPECT_EQ(log.ReadBlock(0, buffer.data()), 1050);
    EXPECT_EQ(log.ReadBlock(1, buffer.data()), 420);
    EXPECT_EQ(BoundsOfRecords(buffer.data(), 420), (Rect{50000, 0, 69000, 60}));
    // Asking past the last block is no error but gives 0 bytes.
    EXPECT_EQ(log.ReadBlock(2, buffer.data()), 0);
}

}  // namespace
