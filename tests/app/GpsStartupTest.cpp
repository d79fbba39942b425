// The GPS receiver through the real start-up and shutdown: the settings name
// "COM2:" at 4800, which a pseudo-terminal stands for (TROVIKA_COM2), and
// the terminal speaks NMEA. The skin and POI category checks, which cannot
// pass yet, are answered here; the map screen is replaced by a step that
// listens to the receiver while the timers run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/AVPrefDlg.h"
#include "dialogs/GPSConfigDlg.h"
#include "dialogs/GPSInfoDlg.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "dialogs/GpsInfoTexts.h"
#include "dialogs/MainOptionsDlg.h"
#include "gps/GpsLogger.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/FontFiles.h"
#include "support/KitUi.h"
#include "support/NmeaSecond.h"
#include "support/PseudoTerminal.h"
#include "support/PtyLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "support/UiHarness.h"
#include "tests/app/StartupProgram.h"
#include "tools/CompleteMapSet.h"
#include "tools/NmeaDriveWriter.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/Panel.h"

namespace {

constexpr const char* kFolder = "\\SDMMC\\Trovika";

constexpr int kFirstSecond = 12 * 3600 + 35 * 60 + 19;

// Second `n` of NMEA, kept waiting in the terminal while the writer lives:
// always the same place, at n seconds after 12:35:19.
std::string OneSecond(int n) {
    return NmeaSecond(kFirstSecond + n, ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                      ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
}

// Which second of the writer the receiver's last fix comes from.
int SecondHeard(const GpsReceiver& gps) {
    const int t = gps.UtcHour() * 3600 + gps.Minute() * 60 + gps.Second();
    return ((t - kFirstSecond) % 86400 + 86400) % 86400;
}

// Counts fixed positions and keeps the first: later ones may be carried
// forward by the receiver's extrapolation while the test's clock runs on.
class Positions : public GpsListener {
public:
    void OnGpsPosition(GpsReceiver& r) override {
        if (r.FixState() != 1) return;
        if (heard++ == 0) {
            longitude = r.Longitude();
            latitude = r.Latitude();
            course = r.Course();
        }
    }
    int heard = 0;
    int32_t longitude = 0, latitude = 0, course = -1;
};

// The program folder with its font, a map set and the settings that name
// "COM2:" at 4800 as the GPS port, GPS use on.
bool LayOutDeviceWithGpsOnCom2(TempDeviceRoot& root) {
    root.SetProgramPath();
    LinkHostFile(root, "\\SDMMC\\Trovika\\Vera.ttf", VeraFile("Vera.ttf"));
    root.WriteFile("\\SDMMC\\Trovika\\poi_VIZ.def", "");
    root.WriteFile("\\SDMMC\\Trovika\\trovika.opt",
                   "[Gps]\r\nGpsPort=COM2:\r\nGpsPortSpeed=4800\r\nGpsUsed=1\r\n\r\n");
    WritePanelStyleFile(kFolder);
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    return WriteCompleteMapSet(demo);
}

TEST(GpsStartup, TheReceiverOpensTheConfiguredPortAndItsLastFixOutlivesTheRun) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter writer(pty, [&](int) { return OneSecond(written++); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    bool portOpen = false;
    int32_t longitude = 0, latitude = 0, course = -1;
    Positions positions;
    std::string logs;
    bool recording = false;
    bool loggedHeard = false;
    int64_t runOffset = 0;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        portOpen = gps->IsPortOpen();
        EXPECT_EQ("COM2:", gps->GetPortName());
        // The drive is recorded too: a track log converted to GPX on stop.
        ASSERT_NE(nullptr, program.GetGpsLogger());
        logs = program.GetGpsLogger()->GetLogsFolder();
        program.ConfigureGpsLogger(3, 1);
        program.StartGpsLog("drive");
        recording = program.GetGpsLogger()->IsRecording();
        // The receiver may still show what it read before the log started.
        // Sentences are logged before they reach the fix, so a fix from the
        // second after the first one written from now on means that a
        // whole second went into the log.
        const int logged = written + 1;
        gps->AddPositionListener(&positions);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((positions.heard < 3 || SecondHeard(*gps) < logged) &&
               std::chrono::steady_clock::now() < deadline) {
            clock.Advance(300);
            Application::Current()->timers->Dispatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loggedHeard = SecondHeard(*gps) >= logged;
        runOffset = platform::GetTimeOffsetMs();
        gps->RemovePositionListener(&positions);
        longitude = gps->Longitude();
        latitude = gps->Latitude();
        course = gps->Course();
        program.StopGpsLog();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_TRUE(portOpen);
    EXPECT_GE(positions.heard, 3);
    // 48 deg 07.038' N, 11 deg 31.000' E, heading 84.4 at 41 km/h.
    EXPECT_NEAR(11516666, positions.longitude, 200);
    EXPECT_NEAR(48117300, positions.latitude, 200);
    EXPECT_EQ(84, positions.course);
    // The fix's date moved the program's clock (the test's clock stands in
    // 1970) for the run only: a program brought up after it in this process
    // starts on the host's time.
    EXPECT_NE(runOffset, 0);
    EXPECT_EQ(platform::GetTimeOffsetMs(), 0);
    // What the receiver held at the end is what it saved.
    SettingsStore saved("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    EXPECT_NEAR(longitude * 1e-6, saved.GetDouble(SettingSection::Gps, SettingKey::GpsX), 2e-6);
    EXPECT_NEAR(latitude * 1e-6, saved.GetDouble(SettingSection::Gps, SettingKey::GpsY), 4e-6);
    EXPECT_EQ(course, saved.GetInt(SettingSection::Gps, SettingKey::GpsDir));

    // What the receiver heard went through the logger into the track log
    // and its GPX: the drive's points lie at the fix's place.
    EXPECT_TRUE(recording);
    EXPECT_TRUE(loggedHeard) << "no fix read after the log started";
    // A name given to the recording is the log's file name as it stands.
    EXPECT_TRUE(root.Exists(logs + "\\drive"));
    const std::string gpx = root.ReadFile(logs + "\\drive.gpx");
    EXPECT_NE(gpx.find("<trkpt lat=\"48.117"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("lon=\"11.516"), std::string::npos) << gpx;
}

// Runs the receiver's timers on the test's clock, 300 ms a step, until
// `done` or a minute of real time; whether `done` came.
bool RunReceiverUntil(platform::ManualClock& clock, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        clock.Advance(300);
        Application::Current()->timers->Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// A receiver standing still that leaves speed and course empty, then loses
// the sky: its RMC goes void and its GGA stops.
std::string StandingSecond(int n, bool fixed) {
    const int t = (kFirstSecond + n) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    if (!fixed) return NmeaSentence(std::string("GPRMC,") + time + ",V,,,,,,,131226,,,N") + "\r\n";
    const std::string where = "4344.300,N,00725.500,E";
    return NmeaSentence(std::string("GPGGA,") + time + "," + where + ",1,08,0.9,40.0,M,46.9,M,,") +
           "\r\n" + NmeaSentence(std::string("GPRMC,") + time + ",A," + where + ",,,131226,,,A") +
           "\r\n";
}

TEST(GpsStartup, AStandingReceiversFixesAreRecordedAndAVoidRmcEndsTheFix) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    std::atomic<bool> fixed{true};
    PtyLineWriter writer(pty, [&](int) { return StandingSecond(written++, fixed); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    std::string logs;
    int32_t stateWithFix = -1, stateAfter = -1;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        logs = program.GetGpsLogger()->GetLogsFolder();
        program.ConfigureGpsLogger(3, 1);
        program.StartGpsLog("standing");
        auto runUntil = [&](const std::function<bool()>& done) { RunReceiverUntil(clock, done); };
        const int logged = written + 3;
        runUntil([&] { return gps->FixState() == 1 && written > logged; });
        stateWithFix = gps->FixState();
        program.StopGpsLog();
        fixed = false;
        const int lost = written + 2;
        runUntil([&] { return gps->FixState() == 0 && written > lost; });
        stateAfter = gps->FixState();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_EQ(1, stateWithFix);
    // Every fix went into the log and its GPX, course and speed unknown.
    const std::string gpx = root.ReadFile(logs + "\\standing.gpx");
    EXPECT_NE(gpx.find("<trkpt lat=\"43.738"), std::string::npos) << gpx;
    EXPECT_EQ(0, stateAfter) << "void RMC sentences without a GGA kept the fix";
}

// A second of a receiver that combines GPS and GLONASS and ends its lines
// with LF alone, at 48 deg 30' N and `east` deg 30' E.
std::string CombinedSecond(int n, int east) {
    const int t = (kFirstSecond + n) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    char where[48];
    std::snprintf(where, sizeof where, "4830.000,N,%03d30.000,E", east);
    return NmeaSentence(std::string("GNGGA,") + time + "," + where + ",1,14,0.7,300.0,M,,,,") +
           "\n" + NmeaSentence("GNGSA,A,3,04,05,09,,,,,,,,,,1.2,0.7,1.0,1") + "\n" +
           NmeaSentence("GNGSA,A,3,65,66,,,,,,,,,,,1.2,0.7,1.0,2") + "\n" +
           NmeaSentence(std::string("GNRMC,") + time + ",A," + where + ",010.0,090.0,131226,,,A") +
           "\n";
}

// What the status listeners hear: the fix state with each notification.
class Statuses : public GpsStatusListener {
public:
    void OnGpsStatus(GpsReceiver& r, bool) override { states.push_back(r.FixState()); }
    std::vector<int32_t> states;
};

// A receiver that loses the sky but goes on writing GGA of quality 1 with
// its coordinates left empty (and no RMC): the last position is no current
// fix, so the fix ends as it does for quality 0, and the position heard
// meanwhile stands still.
TEST(GpsStartup, AGgaOfQualityOneWithoutCoordinatesEndsTheFix) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    std::atomic<bool> fixed{true};
    PtyLineWriter writer(pty, [&](int) {
        const int n = written++;
        if (fixed) return StandingSecond(n, true);
        const int t = (kFirstSecond + n) % 86400;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
        return NmeaSentence(std::string("GPGGA,") + time + ",,,,,1,00,,,M,,M,,") + "\r\n";
    });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    int32_t stateWithFix = -1, stateAfter = -1, speedAfter = -1;
    Statuses statuses;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        RunReceiverUntil(clock, [&] { return gps->FixState() == 1; });
        stateWithFix = gps->FixState();
        gps->AddStatusListener(&statuses);
        fixed = false;
        const int lost = written + 2;
        RunReceiverUntil(clock, [&] { return gps->FixState() == 0 && written > lost; });
        stateAfter = gps->FixState();
        speedAfter = gps->SpeedKmh();
        gps->RemoveStatusListener(&statuses);
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_EQ(1, stateWithFix);
    EXPECT_EQ(0, stateAfter) << "empty coordinates of quality 1 kept the fix";
    EXPECT_EQ(0, speedAfter);
    EXPECT_EQ(std::vector<int32_t>{0}, statuses.states) << "the loss was told once";
}

// A receiver that gives its fix in RMC only: each second its RMC of status
// A, then a GGA of quality 0 with every field of the position empty (as
// receivers write GGA while their own fix is not settled). The car stands
// where the RMC says, not at 0, 0 or at the place the program started at.
TEST(GpsStartup, AnEmptyGgaAfterTheRmcOfItsSecondLeavesTheCarWhereTheRmcPutIt) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter writer(pty, [&](int) {
        const int t = (kFirstSecond + written++) % 86400;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
        return NmeaSentence(std::string("GPRMC,") + time +
                            ",A,4344.300,N,00725.500,E,000.0,,131226,,,A") +
               "\r\n" + NmeaSentence(std::string("GPGGA,") + time + ",,,,,0,00,99.99,,,,,,") +
               "\r\n";
    });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    Positions positions;
    int32_t state = -1, longitude = 0, latitude = 0;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        gps->AddPositionListener(&positions);
        const int enough = written + 3;
        RunReceiverUntil(clock, [&] { return positions.heard >= 3 && written > enough; });
        gps->RemovePositionListener(&positions);
        state = gps->FixState();
        longitude = gps->Longitude();
        latitude = gps->Latitude();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_EQ(1, state);
    EXPECT_GE(positions.heard, 3);
    // 43 deg 44.3' N, 7 deg 25.5' E: the harbour of Monaco.
    EXPECT_NEAR(7425000, positions.longitude, 200);
    EXPECT_NEAR(43738333, positions.latitude, 200);
    EXPECT_NEAR(7425000, longitude, 200);
    EXPECT_NEAR(43738333, latitude, 200);
}

TEST(GpsStartup, AReceiverOfSeveralSystemsThatGoesAwayIsLostAndHeardAgainWhenItComesBack) {
    auto first = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(first->Ok());
    ScopedEnv com2("TROVIKA_COM2", first->SlavePath().c_str());
    std::atomic<int> written{0};
    auto firstWriter =
        std::make_unique<PtyLineWriter>(*first, [&](int) { return CombinedSecond(written++, 7); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    Statuses heard;
    int32_t firstLongitude = 0, firstLatitude = 0, speedWhileAway = -1, stateWhileAway = -1;
    bool lost = false, reopened = false, fixedAgain = false;
    int32_t againLongitude = 0;
    std::unique_ptr<PseudoTerminal> second;
    std::unique_ptr<PtyLineWriter> secondWriter;
    auto runUntil = [&](const std::function<bool()>& done) {
        return RunReceiverUntil(clock, done);
    };
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        gps->AddStatusListener(&heard);
        if (!runUntil([&] { return gps->FixState() == 1; })) return;
        firstLongitude = gps->Longitude();
        firstLatitude = gps->Latitude();
        // Pulled out: the device goes away under the reader.
        firstWriter.reset();
        first->CloseMaster();
        lost = runUntil([&] { return !gps->IsPortOpen(); });
        speedWhileAway = gps->SpeedKmh();
        stateWhileAway = gps->FixState();
        // Plugged in again, where the settings' port now leads.
        second = std::make_unique<PseudoTerminal>();
        setenv("TROVIKA_COM2", second->SlavePath().c_str(), 1);
        secondWriter = std::make_unique<PtyLineWriter>(
            *second, [&](int) { return CombinedSecond(written++, 8); });
        reopened = runUntil([&] { return gps->IsPortOpen(); });
        fixedAgain = runUntil(
            [&] { return gps->FixState() == 1 && std::abs(gps->Longitude() - 8500000) < 1000; });
        againLongitude = gps->Longitude();
        gps->RemoveStatusListener(&heard);
        secondWriter.reset();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    // "$GN" sentences with LF line ends give the fix: 48 deg 30' N, 7 deg 30' E.
    EXPECT_NEAR(7500000, firstLongitude, 200);
    EXPECT_NEAR(48500000, firstLatitude, 200);
    EXPECT_TRUE(lost) << "the port stayed open after the device went away";
    EXPECT_EQ(0, stateWhileAway);
    EXPECT_EQ(0, speedWhileAway);
    EXPECT_TRUE(reopened) << "the reconnection timer did not open the port again";
    EXPECT_TRUE(fixedAgain) << againLongitude;
    // Heard: the fix, its loss, the fix again.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), heard.states);
}

// Bytes a receiver sends when the port listens at another speed than its own.
std::string WrongSpeedNoise() {
    return std::string("\xfe\x1c\x80\x00\xe7\x66\xf9\x98\x86\x1e\xe0\x78\x9e\x00\xf8\x80", 16);
}

TEST(GpsStartup, AReceiverThatSendsOnlyNoiseLosesItsFixAndIsHeardAgainWhenItSpeaksNmea) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    std::atomic<bool> noise{false};
    PtyLineWriter writer(
        pty, [&](int) { return noise ? WrongSpeedNoise() : CombinedSecond(written++, 7); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    Statuses heard;
    bool fixed = false, lost = false, fixedAgain = false;
    int32_t stateInNoise = -1;
    auto runUntil = [&](const std::function<bool()>& done) {
        return RunReceiverUntil(clock, done);
    };
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        gps->AddStatusListener(&heard);
        fixed = runUntil([&] { return gps->FixState() == 1; });
        if (!fixed) return;
        // Bytes keep coming, so the port never falls silent; but no fix does.
        noise = true;
        const uint32_t since = clock.TickMs();
        lost = runUntil([&] { return gps->FixState() != 1 && clock.TickMs() - since > 10000; });
        // Another half minute of noise does not bring the old fix back.
        const uint32_t lostAt = clock.TickMs();
        runUntil([&] { return gps->FixState() == 1 || clock.TickMs() - lostAt > 30000; });
        stateInNoise = gps->FixState();
        noise = false;
        fixedAgain = runUntil([&] { return gps->FixState() == 1; });
        gps->RemoveStatusListener(&heard);
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_TRUE(fixed);
    EXPECT_TRUE(lost) << "the last fix stood as live while only noise came";
    EXPECT_EQ(kGpsNoFix, stateInNoise);
    EXPECT_TRUE(fixedAgain);
    // Heard: the fix, its loss (the port opened afresh), the fix again.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1}), heard.states);
}

TEST(GpsStartup, TheStartUpCheckKeepsAConfiguredReceiverOfSeveralSystemsWithLfLineEnds) {
    // "COM2:", the configured port, has a receiver of GPS and GLONASS that
    // ends its lines with LF; "COM7:", the last place the check looks, has
    // a plain GPS receiver that would be taken if the first were refused.
    PseudoTerminal combined, plain;
    ASSERT_TRUE(combined.Ok());
    ASSERT_TRUE(plain.Ok());
    ScopedEnv com2("TROVIKA_COM2", combined.SlavePath().c_str());
    ScopedEnv com7("TROVIKA_COM7", plain.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter combinedWriter(combined, [&](int) { return CombinedSecond(written++, 7); });
    PtyLineWriter plainWriter(plain, [&](int) { return OneSecond(written++); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    std::string port;
    int32_t longitude = 0;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        port = gps->GetPortName();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (gps->FixState() != 1 && std::chrono::steady_clock::now() < deadline) {
            clock.Advance(300);
            Application::Current()->timers->Dispatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        longitude = gps->Longitude();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_EQ("COM2:", port);
    EXPECT_NEAR(7500000, longitude, 200);
    SettingsStore saved("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    EXPECT_EQ("COM2:", saved.GetString(SettingSection::Gps, SettingKey::GpsPort));
    EXPECT_EQ(4800, saved.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
}

// A receiver of India's NavIC ("$IN...") whose lines, as some receivers'
// logs capture them, end CR CR LF: the configured "COM2:" has no device, so
// the start-up's check goes on to its last place, "COM7:" at 57600, finds
// the receiver there, keeps the port in the settings and reads its fixes.
TEST(GpsStartup, TheStartUpCheckFindsANavIcReceiverWhoseLinesEndCrCrLf) {
    PseudoTerminal navic;
    ASSERT_TRUE(navic.Ok());
    ScopedEnv com2("TROVIKA_COM2", nullptr);
    ScopedEnv com7("TROVIKA_COM7", navic.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter writer(navic, [&](int) {
        const int t = (kFirstSecond + written++) % 86400;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
        const std::string where = "1255.000,N,07735.000,E";
        return NmeaSentence(std::string("INGGA,") + time + "," + where +
                            ",1,09,0.8,920.0,M,,,,") +
               "\r\r\n" +
               NmeaSentence(std::string("INRMC,") + time + ",A," + where +
                            ",005.0,180.0,131226,,,A") +
               "\r\r\n";
    });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    std::string port;
    int32_t speed = 0, latitude = 0;
    auto mainView = [&](StartupProgram& program) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        port = gps->GetPortName();
        speed = gps->GetPortSpeed();
        RunReceiverUntil(clock, [&] { return gps->FixState() == 1; });
        latitude = gps->Latitude();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_EQ("COM7:", port);
    EXPECT_EQ(57600, speed);
    EXPECT_NEAR(12916666, latitude, 200);
    SettingsStore saved("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    EXPECT_EQ("COM7:", saved.GetString(SettingSection::Gps, SettingKey::GpsPort));
    EXPECT_EQ(57600, saved.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
}

// The start menu's GPS button and the options menu's pages as start-up
// wires them, over the kit skin: the information page shows the fix that
// arrives on "COM2:" (in Monaco, 43 deg 44.3' N 7 deg 25.5' E), the
// options menu's voice page opens, and the satellite page's button opens
// the configuration with the stored port and speed.
std::string MonacoSecond(int n) {
    const int t = (kFirstSecond + n) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    const std::string where = "4344.300,N,00725.500,E";
    return NmeaSentence(std::string("GPGGA,") + time + "," + where + ",1,08,0.9,40.0,M,46.9,M,,") +
           "\r\n" +
           NmeaSentence(std::string("GPRMC,") + time + ",A," + where + ",010.0,045.0,210626,,") +
           "\r\n";
}

TEST(GpsStartup, TheGpsPagesOfTheMenusShowTheReceiverAndItsSettings) {
    // Monaco's zone on the host, none stored on the device.
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter writer(pty, [&](int) { return MonacoSecond(written++); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    std::string longitude, latitude, port, speed;
    bool infoPage = false, voicePage = false, configPage = false;
    int32_t zoneHours = -99;
    auto mainView = [&](StartupProgram& program) {
        KitUi kit(320, 240, &root);
        LoadLayouts(&kit.Skin(), 320, 240, true);
        UiHarness ui(320, 240);
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        std::unique_ptr<Dialog> page = program.GetSubDialogs()->Make(SubDialog::GpsInfo);
        auto* info = dynamic_cast<GPSInfoDlg*>(page.get());
        infoPage = info != nullptr;
        ASSERT_NE(info, nullptr);
        zoneHours = kZoneOffsets[size_t(info->ZoneRow())].hours;
        ui.Then([&](UiHarness&) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (info->Value("PosVal")->Text() == "-" &&
                   std::chrono::steady_clock::now() < deadline) {
                clock.Advance(300);
                Application::Current()->timers->Dispatch();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            longitude = info->Value("PosVal")->Text();
            latitude = info->Value("PosVal2")->Text();
        });
        ui.RunThenClose(*info);
        page.reset();

        std::unique_ptr<Dialog> menu = program.GetSubDialogs()->Make(SubDialog::MainOptions);
        auto* options = dynamic_cast<MainOptionsDlg*>(menu.get());
        ASSERT_NE(options, nullptr);
        auto tap = [&ui](const char* name) {
            ui.Then([name](UiHarness& h) {
                auto* top = dynamic_cast<PagedDlg*>(h.TopDialog());
                ASSERT_NE(top, nullptr);
                TapOn(h, UiHarness::Find(top->Page(top->CurrentPage()), name));
            });
        };
        tap("VoiceOpt");
        ui.Then([&](UiHarness& h) {
            voicePage = dynamic_cast<AVPrefDlg*>(h.TopDialog()) != nullptr;
            TapOn(h, dynamic_cast<StdDialog*>(h.TopDialog())->BackButton());
        });
        tap("GPSOpt");
        tap("GPSConfig");
        ui.Then([&](UiHarness& h) {
            auto* config = dynamic_cast<GPSConfigDlg*>(h.TopDialog());
            configPage = config != nullptr;
            ASSERT_NE(config, nullptr);
            port = config->PortButton()->GetStateText();
            speed = config->SpeedButton()->GetStateText();
            TapOn(h, config->BackBackButton());
        });
        EXPECT_EQ(Dialog::kEndBackToMap, ui.Run(*options));
        menu.reset();
        FreeLayouts();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_TRUE(infoPage);
    // Times are told in the host's zone, an hour east of Greenwich.
    EXPECT_EQ(1, zoneHours);
    // The seconds depend on where the receiver places the fix on the map.
    EXPECT_EQ(0u, longitude.rfind("E 7\u00B025'", 0)) << longitude;
    EXPECT_EQ(0u, latitude.rfind("N 43\u00B044'", 0)) << latitude;
    EXPECT_TRUE(voicePage);
    EXPECT_TRUE(configPage);
    EXPECT_EQ("COM2:", port);
    EXPECT_EQ("4800", speed);
}

// A second of a receiver of five systems over Monaco: GPS and GLONASS
// satellites used in the fix (GLONASS by its numbers from 65), Galileo,
// BeiDou and QZSS in view, each system's GSV with its own talker.
std::string FiveSystemsSecond(int n) {
    const int t = (kFirstSecond + n) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    const std::string where = "4344.300,N,00725.500,E";
    std::string out;
    for (const std::string& body :
         {"GNGGA," + std::string(time) + "," + where + ",1,05,0.9,40.0,M,46.9,M,,",
          std::string("GNGSA,A,3,05,12,,,,,,,,,,,1.2,0.7,1.0,1"),
          std::string("GNGSA,A,3,65,,,,,,,,,,,,1.2,0.7,1.0,2"),
          "GNRMC," + std::string(time) + ",A," + where + ",010.0,045.0,210626,,,A",
          std::string("GPGSV,1,1,02,05,60,045,44,12,30,200,38,1"),
          std::string("GLGSV,1,1,02,65,45,120,40,66,15,300,22,1"),
          std::string("GAGSV,1,1,01,11,50,270,35,7"), std::string("GBGSV,1,1,01,23,70,330,31,1"),
          std::string("GQGSV,1,1,01,02,80,160,29,1")}) {
        out += NmeaSentence(body) + "\r\n";
    }
    return out;
}

// The options menu's GPS page as start-up wires it, with the receiver
// above on "COM2:": the sky plot and the signal bars name every satellite
// by its system (kept as build/app-shots/gps-satellites-of-five-systems.png).
TEST(GpsStartup, TheSatellitePageShowsTheSatellitesOfEverySystemByTheirNames) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    std::atomic<int> written{0};
    PtyLineWriter writer(pty, [&](int) { return FiveSystemsSecond(written++); });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    ASSERT_TRUE(LayOutDeviceWithGpsOnCom2(root));

    bool satellitePage = false;
    std::vector<std::string> sky, bars;
    std::string usedColourOfR1, usedColourOfR2;
    auto mainView = [&](StartupProgram& program) {
        KitUi kit(320, 240, &root);
        LoadLayouts(&kit.Skin(), 320, 240, true);
        UiHarness ui(320, 240);
        std::unique_ptr<Dialog> menu = program.GetSubDialogs()->Make(SubDialog::MainOptions);
        auto* options = dynamic_cast<MainOptionsDlg*>(menu.get());
        ASSERT_NE(options, nullptr);
        ui.Then([](UiHarness& h) {
            auto* top = dynamic_cast<PagedDlg*>(h.TopDialog());
            ASSERT_NE(top, nullptr);
            TapOn(h, UiHarness::Find(top->Page(top->CurrentPage()), "GPSOpt"));
        });
        ui.Then([&](UiHarness& h) {
            auto* page = dynamic_cast<GPSSatInfoDlg*>(h.TopDialog());
            satellitePage = page != nullptr;
            ASSERT_NE(page, nullptr);
            SatellitePositionView* plot = page->PositionView();
            const auto shown = [&] {
                std::vector<std::string> names;
                for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
                    if (plot->SlotLabel(i)->IsVisible())
                        names.push_back(plot->SlotLabel(i)->Text());
                }
                return names;
            };
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The bars take their rows at their next repaint, a second apart:
            // seven rows leave the eighth label empty.
            while ((shown().size() < 7 || !page->SignalView()->RowLabel(7)->Text().empty()) &&
                   std::chrono::steady_clock::now() < deadline) {
                clock.Advance(300);
                Application::Current()->timers->Dispatch();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            sky = shown();
            std::sort(sky.begin(), sky.end());
            for (int32_t k = 0; k < SatelliteSignalView::kRows; ++k) {
                const std::string text = page->SignalView()->RowLabel(k)->Text();
                if (!text.empty()) bars.push_back(text);
            }
            std::sort(bars.begin(), bars.end());
            for (int32_t i = 0; i < SatelliteSource::kSlots; ++i) {
                const Label* label = plot->SlotLabel(i);
                const std::string colour = std::to_string(label->GetFontDesc().textColour);
                if (label->IsVisible() && label->Text() == "R1") usedColourOfR1 = colour;
                if (label->IsVisible() && label->Text() == "R2") usedColourOfR2 = colour;
            }
            Bitmap frame(page->Width(), page->Height());
            page->PaintTo(frame, {0, 0, page->Width(), page->Height()});
            const std::string name = "gps-satellites-of-five-systems";
            SaveScreenshot(frame, "\\" + name + ".png", name);
            const std::filesystem::path shots = std::filesystem::path(BinaryDir()) / "app-shots";
            std::filesystem::create_directories(shots);
            std::filesystem::copy_file(root.HostPath("\\" + name + ".png"), shots / (name + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
            TapOn(h, page->BackBackButton());
        });
        EXPECT_EQ(Dialog::kEndBackToMap, ui.Run(*options));
        menu.reset();
        FreeLayouts();
    };
    std::vector<std::string> messages;
    EXPECT_TRUE(RunStartupProgram(mainView, messages)) << ::testing::PrintToString(messages);

    EXPECT_TRUE(satellitePage);
    EXPECT_EQ(sky, (std::vector<std::string>{"12", "5", "C23", "E11", "J2", "R1", "R2"}));
    EXPECT_EQ(bars, (std::vector<std::string>{"05", "12", "C23", "E11", "J02", "R01", "R02"}));
    // GLONASS 65 of the GSA is R1, used; R2 is not.
    EXPECT_NE(usedColourOfR1, usedColourOfR2);
}

}  // namespace
