/*
 * Checks how the map view is moved and turned as vehicle fixes arrive. The fixture joins a real
 * view and settings store to a fake heading filter and a fake vehicle; a test picks the
 * orientation, switches following on, sends fixes through Update and then reads the view's centre,
 * rotation and marker. Switching on already centres the map on the fake vehicle's own position, so
 * the fixes use a different one. Several tests work in screen pixels, converting through the view
 * in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/MapView.h"
#include "mapscreen/VehicleMarker.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"

namespace {

// The centre is at (100, 80), and a quarter of the height lower is y = 120. A twelfth of the
// smaller side, 160, is 13.
constexpr int kW = 200, kH = 160;

// Answers each course turned by `turn` degrees, so the tests can tell the
// filtered heading from the raw course.
struct FakeHeading : HeadingFilter {
    void Reset() override { ++resets; }
    void Add(int32_t course) override { added.push_back(course); }
    // Gives the latest course plus the turn, without wrapping at 360, and 0 before any course was
    // added.
    int32_t Get() override { return added.empty() ? 0 : added.back() + turn; }
    std::vector<int32_t> added;
    int resets = 0;
    int32_t turn = 0;
};

struct FakeVehicle : VehicleSource {
    bool GetPosition(int32_t& px, int32_t& py, int32_t& c) const override {
        px = x;
        py = y;
        c = course;
        return true;
    }
    int32_t Heading() const override { return course; }
    bool IsStandingStill() const override { return still; }
    // Position in millionths of a degree. It differs from the 7.45 and 43.74 of the fixes, so a
    // test can tell the switch-on centre from one set by a fix.
    int32_t x = 7500000, y = 43800000, course = 0;
    bool still = false;
};

class MapFollowerTest : public ::testing::Test {
protected:
    MapFollowerTest() {
        view.SetSize(kW, kH);
        view.OnResize({kW, kH});
        view.SetCentreAndScale(7.42, 43.73, 200);
        auto h = std::make_unique<FakeHeading>();
        // The follower takes ownership of the filter; this raw pointer is good for as long as the
        // follower lives.
        heading = h.get();
        follower = std::make_unique<MapFollower>(&view, std::move(h), &vehicle, &settings);
    }
    // The mode is set in two places, because the follower is given the settings while the view has
    // a 3D switch of its own.
    void Orientation(int32_t view3D, int32_t trackUp) {
        settings.SetInt(SettingSection::Map, SettingKey::MapView3D, view3D);
        settings.SetInt(SettingSection::Map, SettingKey::MapOrientation, trackUp);
        view.Set3D(view3D == 1);
    }
    double MarkerLon() const {
        double lon = 0, lat = 0;
        int32_t course = 0;
        // The cast lets this helper stay const although the marker is fetched from a non-const
        // view.
        const_cast<MapView&>(view).GetVehicleMarker().GetPosition(lon, lat, course);
        return lon;
    }

    SettingsStore settings{"\\prog\\trovika.opt", "\\prog\\default.opt"};
    std::unique_ptr<MapLayerSet> layers = MakeLayerSet({{"roads", new fake::Layer()}});
    MapView view{"", MapView::kViewId, layers.get(), "MapView", true, false, MapViewServices{}};
    FakeVehicle vehicle;
    FakeHeading* heading = nullptr;
    std::unique_ptr<MapFollower> follower;
};

// In this table the shift is at most 3 degrees and goes towards 90 or 270: 45 gives 48, 135 gives
// 132 and 315 gives 312. It fades near the axes, so 10 gains 2, 5 gains 1, and 4 stays as it is.
TEST(MapFollowerNudgeTest, HeadingLeansTowardsTheQuadrantsMiddle) {
    struct Case {
        int32_t heading, shown;
    } cases[] = {{45, 48}, {135, 132}, {2, 2},   {90, 90},   {0, 0},     {4, 4},
                 {5, 6},   {10, 12},   {30, 33}, {225, 228}, {315, 312}, {265, 266}};
    for (const Case& c : cases) EXPECT_EQ(MapFollower::Nudge(c.heading), c.shown) << c.heading;
}

TEST_F(MapFollowerTest, WithFollowingOffOnlyTheMarkerMoves) {
    Orientation(1, 0);
    view.SetRotation(30);
    follower->Update(7450000, 43740000, 90);
    // Compared exactly, since with following off the centre must not be written at all.
    EXPECT_EQ(view.GetCentreX(), 7.42);
    EXPECT_EQ(view.GetRotation(), 30);
    EXPECT_NEAR(MarkerLon(), 7.45, 1e-6);
    // With following off the filter is not fed either.
    EXPECT_TRUE(heading->added.empty());
}

TEST_F(MapFollowerTest, TurnsOnlyIn3DOrTrackUp) {
    struct Case {
        const char* name;
        int32_t view3D, trackUp, rotation;
    } cases[] = {
        {"north-up 2D keeps its rotation", 0, 0, 0},
        {"track-up 2D turns with the filtered course", 0, 1, 50},
        {"3D turns with the nudged filtered course", 1, 0, 53},
    };
    // Course 45 leaves the filter as 50. The flat track-up map turns to 50, and the 3D view to 53
    // after the nudge.
    heading->turn = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orientation(c.view3D, c.trackUp);
        // Starting from 0 shows that the north-up case leaves the rotation alone, whatever the
        // case before it did.
        view.SetRotation(0);
        follower->SetFollowing(true);
        follower->Update(7450000, 43740000, 45);
        EXPECT_EQ(view.GetRotation(), c.rotation);
        int32_t course = 0;
        double lon = 0, lat = 0;
        view.GetVehicleMarker().GetPosition(lon, lat, course);
        EXPECT_EQ(course, 45) << "the marker shows the raw course";
    }
}

TEST_F(MapFollowerTest, FollowingCentresAndDrawsTheVehicleAQuarterLower) {
    struct Case {
        // North-up puts the vehicle at y = 80, the middle, and track-up at y = 120, which leaves
        // more of the map visible ahead of it.
        int32_t trackUp;
        int y;
    } cases[] = {{0, kH / 2}, {1, kH / 2 + kH / 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackUp);
        Orientation(0, c.trackUp);
        follower->SetFollowing(true);
        follower->Update(7450000, 43740000, 0);
        int32_t x = 0, y = 0;
        view.MapToScreen(7.45, 43.74, x, y);
        EXPECT_NEAR(x, kW / 2, 1);
        EXPECT_NEAR(y, c.y, 1);
    }
}

TEST_F(MapFollowerTest, StandstillSkipsUpdatesUnlessForcedAndSwitchingOnAlwaysCentres) {
    Orientation(0, 0);
    follower->SetFollowing(true);
    // Set after the switch-on, so the centre is already at 7.5 when the fix at 7.45 is ignored.
    vehicle.still = true;
    follower->Update(7450000, 43740000, 0);
    EXPECT_NEAR(view.GetCentreX(), 7.5, 1e-6) << "the switch-on centre stays";
    follower->SetForcedUpdate(true);
    follower->Update(7450000, 43740000, 0);
    EXPECT_NEAR(view.GetCentreX(), 7.45, 1e-6);
    follower->SetForcedUpdate(false);

    follower->SetFollowing(false);
    // The vehicle is still marked as standing, and forcing is off again, so a centre at 7.6 shows
    // that switching on ignores the standstill.
    vehicle.x = 7600000;
    follower->SetFollowing(true);
    EXPECT_NEAR(view.GetCentreX(), 7.6, 1e-6);
    EXPECT_FALSE(follower->IsForcedUpdate());
    // Matches the two times following was switched on.
    EXPECT_EQ(heading->resets, 2);
}

// The same fix told again leaves the view alone, but it still places the map
// on the vehicle after something else moved, zoomed or turned the view.
TEST_F(MapFollowerTest, TheSameFixAgainStillCentresAViewMovedMeanwhile) {
    Orientation(0, 1);
    follower->SetFollowing(true);
    follower->Update(7450000, 43740000, 30);
    const double lon = view.GetCentreX(), lat = view.GetCentreY();
    const int32_t rotation = view.GetRotation();
    // The cases build on each other: each starts from the view the previous fix put right. The
    // zoom has to come last, because it leaves the scale at 400 and the recorded centre belongs to
    // 200.
    struct Case {
        const char* what;
        void (*change)(MapView&);
    } cases[] = {
        {"moved", [](MapView& v) { v.SetCentre(7.3, 43.6); }},
        {"turned", [](MapView& v) { v.SetRotation(200); }},
        {"zoomed", [](MapView& v) { v.SetScale(400); }},  // its centre lies elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(view);
        follower->Update(7450000, 43740000, 30);
        EXPECT_EQ(view.GetRotation(), rotation);
        int32_t x = 0, y = 0;
        view.MapToScreen(7.45, 43.74, x, y);
        EXPECT_NEAR(x, kW / 2, 1);
        EXPECT_NEAR(y, kH / 2 + kH / 4, 1);
        // The vehicle sits 40 pixels below the centre, and at another scale those pixels span
        // another distance, so after the zoom just the screen position is compared.
        if (std::string(c.what) != "zoomed") {
            EXPECT_NEAR(view.GetCentreX(), lon, 1e-9);
            EXPECT_NEAR(view.GetCentreY(), lat, 1e-9);
        }
    }
    // The switching on and four fixes.
    EXPECT_EQ(heading->added.size(), 5u) << "the heading hears every fix";
}

// Following the flat map, a car that drives a few pixels away on the
// screen from where the map was centred on it, and not down it, is only
// moved over the map; once it has gone a twelfth of the view's smaller side
// (13 pixels here), or lower, the map is centred on it again. The
// perspective view follows each move.
TEST_F(MapFollowerTest, TheFlatMapStaysUntilTheCarHasDrivenAwayALittle) {
    // Distance is measured in a straight line: 9 right and 9 up is 12.7 pixels and stays, 10 and
    // 10 is 14.1 and moves the map. Going down moves it even at 3 pixels.
    struct Case {
        const char* name;
        int32_t view3D, trackUp;
        int dx, dy;
        bool stays;
    } cases[] = {
        {"north-up, 6 pixels up", 0, 0, 0, -6, true},
        {"north-up, 6 right and 6 up", 0, 0, 6, -6, true},
        {"north-up, 9 right and 9 up", 0, 0, 9, -9, true},
        {"north-up, 10 right and 10 up", 0, 0, 10, -10, false},
        {"north-up, 15 pixels left", 0, 0, -15, 0, false},
        {"north-up, 3 pixels down, towards the street line", 0, 0, 0, 3, false},
        {"track-up, 11 pixels up", 0, 1, 0, -11, true},
        {"track-up, 15 pixels up", 0, 1, 0, -15, false},
        {"perspective, 3 pixels up", 1, 0, 0, -3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orientation(c.view3D, c.trackUp);
        follower->SetFollowing(true);
        follower->Update(7450000, 43740000, 0);
        const double lon = view.GetCentreX(), lat = view.GetCentreY();
        int32_t x = 0, y = 0;
        // The pixel where the first fix put the vehicle; both the offset and the final check are
        // taken from it.
        view.MapToScreen(7.45, 43.74, x, y);
        double toLon = 0, toLat = 0;
        // Turning the shifted pixel back into a map position gives a fix that lies the wanted
        // number of pixels away in flat and perspective views alike.
        view.ScreenToMap(x + c.dx, y + c.dy, toLon, toLat);
        const int32_t tx = int32_t(std::lround(toLon * 1e6)), ty = int32_t(std::lround(toLat * 1e6));
        follower->Update(tx, ty, 0);
        EXPECT_NEAR(MarkerLon(), tx * 1e-6, 1e-6) << "the car always moves";
        if (c.stays) {
            EXPECT_EQ(view.GetCentreX(), lon);
            EXPECT_EQ(view.GetCentreY(), lat);
        } else {
            // A move along one axis may leave the other coordinate as it was, so one changed value
            // is enough.
            EXPECT_FALSE(view.GetCentreX() == lon && view.GetCentreY() == lat) << "the map follows";
            int32_t cx = 0, cy = 0;
            view.MapToScreen(tx * 1e-6, ty * 1e-6, cx, cy);
            // The second fix must land on the same pixel as the first, within one pixel of
            // rounding.
            EXPECT_NEAR(cx, x, 1);
            EXPECT_NEAR(cy, y, 1);
        }
        // Switched off so that the next case starts with a fresh switch-on, which centres the map
        // again.
        follower->SetFollowing(false);
    }
}

// The track-up flat map turns with the car's smoothed course once that
// differs from the map's turn by 10 degrees or more; the perspective view
// turns with every degree.
TEST_F(MapFollowerTest, TheFlatMapTurnsBySteps) {
    // The first fix sets the turn to 30. Courses 39 and 21 are 9 degrees away and leave it, 40 is
    // exactly 10 away and is taken, as is 5.
    struct Case {
        const char* name;
        int32_t view3D, course, rotation;
    } cases[] = {
        {"flat, 9 degrees more", 0, 39, 30},
        {"flat, 9 degrees less, across north", 0, 21, 30},
        {"flat, 10 degrees more", 0, 40, 40},
        {"flat, 25 degrees less", 0, 5, 5},
        {"perspective, 3 degrees more", 1, 33, MapFollower::Nudge(33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orientation(c.view3D, 1);
        follower->SetFollowing(true);
        // Forced so that the map starts at exactly 30, even where the previous turn is less than
        // 10 degrees away.
        follower->SetForcedUpdate(true);
        follower->Update(7450000, 43740000, 30);
        follower->SetForcedUpdate(false);
        // Checked for the flat map alone, since the perspective view shows the nudged course, 33
        // for 30.
        if (c.view3D == 0) {
            ASSERT_EQ(view.GetRotation(), 30);
        }
        // A fix 40 m on, so that the map would follow in any case.
        follower->Update(7450000, 43740400, c.course);
        EXPECT_EQ(view.GetRotation(), c.rotation);
        follower->SetFollowing(false);
    }
}

TEST_F(MapFollowerTest, UserDragFreezesEverything) {
    Orientation(1, 0);
    follower->SetFollowing(true);
    // Read after the switch-on, so both values are those of the vehicle's own position.
    const double lon = view.GetCentreX(), marker = MarkerLon();
    // While the view is interactive even the marker stays put, unlike with following off, where it
    // still moves.
    view.SetInteractive(true);
    follower->Update(7450000, 43740000, 90);
    EXPECT_EQ(view.GetCentreX(), lon);
    EXPECT_EQ(MarkerLon(), marker);
}

}  // namespace
