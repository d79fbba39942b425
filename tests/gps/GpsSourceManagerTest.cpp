#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GpsEventLog.h"
#include "NmeaTestSentences.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsSourceManager.h"
#include "gps/NmeaParser.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "support/ScriptedSerialPort.h"
#include "support/TempDeviceRoot.h"

namespace {

std::string Caret(int32_t x, int32_t y) {
    return std::to_string(x) + "^" + std::to_string(y) + "^50^90*";
}

// The fix the parser commits for the sentences, fed one by one.
GpsFix ParserFix(const std::vector<std::string>& sentences) {
    NmeaParser parser;
    for (const std::string& s : sentences) parser.Parse(s);
    GpsFix fix = parser.Fix();
    fix.tickMs = 0;
    return fix;
}

// A receiver pipeline over a scripted serial port, read on the test's own
// thread by the reading loop, with time run by hand.
class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() : clock_(50000), scopedClock_(clock_), ports_(script_) {
        log_.Attach(manager_);
        manager_.SelectParser(0);
    }

    // Opens the serial source without a thread and runs its reading loop
    // here until the script's failure ends it.
    void Run(int32_t speed = 4800) {
        script_->Failure();
        ASSERT_TRUE(manager_.StartSource(0, "COM1:", speed, false));
        manager_.Source(0)->RunReadLoop();
    }

    // The latest fix without its tick, which says when it was parsed.
    GpsFix Latest() {
        GpsFix fix;
        manager_.CopyLatestFix(fix);
        fix.tickMs = 0;
        return fix;
    }

    platform::ManualClock clock_;
    platform::ScopedClock scopedClock_;
    std::shared_ptr<SerialScript> script_ = std::make_shared<SerialScript>();
    ScopedScriptedPorts ports_;
    GpsReceiverFactory factory_{150, 1000};
    GpsSourceManager manager_{&factory_, false, 8000};
    GpsEventLog log_;
};

TEST_F(ManagerTest, SentencesCutAcrossChunksGiveTheFixTheParserCommits) {
    const std::string gga = Sentence(kGgaBody);
    const std::string rmc = Sentence(kRmcBody);
    script_->Bytes(gga + "\r\n" + rmc.substr(0, 20));
    script_->Bytes(rmc.substr(20) + "\r");
    script_->Bytes("\n");
    Run();
    EXPECT_EQ((std::vector<GpsEvent>{kFixEvent, kFixEvent, kSourceEnded}), log_.Events());
    const GpsFix expected = ParserFix({gga, rmc});
    const GpsFix got = Latest();
    EXPECT_EQ(expected, got);
    EXPECT_NE(kGpsUnknown, got.speedKmh);  // the RMC part arrived
    EXPECT_EQ(1, manager_.DataState());
    EXPECT_EQ(std::vector<int32_t>{4800}, script_->rates);
    EXPECT_EQ(8000u, script_->timeoutMs);
    EXPECT_EQ(1, script_->purges);
}

// What a second of sentences should leave in the latest fix.
struct TalkerCase {
    const char* name;
    std::vector<std::string> bodies;
    int32_t longitude, latitude;
    int32_t quality;
    int32_t speedKmh, courseDeg;
    int32_t year, month, day;
};

