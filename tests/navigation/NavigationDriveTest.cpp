// The controller over real calculations on a drawn town: a scripted drive
// along a calculated route with a via point, off the route and back, the
// map screen's part played by the test (via points removed when passed,
// recalculation when off the route, arrival stops the navigation); a map
// set without graph files; stopping while the worker waits for map data.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "routing/GraphRouteCalculation.h"
#include "tests/navigation/NaviTestKit.h"
#include "tests/routing/RouteWorld.h"

namespace {

using NavigationDriveEvents = std::vector<int32_t>;

// 100 m a cell.
const char kTown[] = R"(
A---B---C---D
|   |   |   |
E---F---G---H
|       |   |
I-------J---K
)";

// Longitude and latitude in units of 1/100000 degree; GPS and Location values are ten times finer,
// hence the factors of 10 below.
struct Point {
    int32_t x;
    int32_t y;
};

// The route's points in travel order, map units.
std::vector<Point> RoutePoints(const Route& route) {
    std::vector<Point> out;
    auto add = [&](int32_t x, int32_t y) {
        // Neighbouring segments share their joint, so a point equal to the last one is dropped:
        // (0,0), (5,0), (5,0), (9,0) gives three points. Only neighbours are compared, so a road
        // driven twice keeps both passes.
        if (out.empty() || out.back().x != x || out.back().y != y) out.push_back({x, y});
    };
    for (int32_t p = 0; p < route.PartCount(); ++p) {
        const RoutePart* part = route.PartAt(p);
        for (int32_t l = 0; l < part->LegCount(); ++l) {
            const RouteLeg* leg = part->LegAt(l);
            for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
                const RouteSegment* s = leg->GetSegment(i);
                if (const Geometry* g = s->GetGeometry()) {
                    for (int32_t k = 0; k < g->PointCount(); ++k) add(g->X(k), g->Y(k));
                } else {
                    add(s->GetFirstX(), s->GetFirstY());
                    add(s->GetSecondX(), s->GetSecondY());
                }
            }
        }
    }
    return out;
}

// Points every `step` units along a line.
std::vector<Point> Resample(const std::vector<Point>& line, double step) {
    std::vector<Point> out;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = line[i + 1].x - line[i].x;
        const double dy = line[i + 1].y - line[i].y;
        const double length = std::hypot(dx, dy);
        for (double d = 0; d < length; d += step) {
            out.push_back({int32_t(std::lround(line[i].x + dx * d / length)),
                           int32_t(std::lround(line[i].y + dy * d / length))});
        }
    }
    out.push_back(line.back());
    return out;
}

class NavigationDriveTest : public ::testing::Test {
protected:
    NavigationDriveTest() : world_(kTown, {}) {
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        MakeController(&world_.Folders());
    }
    ~NavigationDriveTest() override { nav_.reset(); }

