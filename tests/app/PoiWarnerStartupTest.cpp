// The POI warner as the program makes and registers it, through the real
// start-up: NMEA sentences of a drive east towards a speed camera of the
// user POI database go through a pseudo-terminal into the GPS receiver,
// which tells the warner every fix. The harness has no skin, so the POI
// catalogue's names are not resolved: the warner is handed a catalogue over
// the same definitions with names of its own.
//
// The drive runs on the program's clock, one second of it for each second
// of sentences the receiver has taken: the receiver moves a fix ahead by
// its age when it tells it, so a clock that ran on while a busy machine's
// reader lagged behind would carry the vehicle past the camera.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/TimerQueue.h"
#include "gps/GpsReceiver.h"
#include "platform/clock.h"
#include "search/PoiCategories.h"
#include "search/PoiWarner.h"
#include "support/FontFiles.h"
#include "support/PseudoTerminal.h"
#include "support/PtyLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tests/app/StartupProgram.h"
#include "tools/CompleteMapSet.h"
#include "tools/NmeaDriveWriter.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/UserPoiWriter.h"

namespace {

constexpr const char* kWarnerFolder = "\\SDMMC\\Trovika";
constexpr double kStartLongitude = 11.5;
constexpr double kLatitude = 48.1;
constexpr double kCameraLongitude = 11.508;
constexpr double kStepDegrees = 0.0004;  // 30 m a second
constexpr int kSteps = 18;
// The GGA sentence's altitude is this plus the drive's second: the receiver
// has taken a second's fix once its altitude shows (GGA follows RMC).
constexpr int kAltitude = 500;

// "dddmm.mmmm" of a coordinate in degrees.
std::string NmeaAngle(double degrees, int width) {
    const int whole = int(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60);
    return text;
}

// Second `second` of the drive (RMC, GGA).
std::string DriveSecond(int second) {
    const std::string lon = NmeaAngle(kStartLongitude + second * kStepDegrees, 3);
    const std::string lat = NmeaAngle(kLatitude, 2);
    char time[16];
    std::snprintf(time, sizeof time, "1200%02d", second % 60);
    return NmeaSentence(std::string("GPRMC,") + time + ",A," + lat + ",N," + lon +
                        ",E,058.3,090.0,230394,003.1,W") +
           "\r\n" +
           NmeaSentence(std::string("GPGGA,") + time + "," + lat + ",N," + lon +
                        ",E,1,08,0.9," + std::to_string(kAltitude + second) + ".0,M,46.9,M,,") +
           "\r\n";
}

// What the receiver sends before the drive: no fix yet. The port is heard
// at start-up, as a receiver's would be.
std::string NoFixYet() {
    return NmeaSentence("GPRMC,115959,V,,,,,,,230394,,") + "\r\n" +
           NmeaSentence("GPGGA,115959,,,,,0,00,,,M,,M,,") + "\r\n";
}

struct Rounds : PoiWarningListener {
    std::vector<std::vector<PoiWarningItem>> rounds;
    void OnPoiWarnings(const std::vector<PoiWarningItem>& items) override {
        if (!items.empty()) rounds.push_back(items);
    }
};

struct AnyTexts : PoiTextSource {
    std::string GetText(int32_t id) const override { return "text " + std::to_string(id); }
};

}  // namespace

TEST(PoiWarnerStartup, TheReceiversFixesBringTheCameraAheadNearer) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    // The seconds of the drive the receiver may be sent so far; once the
    // drive has begun, nothing is sent between them.
    std::atomic<int> released{0};
    PtyLineWriter writer(pty, [&released, second = 0](int) mutable {
        if (second < released) return DriveSecond(second++);
        return second == 0 ? NoFixYet() : std::string();
    });
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    root.SetProgramPath();
    LinkHostFile(root, "\\SDMMC\\Trovika\\Vera.ttf", VeraFile("Vera.ttf"));
    PoiSubcategory cameras;
    cameras.categoryId = 23;
    cameras.subcategoryId = 1;
    cameras.categoryTextId = 1;
    cameras.subcategoryTextId = 2;
    cameras.visibility = 2;
    WritePoiDefinitions("\\SDMMC\\Trovika\\poi_VIZ.def", {cameras});
    root.WriteFile("\\SDMMC\\Trovika\\trovika.opt",
                   "[Gps]\r\nGpsPort=COM2:\r\nGpsPortSpeed=4800\r\nGpsUsed=1\r\n\r\n"
                   "[PoiVizCategory]\r\nLoookupLength=0.01\r\n\r\n");
    WritePanelStyleFile(kWarnerFolder);
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    root.MakeDir("\\SDMMC\\Trovika\\TrovikaAddins");
    ASSERT_EQ(WriteUserPoiDatabase("\\SDMMC\\Trovika\\TrovikaAddins", "poi",
                                   {{kCameraLongitude, kLatitude, 23, 1, 0, "Radar", "", "50"}}),
              0);

    AnyTexts texts;
    Rounds heard;
    bool made = false;
    bool fedTooSlowly = false;
    auto mainView = [&](StartupProgram& program) {
        PoiWarner* warner = program.GetPoiWarner();
        ASSERT_NE(nullptr, warner);
        made = true;
        PoiCategories catalogue("\\SDMMC\\Trovika\\poi_VIZ.txt", texts);
        warner->SetCatalogue(&catalogue);
        warner->ReloadWarnedSubcategories();
        warner->AddListener(&heard);
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(nullptr, gps);
        ASSERT_TRUE(gps->IsPortOpen());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int second = 0; second <= kSteps && !fedTooSlowly; ++second) {
            released = second + 1;
            // The clock stands still until the receiver's reader has taken
            // the second's sentences, whatever the machine's load.
            GpsFix fix;
            while ((gps->CopyLatestFix(fix), fix.altitudeM != kAltitude + second) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            fedTooSlowly = fix.altitudeM != kAltitude + second;
            // Then a second of the program's time, in steps shorter than
            // the receiver's update interval.
            for (int step = 0; step < 10; ++step) {
                clock.Advance(100);
                Application::Current()->timers->Dispatch();
            }
        }
        warner->RemoveListener(&heard);
        warner->SetCatalogue(nullptr);
    };
    auto program = std::make_unique<StartupProgram>(mainView);
    StartupProgram* p = program.get();
    Application::Create(nullptr, 0, "", std::move(program));
    Application::Current()->Run();
    EXPECT_TRUE(p->reachedMainView) << ::testing::PrintToString(p->messages);
    Application::Shutdown();

    EXPECT_TRUE(made);
    EXPECT_FALSE(fedTooSlowly) << "the receiver took no fix for a minute";
    ASSERT_GE(heard.rounds.size(), 4u);
    double last = 1e9;
    for (const auto& round : heard.rounds) {
        ASSERT_EQ(round.size(), 1u);
        const PoiWarningItem& camera = round[0];
        EXPECT_EQ(camera.name, "Radar");
        EXPECT_EQ(camera.infoNumber, 50);
        EXPECT_NEAR(camera.x, kCameraLongitude, 1e-5);
        EXPECT_LE(camera.distance, 1000);
        // The vehicle comes nearer and never passes the camera.
        EXPECT_LE(camera.distance, last);
        last = camera.distance;
    }
    EXPECT_LT(heard.rounds.back()[0].distance, heard.rounds.front()[0].distance);
}