// Each receiver at a place of its own, DD deg 30' N and DDD deg 30' E, so
// that the degrees are exact: 48 deg 30' is 48500000 millionths.
TEST_F(ManagerTest, EveryTalkerGivesItsFixWithEveryLineEnd) {
    const std::vector<TalkerCase> cases = {
        {"GPS",
         {"GPGGA,101500,4830.000,N,00730.000,E,1,08,0.9,545.4,M,46.9,M,,",
          "GPRMC,101500,A,4830.000,N,00730.000,E,010.0,045.0,131226,,"},
         7500000,
         48500000,
         1,
         18,
         45,
         2026,
         12,
         13},
        {"systems combined, date and motion only in GNRMC",
         {"GNGGA,101500,4730.000,N,00830.000,E,1,14,0.7,300.0,M,46.9,M,,",
          "GNGSA,A,3,04,05,09,,,,,,,,,,1.2,0.7,1.0,1", "GNGSA,A,3,65,66,,,,,,,,,,,1.2,0.7,1.0,2",
          "GPGSV,1,1,03,04,40,083,46,05,17,308,41,09,07,344,39,1",
          "GLGSV,1,1,02,65,30,100,40,66,20,200,35,1",
          "GNRMC,101500,A,4730.000,N,00830.000,E,020.0,090.0,141226,,,A"},
         8500000,
         47500000,
         1,
         37,
         90,
         2026,
         12,
         14},
        {"GLONASS",
         {"GLGGA,101500,5530.000,N,03730.000,E,1,07,1.1,150.0,M,,,,",
          "GLRMC,101500,A,5530.000,N,03730.000,E,000.0,000.0,131226,,"},
         37500000,
         55500000,
         1,
         0,
         0,
         2026,
         12,
         13},
        {"Galileo, west and south",
         {"GAGGA,101500,3330.000,S,07030.000,W,1,06,1.0,500.0,M,,,,",
          "GARMC,101500,A,3330.000,S,07030.000,W,005.0,180.0,131226,,"},
         -70500000,
         -33500000,
         1,
         9,
         180,
         2026,
         12,
         13},
        {"BeiDou as GB",
         {"GBGGA,101500,3930.000,N,11630.000,E,2,09,0.8,50.0,M,,,,",
          "GBRMC,101500,A,3930.000,N,11630.000,E,001.0,010.0,131226,,"},
         116500000,
         39500000,
         2,
         1,
         10,
         2026,
         12,
         13},
        {"BeiDou as BD",
         {"BDGGA,101500,2230.000,N,11330.000,E,1,09,0.8,50.0,M,,,,",
          "BDRMC,101500,A,2230.000,N,11330.000,E,001.0,020.0,131226,,"},
         113500000,
         22500000,
         1,
         1,
         20,
         2026,
         12,
         13},
        {"NavIC, RMC fix while GGA is empty",
         {"INGGA,101500,,,,,0,00,,,M,,M,,",
          "INRMC,101500,A,1230.000,N,07730.000,E,002.0,030.0,131226,,"},
         77500000,
         12500000,
         1,
         3,
         30,
         2026,
         12,
         13},
    };
    for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string("\r\r\n")}) {
        for (const TalkerCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (end.size() == 1   ? ", LF"
                                                : end.size() == 2 ? ", CR LF"
                                                                  : ", CR CR LF"));
            std::string bytes;
            for (const std::string& body : c.bodies) bytes += Sentence(body) + end;
            // Chunks of 7 bytes cut line ends in two as well.
            script_->reads.clear();
            for (size_t at = 0; at < bytes.size(); at += 7) script_->Bytes(bytes.substr(at, 7));
            GpsSourceManager manager{&factory_, false, 8000};
            manager.SelectParser(0);
            GpsEventLog log;
            log.Attach(manager);
            script_->Failure();
            ASSERT_TRUE(manager.StartSource(0, "COM1:", 4800, false));
            manager.Source(0)->RunReadLoop();
            EXPECT_EQ(0u, log.Count(kRejected));
            EXPECT_EQ(0u, log.Count(kOverflow));
            GpsFix f;
            manager.CopyLatestFix(f);
            EXPECT_EQ(c.longitude, f.longitude);
            EXPECT_EQ(c.latitude, f.latitude);
            EXPECT_EQ(c.quality, f.fixQuality);
            EXPECT_EQ(c.speedKmh, f.speedKmh);
            EXPECT_EQ(c.courseDeg, f.courseDeg);
            EXPECT_EQ((std::vector<int32_t>{c.year, c.month, c.day}),
                      (std::vector<int32_t>{f.year, f.month, f.day}));
            EXPECT_EQ((std::vector<int32_t>{10, 15, 0}),
                      (std::vector<int32_t>{f.hour, f.minute, f.second}));
        }
    }
}

