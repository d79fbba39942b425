// A simulated drive as a person watches it through the program's own
// start-up on the demo device over the Monaco map set: the route from the
// Casino square to the harbour, simulated because no GPS is in use, driven
// by the map screen on the test's clock. Skipped without
// data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "app/ProgramServices.h"
#include "gps/GpsReceiver.h"
#include "mapscreen/MainViewDlg.h"
#include "navigation/NaviInfoModel.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"

namespace {

class SimulatedDriveStartupTest : public DemoDeviceRun {};

TEST_F(SimulatedDriveStartupTest, TheCarMovesAtTheShownSpeedOnTheRouteAndTellsItsArrivalTime) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    struct Moment {
        int64_t ms;
        int32_t speedKmh, remainingM;
    };
    std::vector<Moment> moments;
    std::string arrival, told;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        GpsReceiver* gps = program->GetGpsReceiver();
        ASSERT_NE(gps, nullptr);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(CasinoToHarbour(navigation, true));
        // From here on the test's clock: a tenth of a second a main-loop step.
        platform::ManualClock clock(GetTickCountMs(), platform::CurrentClock().UtcMs());
        platform::ScopedClock scoped(clock);
        for (int64_t ms = 0; navigation->GetNaviInfo() != nullptr && ms < 5 * 60 * 1000;
             ms += 100) {
            clock.Advance(100);
            Pump(1);
            const NaviInfoModel* model = navigation->GetNaviInfo();
            if (model == nullptr || !gps->IsSimulating() || gps->FixState() == 0) continue;
            moments.push_back({ms, gps->SpeedKmh(), model->Progress().destinationM});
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
    // Following its own route the car is never off it.
    EXPECT_EQ(told.find("route: recalculated"), std::string::npos) << told;
    // The simulated drive has an arrival time like a real one.
    EXPECT_TRUE(std::regex_match(arrival, std::regex("[0-9]{1,2}:[0-9]{2}"))) << arrival;
}

}  // namespace
