// gpsd's NMEA stream as the port "GPD1:": the test starts its own gpsd on a
// pseudo-terminal, writes NMEA into the terminal (of a GPS receiver, then of
// one that combines systems) and reads the same fixes back through gpsd.
// Skipped when gpsd is not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "GpsEventLog.h"
#include "NmeaTestSentences.h"
#include "gps/GpsComponentFactory.h"
#include "gps/GpsSourceManager.h"
#include "gps/NmeaParser.h"
#include "support/GpsdDaemon.h"
#include "support/PseudoTerminal.h"
#include "support/ScopedEnv.h"

namespace {

using namespace gpsd_test;

TEST(GpsdStream, TheFixesOfAGpsAndOfACombinedReceiverComeBackThroughGpsd) {
    const std::string gpsd = FindGpsd();
    if (gpsd.empty())
        GTEST_SKIP()
            << "gpsd is not installed (Debian package gpsd): the gpsd stream is not tested";
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    // gpsd gives up root before it opens the device.
    ASSERT_EQ(0, chmod(pty.SlavePath().c_str(), 0666));
    const int port = FreePort();
    ASSERT_GT(port, 0);
    GpsdProcess daemon(gpsd, pty.SlavePath(), port);
    ASSERT_TRUE(daemon.Started());
    // Each wait has a time of its own, long enough for a run slowed down by a
    // sanitizer on a busy machine, where a deadline shared with the start-up
    // could run out before the first second was written. A passing run waits
    // only as long as the fixes take.
    ASSERT_TRUE(WaitListening(port, std::chrono::seconds(60))) << "gpsd did not start listening";

    const std::string address = "127.0.0.1:" + std::to_string(port);
    ScopedEnv env("TROVIKA_GPSD", address.c_str());
    GpsDetectionFactory factory;
    GpsSourceManager manager(&factory, false, 2000);
    manager.SelectParser(0);
    GpsEventLog log;
    log.Attach(manager);
    ASSERT_TRUE(manager.StartSource(0, "GPD1:", 4800, true))
        << ::testing::PrintToString(manager.Errors());
    // The daemon's rate is not ours to set.
    EXPECT_EQ(std::vector<std::string>{"Blad przy ustawianiu predkosci portu"},
              manager.Source(0)->Errors());

    // The same second of sentences over and over: once it has come through,
    // the latest fix is what the parser makes of it. First a receiver of
    // GPS alone, then one that combines systems ("$GN...") at another place.
    const std::string gps = Sentence(kGgaBody) + "\r\n" + Sentence(kRmcBody) + "\r\n" +
                            Sentence(kGsaBody) + "\r\n" + Sentence(kVtgBody) + "\r\n";
    const std::string combined =
        Sentence("GNGGA,123520,4830.000,N,00730.000,E,1,14,0.7,300.0,M,46.9,M,,") + "\r\n" +
        Sentence("GNGSA,A,3,04,05,09,,,,,,,,,,1.2,0.7,1.0,1") + "\r\n" +
        Sentence("GNGSA,A,3,65,66,,,,,,,,,,,1.2,0.7,1.0,2") + "\r\n" +
        Sentence("GNRMC,123520,A,4830.000,N,00730.000,E,010.0,090.0,131226,,,A") + "\r\n";
    for (const std::string& second : {gps, combined}) {
        SCOPED_TRACE(second.substr(0, 6));
        NmeaParser parser;
        for (int round = 0; round < 2; ++round) {
            for (size_t start = 0, end; (end = second.find("\r\n", start)) != std::string::npos;
                 start = end + 2) {
                parser.Parse(std::string_view(second).substr(start, end - start));
            }
        }
        GpsFix expected = parser.Fix();
        expected.tickMs = 0;
        const size_t before = log.Count(kFixEvent);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (log.Count(kFixEvent) < before + 12 && std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(pty.Write(second));
            log.WaitForCount(kFixEvent, before + 12, 100);
        }
        ASSERT_GE(log.Count(kFixEvent), before + 12) << "no fixes came through gpsd";
        EXPECT_EQ(0u, log.Count(kRejected));
        // After the last second written has come through, the latest fix is
        // the parser's for a whole second.
        ASSERT_TRUE(pty.Write(second));
        GpsFix got;
        const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            log.WaitForCount(kFixEvent, log.Count(kFixEvent) + 1, 50);
            manager.CopyLatestFix(got);
            got.tickMs = 0;
        } while (got != expected && std::chrono::steady_clock::now() < settle);
        EXPECT_EQ(expected, got);
    }
    EXPECT_EQ(1, manager.StopSource(0));
}

}  // namespace