TEST_F(ManagerTest, SatellitesOfSeveralSystemsAreAllMarkedWithTheirUse) {
    for (const char* body :
         {"GNGSA,A,3,04,05,,,,,,,,,,,1.2,0.7,1.0,1", "GNGSA,A,3,65,,,,,,,,,,,,1.2,0.7,1.0,2",
          "GPGSV,1,1,03,04,40,083,46,05,17,308,41,09,07,344,39,1",
          "GLGSV,1,1,02,65,30,100,40,66,20,200,35,1"}) {
        script_->Bytes(Sentence(body) + "\n");
    }
    Run();
    // GLONASS 65 of the GSA is the slot 1 of the GSV, never GPS 1.
    std::vector<std::tuple<GnssSystem, int32_t, int>> got;
    SatelliteInView v;
    for (int32_t i = 0; manager_.GetSatellite(v, i) && v.prn != kGpsUnknown; ++i)
        got.emplace_back(v.system, v.prn, v.used);
    constexpr GnssSystem G = GnssSystem::Gps;
    constexpr GnssSystem R = GnssSystem::Glonass;
    EXPECT_EQ((std::vector<std::tuple<GnssSystem, int32_t, int>>{
                  {G, 4, 1}, {G, 5, 1}, {G, 9, 0}, {R, 1, 1}, {R, 2, 0}}),
              got);
}

TEST_F(ManagerTest, BadInputIsReportedAndDropped) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<GpsEvent> events;
    } cases[] = {
        {"no dollar", "GPGGA,1,2\r\n", {kRejected}},
        {"bad checksum", "$GPGGA,123519*00\r\n", {kRejected}},
        {"unknown type", Sentence("GPZDA,1,2,3") + "\r\n", {}},
        {"empty", "\r\n", {}},
        {"149 unterminated", std::string(149, '#'), {}},
        {"150 unterminated", std::string(150, '#'), {kOverflow}},
        {"garbage", std::string("\xff\x00\x13$*\r\n", 7), {kRejected}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_->reads.clear();
        GpsEventLog log;
        log.Attach(manager_);
        script_->Bytes(c.bytes);
        Run();
        std::vector<GpsEvent> expected = c.events;
        expected.push_back(kSourceEnded);
        EXPECT_EQ(expected, log.Events());
        EXPECT_EQ(GpsFix{}, Latest());
        EXPECT_EQ(0, manager_.StopSource(0) - 1);
    }
}

TEST_F(ManagerTest, TheDataOfAnInactiveSourceIsDropped) {
    manager_.SetActiveSource(2);
    script_->Bytes(Sentence(kGgaBody) + "\r\n");
    Run();
    EXPECT_EQ(std::vector<GpsEvent>{}, log_.Events());
    EXPECT_EQ(GpsFix{}, Latest());
}

TEST_F(ManagerTest, SwitchingTheActiveSourceDropsTheRemainder) {
    const std::string gga = Sentence(kGgaBody);
    script_->Bytes(gga.substr(0, 30));
    script_->Failure();
    ASSERT_TRUE(manager_.StartSource(0, "COM1:", 4800, false));
    GpsSource* source = manager_.Source(0);
    ASSERT_TRUE(source->ReadOnce());
    manager_.SetActiveSource(0);
    // The rest of the sentence alone is no sentence.
    script_->reads.push_front(gga.substr(30) + "\r\n");
    ASSERT_TRUE(source->ReadOnce());
    EXPECT_EQ(std::vector<GpsEvent>{kRejected}, log_.Events());
}

