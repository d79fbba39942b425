// Port discovery against devices of the host: a pseudo-terminal named by
// TROVIKA_COM2 that speaks NMEA only while its line is set to 4800 baud, and
// a gpsd of the test's own that the GPS intermediate driver's registry keys
// name as "GPD1". Real time runs: opening a port waits a second.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NmeaTestSentences.h"
#include "base/RegKey.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "gps/GpsPortSearch.h"
#include "gps/GpsReceiver.h"
#include "platform/registry.h"
#include "support/GpsdDaemon.h"
#include "support/PseudoTerminal.h"
#include "support/PtyLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"

namespace {

// The text ends with a line end as well, so that copies sent one after another do not join the
// last sentence of one second to the first of the next.
std::string OneSecond() {
    return Sentence(kGgaBody) + "\r\n" + Sentence(kRmcBody) + "\r\n" + Sentence(kGsaBody) + "\r\n" +
           Sentence(kVtgBody) + "\r\n";
}

// Codes are kept as plain ints so that a whole search compares with a list: 0 is told when a
// search starts and 1 when it finds a port.
class CodeLog : public GpsPortSearchListener {
public:
    void OnGpsPortSearch(GpsReceiver&, PortSearchCode code) override { codes.push_back(int(code)); }
    std::vector<int> codes;
};

TEST(PortDevices, APseudoTerminalSpeakingAt4800IsFoundAsCom2) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    TempDeviceRoot root;
    platform::RestartRegistry();
    // The quick search also tries COM1, COM7 and COM8. A value left in the host's environment
    // would bring a real device into the result.
    ScopedEnv com1("TROVIKA_COM1", nullptr);
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    ScopedEnv com7("TROVIKA_COM7", nullptr);
    ScopedEnv com8("TROVIKA_COM8", nullptr);
    const std::string nmea = OneSecond();
    // These bytes hold no line end and no sentence start, so at a wrong rate no sentence can be
    // put together by chance.
    const std::string noise(96, '\xF3');
    // The lambda holds nmea and noise by reference. Both are declared before the writer and so
    // outlive it, whichever way the test ends.
    PtyLineWriter writer(pty, [&](int baud) { return baud == 4800 ? nmea : noise; });

    SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    // With GPS use off the receiver does not open or retry its configured port by itself, so the
    // codes and the port found come from the search alone.
    settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    TimerQueue timers;
    GpsReceiver receiver(settings, timers);
    CodeLog codes;
    receiver.AddPortSearchListener(&codes);
    receiver.StartPortSearch();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Results reach the listener through Update, so the loop has to keep calling it. A quick
    // search that misses goes on to the full one and tells 0 again: two codes end the loop then
    // too, and the comparison below fails without the full wait.
    while (codes.codes.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        receiver.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ((std::vector<int>{0, 1}), codes.codes);
    EXPECT_EQ("COM2:", receiver.GetPortName());
    EXPECT_EQ(4800, receiver.GetPortSpeed());
}

// One second of a receiver with the given talker ("GP", "GN", ...) whose
// lines end with `end`.
std::string SecondOf(const std::string& talker, const std::string& end) {
    std::string bytes;
    // The first two letters of each body are its talker. They are exchanged before Sentence frames
    // the body, so the framing belongs to the new talker.
    for (std::string_view body : {kGgaBody, kRmcBody, kGsaBody, kVtgBody})
        bytes += Sentence(talker + std::string(body.substr(2))) + end;
    return bytes;
}

TEST(PortDevices, ReceiversOfEverySystemAndLineEndAreRecognisedOnTheirPort) {
    struct Case {
        const char* talker;
        const char* end;
    };
    const Case cases[] = {{"GP", "\r\n"}, {"GN", "\r\n"}, {"GP", "\n"},   {"GN", "\n"},
                          {"GL", "\r\n"}, {"GA", "\n"},   {"BD", "\r\n"}, {"GP", "\r\r\n"},
                          {"IN", "\r\n"}, {"IN", "\r\r\n"}};
    TempDeviceRoot root;
    platform::RestartRegistry();
    for (const Case& c : cases) {
        // The first character tells a bare line feed; otherwise the second tells "\r\n" from
        // "\r\r\n". The result names the case in the trace and in the property key.
        const std::string end = c.end[0] == '\n' ? "lf" : c.end[1] == '\n' ? "crlf" : "crcrlf";
        SCOPED_TRACE(std::string(c.talker) + " " + end);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Ok());
        ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
        const std::string nmea = SecondOf(c.talker, c.end);
        // The rate is ignored and the same text is sent at any speed: the case is about
        // recognising the sentences, not about choosing the rate.
        PtyLineWriter writer(pty, [&](int) { return nmea; });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(4800, ProbePort("COM2:", 4800));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // The time is recorded for the test report and not checked. Talker and line end together
        // make each key unique, for example "ms_GP_crlf", so no case overwrites another.
        RecordProperty(std::string("ms_") + c.talker + "_" + end, int(took.count()));
    }
}

