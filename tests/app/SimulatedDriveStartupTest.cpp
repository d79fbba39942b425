// A simulated drive as a person watches it through the program's own
// start-up on the demo device over the Monaco map set: the route from the
// Casino square to the harbour, simulated because no GPS is in use, driven
// by the map screen on the test's clock. Skipped without
// data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/ProgramServices.h"
#include "dialogs/GPSInfoDlg.h"
#include "gps/GpsReceiver.h"
#include "mapscreen/MainViewDlg.h"
#include "navigation/NaviInfoModel.h"
#include "navigation/NavigationController.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "tests/app/RouteLine.h"

namespace {

using namespace dialog_script;

class SimulatedDriveStartupTest : public DemoDeviceRun {};

TEST_F(SimulatedDriveStartupTest, TheCarMovesAtTheShownSpeedOnTheRouteAndTellsItsArrivalTime) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    struct Moment {
        int64_t ms;
        int32_t speedKmh, remainingM, remainingS;
    };
    std::vector<Moment> moments;
    std::string arrival, told;
    int32_t fastestKmh = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        GpsReceiver* gps = program->GetGpsReceiver();
        ASSERT_NE(gps, nullptr);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(CasinoToHarbour(navigation, true));
        ASSERT_NE(navigation->GetRoute(), nullptr);
        fastestKmh = FastestSegmentKmh(*navigation->GetRoute());
        // From here on the test's clock: a tenth of a second a main-loop step.
        platform::ManualClock clock(GetTickCountMs(), platform::CurrentClock().UtcMs());
        platform::ScopedClock scoped(clock);
        for (int64_t ms = 0; navigation->GetNaviInfo() != nullptr && ms < 5 * 60 * 1000;
             ms += 100) {
            clock.Advance(100);
            Pump(1);
            const NaviInfoModel* model = navigation->GetNaviInfo();
            if (model == nullptr || !gps->IsSimulating() || gps->FixState() == 0) continue;
            moments.push_back({ms, gps->SpeedKmh(), model->Progress().destinationM,
                               model->Progress().destinationS});
            if (arrival.empty() && moments.size() > 20)
                arrival = model->Text(kTextDestinationArrival);
        }
        told = ::testing::internal::GetCapturedStderr();
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    ASSERT_GT(moments.size(), 100u) << told;
    // The route left falls as fast as the panel's speed says, within a
    // tenth, from the first fix to the last before arriving.
    double shownMetres = 0;
    for (size_t i = 1; i < moments.size(); ++i) {
        shownMetres +=
            moments[i - 1].speedKmh / 3.6 * double(moments[i].ms - moments[i - 1].ms) / 1000.0;
    }
    const double covered = moments.front().remainingM - moments.back().remainingM;
    EXPECT_GT(covered, 800.0);
    EXPECT_NEAR(covered, shownMetres, shownMetres * 0.1)
        << moments.front().speedKmh << " km/h shown for "
        << (moments.back().ms - moments.front().ms) / 1000 << " s";
    // Monaco is a city as a whole, and no road of the route tags a limit
    // above the town's 50 km/h: none is taken faster, and the time left at
    // the start is never less than the way left takes at 50 km/h.
    EXPECT_EQ(fastestKmh, 50);
    const Moment& start = moments.front();
    ASSERT_GT(start.remainingS, 0);
    EXPECT_LE(start.remainingM * 3.6 / start.remainingS, 50.5)
        << start.remainingM << " m in " << start.remainingS << " s";
    // Following its own route the car is never off it.
    EXPECT_EQ(told.find("route: recalculated"), std::string::npos) << told;
    // The simulated drive has an arrival time like a real one.
    EXPECT_TRUE(std::regex_match(arrival, std::regex("[0-9]{1,2}:[0-9]{2}"))) << arrival;
}

// The start menu's GPS page during the simulated drive, on a host an hour
// east of Greenwich with no zone stored on the device: it tells the date
// and time in the host's zone, as it does with a receiver, and names that
// zone.
TEST_F(SimulatedDriveStartupTest, TheGpsPageTellsTheTimeInTheHostsZone) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    auto* program = new ScriptedProgram;
    std::string zone, date;
    bool simulating = false;
    program->onMapScreen = [&](MainViewDlg&) {
        ASSERT_TRUE(CasinoToHarbour(program->GetNavigation(), true));
        GpsReceiver* gps = program->GetGpsReceiver();
        ASSERT_NE(gps, nullptr);
        Script script;
        auto opened = std::make_shared<uint32_t>(0);
        script.Add(
            [opened](Dialog* d) {
                if (dynamic_cast<GPSInfoDlg*>(d) == nullptr) return false;
                if (*opened == 0) *opened = GetTickCountMs();
                return GetTickCountMs() - *opened > 1500;  // three ticks of its clock
            },
            [&](Dialog* d) {
                auto* info = static_cast<GPSInfoDlg*>(d);
                simulating = gps->IsSimulating();
                zone = info->ZoneButton()->Text();
                date = info->Value("DateVal")->Text();
                std::vector<std::string> cut;
                KeepPages(*d, "gps-info-simulated", "", cut);
                TapOn(info->BackButton());
            });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GpsInfo);
        EXPECT_EQ(script.Done(), 1u);
    };
    Run(program);
    EXPECT_TRUE(simulating);
    EXPECT_EQ(zone, "UTC +01:00");
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}")))
        << date;
}

}  // namespace