TEST_F(ManagerTest, SpeedsOutsideTheTableAreNotSetButThePortIsRead) {
    const struct {
        int32_t speed;
        std::vector<int32_t> rates;
        std::vector<std::string> errors;
    } cases[] = {
        {4800, {4800}, {}},
        {28800, {}, {"Blad przy ustawianiu predkosci portu"}},
        {14400, {14400}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        script_->rates.clear();
        script_->Bytes(Sentence(kGgaBody) + "\r\n");
        GpsEventLog log;
        log.Attach(manager_);
        Run(c.speed);
        EXPECT_EQ(c.rates, script_->rates);
        EXPECT_EQ(c.errors, manager_.Source(0)->Errors());
        EXPECT_EQ(1u, log.Count(kFixEvent));
    }
}

TEST_F(ManagerTest, AFailedOpenIsRecordedWithItsSystemError) {
    script_->openError = platform::kSerialNoDevice;
    EXPECT_FALSE(manager_.StartSource(0, "COM9:", 4800, false));
    EXPECT_EQ(GpsSourceManager::Failure::OpenFailed, manager_.LastFailure());
    EXPECT_EQ(std::vector<std::string>{"Blad otwarcia pliku COM9:"}, manager_.Errors());
    EXPECT_EQ(platform::kSerialNoDevice, manager_.Source(0)->LastSystemError());
    EXPECT_EQ(0, manager_.DataState());
}

TEST_F(ManagerTest, AReadingThreadThatCannotStartIsReported) {
    platform::FailNextThreadCreations(1);
    EXPECT_FALSE(manager_.StartSource(0, "COM1:", 4800, true));
    EXPECT_EQ(GpsSourceManager::Failure::ThreadFailed, manager_.LastFailure());
    EXPECT_EQ(std::vector<std::string>{"Blad startu watku odczytu"}, manager_.Errors());
    // Stopping cleans up, and the next start gets its thread.
    EXPECT_EQ(1, manager_.StopSource(0));
    script_->Failure();
    EXPECT_TRUE(manager_.StartSource(0, "COM1:", 4800, true));
    ASSERT_TRUE(log_.WaitForCount(kSourceEnded, 1));
    EXPECT_EQ(1, manager_.StopSource(0));
}

TEST_F(ManagerTest, TheJumpFilterBelievesTheFourthJumpInARow) {
    manager_.SetJumpThreshold(80000);
    manager_.SelectParser(2);
    const int32_t x = 19000000;
    const int32_t y = 50000000;
    struct Step {
        int32_t x, y;
        int32_t storedX, storedY;
    };
    const Step steps[] = {
        {x, y, x, y},                                    // first fix: stored
        {x, y + 100000, x, y},                           // jump 1 dropped
        {x + 100000, y, x, y},                           // jump 2 dropped
        {x, y + 100000, x, y},                           // jump 3 dropped
        {x, y + 100000, x, y + 100000},                  // jump 4 stored
        {x + 30000, y + 120000, x + 30000, y + 120000},  // 0.05 away: stored at once
        {x + 30000, y + 200000, x + 30000, y + 120000},  // exactly the threshold: a jump
        {x + 30000, y + 130000, x + 30000, y + 130000},  // near again: stored, count reset
        {x + 30000, y + 300000, x + 30000, y + 130000},  // a new run of jumps starts at 1
    };
    script_->Failure();
    ASSERT_TRUE(manager_.StartSource(0, "COM1:", 4800, false));
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        script_->reads.push_front(Caret(s.x, s.y));
        ASSERT_TRUE(manager_.Source(0)->ReadOnce());
        const GpsFix fix = Latest();
        EXPECT_EQ(s.storedX, fix.longitude);
        EXPECT_EQ(s.storedY, fix.latitude);
    }
    // An unknown position after a known one is a jump too.
    script_->reads.push_front("^^5^5*");
    manager_.SelectParser(2);
    ASSERT_TRUE(manager_.Source(0)->ReadOnce());
    EXPECT_EQ(y + 130000, Latest().latitude);
    // Each caret sentence reported a fix, stored or not.
    EXPECT_EQ(10u, log_.Count(kFixEvent));
}

