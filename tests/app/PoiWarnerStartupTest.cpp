// The POI warner as the program makes and registers it, through the real
// start-up: NMEA sentences of a drive east towards a speed camera of the
// user POI database go through a pseudo-terminal into the GPS receiver,
// which tells the warner every fix. The harness has no skin, so the POI
// catalogue's names are not resolved: the warner is handed a catalogue over
// the same definitions with names of its own.

#include <gtest/gtest.h>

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

constexpr const char* kFolder = "\\SDMMC\\Trovika";
constexpr double kStartLongitude = 11.5;
constexpr double kLatitude = 48.1;
constexpr double kCameraLongitude = 11.508;
constexpr double kStepDegrees = 0.0004;  // 30 m a second
constexpr int kSteps = 18;
constexpr double kStepMetres = 30.0;

// "dddmm.mmmm" of a coordinate in degrees.
std::string NmeaAngle(double degrees, int width) {
    const int whole = int(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60);
    return text;
}

// One second of the drive (RMC, GGA) at each call, then the last place over
// and over.
std::string DriveSecond(int second) {
    const int step = std::min(second, kSteps);
    const std::string lon = NmeaAngle(kStartLongitude + step * kStepDegrees, 3);
    const std::string lat = NmeaAngle(kLatitude, 2);
    char time[16];
    std::snprintf(time, sizeof time, "1200%02d", second % 60);
    return NmeaSentence(std::string("GPRMC,") + time + ",A," + lat + ",N," + lon +
                        ",E,058.3,090.0,230394,003.1,W") +
           "\r\n" +
           NmeaSentence(std::string("GPGGA,") + time + "," + lat + ",N," + lon +
                        ",E,1,08,0.9,545.4,M,46.9,M,,") +
           "\r\n";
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
    PtyLineWriter writer(pty, [second = 0](int) mutable { return DriveSecond(second++); });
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
    WritePanelStyleFile(kFolder);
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
    auto mainView = [&](StartupProgram& program) {
        PoiWarner* warner = program.GetPoiWarner();
        ASSERT_NE(nullptr, warner);
        made = true;
        PoiCategories catalogue("\\SDMMC\\Trovika\\poi_VIZ.txt", texts);
        warner->SetCatalogue(&catalogue);
        warner->ReloadWarnedSubcategories();
        warner->AddListener(&heard);
        // Rounds come from the warner's timer, fixes from the receiver's
        // thread: on a slow run several rounds may see one fix, so wait until
        // the camera has come nearer as well.
        auto nearer = [&heard] {
            return heard.rounds.size() >= 4 &&
                   heard.rounds.back()[0].distance < heard.rounds.front()[0].distance;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!nearer() && std::chrono::steady_clock::now() < deadline) {
            clock.Advance(300);
            Application::Current()->timers->Dispatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
    ASSERT_GE(heard.rounds.size(), 4u);
    double last = 1e9;
    for (const auto& round : heard.rounds) {
        ASSERT_EQ(round.size(), 1u);
        const PoiWarningItem& camera = round[0];
        EXPECT_EQ(camera.name, "Radar");
        EXPECT_EQ(camera.infoNumber, 50);
        EXPECT_NEAR(camera.x, kCameraLongitude, 1e-5);
        EXPECT_LE(camera.distance, 1000);
        // The vehicle never passes the camera: never farther than before, but
        // for the receiver's position running up to one step of the drive
        // ahead of the fixes between them on a busy machine.
        EXPECT_LE(camera.distance, last + kStepMetres);
        last = camera.distance;
    }
    EXPECT_LT(heard.rounds.back()[0].distance, heard.rounds.front()[0].distance);
}