    void MakeController(const MapFolderSet* folders) {
        // Assigning alone would build the new controller while the old one still used timers_, so
        // the old one goes first. The router gets the folders by pointer, and the caller has to
        // keep them alive.
        nav_.reset();
        nav_ = std::make_unique<NavigationController>(
            settings_, timers_, &env_, std::make_unique<GraphRouter>(&world_.Map(), folders, 0));
        nav_->AddListener(&listener_);
    }
    void Tick() {
        // One past the period makes the timer due; the manual clock does not move by itself.
        clock_.Advance(NavigationController::kTimerMs + 1);
        timers_.Dispatch();
    }
    // Ticks until the running calculation has been collected (false after
    // 20 s of real time).
    bool Collect() {
        // Real time, not clock_: the worker runs on a thread of its own, while its result is
        // collected by the ticks on this one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (nav_->Calculating()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Tick();
            if (nav_->Calculating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void GpsAt(const Point& p) {
        env_.longitude = p.x * 10;
        env_.latitude = p.y * 10;
    }
    // What the map screen does with a position while guidance runs.
    void Position(const Point& p, int32_t heading) {
        GpsAt(p);
        NaviInfoModel* model = nav_->GetNaviInfo();
        ASSERT_NE(model, nullptr);
        model->Update(p.x * 10, p.y * 10, 50, heading);
        // Update has to come first, as it brings the number of via points ahead up to date. With 0
        // ahead and 1 still held, the first has been passed and index 0 goes; one call removes at
        // most one.
        if (model->GetViaPointsAhead() < nav_->ViaPointCount()) nav_->RemoveViaPointAt(0, false);
        double lon = 0;
        double lat = 0;
        const int32_t off = model->GetRouteDistance(lon, lat);
        if (off > nav_->GetRecalculateDistance()) {
            nav_->Recalculate(off);
            // The progress still belongs to the route just left, so the arrival check is skipped.
            return;
        }
        if (model->Progress().destinationM < 15) nav_->StopNavigation(true, true);
    }
    // Degrees counter-clockwise from east, 0 to 359. Due south gives -90 from atan2, and (-90 +
    // 360) % 360 = 270; the modulo also turns 360 back into 0.
    static int32_t Heading(const Point& a, const Point& b) {
        const double deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI;
        return (int32_t(std::lround(deg)) + 360) % 360;
    }
    Point Node(const std::string& name) {
        const Waypoint w = world_.At(name);
        return {int32_t(std::lround(w.longitude * 100000)),
                int32_t(std::lround(w.latitude * 100000))};
    }
    Location Place(const std::string& name) {
        const Point p = Node(name);
        Location l = Location::MakePoint(true);
        l.x = p.x * 10;
        l.y = p.y * 10;
        return l;
    }

    RouteWorld world_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_{clock_};
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    TimerQueue timers_;
    ScriptedNaviEnvironment env_;
    RecordingNaviListener listener_;
    // Declared last because the controller works on the members above; the fixture's destructor
    // also resets it before they go.
    std::unique_ptr<NavigationController> nav_;
};

TEST_F(NavigationDriveTest, DriveWithAViaPointOffTheRouteAndBackToArrival) {
    // No start is set in this test, so the GPS position must be in place before the route is
    // calculated.
    GpsAt(Node("A"));
    ASSERT_EQ(nav_->SetDestination(Place("K")), 1);
    ASSERT_EQ(nav_->AddViaPoint(Place("C")), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    ASSERT_TRUE(Collect());
    ASSERT_EQ(listener_.Take(), NavigationDriveEvents({1, 5, 8}));
    ASSERT_NE(nav_->GetRoute(), nullptr);
    EXPECT_EQ(nav_->GetNaviInfo()->GetViaPointsAhead(), 1);

    // Along the route to its middle: everything ahead falls, the via point
    // is dropped once passed.
    const std::vector<Point> drive = Resample(RoutePoints(*nav_->GetRoute()), 20);
    // A reference into the model, so each Position call changes the values read through it. The
    // last values start 1 m above the full distance, which lets the first step pass even if the
    // distance has not fallen yet.
    const RouteProgress& progress = nav_->GetNaviInfo()->Progress();
    int32_t lastDestination = progress.destinationM + 1;
    int32_t lastVia = progress.destinationM + 1;
    size_t i = 1;
    // The bound ends the loop even if the via point is never dropped; the count checked after it
    // then fails.
    for (; i < drive.size() / 2 + 10 && nav_->ViaPointCount() == 1; ++i) {
        SCOPED_TRACE(i);
        Position(drive[i], Heading(drive[i - 1], drive[i]));
        ASSERT_EQ(nav_->State(), 8);
        EXPECT_LT(progress.destinationM, lastDestination);
        // On the step that drops C its distance no longer has to fall, so it is compared only
        // while C is held.
        if (nav_->ViaPointCount() == 1) {
            EXPECT_LT(progress.viaPointM, lastVia);
        }
        EXPECT_LE(progress.viaPointM, progress.destinationM);
        ASSERT_EQ(progress.nextValid, 1);
        EXPECT_LE(progress.next.distanceM, progress.viaPointM + 1);
        lastDestination = progress.destinationM;
        lastVia = progress.viaPointM;
    }
    EXPECT_EQ(nav_->ViaPointCount(), 0) << "passed C";
    EXPECT_FALSE(nav_->PointsChanged());
    EXPECT_EQ(nav_->GetDestination().x, Place("K").x);
    for (int k = 0; k < 3; ++k, ++i) Position(drive[i], Heading(drive[i - 1], drive[i]));
    EXPECT_LT(nav_->GetNaviInfo()->Progress().destinationM, lastDestination);

    // Off to E, far from the rest of the route: a recalculation that may
    // re-join the old route.
    listener_.Take();
    Position(Node("E"), 180);
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({10, 10, 9}));
    EXPECT_NE(nav_->LastParams().rejoin, CalculationParams::kNeverRejoin);
    // Start and destination are left.
    EXPECT_EQ(nav_->LastWaypoints().size(), 2u) << "the passed via point is gone";
    ASSERT_TRUE(Collect());
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({5, 8}));

    // And on along the new route to the destination.
    const std::vector<Point> back = Resample(RoutePoints(*nav_->GetRoute()), 20);
    EXPECT_LT(std::hypot(back.front().x - Node("E").x, back.front().y - Node("E").y), 30);
    // Arrival stops the navigation and leaves no model, which ends the loop before the next
    // Position call would fail its assertion.
    for (size_t k = 1; k < back.size() && nav_->GetNaviInfo() != nullptr; ++k) {
        Position(back[k], Heading(back[k - 1], back[k]));
    }
    // Just the events of one stop: another recalculation on the way would have added its own.
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({10, 11}));
    EXPECT_EQ(nav_->GetRoute(), nullptr);
}

TEST_F(NavigationDriveTest, AMapSetWithoutGraphFilesGivesNoRoutingGraph) {
    TempDeviceRoot root;
    root.MakeDir("\\maps\\pol");
    MapFolderSet folders;
    folders.Scan("\\maps");
    folders.SetFolders({"pol"});
    MakeController(&folders);
    ASSERT_EQ(nav_->SetStart(Place("A")), 1);
    ASSERT_EQ(nav_->SetDestination(Place("K")), 1);
    nav_->CalculateRoute(false);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({1, 3}));
    EXPECT_EQ(nav_->ResultCode(), kRouteNoGraph);
    // The controller's router points at the local folders, which are destroyed before the
    // fixture's destructor runs, so the controller has to go here.
    nav_.reset();
}

TEST_F(NavigationDriveTest, StoppingWhileTheWorkerWaitsForMapData) {
    ASSERT_EQ(nav_->SetStart(Place("A")), 1);
    ASSERT_EQ(nav_->SetDestination(Place("K")), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    auto* calc = dynamic_cast<GraphRouteCalculation*>(nav_->GetCalculation());
    ASSERT_NE(calc, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls without Tick, so that the controller's timer does not run and the worker stays parked
    // until the stop. The assertion after the loop tells a parked worker from a timeout.
    while (!calc->IsWorkerParked() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(calc->IsWorkerParked());
    listener_.Take();
    nav_->StopNavigation(true, true);
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({10, 11}));
    EXPECT_EQ(nav_->GetCalculation(), nullptr);
    EXPECT_FALSE(nav_->Calculating());

    // The controller is free for the next calculation.
    ASSERT_EQ(nav_->CalculateRoute(true), 1);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(listener_.Take(), NavigationDriveEvents({1, 5, 7}));
}

}  // namespace