// Twice the receiver's table: a receiver of several systems reports more
// than 32 satellites, and some of them once per signal.
TEST_F(ManagerTest, AHundredAndTwentyEightSatellitesKeepAHundredAndReportAll) {
    std::string bytes = Sentence("GPGSA,A,3,02,05,,,,,,,,,,,2.5,1.3,2.1") + "\r\n";
    // GPS 1..32 in 8 parts, GLONASS 65..88 in 6, Galileo and BeiDou 1..36
    // in 9 each.
    for (const auto& [talker, first, count] : {std::tuple{"GP", 1, 32}, std::tuple{"GL", 65, 24},
                                               std::tuple{"GA", 1, 36}, std::tuple{"GB", 1, 36}}) {
        const int parts = (count + 3) / 4;
        for (int message = 1, prn = first; message <= parts; ++message) {
            std::string body = std::string(talker) + "GSV," + std::to_string(parts) + "," +
                               std::to_string(message) + "," + std::to_string(count);
            for (int i = 0; i < 4 && prn < first + count; ++i, ++prn)
                body += "," + std::to_string(prn) + ",45,120," + std::to_string(30 + prn % 10);
            bytes += Sentence(body) + "\r\n";
        }
    }
    script_->Bytes(bytes);
    Run();
    EXPECT_EQ(1u, log_.Count({GpsEventType::Satellites, 128}));
    SatelliteInView satellite;
    ASSERT_TRUE(manager_.GetSatellite(satellite, 99));
    EXPECT_EQ(GnssSystem::BeiDou, satellite.system);
    EXPECT_EQ(8, satellite.prn);
    EXPECT_FALSE(manager_.GetSatellite(satellite, 100));
    std::vector<int32_t> used;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(manager_.GetSatellite(satellite, i));
        if (satellite.used) used.push_back(satellite.prn);
    }
    EXPECT_EQ((std::vector<int32_t>{2, 5}), used);
}

TEST_F(ManagerTest, TenSecondsWithoutBytesReportNoDataOnceAndBytesReportDataAgain) {
    const std::string gga = Sentence(kGgaBody) + "\r\n";
    // Each silence lasts the read time-out (8 s) on the manual clock; the
    // third, 16 s after the first started the timer, passes 9999 ms.
    script_->Bytes(gga);
    script_->Silence(4);
    script_->Bytes(gga);
    script_->Silence(1);
    script_->Bytes(gga);
    Run();
    EXPECT_EQ((std::vector<GpsEvent>{kFixEvent, kNoData, kDataAgain, kFixEvent, kDataAgain,
                                     kFixEvent, kSourceEnded}),
              log_.Events());
    EXPECT_EQ(1, manager_.DataState());
}

TEST_F(ManagerTest, NoDataClearsTheLatestFix) {
    script_->Bytes(Sentence(kGgaBody) + "\r\n");
    script_->Silence(3);
    Run();
    EXPECT_EQ(1u, log_.Count(kNoData));
    EXPECT_EQ(GpsFix{}, Latest());
    EXPECT_EQ(2, manager_.DataState());
}