TEST(PortDevices, FindGpsPortReachesGpsdThroughTheIntermediateDriversKeys) {
    const std::string gpsd = gpsd_test::FindGpsd();
    if (gpsd.empty())
        GTEST_SKIP() << "gpsd is not installed (Debian package gpsd): the GPS intermediate "
                        "driver step is not tested";
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    // gpsd gives up root before it opens the device.
    ASSERT_EQ(0, chmod(pty.SlavePath().c_str(), 0666));
    const int port = gpsd_test::FreePort();
    ASSERT_GT(port, 0);
    gpsd_test::GpsdProcess daemon(gpsd, pty.SlavePath(), port);
    ASSERT_TRUE(daemon.Started());
    const std::string nmea = OneSecond();
    PtyLineWriter writer(pty, [&](int) { return nmea; });
    // The search must not start before gpsd accepts connections, or a slow start would look like a
    // missing port.
    ASSERT_TRUE(gpsd_test::WaitListening(port, std::chrono::seconds(10)))
        << "gpsd did not start listening";
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ScopedEnv gpsdAddress("TROVIKA_GPSD", address.c_str());
    // FindGpsPort tries the configured port, COM9 here, and then COM7. With neither naming a
    // device, the search has to go on to the driver's keys.
    ScopedEnv com7("TROVIKA_COM7", nullptr);
    ScopedEnv com9("TROVIKA_COM9", nullptr);

    TempDeviceRoot root;
    platform::RestartRegistry();
    {
        RegKey machine("LMachine"), driver, multiplexer;
        ASSERT_TRUE(RegKey::CreatePath(
            machine, "System\\CurrentControlSet\\GPS Intermediate Driver", driver));
        ASSERT_TRUE(driver.SetDword("IsEnabled", 1));
        ASSERT_TRUE(RegKey::CreatePath(driver, "Multiplexer", multiplexer));
        // The key holds the name without a colon; the port found from it is reported as "GPD1:".
        ASSERT_TRUE(multiplexer.SetString("DriverInterface", "GPD1"));
    }
    SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    settings.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM9:");
    settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    TimerQueue timers;
    GpsReceiver receiver(settings, timers);
    ASSERT_TRUE(FindGpsPort(receiver));
    // gpsd's rate cannot be set: a match there counts as 4800.
    EXPECT_EQ("GPD1:", receiver.GetPortName());
    EXPECT_EQ(4800, receiver.GetPortSpeed());
    // Unlike a search begun with StartPortSearch, FindGpsPort writes the port and speed it found
    // into the settings itself.
    EXPECT_EQ("GPD1:", settings.GetString(SettingSection::Gps, SettingKey::GpsPort));
    EXPECT_EQ(4800, settings.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
    platform::RestartRegistry();
}

}  // namespace
