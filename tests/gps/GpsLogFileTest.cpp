/*
 * Checks the track log on disk: its layout, the recovery after a recorder was cut off, and the
 * conversions to GPX and KML. Record(i) gives a predictable record, so a file can be compared byte
 * for byte with one from BuildGpsLog or checked record by record. The later tests build damaged
 * logs by hand or kill a recording child process, then open the file again through GpsLogFile and
 * GpsLogFileReader, which must agree on the record count.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "gps/GpsLogFile.h"
#include "gps/TrackConvert.h"
#include "mapdata/GpsLogFileReader.h"
#include "support/TempDeviceRoot.h"
#include "tools/GpsLogWriter.h"

namespace {

// The x value differs for each i, so it alone tells which record was read. The other fields wrap
// to stay valid, as recovery stops at an invalid record. Record(70) has x 16900070, course 70,
// altitude -3, minute 1 and second 10.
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

// Each test gets its own root_, and path_ names the log inside it, for the code under test as well
// as for root_'s own file calls.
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
    // 70 records are 50 in the first block and 20 in the second; the counts include the unfinished
    // block before Close.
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
    // ReadBlock returns bytes, not records: 50 records of 21 bytes make 1050, and the last of them
    // starts at 49 * 21 = 1029.
    EXPECT_EQ(log.ReadBlock(0, block.data()), 50 * 21);
    EXPECT_EQ(GpsLogRecord::Decode(block.data() + 49 * 21).x, Record(49).x);
    EXPECT_EQ(log.ReadBlock(1, block.data()), 20 * 21);
    EXPECT_EQ(GpsLogRecord::Decode(block.data()).y, Record(50).y);
    // Asking for a block past the last one gives 0 bytes, not an error value.
    EXPECT_EQ(log.ReadBlock(2, block.data()), 0);
    log.Close();

    ASSERT_TRUE(log.Open(path_));
    EXPECT_EQ(log.BlockCount(), 2u);
    EXPECT_EQ(log.ReadBlock(1, block.data()), 20 * 21);
    EXPECT_EQ(log.ReadBlock(2, block.data()), 0);
    // Appending to a reopened log fills its partial block first.
    for (int i = 70; i < 100; ++i) ASSERT_EQ(log.Append(Record(i)), 1);
    // The 30 new records fill the second block from 20 to 50, so no third block is begun and the
    // file equals one written in a single go.
    EXPECT_EQ(log.BlockCount(), 2u);
    log.Close();
    EXPECT_EQ(Bytes(root_.ReadFile(path_)), BuildGpsLog(Records(100)));
}

TEST_F(GpsLogFileTest, OpenAppliesTheSharedHeaderCheck) {
    // The header starts with four little-endian 32-bit numbers: record count at 0, block count at
    // 4, records per block at 8 and record size at 12. Version text follows up to byte 26. Each
    // damaged copy changes one of these and leaves the rest valid, so a refusal can be traced to
    // that field.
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
    // An accepted log without records is deleted when it closes at the end of a pass, so each pass
    // writes its own file first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_.WriteFile(path_, std::string(c.bytes.begin(), c.bytes.end()));
        GpsLogFile log;
        GpsLogFileReader reader;
        EXPECT_EQ(log.Open(path_), c.accepted);
        EXPECT_EQ(reader.Open(path_), c.accepted);
        EXPECT_EQ(log.IsOpen(), c.accepted);
        if (!c.accepted) {
            // Opening for writing must not cut, repair or delete a file it refuses, since that
            // file may not be a log at all.
            EXPECT_EQ(Bytes(root_.ReadFile(path_)), c.bytes);  // left unchanged
        }
    }
}

TEST_F(GpsLogFileTest, LogWithoutRecordsIsDeletedAtClose) {
    {
        GpsLogFile log;
        ASSERT_TRUE(log.Open(path_));
        EXPECT_TRUE(root_.Exists(path_));
        // Opening writes the header at once, so an empty log is 26 bytes long until the destructor
        // closes and deletes it.
        EXPECT_EQ(root_.ReadFile(path_).size(), 26u);
    }
    EXPECT_FALSE(root_.Exists(path_));
    GpsLogFile log;
    EXPECT_FALSE(log.Open("\\missing\\track.glog"));
    // A log that failed to open takes no records and says so by returning 0.
    EXPECT_EQ(log.Append(Record(0)), 0);
}

TEST_F(GpsLogFileTest, HeaderIsRewrittenEvery400Appends) {
    GpsLogFile log;
    ASSERT_TRUE(log.Open(path_));
    for (int i = 0; i < 399; ++i) log.Append(Record(i));
    // The header on disk still counts 0 after 399 appends. A log cut off at this point depends on
    // the recovery of records past the header.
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

// The limit is tested before an append, so the record that crosses it is still taken. 19503
// records make 26 + 19503 * 21 = 409589 bytes, which is not above 409600; one more gives 409610
// and the log is full.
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
    // 19504 records fill 390 blocks of 50 and leave 4 for block 391.
    EXPECT_EQ(reader.BlockCount(), 391u);
}

}  // namespace

namespace {

// Header bytes counting `listed` records, followed by whatever `tail` holds
// (records written after the header's last update, a torn record, ...).
std::vector<uint8_t> LogWithTail(int listed, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> bytes = BuildGpsLog(Records(listed), 50, false);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Takes records from `from` up to but not including `to`: Encoded(3, 5) holds records 3 and 4,
// which continue a log of Records(3).
std::vector<uint8_t> Encoded(int from, int to) {
    std::vector<uint8_t> out;
    for (int i = from; i < to; ++i) {
        const std::vector<uint8_t> r = EncodeGpsLogRecord(Record(i));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Each row is opened read-only first and for writing afterwards. The order matters: the second
// opening repairs the file, so the read-only checks need it while it is still as written.
TEST_F(GpsLogFileTest, RecordsPastTheHeaderAreRecoveredWhenWholeAndValid) {
    GpsLogRecord offGlobe = Record(5);
    offGlobe.x = 181000000;
    GpsLogRecord badMinute = Record(5);
    badMinute.minutes = 60;
    std::vector<uint8_t> torn = Encoded(3, 5);
    // Ten bytes are less than the 21 of a record, so they must be dropped while the two whole
    // records before them stay.
    torn.resize(torn.size() + 10, 0x41);
    std::vector<uint8_t> invalid = Encoded(3, 5);
    for (const GpsLogRecord& r : {offGlobe, badMinute}) {
        const std::vector<uint8_t> bytes = EncodeGpsLogRecord(r);
        invalid.insert(invalid.end(), bytes.begin(), bytes.end());
    }
    // Valid records placed behind the invalid ones. Recovery must stop at the first bad record and
    // not skip it, so the result is 3 + 2 = 5 and not 7.
    const std::vector<uint8_t> afterInvalid = Encoded(5, 7);
    invalid.insert(invalid.end(), afterInvalid.begin(), afterInvalid.end());
    const struct {
        const char* name;
        int listed;
        std::vector<uint8_t> tail;
        int records;
    } cases[] = {
        {"two whole records after the header's count", 3, Encoded(3, 5), 5},
        {"a torn record at the end", 3, torn, 5},
        {"an invalid record stops the recovery", 3, invalid, 5},
        {"nothing counted yet, 120 records written", 0, Encoded(0, 120), 120},
        {"only a torn record", 3, std::vector<uint8_t>(20, 0), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = LogWithTail(c.listed, c.tail);
        root_.WriteFile(path_, std::string(bytes.begin(), bytes.end()));
        {
            GpsLogFile viewer;
            ASSERT_TRUE(viewer.OpenReadOnly(path_));
            EXPECT_EQ(viewer.RecordCount(), uint32_t(c.records));
            std::vector<uint8_t> block(GpsLogFile::kBlockBytes);
            uint32_t read = 0;
            for (uint32_t b = 0; b < viewer.BlockCount(); ++b) {
                // Adding up what the blocks really deliver shows that the recovered records can be
                // read and are not just counted.
                read += uint32_t(viewer.ReadBlock(b, block.data())) / 21;
            }
            EXPECT_EQ(read, uint32_t(c.records));
            EXPECT_EQ(viewer.Append(Record(99)), 0);
            // The map layers' reader takes the same records.
            GpsLogFileReader reader;
            ASSERT_TRUE(reader.Open(path_));
            EXPECT_EQ(reader.RecordCount(), uint32_t(c.records));
        }
        // Compared after the viewer has closed, so a header update made while closing would be
        // noticed too.
        EXPECT_EQ(Bytes(root_.ReadFile(path_)), bytes) << "read-only changed the log";

        // Read-write, the header catches up, a bad tail goes and appends
        // follow the last whole record.
        GpsLogFile log;
        ASSERT_TRUE(log.Open(path_));
        EXPECT_EQ(log.RecordCount(), uint32_t(c.records));
        {
            // The header written on reopening passes every reader's check.
            GpsLogFileReader reader;
            // The log is still open for writing here, so the corrected header must already be on
            // disk and not wait for Close.
            ASSERT_TRUE(reader.Open(path_));
            EXPECT_EQ(reader.RecordCount(), uint32_t(c.records));
        }
        EXPECT_EQ(log.Append(Record(c.records)), 1);
        log.Close();
        // Equality over the whole file proves that the bad tail is gone: in the invalid row the
        // new record 5 directly follows record 4.
        EXPECT_EQ(Bytes(root_.ReadFile(path_)), BuildGpsLog(Records(c.records + 1)));
    }
}

// A recorder killed at random points: every record whose append returned
// before the kill is in the log when it is opened again (the one being
// appended may be too), whole and in order.
TEST_F(GpsLogFileTest, AKilledRecorderLosesNoRecordItFinished) {
    // The fixed seed repeats the same waiting times, but where in an append the kill lands still
    // varies from run to run.
    std::mt19937 random(110);
    std::uniform_int_distribution<int> pause(1, 40);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // An empty file is accepted by Open as a new log, so a kill before the header was written
        // still lets the parent open it with 0 records.
        root_.WriteFile(path_, "");
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit or the kill; returning would run the rest of the test
        // and its clean-up a second time in another process.
        if (pid == 0) {
            close(done[0]);
            GpsLogFile log;
            if (!log.Open(path_)) _exit(1);
            for (int i = 0;; ++i) {
                if (log.Append(Record(i % 18000)) != 1) _exit(2);
                const int32_t appended = i + 1;
                // A count is sent after its append has returned, so each number in the pipe is a
                // promise the file must keep. If the pipe fills up, the child waits here, one
                // record ahead of what it has told.
                if (write(done[1], &appended, sizeof appended) != sizeof appended) _exit(3);
            }
        }
        // The parent's copy of the writing end has to be closed, or the reading loop below would
        // never see the end of the pipe.
        close(done[1]);
        usleep(useconds_t(pause(random) * 1000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the recorder stopped by itself";
        // The pipe keeps its content after the child's death, so reading can wait until then; the
        // last count read is the highest one.
        int32_t finished = 0, count = 0;
        while (read(done[0], &count, sizeof count) == sizeof count) finished = count;
        close(done[0]);

        GpsLogFile log;
        ASSERT_TRUE(log.Open(path_));
        const uint32_t kept = log.RecordCount();
        EXPECT_GE(kept, uint32_t(finished));
        // One more is allowed because the kill may fall between an append and the report of it.
        EXPECT_LE(kept, uint32_t(finished) + 1);
        std::vector<uint8_t> block(GpsLogFile::kBlockBytes);
        uint32_t checked = 0;
        for (uint32_t b = 0; b < log.BlockCount(); ++b) {
            const int bytes = log.ReadBlock(b, block.data());
            for (int at = 0; at + 21 <= bytes; at += 21, ++checked) {
                ASSERT_EQ(GpsLogRecord::Decode(block.data() + at).x,
                          Record(int(checked % 18000)).x);
            }
        }
        EXPECT_EQ(checked, kept);
    }
}

// Kill, reopen, append, kill again: the recorder goes on in the log it was
// killed in, so every round reopens a log that was cut off, often while a
// reopening's recovery had not yet been followed by a regular header update.
// After each kill, every record whose append returned is there for the log
// itself, the map layers' reader and the GPX converter.
TEST_F(GpsLogFileTest, ALogKilledAgainAfterEachReopeningKeepsEveryFinishedRecordForEveryReader) {
    std::mt19937 random(122);
    // Must not be called pause in this test: the name would hide the system's pause(), which the
    // child calls when the log is full.
    std::uniform_int_distribution<int> delay(1, 30);
    // Emptied once before the loop, so the rounds go on in the same log and `acknowledged` carries
    // over from one to the next.
    root_.WriteFile(path_, "");
    uint32_t acknowledged = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Tells the count it found on opening, then the count after each
            // append; a full log waits for its kill.
            close(done[0]);
            GpsLogFile log;
            if (!log.Open(path_)) _exit(1);
            uint32_t count = log.RecordCount();
            // Reporting the count before the first append also covers a record that was written
            // but not reported in the round before. So the gap between kept and acknowledged never
            // grows beyond one, however many rounds follow.
            if (write(done[1], &count, sizeof count) != sizeof count) _exit(3);
            for (;;) {
                if (log.Append(Record(int(count % 18000))) != 1) {
                    // Waiting for the signal keeps a full log from looking like a failed recorder,
                    // since the parent demands that the child died from the kill.
                    if (log.IsFull()) pause();
                    _exit(2);
                }
                count = log.RecordCount();
                if (write(done[1], &count, sizeof count) != sizeof count) _exit(3);
            }
        }
        close(done[1]);
        usleep(useconds_t(delay(random) * 1000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the recorder stopped by itself: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        uint32_t count = 0;
        bool first = true;
        while (read(done[0], &count, sizeof count) == sizeof count) {
            if (first) {
                // A round's first number is what the reopening found, so it must not be below what
                // earlier rounds had promised.
                ASSERT_GE(count, acknowledged) << "the reopened log lost records";
            }
            first = false;
            acknowledged = std::max(acknowledged, count);
        }
        close(done[0]);
        // Killed before the first opening wrote the header.
        if (root_.ReadFile(path_).empty() && acknowledged == 0) continue;

        GpsLogFile log;
        // Read-only, so the check does not repair the header; the next child has to cope with the
        // file just as the kill left it.
        ASSERT_TRUE(log.OpenReadOnly(path_));
        const uint32_t kept = log.RecordCount();
        EXPECT_GE(kept, acknowledged);
        EXPECT_LE(kept, acknowledged + 1);
        std::vector<uint8_t> block(GpsLogFile::kBlockBytes);
        uint32_t checked = 0;
        for (uint32_t b = 0; b < log.BlockCount(); ++b) {
            const int bytes = log.ReadBlock(b, block.data());
            for (int at = 0; at + 21 <= bytes; at += 21, ++checked) {
                ASSERT_EQ(GpsLogRecord::Decode(block.data() + at).x, Record(int(checked % 18000)).x)
                    << checked;
            }
        }
        EXPECT_EQ(checked, kept);
        log.Close();
        GpsLogFileReader reader;
        ASSERT_TRUE(reader.Open(path_));
        EXPECT_EQ(reader.RecordCount(), kept);
        // Converting a log without records returns false, so there is nothing to compare.
        if (kept == 0) continue;
        ASSERT_TRUE(ConvertLogToGpx(path_, "\\track.gpx", "track", "Trovika"));
        const std::string gpx = root_.ReadFile("\\track.gpx");
        uint32_t points = 0;
        for (size_t at = gpx.find("<trkpt"); at != std::string::npos;
             at = gpx.find("<trkpt", at + 1))
            ++points;
        EXPECT_EQ(points, kept);
        // A full log takes nothing more: the next rounds start a new one.
        if (26 + 21 * (kept + 100) > GpsLogFile::kMaxBytes) {
            root_.WriteFile(path_, "");
            acknowledged = 0;
        }
    }
}

// The row with records past the header must convert them, 50 + 25 = 75 points, without writing the
// corrected header back. The row without records must not lose its file, although closing such a
// log after opening it for writing deletes it.
TEST_F(GpsLogFileTest, ConvertingNeverChangesOrDeletesTheLog) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool converts;
    } cases[] = {
        {"closed log", BuildGpsLog(Records(70)), true},
        {"records past the header", LogWithTail(50, Encoded(50, 75)), true},
        {"no record", BuildGpsLog({}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_.WriteFile(path_, std::string(c.bytes.begin(), c.bytes.end()));
        const fs::path host = root_.HostPath(path_);
        // With the file dated an hour back, even a rewrite with identical bytes would show as a
        // newer time.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(host, old);
        EXPECT_EQ(ConvertLogToGpx(path_, "\\track.gpx", "track", "Trovika"), c.converts);
        EXPECT_EQ(ConvertLogToKml(path_, "\\track.kml", "track"), c.converts);
        ASSERT_TRUE(root_.Exists(path_));
        EXPECT_EQ(Bytes(root_.ReadFile(path_)), c.bytes);
        EXPECT_EQ(fs::last_write_time(host), old);
        if (c.converts) {
            const std::string gpx = root_.ReadFile("\\track.gpx");
            size_t points = 0;
            for (size_t at = gpx.find("<trkpt"); at != std::string::npos;
                 at = gpx.find("<trkpt", at + 1)) {
                ++points;
            }
            // Turning one side into a std::string compares the text; two plain literals would be
            // compared by address.
            EXPECT_EQ(points, c.name == std::string("closed log") ? 70u : 75u);
        }
    }
}

}  // namespace