// A GGA fix at `second` seconds after 12:35:19.
std::string GgaAt(int second) {
    const int t = 12 * 3600 + 35 * 60 + 19 + second;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    return Sentence(std::string("GPGGA,") + time +
                    ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
           "\r\n";
}

// A receiver that goes on sending but no longer gives positions: at another
// speed than the port's, with noise on the line, with lines the splitter
// never ends, or with only sentences that carry no position. Its last fix
// must not stand as if it were live: ten seconds after the last position
// the bytes count as silence, once. A receiver that never had a fix, or
// whose fixes keep coming among the noise, is left alone.
TEST_F(ManagerTest, BytesWithoutAPositionForTenSecondsEndTheHeldFix) {
    const std::string noise("\xfe\x1c\x80\x00\xe7\x66\xf9\x98", 8);
    const std::string voidRmc = Sentence("GPRMC,123519,V,,,,,,,230394,,,N") + "\r\n";
    const struct {
        const char* name;
        std::string first;
        std::function<std::string(int)> each;
        bool lost;
        int32_t qualityAfter;
    } cases[] = {
        {"another speed", GgaAt(0), [&](int) { return noise; }, true, -1},
        {"bad checksums", GgaAt(0),
         [](int) { return std::string("$GPGGA,123520,4807.038*00\r\n"); }, true, -1},
        {"CR only", GgaAt(0), [](int n) { return GgaAt(n).substr(0, GgaAt(n).size() - 1); }, true,
         -1},
        {"no position", GgaAt(0),
         [](int) { return Sentence(kGsaBody) + "\r\n" + Sentence(kVtgBody) + "\r\n"; }, true, -1},
        {"never a fix", voidRmc, [](int) { return Sentence(kGsaBody) + "\r\n"; }, false, -1},
        {"fixes among noise", GgaAt(0), [&](int n) { return noise + "\r\n" + GgaAt(n); }, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GpsEventLog log;
        log.Attach(manager_);
        // As the receiver opens its port: nothing left of the last case.
        manager_.SetActiveSource(0);
        ASSERT_TRUE(manager_.StartSource(0, "COM1:", 4800, false));
        auto send = [&](const std::string& bytes) {
            manager_.OnData(0, reinterpret_cast<const uint8_t*>(bytes.data()),
                            int32_t(bytes.size()));
        };
        send(c.first);
        // A chunk a second: nine seconds after the fix nothing is told yet;
        // the eleventh second is past the 9999 ms allowed.
        for (int second = 1; second <= 11; ++second) {
            clock_.Advance(1000);
            send(c.each(second));
            if (second == 9) {
                EXPECT_EQ(0u, log.Count(kNoData));
            }
        }
        // Told once, however long it goes on.
        clock_.Advance(5000);
        send(c.each(16));
        EXPECT_EQ(c.lost ? 1u : 0u, log.Count(kNoData));
        EXPECT_EQ(c.lost ? 2 : 1, manager_.DataState());
        EXPECT_EQ(c.qualityAfter, Latest().fixQuality);
        manager_.StopSource(0);
        script_->reads.clear();
    }
}

class SentenceRecorder : public NmeaSentenceLogger {
public:
    void OnSentence(std::string_view sentence) override { sentences.emplace_back(sentence); }
    std::vector<std::string> sentences;
};

TEST_F(ManagerTest, TheLoggerGetsEveryCompleteSentence) {
    SentenceRecorder logger;
    manager_.SetNmeaLogger(&logger);
    const std::string gga = Sentence(kGgaBody);
    const std::string gsa = Sentence(kGsaBody);
    script_->Bytes(gga + "\r\n$GPGGA,bad*00\r\n" + gsa + "\r\n" + Sentence("GPZDA,1") + "\r\n");
    Run();
    EXPECT_EQ((std::vector<std::string>{gga, gsa}), logger.sentences);
    manager_.SetNmeaLogger(nullptr);
}

TEST_F(ManagerTest, AFileSourceReplaysALogAndEndsAtItsEnd) {
    const std::string drive = NmeaDrive(60);
    TempDeviceRoot root;
    const std::string path = "\\LOGS\\drive.nmea";
    root.WriteFile(path, drive);
    manager_.SetActiveSource(1);
    ASSERT_TRUE(manager_.StartSource(1, path, 0, false));
    manager_.Source(1)->RunReadLoop();
    // The same text through the parser alone.
    std::vector<std::string> sentences;
    for (size_t start = 0, end; (end = drive.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        sentences.push_back(drive.substr(start, end - start));
    }
    EXPECT_EQ(ParserFix(sentences), Latest());
    EXPECT_EQ(kSourceEnded, log_.Events().back());
    EXPECT_FALSE(manager_.Source(1)->ReadOnce());
    // A file source is paced at 200 ms a read: the replay took that long.
    EXPECT_GE(clock_.SleptMs(), (drive.size() / 230) * 200);
    std::remove(root.HostPath(path).c_str());

    EXPECT_FALSE(manager_.StartSource(1, path, 0, false));
    EXPECT_EQ(std::vector<std::string>{"Blad otwarcia pliku " + path}, manager_.Errors());
}

}  // namespace
