// The main map screen's reactions to fixes and navigator events: fixes
// while the map is moved, arrival, via points reached, leaving the route,
// the drive watch, the automatic zoom and the tilt by zoom level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/VehicleMarker.h"
#include "tests/mapscreen/MainViewHarness.h"

namespace {

namespace S = SettingSection;
namespace K = SettingKey;

constexpr int32_t kDestination = 18, kVia = 21, kTurn = 5;

class MainViewEventsTest : public MainViewDlgTest {
protected:
    // Guidance with a model whose next manoeuvre is the given one.
    void Guide(int32_t state, int32_t code, int32_t distance) {
        services.state = state;
        services.hasModel = true;
        services.guidance = MainViewGuidance();
        services.guidance.next = {true, code, distance};
        services.guidance.routeDistance = 0;
        services.guidance.roadDistance = 0;
    }
    // Runs the steps on the map screen with the start menu left behind.
    void OnMap(UiHarness::Step step) { Run({std::move(step)}); }
};

TEST_F(MainViewEventsTest, AFixWhileTheMapIsMovedChangesNothing) {
    Guide(8, kDestination, 10);
    OnMap([&](UiHarness&) {
        MapView& map = *dlg->GetMapView();
        services.log.clear();
        double lon0 = 0, lat0 = 0, lon = 0, lat = 0;
        int32_t heading = 0;
        map.GetVehicleMarker().GetPosition(lon0, lat0, heading);
        map.SetInteractive(true);
        services.fix.x += 1000;
        Fix();
        map.GetVehicleMarker().GetPosition(lon, lat, heading);
        EXPECT_EQ(lon, lon0);
        EXPECT_TRUE(services.log.empty()) << services.log.front();

        map.SetInteractive(false);
        Fix();
        EXPECT_EQ(services.Calls("SetDrawTime").size(), 1u);
        EXPECT_EQ(services.Calls("StopNavigation").size(), 1u);
    });
}

TEST_F(MainViewEventsTest, TheDestinationStopsGuidanceWithin30MetresOnlyWithGps) {
    const struct {
        const char* name;
        int32_t state, code, distance;
        size_t stops;
    } cases[] = {
        {"guidance at 30 m", 8, kDestination, 30, 1},
        {"guidance at 31 m", 8, kDestination, 31, 0},
        {"simulation at 30 m", 7, kDestination, 30, 0},
        {"guidance, a turn at 10 m", 8, kTurn, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guide(c.state, c.code, c.distance);
        services.log.clear();
        OnMap([&](UiHarness&) { Fix(); });
        EXPECT_EQ(services.Calls("StopNavigation").size(), c.stops);
    }
}

TEST_F(MainViewEventsTest, ViaPointThresholdFollowsTheSegmentLength) {
    const struct {
        int32_t segment, threshold;
    } cases[] = {{1000, 500}, {999, 166}, {60, 20}, {50000, 20000}, {0, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(MainViewDlg::ViaPointThreshold(c.segment), c.threshold) << c.segment;
    }
}

TEST_F(MainViewEventsTest, AnInexactViaPointIsDroppedOnceTheVehicleIsNearItsRoutePoint) {
    // Route points 1000 m apart along the meridian (the fake measures 0.1 m
    // per millionth of latitude); the via point is the third route point, so
    // its segment is 1000 m and the threshold 500 m.
    services.route = {{21.0, 52.00}, {21.0, 52.01}, {21.0, 52.02}};
    Location via = Location::MakePoint(false);
    via.x = 21000000;
    via.y = 52020000;
    const struct {
        const char* name;
        int32_t latitude;
        bool exact;
        size_t removed;
    } cases[] = {
        {"499 m before", 52020000 - 4990, false, 1},
        {"500 m before", 52020000 - 5000, false, 0},
        {"exact via point", 52020000 - 10, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guide(8, kTurn, 800);
        via.exact = c.exact;
        services.via = {via};
        services.fix.x = 21000000;
        services.fix.y = c.latitude;
        services.log.clear();
        OnMap([&](UiHarness&) { Fix(); });
        EXPECT_EQ(services.Calls("RemoveFirstViaPoint").size(), c.removed);
    }
}

TEST_F(MainViewEventsTest, AViaManoeuvreCloserThan100MetresDropsAnExactViaPointPassed) {
    const struct {
        const char* name;
        MainViewManeuver next, second;
        int32_t passed, exact;
        size_t removed;
    } cases[] = {
        {"via at 99 m", {true, kVia, 99}, {}, 1, 1, 1},
        {"via at 100 m", {true, kVia, 100}, {}, 1, 1, 0},
        {"via after a turn, 40 + 59 m", {true, kTurn, 40}, {true, kVia, 59}, 1, 1, 1},
        {"none passed yet", {true, kVia, 50}, {}, 0, 1, 0},
        {"passed but not exact", {true, kVia, 50}, {}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guide(8, 0, 0);
        services.guidance.next = c.next;
        services.guidance.second = c.second;
        services.guidance.passedViaPoints = c.passed;
        services.exactVia = c.exact;
        services.log.clear();
        OnMap([&](UiHarness&) { Fix(); });
        EXPECT_EQ(services.Calls("RemoveFirstViaPoint").size(), c.removed);
    }
}

TEST_F(MainViewEventsTest, LeavingTheRouteRecalculatesOnlyWhenRecalculationIsOn) {
    settings.SetInt(S::Route, K::RecalculateDistance, 100);
    const struct {
        const char* name;
        int32_t recalculate, route, road, stalled, current, smallest;
        std::vector<std::string> calls;
    } cases[] = {
        {"off the route, on a road", 1, 300, 50, 0, 0, 0, {"AnnounceProgress", "Recalculate 300"}},
        {"switched off", 0, 300, 50, 0, 0, 0, {"AnnounceProgress"}},
        {"far off every road", 1, 300, 150, 0, 0, 0, {"AnnounceProgress"}},
        {"driving away, silent", 1, 300, 150, 4, 530, 500, {"Recalculate 300"}},
        {"driving away, switched off", 0, 300, 150, 4, 530, 500, {}},
        {"on the route", 1, 20, 0, 0, 0, 0, {"AnnounceProgress"}},
        {"driving away beside the route",
         1,
         4,
         0,
         4,
         530,
         500,
         {"AnnounceProgress", "Recalculate 4"}},
        {"the route left growing on the route line", 1, 0, 0, 4, 530, 500, {"AnnounceProgress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(S::Route, K::Recalculate, c.recalculate);
        Guide(8, kTurn, 500);
        services.guidance.routeDistance = c.route;
        services.guidance.roadDistance = c.road;
        services.guidance.stalledFixes = c.stalled;
        services.guidance.currentRemaining = c.current;
        services.guidance.smallestRemaining = c.smallest;
        services.log.clear();
        OnMap([&](UiHarness&) { Fix(); });
        std::vector<std::string> calls = services.Calls("AnnounceProgress");
        for (const std::string& r : services.Calls("Recalculate")) calls.push_back(r);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(MainViewEventsTest, DrivingAShownRoutePostsTheQuestionAfter21FastFixesInARow) {
    services.state = 6;
    size_t postedAt20 = 99, postedAt21 = 0;
    bool watchAfter = true;
    std::string asked;
    Run({[&](UiHarness& h) {
             dlg->OnNaviEvent(6);
             ASSERT_TRUE(dlg->DriveWatchArmed());
             for (int i = 0; i < 10; ++i) Fix(50);
             Fix(4);  // a slow fix starts the count again
             for (int i = 0; i < 20; ++i) Fix(MainViewDlg::kDriveSpeedKmh);
             postedAt20 = h.PostedCount();
             Fix(60);
             postedAt21 = h.PostedCount();
             watchAfter = dlg->DriveWatchArmed();
             for (int i = 0; i < 30; ++i) Fix(60);
             EXPECT_EQ(h.PostedCount(), postedAt21);
             h.Then([&](UiHarness& inner) { asked = BoxText(inner); });
             h.Then(AnswerBox(2));
         },
         [](UiHarness&) {}});
    EXPECT_EQ(postedAt20, 0u);
    EXPECT_EQ(postedAt21, 1u);
    EXPECT_FALSE(watchAfter);
    EXPECT_EQ(asked, Text(MainViewDlg::kTextNavigateFromHere));
    EXPECT_TRUE(services.Calls("NavigateFromGpsPosition").empty());
}

TEST_F(MainViewEventsTest, AutomaticZoomActsFromScale400Down) {
    const struct {
        int32_t scale;
        int32_t after;
    } cases[] = {{400, 100}, {401, 401}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Guide(8, kTurn, 250);
        OnMap([&](UiHarness&) {
            dlg->GetMapView()->SetScale(c.scale);
            services.zoom->active = true;
            services.zoom->answer = 100;
            Fix();
            EXPECT_EQ(dlg->GetMapView()->GetScale(), c.after);
            // The zoomer's own change is not the user's normal zoom.
            EXPECT_EQ(services.zoom->NormalZoom(), c.scale);
        });
    }
}

// The scales a map view took, in order.
struct ScaleChanges : MapViewListener {
    std::vector<int32_t> seen;
    void OnScaleChanged(MapView& view) override { seen.push_back(view.GetScale()); }
    void OnScalePreview(MapView&, int32_t, bool) override {}
};

TEST_F(MainViewEventsTest, AutomaticZoomChangesTheScaleOnlyWhenItAnswersAnother) {
    // Every scale change draws the whole map anew and sets the tilt and the
    // fix rate again: the zoomer's answer at each fix is taken only where it
    // differs from the scale shown.
    ScaleChanges changes;
    Guide(8, kTurn, 250);
    OnMap([&](UiHarness&) {
        MapView& map = *dlg->GetMapView();
        map.SetScale(100);
        services.zoom->active = true;
        map.AddListener(&changes);
        for (const int32_t answer : {100, 100, 60, 60, 60, 100}) {
            services.zoom->answer = answer;
            services.log.clear();
            Fix();
        }
        map.RemoveListener(&changes);
        EXPECT_EQ(changes.seen, (std::vector<int32_t>{60, 100}));
        EXPECT_EQ(map.GetScale(), 100);
    });
}

TEST_F(MainViewEventsTest, AutomaticZoomGlidingByAFewPercentChangesTheScaleBySteps) {
    // On the way to a turn the zoomer's answer shrinks by a few percent a
    // fix: the map takes it once it differs from the shown scale by a
    // twelfth, and the zoomer's normal scale at once.
    ScaleChanges changes;
    Guide(8, kTurn, 250);
    OnMap([&](UiHarness&) {
        MapView& map = *dlg->GetMapView();
        map.SetScale(150);
        services.zoom->active = true;
        services.zoom->normal = 150;
        map.AddListener(&changes);
        for (const int32_t answer : {146, 142, 138, 134, 130, 126, 122, 118, 146, 150}) {
            services.zoom->answer = answer;
            services.log.clear();
            Fix();
        }
        map.RemoveListener(&changes);
        EXPECT_EQ(changes.seen, (std::vector<int32_t>{134, 122, 146, 150}));
        EXPECT_EQ(map.GetScale(), 150);
    });
}

TEST_F(MainViewEventsTest, TiltByZoomLevelWithIndexesOutsideTheTableClamped) {
    const struct {
        int32_t index, tilt;
    } cases[] = {{-7, 90}, {0, 90}, {11, 90}, {12, 45}, {13, 34}, {15, 32},
                 {16, 25}, {17, 23}, {18, 0},  {31, 0},  {32, 0},  {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(MainViewDlg::TiltForZoomLevel(c.index), c.tilt) << c.index;
}

}  // namespace

namespace {

// Guidance draws the followed vehicle a third from the bottom of its map, so
// that the road ahead shows; once the route is removed the vehicle is back
// in the middle of the browsing map. A view that turns with the course
// draws it up to a quarter lower than the middle, in the lower third too,
// as far as the car stays above the street line.
TEST_F(MainViewEventsTest, GuidanceDrawsTheVehicleInTheLowerThirdAndBrowsingInTheMiddle) {
    Guide(8, kTurn, 500);
    const struct {
        const char* name;
        int32_t event;
        int32_t trackUp;
        int32_t twelfths, most;  // of the map's height, from its top
    } cases[] = {
        {"route ready: guidance", 5, 0, 8, 8},
        {"route removed: browsing", 11, 0, 6, 6},
        {"guidance, turning with the course", 5, 1, 8, 9},
    };
    OnMap([&](UiHarness&) {
        MapView& map = *dlg->GetMapView();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            settings.SetInt(S::Map, K::MapView3D, 0);
            settings.SetInt(S::Map, K::MapOrientation, c.trackUp);
            dlg->OnNaviEvent(c.event);
            services.fix.y += 100;
            Fix();
            int32_t x = 0, y = 0;
            map.MapToScreen(services.fix.x * 1e-6, services.fix.y * 1e-6, x, y);
            EXPECT_NEAR(x, map.Width() / 2, 2);
            EXPECT_GE(y, map.Height() * c.twelfths / 12 - 2) << "map height " << map.Height();
            EXPECT_LE(y, map.Height() * c.most / 12 + 2) << "map height " << map.Height();
        }
    });
}

}  // namespace
