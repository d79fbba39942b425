// The reading threads over a real pseudo-terminal and a real file, with the
// system clock: what the parser commits for the same sentences must come out
// of the thread, and every way a reader can end must end it cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "GpsEventLog.h"
#include "NmeaTestSentences.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsSourceManager.h"
#include "gps/NmeaParser.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"

namespace {

struct Expected {
    GpsFix fix;
    size_t fixes = 0;
};

// What the parser alone makes of the text: the fix it commits last and how
// many sentences committed a fix.
Expected ParserResult(const std::string& text) {
    NmeaParser parser;
    Expected expected;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        parser.Parse(std::string_view(text).substr(start, end - start));
        if (parser.Status() == ParseStatus::Complete &&
            (parser.Kind() == ResultKind::Fix ||
             parser.Kind() == ResultKind::FixAndSatellitesUsed)) {
            ++expected.fixes;
        }
    }
    expected.fix = parser.Fix();
    expected.fix.tickMs = 0;
    return expected;
}

int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

class ReadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.Ok());
        manager_.SelectParser(0);
        log_.Attach(manager_);
    }

    GpsFix Latest() {
        GpsFix fix;
        manager_.CopyLatestFix(fix);
        fix.tickMs = 0;
        return fix;
    }

    PseudoTerminal pty_;
    ScopedEnv com3_{"TROVIKA_COM3", pty_.SlavePath().c_str()};
    GpsReceiverFactory factory_{150, 1000};
    GpsSourceManager manager_{&factory_, false, 8000};
    GpsEventLog log_;
};

TEST_F(ReadThreadTest, NmeaWrittenInAwkwardChunksComesOutAsTheParsersFixes) {
    ASSERT_TRUE(manager_.StartSource(0, "COM3:", 4800, true))
        << ::testing::PrintToString(manager_.Errors());
    const std::string drive = NmeaDrive(20);
    const Expected expected = ParserResult(drive);
    ASSERT_GT(expected.fixes, 40u);
    const size_t sizes[] = {1, 2, 7, 150, 3, 229, 230, 231, 64};
    for (size_t at = 0, i = 0; at < drive.size(); at += sizes[i++ % std::size(sizes)]) {
        ASSERT_TRUE(pty_.Write(std::string_view(drive).substr(at, sizes[i % std::size(sizes)])));
    }
    ASSERT_TRUE(log_.WaitForCount(kFixEvent, expected.fixes));
    EXPECT_EQ(expected.fix, Latest());
    EXPECT_EQ(0u, log_.Count(kRejected));
    EXPECT_EQ(0u, log_.Count(kOverflow));
    EXPECT_EQ(20u, log_.Count({GpsEventType::Satellites, 12}));

    // While it runs, neither the manager nor another pipeline gets the port.
    EXPECT_FALSE(manager_.StartSource(0, "COM3:", 4800, true));
    EXPECT_EQ(GpsSourceManager::Failure::AlreadyRunning, manager_.LastFailure());
    EXPECT_EQ(std::vector<std::string>{"Port jest juz otwarty"}, manager_.Errors());
    GpsDetectionFactory detection;
    GpsSourceManager other(&detection, false, 2000);
    EXPECT_FALSE(other.StartSource(0, "COM3:", 4800, true));
    EXPECT_EQ(GpsSourceManager::Failure::OpenFailed, other.LastFailure());

    // The reader now waits for bytes with an 8 s time-out; a stop ends it at
    // once and clears the fix.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, manager_.StopSource(0));
    EXPECT_LT(MsSince(start), 200);
    EXPECT_EQ(GpsFix{}, Latest());
    // The port is free again.
    EXPECT_TRUE(other.StartSource(0, "COM3:", 4800, true));
}

TEST_F(ReadThreadTest, AVanishedDeviceEndsTheSource) {
    ASSERT_TRUE(manager_.StartSource(0, "COM3:", 4800, true));
    ASSERT_TRUE(pty_.Write(Sentence(kGgaBody) + "\r\n"));
    ASSERT_TRUE(log_.WaitForCount(kFixEvent, 1));
    pty_.CloseMaster();
    ASSERT_TRUE(log_.WaitForCount(kSourceEnded, 1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, manager_.StopSource(0));
    EXPECT_LT(MsSince(start), 200);
}

TEST_F(ReadThreadTest, GarbageBytesAreReportedAndTheNextSentenceStillCounts) {
    ASSERT_TRUE(manager_.StartSource(0, "COM3:", 4800, true));
    std::mt19937 random(52);
    std::string garbage(5000, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    ASSERT_TRUE(pty_.Write(garbage));
    const std::string gga = Sentence(kGgaBody);
    // CR LF ends whatever the garbage left, then one good sentence.
    ASSERT_TRUE(pty_.Write("\r\n" + gga + "\r\n"));
    ASSERT_TRUE(log_.WaitForCount(kFixEvent, 1));
    EXPECT_EQ(ParserResult(gga + "\r\n").fix, Latest());
    EXPECT_GT(log_.Count(kOverflow), 0u);
    EXPECT_EQ(1, manager_.StopSource(0));
}

TEST_F(ReadThreadTest, AFileSourceOnItsThreadReplaysTheLogToItsEnd) {
    TempDeviceRoot root;
    const std::string drive = NmeaDrive(2);
    root.WriteFile("\\drive.nmea", drive);
    manager_.SetActiveSource(1);
    ASSERT_TRUE(manager_.StartSource(1, "\\drive.nmea", 0, true));
    ASSERT_TRUE(log_.WaitForCount(kSourceEnded, 1));
    EXPECT_EQ(ParserResult(drive).fix, Latest());
    EXPECT_EQ(1, manager_.StopSource(1));
}

}  // namespace
