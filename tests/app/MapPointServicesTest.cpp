// What the program answers the map-point action dialog, over its real
// services on a device written by the writers: nothing and "refused" while
// no service exists, and on the demo town with the navigation controller
// the street under a point, its description, the route points and the
// saved history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ProgramMapPointServices.h"
#include "app/ProgramServices.h"
#include "base/Location.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "search/LocationHistory.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

// Asks ProgramMapPointServices, a layer over the program's ProgramServices, for its answers before
// and after the services beneath it exist. The fixture gives each test a temporary device, a clock
// moved by hand and an Application in which no further service has been created. The second test
// writes a map set to that device, creates settings, map manager and navigation in turn, and then
// checks the answers against the navigation controller and the location history themselves.
constexpr const char* kMapPointServicesFolder = "\\SDMMC\\Trovika";

std::string InFolder(const std::string& name) { return std::string(kMapPointServicesFolder) + "\\" + name; }

class MapPointServicesTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the device root is there when the program
    // path is set. Shutdown, in the destructor's body, likewise runs before they are destroyed.
    MapPointServicesTest() {
        root.SetProgramPath();
        Application::Create(nullptr, 0, "");
    }
    ~MapPointServicesTest() override { Application::Shutdown(); }

    // The cast is unchecked: it relies on the Application's services being a ProgramServices.
    ProgramServices& Program() {
        return static_cast<ProgramServices&>(Application::Current()->Services());
    }

    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    TempDeviceRoot root;
};

TEST_F(MapPointServicesTest, WithoutServicesNothingIsThereAndEveryActionIsRefused) {
    ProgramMapPointServices services(Program());
    // The point asked for lies in the middle of this view, so an empty answer is not due to a
    // point outside it.
    const RectD view{7.4, 43.7, 7.5, 43.8};
    EXPECT_TRUE(services.PickAt(view, 7.45, 43.75).empty());
    EXPECT_EQ(services.DescribePosition(7.45, 43.75), "");
    EXPECT_FALSE(services.HasRoute());
    EXPECT_FALSE(services.StartIsSet());
    const Location place = Location::MakePoint(true);
    EXPECT_EQ(services.SetDestination(place), 0);
    EXPECT_EQ(services.AddViaPoint(place), 0);
    EXPECT_FALSE(services.DeleteUserPoi(1));
    std::string name = "unchanged";
    int32_t icon = -1;
    EXPECT_FALSE(services.FindSubcategory(1, name, icon));
    EXPECT_EQ(name, "unchanged");
    EXPECT_FALSE(services.HasSpeedLimit(1, 1));
    MapPointServices::PickedRoad road;
    EXPECT_FALSE(services.RoadAt(7.45, 43.75, road));
    EXPECT_EQ(services.AddTrafficEvent(road), -1);
    EXPECT_EQ(services.GpsLogName(), "");
    EXPECT_TRUE(services.GpsLogSeries(false).empty());
    EXPECT_TRUE(services.GpsLogSummary().empty());
    // Nothing to tell: these must simply not fail.
    services.ClearRoutePoints();
    services.RequestCalculation(false);
    services.DeleteUserTrafficEvent(1, 2);
}

TEST_F(MapPointServicesTest, OnTheTownAPointIsItsStreetAndBecomesTheDestination) {
    CompleteMapSetOptions demo;
    demo.folder = InFolder("Demo");
    demo.town = true;
    ASSERT_TRUE(WritePanelStyleFile(kMapPointServicesFolder));
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    ProgramServices& s = Program();
    s.CreateSettingsStore(InFolder("trovika.opt"), InFolder("default.opt"));
    s.CreateMapManager();
    ASSERT_TRUE(s.SelectMapSetByName("Demo"));
    ASSERT_TRUE(s.LoadMapSet());
    s.CreateNavigation();
    ProgramMapPointServices services(s);

    // Halfway along the first block of the town's first street.
    const double x = (demo.originX + kTownBlock / 2) / 100000.0;
    const double y = demo.originY / 100000.0;
    const std::vector<MapInfoRecord> records =
        services.PickAt({x - 0.005, y - 0.005, x + 0.005, y + 0.005}, x, y);
    // Other categories and roads without a text are left out; comparing the whole list then
    // demands that the street is reported exactly once.
    std::vector<std::string> roads;
    for (const MapInfoRecord& r : records) {
        if (r.category == kInfoRoad && !r.texts.empty()) roads.push_back(r.texts[0]);
    }
    EXPECT_EQ(roads, std::vector<std::string>{"Harbour Road"});
    EXPECT_NE(services.DescribePosition(x, y).find("Harbour Road"), std::string::npos);

    Location place = Location::MakePoint(true);
    // Locations are in millionths of a degree and the cast cuts off the fraction, so the checks
    // below compare with place.x and not with x.
    place.x = int32_t(x * 1e6);
    place.y = int32_t(y * 1e6);
    EXPECT_EQ(services.SetDestination(place), 1);
    EXPECT_EQ(s.GetNavigation()->GetDestination().x, place.x);
    EXPECT_EQ(services.AddViaPoint(place), 1);
    EXPECT_EQ(s.GetNavigation()->ViaPointCount(), 1);
    // One call drops the via point and the destination alike.
    services.ClearRoutePoints();
    EXPECT_EQ(s.GetNavigation()->ViaPointCount(), 0);
    EXPECT_TRUE(s.GetNavigation()->GetDestination().IsEmpty());
    EXPECT_FALSE(services.HasRoute());

    services.RememberPlace(2, place.x, place.y, "Harbour Road");
    const std::vector<LocationHistoryEntry> history = s.GetLocationHistory()->Entries();
    // front() needs an entry, so an empty history ends the test here.
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().x, place.x);
}

}  // namespace
